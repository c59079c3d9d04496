#include "web/web_front_end.h"

#include <unistd.h>

#include <algorithm>
#include <type_traits>
#include <variant>

#include "app/console_sink.h"
#include "app/keyboard_emulator_app.h"
#include "web/web_access.h"
#include "web/web_state.h"
#include "web_server.h"

namespace {

// The address as a browser elsewhere reaches it: a wildcard stands for this machine's name.
std::string HostForLinks(const std::string& address) {
    if (address == "0.0.0.0" || address == "::" || address.empty()) {
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) == 0 && name[0] != 0) {
            return name;
        }
        return "localhost";
    }
    if (address.find(':') != std::string::npos) {
        return "[" + address + "]";
    }
    return address;
}

// What the page tells of the application's events: what the console says of them, on one line.
std::string NoticeOf(const AppEvent& event) {
    if (const auto* status = std::get_if<AppEvents::TrafficLogStatus>(&event)) {
        return status->text;
    }
    const bool shown = std::holds_alternative<AppEvents::TypingStopped>(event) ||
                       std::holds_alternative<AppEvents::TypingStoppedByLostDevice>(event) ||
                       std::holds_alternative<AppEvents::TypingRefusedNotReady>(event) ||
                       std::holds_alternative<AppEvents::UntypableText>(event) ||
                       std::holds_alternative<AppEvents::LostDevice>(event) ||
                       std::holds_alternative<AppEvents::DeviceBack>(event) ||
                       std::holds_alternative<AppEvents::ReadyOnPort>(event) ||
                       std::holds_alternative<AppEvents::NoTransceiverAnswered>(event) ||
                       std::holds_alternative<AppEvents::NoPortOpened>(event) ||
                       std::holds_alternative<AppEvents::WaitingForAdapter>(event) ||
                       std::holds_alternative<AppEvents::WaitingForFreePort>(event) ||
                       std::holds_alternative<AppEvents::WaitingTextReplaced>(event);
    if (!shown) {
        return "";
    }
    std::string text = ConsoleTextOf(event).text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

WebFrontEnd::WebFrontEnd(WebPanelOptions panelOptions) : options(std::move(panelOptions)) {
    events = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
        if (std::holds_alternative<AppEvents::TypingStopped>(event) ||
            std::holds_alternative<AppEvents::TypingStoppedByLostDevice>(event)) {
            stoppedEarly = true;
        }
        std::string text = NoticeOf(event);
        if (!text.empty()) {
            notice = std::move(text);
            ++noticeCount;
        }
    });
}

WebFrontEnd::~WebFrontEnd() {
    Stop();
}

bool WebFrontEnd::Start() {
    const std::string directory =
        options.stateDirectory.empty() ? StateDirectory() : options.stateDirectory;
    const WebToken loaded = LoadOrMakeWebToken(directory);
    if (loaded.token.empty()) {
        EmitEvent<AppEvent>(AppEvents::WebPanelNotStarted{loaded.error});
        return false;
    }
    token = loaded.token;
    server = std::make_unique<WebServer>(bridge, token);
    std::string error;
    boundPort = server->Listen(options.address, options.port, error);
    if (boundPort < 0) {
        server.reset();
        EmitEvent<AppEvent>(AppEvents::WebPanelNotStarted{error});
        return false;
    }
    const std::string base =
        "http://" + HostForLinks(options.address) + ":" + std::to_string(boundPort) + "/";
    EmitEvent<AppEvent>(AppEvents::WebPanelServing{base, base + "?token=" + token});
    return true;
}

void WebFrontEnd::Stop() {
    if (server) {
        server->Stop();
        server.reset();
    }
}

void WebFrontEnd::TakeInput(KeyboardEmulatorApp& app) {
    std::vector<WebCall> calls = bridge.TakeCalls();
    if (bridge.TakeReplacedTexts() > 0) {
        EmitEvent<AppEvent>(AppEvents::WaitingTextReplaced{});
    }
    for (WebCall& call : calls) {
        if (auto* read = std::get_if<WebCalls::ReadTrafficLog>(&call)) {
            read->reply->set_value(app.Link().GetTrafficLog());
            continue;
        }
        const AppCommand& command = std::get<AppCommand>(call);
        // Only the ports the scan found, as the panel offers no other.
        if (const auto* choose = std::get_if<Commands::ChoosePort>(&command)) {
            const std::vector<int>& found = app.Scanner().FoundPorts();
            if (std::find(found.begin(), found.end(), choose->port) == found.end()) {
                continue;
            }
        }
        app.Perform(command);
    }
}

void WebFrontEnd::Show(KeyboardEmulatorApp& app) {
    WebState state = WebStateOf(app);
    if (state.typing) {
        if (!wasTyping) {
            stoppedEarly = false;
        }
        finished = false;
    } else if (wasTyping) {
        finished = !stoppedEarly;
    }
    wasTyping = state.typing;
    state.finished = finished;
    state.notice = notice;
    state.noticeCount = noticeCount;
    bridge.Publish(state);
}

void WebFrontEnd::AddWaitSources(std::vector<FrontEndWaitSource>& sources) const {
    if (bridge.WakeHandle() >= 0) {
        sources.push_back(FrontEndWaitSource{bridge.WakeHandle(), true, false});
    }
}
