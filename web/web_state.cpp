#include "web/web_state.h"

#include <cstdio>

#include "app/control_panel.h"
#include "app/keyboard_emulator_app.h"
#include "serial/port_open_problem.h"
#include "serial/serial_port.h"
#include "text/utf8.h"

namespace {

// The names are the ones /api/mode accepts. An unknown value gives an empty text, never null,
// because JsonString takes a std::string.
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

// The names are the ones /api/arrows accepts. CursorKeys leaves the switch, so a value outside the
// enumeration also reads "ARROW".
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
    // As the panel's condition line: the serial port's reason stands in for "not found" and for
    // the silence of a port that stayed Disconnected.
    const PortOpenFailure failure = app.Scanner().OpenFailure();
    if (failure != PortOpenFailure::None &&
        (link.GetCondition() == LinkCondition::IrDeviceNotFound ||
         link.GetState() == LinkState::Disconnected)) {
        state.condition = std::string("CONDITION:") + OpenFailureWords(failure);
    } else if (const char* condition = PanelConditionText(link.GetCondition())) {
        state.condition = condition;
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
    state.lmrSpace = translator.ZxcSpaces();
    state.arrows = ArrowsName(translator.Arrows());
    state.kanaLock = translator.KanaLockOn();
    state.capsLock = translator.CapsLockOn();

    const AutoTyper& typer = app.Typer();
    state.typing = typer.IsTyping();
    if (state.typing) {
        const TypingProgress progress = typer.Progress();
        state.typed = progress.done;
        state.total = progress.total;
        state.inLines = progress.inLines;
    }
    return state;
}

// Returns the text with its quotes, ready to stand as a JSON value: a"b becomes "a\"b".
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    size_t position = 0;
    while (position < text.size()) {
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8At(text, position, codePoint);
        // A length of 0 marks a byte that starts no valid sequence. It becomes one replacement
        // character, and the step of a single byte keeps the loop from standing still.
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
    field("lmrSpace", Bool(s.lmrSpace));
    field("arrows", JsonString(s.arrows));
    field("kanaLock", Bool(s.kanaLock));
    field("capsLock", Bool(s.capsLock));
    field("typing", Bool(s.typing));
    field("typed", std::to_string(s.typed));
    field("total", std::to_string(s.total));
    field("inLines", Bool(s.inLines));
    field("finished", Bool(s.finished));
    field("notice", JsonString(s.notice));
    field("noticeCount", std::to_string(s.noticeCount));
    return json + "}";
}
