// The application's spine: construction, the quit rule, one frame's input and supervision.
#include "app/keyboard_emulator_app.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "app/desktop_text.h"
#include "app/traffic_log_file.h"
#include "keyboard/typing_sources.h"
#include "window/tw.h"

namespace {

constexpr int32_t kBasicLineDelayMs = 500;
constexpr int64_t kHeartbeatMs = 1000;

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
    link.Reset();
}

void KeyboardEmulatorApp::RequestQuit() {
    LinkState state = link.GetState();
    if (state == LinkState::Ready || state == LinkState::ClosingConnection) {
        // The transceiver is left in a known state before the program ends.
        link.RequestDisconnect();
    } else {
        quit = true;
    }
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

    int left = 0, middle = 0, right = 0, x = 0, y = 0;
    const int event = TwReadMouseEvent(left, middle, right, x, y);
    Perform(panel.OnMouse(event, x, y));

    // An input method or a non-Latin layout can deliver code points above one byte; the FM77AV
    // has no key for them, so they type nothing.
    const int character = TwReadChar();
    translator.OnCharacter(character >= 0 && character <= 255 ? static_cast<uint8_t>(character)
                                                              : 0);

    translator.OnKey(key.key, KeyModifiers{key.shift, key.ctrl, key.alt});
    PcKeyStates keys{};
    for (int k = 1; k < TWKEY_NUM_KEYS; ++k) {
        keys[k] = TwIsKeyDown(k) != 0;
    }
    translator.UpdateKeyStates(keys);
}

void KeyboardEmulatorApp::Perform(const PanelCommand& command) {
    const bool ready = link.GetState() == LinkState::Ready;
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
            if (ready) {
                StartTypingFile(ChooseFileToType(), command.action == PanelAction::AutoTypeBasic
                                                        ? kBasicLineDelayMs
                                                        : 0);
                // The release that ends the click may reach us after the file dialog closes.
                panel.IgnoreNextRelease();
            }
            break;
        case PanelAction::Paste:
            if (ready) {
                typer.Start(ReadClipboardText(), kBasicLineDelayMs);
                panel.IgnoreNextRelease();
            }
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

void KeyboardEmulatorApp::StartTypingFile(const std::string& path, int32_t lineDelayMs) {
    std::vector<uint8_t> bytes;
    // A cancelled dialog gives no path; it ends any typing in progress all the same.
    if (path.empty() || !ReadFileToType(path.c_str(), bytes)) {
        typer.Stop();
        return;
    }
    typer.Start(std::move(bytes), lineDelayMs);
}

void KeyboardEmulatorApp::SaveTrafficLog() {
    panel.ShowStatus(::SaveTrafficLog(link.GetTrafficLog(), startupDirectory));
}

void KeyboardEmulatorApp::Supervise() {
    RunTimedTasks();
    scanner.ScanNextPort();
    if (link.GetState() == LinkState::Closed) {
        quit = true;
    }
}

void KeyboardEmulatorApp::RunTimedTasks() {
    if (typer.IsTyping()) {
        typer.Step();
    }
    keyScheduler.SendWhenDue(link);
    link.Update();

    const int64_t now = TwNow();
    if ((now - heartbeatTime) / kTwTicksPerMs > kHeartbeatMs) {
        heartbeatTime = now;
        std::printf(".\n");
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
