// The application's spine: construction, the commands, the quit rule, live input and the
// supervision of the parts.
#include "app/keyboard_emulator_app.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/app_events.h"
#include "app/traffic_log_file.h"
#include "clock/clock.h"
#include "events/event_channel.h"
#include "keyboard/text_to_type.h"
#include "keyboard/typing_sources.h"

namespace {

void Say(AppEvent event) {
    EventChannel<AppEvent>::Emit(event);
}

template <typename>
constexpr bool kAlwaysFalse = false;

}  // namespace

KeyboardEmulatorApp::KeyboardEmulatorApp(std::string startedIn)
    : startupDirectory(std::move(startedIn)),
      scanner(
          link, [this] { ResetEmulation(); },
          [this] { translator.SetMode(TranslationMode::None); }) {
    ResetEmulation();
}

KeyboardEmulatorApp::~KeyboardEmulatorApp() {
    link.Close();
}

void KeyboardEmulatorApp::Start() {
    quit = false;
    scanner.Start();
}

void KeyboardEmulatorApp::ResetEmulation() {
    translator.Reset();
    heartbeatTime = TwNow();
    Say(AppEvents::EmulationReset{});
    // A device that went away with keys down keeps them down: the next connection lets go of
    // them before anything else.
    keyScheduler.ResetReleasingKeysLeftDown();
    keyScheduler.TakeKanaLockAsOff();
    keyScheduler.TakeCapsLockAsOff();
    link.Reset();
}

void KeyboardEmulatorApp::Perform(const AppCommand& command) {
    const bool quitCommand = std::holds_alternative<Commands::Quit>(command) ||
                             std::holds_alternative<Commands::ConsoleInterrupt>(command);
    // Once a quit has begun, the keys are being let go: nothing may press them again.
    if ((quitting || quit) && !quitCommand) {
        return;
    }
    Do(command);
}

void KeyboardEmulatorApp::Do(const AppCommand& command) {
    std::visit(
        [this, &command](const auto& c) {
            using namespace Commands;
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Quit>) {
                RequestQuit();
            } else if constexpr (std::is_same_v<C, ConsoleInterrupt>) {
                ++consoleInterrupts;
                if (consoleInterrupts == 1) {
                    firstInterruptSignal = c.signalNumber;
                    RequestQuit();
                } else {
                    QuitNow();
                }
            } else if constexpr (std::is_same_v<C, SecretMessage>) {
                translator.TypeSecretMessage();
            } else if constexpr (std::is_same_v<C, StrokeKey>) {
                translator.TypeKeyFromPanel(c.key, false, false, false);
            } else if constexpr (std::is_same_v<C, SetMode>) {
                translator.SetMode(c.mode);
            } else if constexpr (std::is_same_v<C, SetPaused>) {
                translator.SetPaused(c.on);
            } else if constexpr (std::is_same_v<C, SetAutoStop>) {
                translator.SetAutoStop(c.on);
            } else if constexpr (std::is_same_v<C, SetAutoFire>) {
                translator.SetAutoFire(c.on);
            } else if constexpr (std::is_same_v<C, SetZxcSpaces>) {
                translator.SetZxcSpaces(c.on);
            } else if constexpr (std::is_same_v<C, SetArrows>) {
                translator.SetArrowChoice(c.arrows);
            } else if constexpr (std::is_same_v<C, ChooseFileToType> ||
                                 std::is_same_v<C, PasteClipboard>) {
                AskToType(command, true);
            } else if constexpr (std::is_same_v<C, TypeText> || std::is_same_v<C, TypeFile>) {
                AskToType(command, false);
            } else if constexpr (std::is_same_v<C, StopTyping>) {
                typingDeferred = false;
                if (typer.IsTyping()) {
                    typer.Stop();
                    Say(AppEvents::TypingStopped{});
                }
            } else if constexpr (std::is_same_v<C, Commands::SaveTrafficLog>) {
                SaveTrafficLog();
            } else if constexpr (std::is_same_v<C, ChoosePort>) {
                scanner.ChoosePort(c.port);
            } else {
                static_assert(kAlwaysFalse<C>, "every command does something");
            }
        },
        command);
}

bool KeyboardEmulatorApp::TakesLiveInput() {
    const size_t queued = keyScheduler.PendingEventCount();
    if (queued < kMaxQueuedLiveEvents) {
        // Said again only for a new flood, once the last one has gone out.
        if (liveInputDropped && queued == 0) {
            liveInputDropped = false;
        }
        return true;
    }
    if (!liveInputDropped) {
        liveInputDropped = true;
        Say(AppEvents::LiveInputDropped{static_cast<int64_t>(kMaxQueuedLiveEvents)});
    }
    return false;
}

