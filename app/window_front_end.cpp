#include "app/window_front_end.h"

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/desktop_text.h"
#include "app/window_icon.h"
#include "window/tw.h"

WindowFrontEnd::WindowFrontEnd(KeyboardEmulatorApp& application) : app(application) {
    app.SetDesktop(DesktopTextSources{
        [](const std::string& startDirectory) { return OpenFileChooserToType(startDirectory); },
        [] { CloseFileChooserToType(); },
        [this] {
            TextToType text = ReadClipboardToType();
            panel.IgnoreNextRelease();
            return text;
        },
    });
    events = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
        if (std::holds_alternative<AppEvents::EmulationReset>(event)) {
            panel.ResetChoices();
        } else if (const auto* status = std::get_if<AppEvents::TrafficLogStatus>(&event)) {
            panel.ShowStatus(status->text.c_str(), status->error);
        }
    });
}

WindowFrontEnd::~WindowFrontEnd() {
    TwSetKeyQueuedHandler(nullptr, nullptr);
    CloseFileChooserToType();
}

void WindowFrontEnd::Start() {
    const std::vector<uint32_t> icon = WindowIconPixels();
    TwSetWindowIcon(kWindowIconSize, kWindowIconSize, icon.data());
    BuildPanel();
    TwSetCloseWindowHandler(OnCloseWindow, this);
    TwSetKeyQueuedHandler(OnKeyQueued, this);
}

void WindowFrontEnd::BuildPanel() {
    builtForPorts = app.Scanner().FoundPorts();
    panel.ForgetShown();
    panel.Build(builtForPorts, app.Scanner().CurrentPort());
}

bool WindowFrontEnd::OnCloseWindow(void* context) {
    static_cast<WindowFrontEnd*>(context)->app.Perform(Commands::Quit{});
    return false;
}

// A key press with its character, in the middle of the pump: taken as the turn would take it,
// and its code written at once, before the window system's remaining work. What the turn would
// have done before the key (a mouse event waiting, the chooser's modality) leaves the key to the
// turn; the key states are the turn's, after the pump, so that a press and its release read
// together are seen as they always were.
void WindowFrontEnd::OnKeyQueued(void* context) {
    auto* self = static_cast<WindowFrontEnd*>(context);
    if (self->app.ChoosingFile() || TwMouseEventQueued()) {
        return;
    }
    const TwKeyPress key = TwReadKeyPress();
    const int character = TwReadChar();
    self->QuitOnShiftEsc(key);
    self->TakeCharacterAndKey(key, character);
    self->app.SendKeysDue();
}

void WindowFrontEnd::TakeInput(KeyboardEmulatorApp&) {
    TwPollEvents();
    ProcessUserInput();
}

void WindowFrontEnd::Show(KeyboardEmulatorApp&) {
    // A scan started again (an adapter plugged in) may have found other ports.
    if (app.Scanner().FoundPorts() != builtForPorts) {
        BuildPanel();
    }
    RefreshPanel();
    // The exposure flag is consulted (and so reset) only when the panel itself has nothing new.
    if (panel.NeedsRedraw() || TwCheckExposure()) {
        panel.Draw();
    }
}

void WindowFrontEnd::AddWaitSources(std::vector<FrontEndWaitSource>& sources) const {
    if (const TwWaitSource chooser = TwFileChooserWaitSource(); chooser.handle != -1) {
        sources.push_back(FrontEndWaitSource{chooser.handle, chooser.readable, chooser.writable});
    }
}

void WindowFrontEnd::ProcessUserInput() {
    const TwKeyPress key = TwReadKeyPress();
    int left = 0, middle = 0, right = 0, x = 0, y = 0;
    const int event = TwReadMouseEvent(left, middle, right, x, y);
    const int character = TwReadChar();
    // The chooser is modal: the panel and the keys wait for it (only the close box is heard), as
    // the window's queues are emptied all the same.
    if (app.ChoosingFile()) {
        TakeChosenFile();
        app.OnKeyStates(PcKeyStates{});
        return;
    }

    QuitOnShiftEsc(key);
    if (const std::optional<AppCommand> command = panel.OnMouse(event, x, y)) {
        app.Perform(*command);
    }
    // A chooser that answers at once does so in this turn.
    if (app.ChoosingFile()) {
        TakeChosenFile();
        if (app.ChoosingFile()) {
            app.OnKeyStates(PcKeyStates{});
            return;
        }
    }

    TakeCharacterAndKey(key, character);
    PcKeyStates keys{};
    for (int k = 1; k < TWKEY_NUM_KEYS; ++k) {
        keys[k] = TwIsKeyDown(k) != 0;
    }
    app.OnKeyStates(keys);
}

void WindowFrontEnd::QuitOnShiftEsc(const TwKeyPress& key) {
    if (key.key == TWKEY_ESC && (key.shift || key.ctrl)) {
        app.Perform(Commands::Quit{});
    }
}

void WindowFrontEnd::TakeCharacterAndKey(const TwKeyPress& key, int character) {
    // An input method or a non-Latin layout can deliver code points above one byte: kana are
    // typed, what the FM77AV has no key for is left to the translation to pass over.
    app.OnCharacter(character > 0 ? static_cast<char32_t>(character) : 0);
    app.OnKeyPress(key.key, KeyModifiers{key.shift, key.ctrl, key.alt});
}

void WindowFrontEnd::TakeChosenFile() {
    std::string path;
    if (TakeChosenFileToType(path)) {
        // The release that ends the click may reach us after the file dialog closes.
        panel.IgnoreNextRelease();
        app.FileChosen(path);
    }
}

void WindowFrontEnd::RefreshPanel() {
    panel.Refresh({app.Link(), app.Translator(), app.Typer(), app.Scanner()});
    panel.ShowFocus(TwHasKeyboardFocus());
}
