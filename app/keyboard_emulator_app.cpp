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
    heartbeat.SetAfter(TwNow(), kHeartbeatMs + 1);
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
    // A command a front end performs as it shows (a stop, a quit) may queue keys after the turn's
    // sending.
    KeepKeysDue();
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
                if (c.stroke == KeyStroke::PressAndRelease) {
                    translator.TypeKeyFromPanel(c.key, c.shift, c.ctrl, c.graph);
                } else {
                    translator.HoldKeyFromPanel(c.key, c.stroke == KeyStroke::Press, c.shift,
                                                c.ctrl, c.graph);
                }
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
            } else if constexpr (std::is_same_v<C, Commands::StopTyping>) {
                typingDeferred = false;
                if (typer.IsTyping()) {
                    StopTyping();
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

void KeyboardEmulatorApp::OnKeyStates(const PcKeyStates& keys, KeySource source) {
    if (quitting || quit) {
        return;
    }
    keyStatesOf[static_cast<size_t>(source)] = keys;
    PcKeyStates taken{};
    for (const PcKeyStates& states : keyStatesOf) {
        for (size_t k = 0; k < taken.size(); ++k) {
            taken[k] = taken[k] || states[k];
        }
    }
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
    AskToType(Commands::TypeFile{path, chosenForBasic ? kBasicLineDelayMs : 0, chosenFor}, false);
}

void KeyboardEmulatorApp::RequestQuit() {
    CloseChooser();
    // The releases that follow let go of whatever the typing held: its end is now.
    StopTyping();
    EndTyping(AppEvents::TypingEndReason::Stopped);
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
        releaseBound.SetAfter(TwNow(), kReleaseBoundMs + 1);
        // The FM77AV has no keyboard of its own to let go of a key the program leaves held. Live
        // input is no longer taken, so nothing presses them again.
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
    if (released || releaseBound.Due() || !LinkTakesKeys(link.GetState())) {
        closeAsked = true;
        releaseBound.Clear();
        link.RequestDisconnect();
    }
}

void KeyboardEmulatorApp::StopTypingOnLostDevice() {
    if (!running && !typer.IsTyping()) {
        return;
    }
    if (link.IsDeviceGone()) {
        if (typer.IsTyping()) {
            const int64_t characters = typer.Characters();
            Say(AppEvents::TypingStoppedByLostDevice{std::min(typer.Position(), characters),
                                                     characters});
        }
        EndTyping(AppEvents::TypingEndReason::DeviceLost);
        typer.Stop();
    } else if (link.GetState() == LinkState::DeviceIoError) {
        // What was queued is lost with the link; typing on after a reconnect would give the
        // FM77AV a text with a hole in it.
        EndTyping(AppEvents::TypingEndReason::TransceiverFailed);
        typer.Stop();
    }
}

std::optional<TypingSource> KeyboardEmulatorApp::TypingSourceNow() const {
    if (!running) {
        return std::nullopt;
    }
    return running->source;
}

void KeyboardEmulatorApp::StopTyping() {
    if (running && !running->stopped) {
        running->stopped = true;
        running->stoppedAt =
            std::min(typer.IsTyping() ? typer.Position() : running->total, running->total);
    }
    typer.Stop();
}

void KeyboardEmulatorApp::EndTyping(AppEvents::TypingEndReason reason, TypingSource replacedBy) {
    if (!running) {
        return;
    }
    AppEvents::TypingEnded ended;
    ended.reason = reason;
    ended.total = running->total;
    ended.source = running->source;
    ended.replacedBy = replacedBy;
    if (running->stopped) {
        ended.position = running->stoppedAt;
    } else if (reason == AppEvents::TypingEndReason::Typed || !typer.IsTyping()) {
        ended.position = running->total;
    } else {
        ended.position = std::min(typer.Position(), running->total);
    }
    if (running->stopped && reason != AppEvents::TypingEndReason::DeviceLost &&
        reason != AppEvents::TypingEndReason::TransceiverFailed) {
        ended.reason = AppEvents::TypingEndReason::Stopped;
    }
    running.reset();
    Say(ended);
}

void KeyboardEmulatorApp::EndTypingOnceOut() {
    if (running && !typer.IsTyping() && keyScheduler.PendingEventCount() == 0) {
        EndTyping(running->stopped ? AppEvents::TypingEndReason::Stopped
                                   : AppEvents::TypingEndReason::Typed);
    }
}

void KeyboardEmulatorApp::AskToType(AppCommand command, bool stopsTyping) {
    // While typing runs, each of the typing buttons stops it: what the stroke in progress holds
    // is released by the rest of that stroke, already queued.
    if (stopsTyping && typer.IsTyping()) {
        StopTyping();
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
        deferredTyping = command;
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
            const auto& paste = std::get<Commands::PasteClipboard>(command);
            StartTyping(std::move(text), kBasicLineDelayMs, paste.source);
        }
    } else if (const auto* choose = std::get_if<Commands::ChooseFileToType>(&command)) {
        // The file is typed once the chooser answers (FileChosen); meanwhile the loop goes on.
        if (!choosingFile && desktop.openChooser && desktop.openChooser(startupDirectory)) {
            choosingFile = true;
            chosenForBasic = choose->basic;
            chosenFor = choose->source;
        }
    } else if (const auto* text = std::get_if<Commands::TypeText>(&command)) {
        StartTyping(text->text, text->lineDelayMs, text->source);
    } else if (const auto* file = std::get_if<Commands::TypeFile>(&command)) {
        StartTypingFile(file->path, file->lineDelayMs, file->source);
    }
}

void KeyboardEmulatorApp::StartTypingFile(const std::string& path, int32_t lineDelayMs,
                                          TypingSource source) {
    std::vector<uint8_t> bytes;
    // A cancelled dialog gives no path; it ends any typing in progress all the same.
    if (path.empty() || !ReadFileToType(path.c_str(), bytes)) {
        StopTyping();
        return;
    }
    StartTyping(FileTextToType(bytes), lineDelayMs, source);
}

void KeyboardEmulatorApp::StartTyping(TextToType prepared, int32_t lineDelayMs,
                                      TypingSource source) {
    if (running) {
        // A text whose last keys are still on their way has ended already, as it was going to.
        if (typer.IsTyping() && !running->stopped) {
            EndTyping(AppEvents::TypingEndReason::Replaced, source);
        } else {
            EndTyping(running->stopped ? AppEvents::TypingEndReason::Stopped
                                       : AppEvents::TypingEndReason::Typed);
        }
    }
    if (prepared.untypable.count > 0) {
        Say(AppEvents::UntypableText{prepared.untypable, prepared.untypableAsBlanks});
    }
    typer.StartText(std::move(prepared.text), lineDelayMs, std::move(prepared.keyNameEnds));
    running = RunningTyping{source, typer.Characters()};
    Say(AppEvents::TypingStarted{source, running->total});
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
    if (translator.AutoFiring() && keyScheduler.PendingEventCount() == 0 && !quit) {
        autoFireTurn.SetAt(TwNow());
    } else {
        autoFireTurn.Clear();
    }
    // After the link's update, which may have made it take keys again, and the quit's steps.
    KeepKeysDue();
}

void KeyboardEmulatorApp::RunTimedTasks() {
    StopTypingOnLostDevice();
    if (typer.IsTyping()) {
        typer.Step();
    }
    SendKeysDue();
    link.Update();
    EndTypingOnceOut();

    if (heartbeat.Due()) {
        heartbeat.SetAfter(TwNow(), kHeartbeatMs + 1);
        Say(AppEvents::Heartbeat{});
    }
}

void KeyboardEmulatorApp::SendKeysDue() {
    // Once the closing exchange is asked for, no further key goes out: the link lets the code
    // on its way through, and the next one would put the close off again.
    if (!closeAsked) {
        keyScheduler.SendWhenDue(link);
        link.WriteBegunTransmission();
    }
}

void KeyboardEmulatorApp::KeepKeysDue() {
    // A link that cannot take the next code now moves on by its own time-outs or the device's
    // answer, both waited for already: a key due meanwhile must not wake the loop, or every wait
    // would end at once. The 0.3 ms on top keeps the gaps at least 10 (or 18) ms as the
    // transceiver sees them, whatever jitter the line adds to one event and not the next.
    const int64_t due = keyScheduler.NextDueTime();
    keysDue.SetAt(due != 0 && link.CanTakeKeyCode() && !closeAsked ? due + 3 * kTwTicksPerMs / 10
                                                                   : 0);
}
