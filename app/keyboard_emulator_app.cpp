// The application's spine: construction, the quit rule, one frame's input and supervision.
#include "app/keyboard_emulator_app.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "app/desktop_text.h"
#include "app/traffic_log_file.h"
#include "console/console.h"
#include "keyboard/text_to_type.h"
#include "keyboard/typing_sources.h"
#include "window/tw.h"

namespace {

constexpr int32_t kBasicLineDelayMs = 500;
constexpr int64_t kHeartbeatMs = 1000;
// How long the releases of a quit may take before the closing exchange begins anyway (a few
// keys take tens of milliseconds; a code device that never confirms takes 50 ms per key).
constexpr int64_t kReleaseBoundMs = 1000;

// The states in which the transceiver takes key codes and so can hear the releases and the
// closing exchange.
bool TakesKeyCodes(LinkState state) {
    return state == LinkState::Ready || state == LinkState::TransmittingPulses ||
           state == LinkState::AwaitingConfirmation;
}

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
    panel.ForgetShown();
    panel.Build(scanner.FoundPorts(), scanner.CurrentPort());
}

void KeyboardEmulatorApp::ResetEmulation() {
    translator.Reset();
    heartbeatTime = TwNow();
    panel.ResetChoices();
    keyScheduler.Reset();
    keyScheduler.TakeKanaLockAsOff();
    link.Reset();
}

void KeyboardEmulatorApp::RequestQuit() {
    typer.Stop();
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
    if (!TakesKeyCodes(state)) {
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
        return;
    }
    const bool released = keyScheduler.PendingEventCount() == 0 && !keyScheduler.HasHeldKeys();
    const bool overdue = (TwNow() - quitRequestTime) / kTwTicksPerMs > kReleaseBoundMs;
    if (released || overdue || !TakesKeyCodes(link.GetState())) {
        closeAsked = true;
        link.RequestDisconnect();
    }
}

void KeyboardEmulatorApp::StopTypingOnLostDevice() {
    if (!typer.IsTyping() || !link.IsDeviceGone()) {
        return;
    }
    // Length() counts the text's closing zero.
    std::printf(
        "Automatic typing stopped: the transceiver was lost after %lld of %lld characters.\n",
        static_cast<long long>(typer.Position()), static_cast<long long>(typer.Length() - 1));
    std::fflush(stdout);
    typer.Stop();
}

bool KeyboardEmulatorApp::OnCloseWindow(void* context) {
    static_cast<KeyboardEmulatorApp*>(context)->RequestQuit();
    return false;
}

void KeyboardEmulatorApp::RunFrame() {
    ProcessUserInput();
    Supervise();
    RefreshPanel();
    // The exposure flag is consulted (and so reset) only when the panel itself has nothing new.
    if (panel.NeedsRedraw() || TwCheckExposure()) {
        panel.Draw();
    }
}

void KeyboardEmulatorApp::ProcessUserInput() {
    const TwKeyPress key = TwReadKeyPress();
    if (key.key == TWKEY_ESC && (key.shift || key.ctrl)) {
        RequestQuit();
    }
    // Once a quit has begun, the keys are being let go: nothing may press them again.
    if (quitting || quit) {
        int left = 0, middle = 0, right = 0, x = 0, y = 0;
        const int event = TwReadMouseEvent(left, middle, right, x, y);
        const PanelCommand command = panel.OnMouse(event, x, y);
        if (command.action == PanelAction::Exit) {
            RequestQuit();
        }
        TwReadChar();
        return;
    }

    int left = 0, middle = 0, right = 0, x = 0, y = 0;
    const int event = TwReadMouseEvent(left, middle, right, x, y);
    Perform(panel.OnMouse(event, x, y));
    StartDeferredTyping();

    // An input method or a non-Latin layout can deliver code points above one byte: kana are
    // typed, what the FM77AV has no key for is left to the translation to pass over.
    const int character = TwReadChar();
    translator.OnCharacter(character > 0 ? static_cast<char32_t>(character) : 0);

    translator.OnKey(key.key, KeyModifiers{key.shift, key.ctrl, key.alt});
    PcKeyStates keys{};
    for (int k = 1; k < TWKEY_NUM_KEYS; ++k) {
        keys[k] = TwIsKeyDown(k) != 0;
    }
    translator.UpdateKeyStates(keys);
}