void KeyboardEmulatorApp::OnKeyPress(int twKey, KeyModifiers modifiers) {
    if (!quitting && !quit && TakesLiveInput()) {
        translator.OnKey(twKey, modifiers);
    }
}

void KeyboardEmulatorApp::OnCharacter(char32_t character) {
    if (!quitting && !quit && TakesLiveInput()) {
        translator.OnCharacter(character);
    }
}

void KeyboardEmulatorApp::OnKeyStates(const PcKeyStates& keys) {
    if (quitting || quit) {
        return;
    }
    PcKeyStates taken = keys;
    if (!TakesLiveInput()) {
        // Let go of what is let go; a key not held before is no new press now.
        for (size_t k = 0; k < taken.size(); ++k) {
            taken[k] = taken[k] && liveKeysTaken[k];
        }
    }
    liveKeysTaken = taken;
    translator.UpdateKeyStates(taken);
}

void KeyboardEmulatorApp::QuitNow() {
    quit = true;
    CloseChooser();
}

void KeyboardEmulatorApp::CloseChooser() {
    if (choosingFile) {
        choosingFile = false;
        if (desktop.closeChooser) {
            desktop.closeChooser();
        }
    }
}

void KeyboardEmulatorApp::FileChosen(const std::string& path) {
    if (!choosingFile) {
        return;
    }
    choosingFile = false;
    if (quitting || quit || path.empty()) {
        return;
    }
    AskToType(Commands::TypeFile{path, chosenForBasic ? kBasicLineDelayMs : 0}, false);
}

void KeyboardEmulatorApp::RequestQuit() {
    CloseChooser();
    typer.Stop();
    typingDeferred = false;
    const LinkState state = link.GetState();
    if (link.IsDeviceGone() || state == LinkState::DeviceIoError) {
        // Nothing can reach the device any more: waiting would only swallow this request.
        quit = true;
        return;
    }
    if (state == LinkState::ClosingConnection) {
        link.RequestDisconnect();
        return;
    }
    if (!LinkTakesKeys(state)) {
        quit = true;
        return;
    }
    if (!quitting) {
        quitting = true;
        quitRequestTime = TwNow();
        // The FM77AV has no keyboard of its own to let go of a key the program leaves held.
        translator.ForgetHeldKeys();
        keyScheduler.ReleaseHeldKeys();
    }
    SuperviseQuit();
}

void KeyboardEmulatorApp::SuperviseQuit() {
    if (!quitting) {
        return;
    }
    if (link.IsDeviceGone() || link.HasFinishedClosing()) {
        quit = true;
        return;
    }
    if (closeAsked) {
        // A connection made afresh meanwhile (its reset forgets a close put off behind a key
        // code) is Ready with no close to come: asked again, or the quit would never end.
        if (link.GetState() == LinkState::Ready) {
            link.RequestDisconnect();
        }
        return;
    }
    const bool released = keyScheduler.PendingEventCount() == 0 && !keyScheduler.HasHeldKeys();
    const bool overdue = (TwNow() - quitRequestTime) / kTwTicksPerMs > kReleaseBoundMs;
    if (released || overdue || !LinkTakesKeys(link.GetState())) {
        closeAsked = true;
        link.RequestDisconnect();
    }
}

void KeyboardEmulatorApp::StopTypingOnLostDevice() {
    if (!typer.IsTyping() || !link.IsDeviceGone()) {
        return;
    }
    const int64_t characters = typer.Characters();
    Say(AppEvents::TypingStoppedByLostDevice{std::min(typer.Position(), characters), characters});
    typer.Stop();
}

void KeyboardEmulatorApp::AskToType(AppCommand command, bool stopsTyping) {
    // While typing runs, each of the typing buttons stops it: what the stroke in progress holds
    // is released by the rest of that stroke, already queued.
    if (stopsTyping && typer.IsTyping()) {
        typer.Stop();
        typingDeferred = false;
        Say(AppEvents::TypingStopped{});
        return;
    }
    const LinkState state = link.GetState();
    if (state == LinkState::Ready) {
        typingDeferred = false;
        StartTypingNow(command);
    } else if (LinkTakesKeys(state)) {
        // Busy with a key: the link is Ready again within a key stroke or two.
        typingDeferred = true;
        deferredTyping = std::move(command);
    } else {
        Say(AppEvents::TypingRefusedNotReady{});
    }
}

void KeyboardEmulatorApp::StartDeferredTyping() {
    if (!typingDeferred) {
        return;
    }
    const LinkState state = link.GetState();
    if (state == LinkState::Ready) {
        typingDeferred = false;
        const AppCommand command = std::move(deferredTyping);
        StartTypingNow(command);
    } else if (!LinkTakesKeys(state)) {
        typingDeferred = false;
        Say(AppEvents::TypingRefusedNotReady{});
    }
}

