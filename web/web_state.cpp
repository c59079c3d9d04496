#include "web/web_state.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/control_panel.h"
#include "app/keyboard_emulator_app.h"
#include "keyboard/fm77av_keys.h"
#include "serial/port_open_problem.h"
#include "serial/serial_port.h"
#include "text/utf8.h"

namespace {

const char* ModeName(TranslationMode mode) {
    switch (mode) {
        case TranslationMode::Translation:
            return "TRANSLATION";
        case TranslationMode::Direct:
            return "DIRECT";
        case TranslationMode::Rkana:
            return "RKANA";
        default:
            return "";
    }
}

const char* TypingSourceName(TypingSource source) {
    switch (source) {
        case TypingSource::Panel:
            return "panel";
        case TypingSource::Console:
            return "console";
        case TypingSource::Socket:
            return "socket";
        case TypingSource::Web:
            return "web";
    }
    return "";
}

const char* ArrowsName(ArrowChoice arrows) {
    switch (arrows) {
        case ArrowChoice::NumPad2468:
            return "2468";
        case ArrowChoice::NumPad12346789:
            return "12346789";
        case ArrowChoice::CursorKeys:
            break;
    }
    return "ARROW";
}

const char* Bool(bool on) {
    return on ? "true" : "false";
}

}  // namespace

WebState WebStateOf(const KeyboardEmulatorApp& app) {
    WebState state;
    const IrLink& link = app.Link();
    LinkState linkState = link.GetState();
    // A code awaiting its confirmation reads "Ready" on the panel too.
    if (linkState == LinkState::AwaitingConfirmation) {
        linkState = LinkState::Ready;
    }
    const char* status = PanelStatusText(linkState);
    state.status = status != nullptr ? status : "";
    state.takesKeys = LinkTakesKeys(link.GetState());
    if (std::optional<std::string> condition = ConditionLineText(link, app.Scanner())) {
        state.condition = std::move(*condition);
    }
    state.waiting = app.Scanner().WaitingText();
    state.port = app.Scanner().CurrentPort();
    if (state.port >= 0) {
        state.devicePath = PortDevicePath(state.port);
    }
    state.deviceVersion = link.GetVersion();
    state.samplerVersion = link.GetSamplerVersion();

    const KeyboardTranslator& translator = app.Translator();
    state.mode = ModeName(translator.Mode());
    state.paused = translator.Paused();
    state.autoStop = translator.AutoStop();
    state.autoFire = translator.AutoFire();
    state.zxcSpaces = translator.ZxcSpaces();
    state.arrows = ArrowsName(translator.Arrows());
    state.kanaLock = translator.KanaLockOn();
    state.capsLock = translator.CapsLockOn();

    state.advice = AdviceOf(state.status, state.condition);
    for (const Fm77avKey key : app.Scheduler().HeldKeys()) {
        state.heldKeys.push_back(KeyName(key));
    }
    for (const int port : app.Scanner().FoundPorts()) {
        state.ports.push_back(WebState::Port{port, PortDevicePath(port)});
    }

    const AutoTyper& typer = app.Typer();
    state.typing = typer.IsTyping();
    if (state.typing) {
        const TypingProgress progress = typer.Progress();
        state.typed = progress.done;
        state.total = progress.total;
        state.inLines = progress.inLines;
    }
    if (const std::optional<TypingSource> source = app.TypingSourceNow()) {
        state.typingSource = TypingSourceName(*source);
    }
    return state;
}

