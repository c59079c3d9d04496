/*
 * Runs the web panel from the application's loop: it starts the server, performs what browsers ask
 * for and publishes what they are to see. Event subscriptions and a console tap gather notices,
 * keyboards, console lines and the way the last typing ended into members. In a turn, TakeInput
 * drains the bridge and performs the calls in the order they were posted, and Show merges the
 * gathered members with the application's state and hands the result to the bridge. The server's
 * side and the loop meet in the bridge.
 */
#include "web/web_front_end.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "app/console_sink.h"
#include "app/keyboard_emulator_app.h"
#include "app/typing_source.h"
#include "clock/clock.h"
#include "web/saved_texts.h"
#include "web/web_access.h"
#include "web/web_state.h"
#include "web_live_keys.h"
#include "web_server.h"

namespace {

// The address as a browser elsewhere reaches it: a wildcard stands for this machine's name.
std::string HostForLinks(const std::string& address) {
    // The result goes into a link, so an IPv6 address such as fe80::1 gets brackets further down,
    // or its colons would be read as the start of the port.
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

// The character itself where it can be shown, else its number.
std::string ShownCharacter(char32_t c) {
    char name[16];
    // Control characters, surrogate halves and values past the end of Unicode have no form to
    // show: a tab comes out as U+0009.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
        return name;
    }
    std::string utf8;
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        // UTF-8 by hand: the lead byte carries the high bits and the bytes after it carry six bits
        // apiece. U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (c >> 18));
        utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    return "\u201c" + utf8 + "\u201d";
}

// What the page tells of the application's events: what the console says of them, on one line;
// a character that cannot be typed is shown as itself.
std::string NoticeOf(const AppEvent& event) {
    if (const auto* status = std::get_if<AppEvents::TrafficLogStatus>(&event)) {
        return status->text;
    }
    if (const auto* untypable = std::get_if<AppEvents::UntypableText>(&event)) {
        const UntypableCharacters& found = untypable->found;
        // An empty string means no notice, and the subscriber then leaves the previous one
        // standing.
        if (found.count == 0) {
            return "";
        }
        const bool one = found.count == 1;
        const char* outcome = untypable->asBlanks
                                  ? (one ? "it becomes a blank" : "they become blanks")
                                  : (one ? "it is skipped" : "they are skipped");
        return std::to_string(found.count) + " character" + (one ? "" : "s") + " cannot be typed" +
               (one ? ": " : ", the first ") + ShownCharacter(found.first) + " on line " +
               std::to_string(found.firstLine) + "; " + outcome + ".";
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

// The callbacks capture this and write plain members that Show reads without a lock, so events
// have to arrive on the thread that calls Show. The subscriptions are made here and not in Start,
// so events from before the server listens are gathered as well.
WebFrontEnd::WebFrontEnd(WebPanelOptions panelOptions)
    : options(std::move(panelOptions)), liveKeys(std::make_unique<WebLiveKeys>()) {
    events = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
        // The end of a typing is kept until the next one ends, so the page can go on saying how it
        // went. A new typing clears the old progress, or a stop before its first progress would
        // report the position of the text before it.
        if (const auto* ended = std::get_if<AppEvents::TypingEnded>(&event)) {
            lastEnded = *ended;
        } else if (std::holds_alternative<AppEvents::TypingStarted>(event)) {
            lastTyping = {};
        }
        if (std::holds_alternative<AppEvents::LostDevice>(event)) {
            deviceLost = true;
        } else if (std::holds_alternative<AppEvents::ReadyOnPort>(event) ||
                   std::holds_alternative<AppEvents::DeviceBack>(event)) {
            deviceLost = false;
        }
        std::string text = NoticeOf(event);
        if (!text.empty()) {
            // The count goes up even when the text is the same as before, so a repeated notice
            // still changes the published state.
            notice = std::move(text);
            ++noticeCount;
        }
    });
    // The link says a device it had went away (the application says so only where the link
    // did not).
    linkEvents = EventChannel<LinkEvent>::Subscribe([this](const LinkEvent& event) {
        if (std::holds_alternative<DeviceLost>(event)) {
            deviceLost = true;
        }
    });
    keyboardEvents = EventChannel<HeadlessEvent>::Subscribe([this](const HeadlessEvent& event) {
        using namespace HeadlessEvents;
        const auto find = [this](const std::string& path) {
            return std::find_if(keyboards.begin(), keyboards.end(),
                                [&path](const WebState::Keyboard& k) { return k.path == path; });
        };
        if (const auto* opened = std::get_if<KeyboardOpened>(&event)) {
            // A keyboard plugged in later takes the grab state of the first one listed; with none
            // listed it counts as grabbed. KeyboardNotGrabbed corrects a single entry afterwards,
            // while the Grab chord sets them all.
            const bool grabbed = keyboards.empty() || keyboards.front().grabbed;
            // The path identifies a keyboard: a second opening of the same path adds no second
            // entry.
            if (find(opened->path) == keyboards.end()) {
                keyboards.push_back(WebState::Keyboard{opened->path, opened->name, grabbed});
            }
        } else if (const auto* lost = std::get_if<KeyboardLost>(&event)) {
            if (const auto found = find(lost->path); found != keyboards.end()) {
                keyboards.erase(found);
            }
        } else if (const auto* notGrabbed = std::get_if<KeyboardNotGrabbed>(&event)) {
            if (const auto found = find(notGrabbed->path); found != keyboards.end()) {
                found->grabbed = false;
            }
        } else if (const auto* chord = std::get_if<ChordTaken>(&event)) {
            if (chord->chord == Chord::Grab) {
                for (WebState::Keyboard& keyboard : keyboards) {
                    keyboard.grabbed = chord->on;
                }
            }
        }
    });
    ConsoleSinkOptions tap;
    tap.perKeyLines = false;
    tap.write = [this](const ConsoleText& shown) {
        // Traffic lines are left out of the page's console.
        if (shown.traffic) {
            return;
        }
        size_t start = 0;
        while (start < shown.text.size()) {
            // Text can come with several lines at once, or with a last line that has no line
            // break. "a\r\n\nb" is kept as the two lines "a" and "b", since empty lines are
            // dropped.
            size_t end = shown.text.find('\n', start);
            if (end == std::string::npos) {
                end = shown.text.size();
            }
            std::string line = shown.text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // The page is no place for the token: a screenshot of it would give the box away.
            for (size_t at; !token.empty() && (at = line.find(token)) != std::string::npos;) {
                // The search starts anew after each replacement, so a line that holds the token
                // twice loses both. The loop tests for an empty token, as it is before Start,
                // because an empty string is found in any line and the loop would not end.
                line.replace(at, token.size(), "...");
            }
            if (!line.empty()) {
                consoleLines.push_back(std::move(line));
                // The oldest line goes first, which bounds both the memory and the size of the
                // state that Show publishes.
                if (consoleLines.size() > kConsoleLines) {
                    consoleLines.pop_front();
                }
            }
            start = end + 1;
        }
    };
    consoleTap = std::make_unique<ConsoleSink>(std::move(tap));
}

// The server goes first because its handlers hold a pointer to the saved texts, and it was built
// on the bridge and must not outlive it.
WebFrontEnd::~WebFrontEnd() {
    Stop();
    if (frameTimes != nullptr) {
        std::fclose(frameTimes);
    }
}

// False means that listening failed. Without a token the panel is merely left out: the event tells
// why, and the result is still true. Stop may be called after either outcome.
bool WebFrontEnd::Start() {
    const std::string directory =
        options.stateDirectory.empty() ? StateDirectory() : options.stateDirectory;
    const WebToken loaded = LoadOrMakeWebToken(directory);
    if (loaded.token.empty()) {
        EmitEvent<AppEvent>(AppEvents::WebPanelNotStarted{loaded.error});
        return true;
    }
    token = loaded.token;
    // The name it was told to listen on is one it answers to.
    std::vector<std::string> hosts = options.hosts;
    hosts.push_back(options.address);
    // The port in the rules is 0 for now, as the real one is known after Listen.
    server = std::make_unique<WebServer>(bridge, token, WebAccessRules{0, hosts, options.origins},
                                         directory);
    // The texts kept to type again, in a directory of their own beside the token.
    savedTexts = std::make_unique<SavedTexts>(directory + "/texts");
    // This comes before Listen, so that no request meets handlers without their texts and gets a
    // 404 for them.
    server->Handlers().UseSavedTexts(savedTexts.get());
    if (!options.frameTimesPath.empty()) {
        frameTimes = std::fopen(options.frameTimesPath.c_str(), "w");
        // A file that cannot be created costs the measurements and not the panel, which starts all
        // the same.
        if (frameTimes == nullptr) {
            EmitEvent<AppEvent>(AppEvents::SendTimesNotCreated{options.frameTimesPath});
        } else {
            // Room for a full queue is set aside now, so noting a frame's time in TakeInput need
            // not allocate on the way of a key. Show clears the vector, which keeps that room.
            frameReads.reserve(WebBridge::kMaxQueuedCalls);
            server->StampFrameReads();
        }
    }
    std::string error;
    // The links are built from the port Listen returns and not from the one asked for, since the
    // two can differ.
    boundPort = server->Listen(options.address, options.port, error);
    if (boundPort < 0) {
        server.reset();
        EmitEvent<AppEvent>(AppEvents::WebPanelNotStarted{error});
        return false;
    }
    const std::string base =
        "http://" + HostForLinks(options.address) + ":" + std::to_string(boundPort) + "/";
    // Where --web-login finds the page.
    WriteWebAddress(directory, base);
    EmitEvent<AppEvent>(AppEvents::WebPanelServing{
        base, options.loginLinkOnConsole ? base + "?token=" + token : "", loaded.replaced});
    return true;
}

// Can be called again, as the destructor does: after the first call the pointer is null and
// nothing is left to do.
void WebFrontEnd::Stop() {
    if (server) {
        server->Stop();
        server.reset();
    }
}

void WebFrontEnd::TakeInput(KeyboardEmulatorApp& app) {
    // Only when the loop's wait found the bridge's wake-up set: a read on the chance of a call
    // would come before the write of a key taken in the same turn.
    std::vector<WebCall> calls;
    if (SourceReady(bridge.WakeHandle())) {
        calls = bridge.TakeCalls();
        // Several texts replaced since the last turn are told as one event, because taking the
        // count also resets it.
        if (bridge.TakeReplacedTexts() > 0) {
            EmitEvent<AppEvent>(AppEvents::WaitingTextReplaced{});
        }
    }
    for (WebCall& call : calls) {
        if (auto* read = std::get_if<WebCalls::ReadTrafficLog>(&call)) {
            // The log is read here, on the loop's thread, and the promise carries it to the
            // handler that waits for it.
            read->reply->set_value(app.Link().GetTrafficLog());
            continue;
        }
        if (const auto* input = std::get_if<WebCalls::PageInput>(&call)) {
            // A time of 0 marks a frame that was not stamped.
            if (input->readAt != 0) {
                frameReads.push_back(input->readAt);
            }
            liveKeys->OnFrame(app, input->page, input->frame);
            continue;
        }
        if (const auto* gone = std::get_if<WebCalls::PageGone>(&call)) {
            liveKeys->OnPageGone(app, gone->page);
            continue;
        }
        AppCommand& command = std::get<AppCommand>(call);
        // A text the page sends is the web panel's, whoever else types at the instance.
        if (auto* text = std::get_if<Commands::TypeText>(&command)) {
            text->source = TypingSource::Web;
        } else if (auto* file = std::get_if<Commands::TypeFile>(&command)) {
            file->source = TypingSource::Web;
        }
        // A port the scan did not find is refused where every front end's choice goes.
        app.Perform(command);
    }
    // Runs after all of the turn's calls, and also in a turn that brought none, so keys that are
    // due get their chance without new input. The timer is set last, because the calls and the end
    // of the turn can both move the next due time.
    liveKeys->EndTurn(app);
    liveKeysSilence.SetAt(liveKeys->NextDueTime());
}

void WebFrontEnd::Show(KeyboardEmulatorApp& app) {
    // The turn's keys are on the wire by now: the record costs their path nothing.
    if (!frameReads.empty()) {
        // Start asks for stamps after it has opened the file, so times gathered here have a file
        // to go to.
        for (const int64_t readAt : frameReads) {
            std::fprintf(frameTimes, "%.4f\n",
                         static_cast<double>(readAt) / static_cast<double>(kTwTicksPerMs));
        }
        std::fflush(frameTimes);
        frameReads.clear();
    }
    WebState state = WebStateOf(app);
    // The progress last seen of the typing that runs, for where a stop left it.
    if (state.typing) {
        lastTyping = state;
    }
    // How the last typing ended, once none runs; an earlier text replaced is said while the
    // new one runs.
    if (lastEnded) {
        using Reason = AppEvents::TypingEndReason;
        // Finished needs an idle typist as well as the reason Typed, or the note about the last
        // text would stay up while the next one runs. Replaced has no such condition.
        state.replaced = lastEnded->reason == Reason::Replaced;
        state.finished =
            !state.typing && state.typingSource.empty() && lastEnded->reason == Reason::Typed;
        if (!state.typing && lastEnded->reason != Reason::Typed &&
            lastEnded->reason != Reason::Replaced) {
            // The line (or character) it was at: one past those done.
            if (lastTyping.total > 0) {
                state.stoppedOf = lastTyping.total;
                state.stoppedAt = std::min(lastTyping.typed + 1, lastTyping.total);
                state.stoppedInLines = lastTyping.inLines;
            } else {
                // The typing ended before Show saw any progress, so the position in the event
                // itself is used.
                state.stoppedOf = lastEnded->total;
                state.stoppedAt = std::min(lastEnded->position + 1, lastEnded->total);
            }
        }
    }
    state.keyboards = keyboards;
    // A lost device alone is not enough: once the state takes keys again, the advice would be out
    // of date.
    if (deviceLost && !state.takesKeys) {
        state.advice = "No transceiver: plug it in; the box is looking for it";
    }
    state.console.assign(consoleLines.begin(), consoleLines.end());
    state.notice = notice;
    state.noticeCount = noticeCount;
    // The bridge drops a state equal to the last one, so calling this in every turn wakes the
    // waiting pages just when something changed.
    bridge.Publish(state);
}

void WebFrontEnd::AddWaitSources(std::vector<FrontEndWaitSource>& sources) const {
    // The handle is negative when the eventfd could not be made, and such a handle is no wait
    // source.
    if (bridge.WakeHandle() >= 0) {
        sources.push_back(FrontEndWaitSource{bridge.WakeHandle(), true, false});
    }
}