void KeyboardEmulatorApp::StartTypingNow(const AppCommand& command) {
    if (std::holds_alternative<Commands::PasteClipboard>(command)) {
        TextToType text = desktop.readClipboard ? desktop.readClipboard() : TextToType{};
        // The clipboard's text always ends in its zero.
        if (text.text.size() <= 1) {
            Say(AppEvents::NothingToPaste{});
        } else {
            StartTyping(std::move(text), kBasicLineDelayMs);
        }
    } else if (const auto* choose = std::get_if<Commands::ChooseFileToType>(&command)) {
        // The file is typed once the chooser answers (FileChosen); meanwhile the loop goes on.
        if (!choosingFile && desktop.openChooser && desktop.openChooser(startupDirectory)) {
            choosingFile = true;
            chosenForBasic = choose->basic;
        }
    } else if (const auto* text = std::get_if<Commands::TypeText>(&command)) {
        StartTyping(text->text, text->lineDelayMs);
    } else if (const auto* file = std::get_if<Commands::TypeFile>(&command)) {
        StartTypingFile(file->path, file->lineDelayMs);
    }
}

void KeyboardEmulatorApp::StartTypingFile(const std::string& path, int32_t lineDelayMs) {
    std::vector<uint8_t> bytes;
    // A cancelled dialog gives no path; it ends any typing in progress all the same.
    if (path.empty() || !ReadFileToType(path.c_str(), bytes)) {
        typer.Stop();
        return;
    }
    StartTyping(FileTextToType(bytes), lineDelayMs);
}

void KeyboardEmulatorApp::StartTyping(TextToType prepared, int32_t lineDelayMs) {
    if (prepared.untypable.count > 0) {
        Say(AppEvents::UntypableText{prepared.untypable, prepared.untypableAsBlanks});
    }
    typer.StartText(std::move(prepared.text), lineDelayMs);
}

void KeyboardEmulatorApp::SaveTrafficLog() {
    const std::string status = ::SaveTrafficLog(link.GetTrafficLog(), startupDirectory);
    Say(AppEvents::TrafficLogStatus{status, status.rfind("Saved ", 0) != 0});
}

void KeyboardEmulatorApp::Supervise() {
    RunTimedTasks();
    // A program that is ending connects to nothing new.
    if (!quitting) {
        scanner.ScanNextPort();
    }
    // After the link's update, which may have made it Ready again.
    StartDeferredTyping();
    SuperviseQuit();
    if (link.GetState() == LinkState::Closed) {
        quit = true;
    }
    if (quit) {
        CloseChooser();
    }
}

void KeyboardEmulatorApp::RunTimedTasks() {
    StopTypingOnLostDevice();
    if (typer.IsTyping()) {
        typer.Step();
    }
    // Once the closing exchange is asked for, no further key goes out: the link lets the code
    // on its way through, and the next one would put the close off again.
    if (!closeAsked) {
        keyScheduler.SendWhenDue(link);
    }
    link.Update();

    const int64_t now = TwNow();
    if ((now - heartbeatTime) / kTwTicksPerMs > kHeartbeatMs) {
        heartbeatTime = now;
        Say(AppEvents::Heartbeat{});
    }
}

int64_t KeyboardEmulatorApp::NextWakeTime() const {
    const int64_t now = TwNow();
    int64_t wake = heartbeatTime + (kHeartbeatMs + 1) * kTwTicksPerMs;
    const auto earlier = [&wake](int64_t due) {
        if (due != 0 && due < wake) {
            wake = due;
        }
    };
    earlier(link.NextDueTime());
    earlier(typer.NextStepTime());
    earlier(scanner.NextDueTime());
    // A link that cannot take the next code now moves on by its own time-outs or the device's
    // answer, both waited for already. The 0.3 ms on top keeps the gaps at least 10 (or 18) ms
    // as the transceiver sees them, whatever jitter the line adds to one event and not the next.
    if (const int64_t due = keyScheduler.NextDueTime();
        due != 0 && link.CanTakeKeyCode() && !closeAsked) {
        earlier(due + 3 * kTwTicksPerMs / 10);
    }
    if (translator.AutoFiring() && keyScheduler.PendingEventCount() == 0) {
        earlier(now);
    }
    // A quit waits on the releases (paced above) and its bound.
    if (quitting && !closeAsked) {
        earlier(quitRequestTime + (kReleaseBoundMs + 1) * kTwTicksPerMs);
    }
    return wake;
}