std::string AdviceOf(const std::string& status, const std::string& condition) {
    const auto has = [&condition](const char* words) {
        return condition.find(words) != std::string::npos;
    };
    if (has("IR-DEVICE NOT FOUND") || has("NO SUCH DEVICE")) {
        return "No transceiver: plug it in; the box is looking for it";
    }
    if (has("PORT IN USE")) {
        return "Port busy: another program has the transceiver's port; close it, or connect to "
               "another port below";
    }
    if (has("NO PERMISSION")) {
        return "No permission for the port: add this user to the dialout group, then log in "
               "again";
    }
    if (has("NOT A SERIAL DEVICE")) {
        return "Not a serial device: connect to the transceiver's port below";
    }
    if (has("CANNOT OPEN PORT")) {
        return "The port cannot be opened: plug the transceiver in again";
    }
    if (has("INITIALIZATION TIME OUT")) {
        return "The transceiver did not answer: plug it in again; the box tries again";
    }
    if (has("PACKET_SEND_FAILURE")) {
        return "The transceiver stopped taking codes: plug it in again";
    }
    if (status == "Device I/O Error") {
        return "The transceiver failed: plug it in again; the box is looking for it";
    }
    if (status == "Ready") {
        return "";
    }
    if (status == "Closing Connection" || status == "Closed") {
        return "The program is closing the transceiver";
    }
    return "Connecting to the transceiver: wait a moment";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    size_t position = 0;
    while (position < text.size()) {
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8At(text, position, codePoint);
        if (length == 0) {
            out += "\\ufffd";
            ++position;
            continue;
        }
        if (codePoint == '"' || codePoint == '\\') {
            out += '\\';
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x20 || codePoint == 0x7F || codePoint == 0x2028 ||
                   codePoint == 0x2029) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(codePoint));
            out += escaped;
        } else {
            out.append(text, position, length);
        }
        position += length;
    }
    return out + "\"";
}

std::string WebStateJson(const WebState& s) {
    std::string json = "{";
    const auto field = [&json](const char* name, const std::string& value) {
        if (json.size() > 1) {
            json += ',';
        }
        json += '"';
        json += name;
        json += "\":";
        json += value;
    };
    field("status", JsonString(s.status));
    field("condition", JsonString(s.condition));
    field("waiting", JsonString(s.waiting));
    field("takesKeys", Bool(s.takesKeys));
    field("port", std::to_string(s.port));
    field("device", JsonString(s.devicePath));
    field("deviceVersion", JsonString(s.deviceVersion));
    field("samplerVersion", JsonString(s.samplerVersion));
    field("mode", JsonString(s.mode));
    field("paused", Bool(s.paused));
    field("autoStop", Bool(s.autoStop));
    field("autoFire", Bool(s.autoFire));
    field("lmrSpace", Bool(s.zxcSpaces));
    field("arrows", JsonString(s.arrows));
    field("kanaLock", Bool(s.kanaLock));
    field("capsLock", Bool(s.capsLock));
    field("typing", Bool(s.typing));
    field("typed", std::to_string(s.typed));
    field("total", std::to_string(s.total));
    field("inLines", Bool(s.inLines));
    field("typingSource", JsonString(s.typingSource));
    field("finished", Bool(s.finished));
    field("replaced", Bool(s.replaced));
    field("notice", JsonString(s.notice));
    field("noticeCount", std::to_string(s.noticeCount));
    field("advice", JsonString(s.advice));
    field("stoppedAt", std::to_string(s.stoppedAt));
    field("stoppedOf", std::to_string(s.stoppedOf));
    field("stoppedInLines", Bool(s.stoppedInLines));
    const auto list = [](const auto& items, const auto& one) {
        std::string out = "[";
        for (const auto& item : items) {
            if (out.size() > 1) {
                out += ',';
            }
            out += one(item);
        }
        return out + "]";
    };
    field("heldKeys", list(s.heldKeys, JsonString));
    field("ports", list(s.ports, [](const WebState::Port& p) {
              return "{\"number\":" + std::to_string(p.number) +
                     ",\"device\":" + JsonString(p.device) + "}";
          }));
    field("keyboards", list(s.keyboards, [](const WebState::Keyboard& k) {
              return "{\"path\":" + JsonString(k.path) + ",\"name\":" + JsonString(k.name) +
                     ",\"grabbed\":" + Bool(k.grabbed) + "}";
          }));
    field("console", list(s.console, JsonString));
    return json + "}";
}