void KeyboardEmulatorApp::Perform(const PanelCommand& command) {
    switch (command.action) {
        case PanelAction::None:
            break;
        case PanelAction::Exit:
            RequestQuit();
            break;
        case PanelAction::SecretMessage:
            translator.TypeSecretMessage();
            break;
        case PanelAction::Caps:
            translator.TypeKeyFromPanel(Fm77av::CAPS, false, false, false);
            break;
        case PanelAction::Kana:
            translator.TypeKeyFromPanel(Fm77av::KANA, false, false, false);
            break;
        case PanelAction::Pause:
            translator.SetPaused(command.checked);
            break;
        case PanelAction::AutoType:
        case PanelAction::AutoTypeBasic:
        case PanelAction::Paste:
            OnTypingButton(command.action);
            break;
        case PanelAction::AutoStop:
            translator.SetAutoStop(command.checked);
            break;
        case PanelAction::AutoFire:
            translator.SetAutoFire(command.checked);
            break;
        case PanelAction::Mode:
            translator.SetMode(command.mode);
            break;
        case PanelAction::Port:
            scanner.ChoosePort(command.port);
            break;
        case PanelAction::LmrSpace:
            translator.SetZxcSpaces(command.checked);
            break;
        case PanelAction::Arrows:
            translator.SetArrowChoice(command.arrows);
            break;
        case PanelAction::SaveLog:
            SaveTrafficLog();
            break;
    }
}

void KeyboardEmulatorApp::OnTypingButton(PanelAction action) {
    // While typing runs, each of its buttons stops it: what the stroke in progress holds is
    // released by the rest of that stroke, already queued.
    if (typer.IsTyping()) {
        typer.Stop();
        deferredTyping = PanelAction::None;
        std::printf("Automatic typing stopped.\n");
        std::fflush(stdout);
        return;
    }
    const LinkState state = link.GetState();
    if (state == LinkState::Ready) {
        StartTyping(action);
    } else if (LinkBusyWithAKey(state)) {
        // The link is Ready again within a key stroke or two.
        deferredTyping = action;
    } else {
        std::printf("Not typing: the transceiver is not Ready.\n");
        std::fflush(stdout);
    }
}

bool KeyboardEmulatorApp::LinkBusyWithAKey(LinkState state) {
    return state == LinkState::AwaitingConfirmation || state == LinkState::TransmittingPulses;
}

void KeyboardEmulatorApp::StartDeferredTyping() {
    if (deferredTyping == PanelAction::None) {
        return;
    }
    const LinkState state = link.GetState();
    if (state == LinkState::Ready) {
        const PanelAction action = deferredTyping;
        deferredTyping = PanelAction::None;
        StartTyping(action);
    } else if (!LinkBusyWithAKey(state)) {
        deferredTyping = PanelAction::None;
        std::printf("Not typing: the transceiver is not Ready.\n");
        std::fflush(stdout);
    }
}

void KeyboardEmulatorApp::StartTyping(PanelAction action) {
    if (action == PanelAction::Paste) {
        TextToType text = ReadClipboardToType();
        // The clipboard's text always ends in its zero.
        if (text.text.size() <= 1) {
            std::printf("Nothing to paste: the clipboard holds no text.\n");
            std::fflush(stdout);
        } else {
            StartTyping(std::move(text), kBasicLineDelayMs);
        }
    } else {
        StartTypingFile(ChooseFileToType(startupDirectory),
                        action == PanelAction::AutoTypeBasic ? kBasicLineDelayMs : 0);
    }
    // The release that ends the click may reach us after the file dialog closes.
    panel.IgnoreNextRelease();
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
    if (!prepared.untypableLine.empty()) {
        std::fputs(prepared.untypableLine.c_str(), stdout);
        std::fflush(stdout);
    }
    typer.StartText(std::move(prepared.text), lineDelayMs);
}

void KeyboardEmulatorApp::SaveTrafficLog() {
    const std::string status = ::SaveTrafficLog(link.GetTrafficLog(), startupDirectory);
    panel.ShowStatus(status.c_str(), status != "Saved comlog.bin");
}

void KeyboardEmulatorApp::Supervise() {
    RunTimedTasks();
    scanner.ScanNextPort();
    SuperviseQuit();
    if (link.GetState() == LinkState::Closed) {
        quit = true;
    }
}

void KeyboardEmulatorApp::RunTimedTasks() {
    StopTypingOnLostDevice();
    if (typer.IsTyping()) {
        typer.Step();
    }
    keyScheduler.SendWhenDue(link);
    link.Update();

    const int64_t now = TwNow();
    if ((now - heartbeatTime) / kTwTicksPerMs > kHeartbeatMs) {
        heartbeatTime = now;
        TrafficPrintf(".\n");
        std::fflush(stdout);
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
    // A link that cannot take the next code now moves on by its own time-outs or the device's
    // answer, both waited for already. The 0.3 ms on top keeps the gaps at least 10 (or 18) ms
    // as the transceiver sees them, whatever jitter the line adds to one event and not the next.
    if (const int64_t due = keyScheduler.NextDueTime(); due != 0 && link.CanTakeKeyCode()) {
        earlier(due + 3 * kTwTicksPerMs / 10);
    }
    if (scanner.WantsTurn() || (translator.AutoFiring() && keyScheduler.PendingEventCount() == 0)) {
        earlier(now);
    }
    return wake;
}

void KeyboardEmulatorApp::RefreshPanel() {
    panel.Refresh({link, translator, typer, scanner});
}
