// The window front end: the control panel in the program's window, the PC keyboard read while
// the window has the focus, the desktop's file chooser and clipboard. Clicks and key chords
// become the application's commands; keys and characters its live input.
#pragma once

#include "app/app_events.h"
#include "app/control_panel.h"
#include "app/front_end.h"
#include "app/keyboard_emulator_app.h"
#include "events/event_channel.h"
#include "window/tw.h"

class WindowFrontEnd : public FrontEnd {
  public:
    // Gives the application the desktop's chooser and clipboard.
    explicit WindowFrontEnd(KeyboardEmulatorApp& app);
    // Closes a file chooser left open.
    ~WindowFrontEnd() override;

    // Builds the panel for the ports the application found (after its Start) and takes over the
    // window's close button.
    void Start();

    // Pumps the window's events and takes its input.
    void TakeInput(KeyboardEmulatorApp& app) override;
    // Refreshes the panel and draws it when needed.
    void Show(KeyboardEmulatorApp& app) override;
    // An open file chooser: the wait wakes when it answers.
    void AddWaitSources(std::vector<FrontEndWaitSource>& sources) const override;

    // The two halves, for tests: one key, one mouse event and one character from the queues,
    // then the key states (while the file chooser is open, only its answer); the panel's refresh
    // from the application.
    void ProcessUserInput();
    void RefreshPanel();

    // The window's close button goes through the one quit rule; the window stays open.
    static bool OnCloseWindow(void* context);
    // A key press queued mid-pump: its input taken and its code written at once (tw.h).
    static void OnKeyQueued(void* context);

    ControlPanel& Panel() { return panel; }

  private:
    // Shift+ESC and Ctrl+ESC quit.
    void QuitOnShiftEsc(const TwKeyPress& key);
    // The live input of a key press and the character taken with it.
    void TakeCharacterAndKey(const TwKeyPress& key, int character);
    // The file chooser's answer, once it has one.
    void TakeChosenFile();

    // The panel with a button for each port found (built again when the ports change).
    void BuildPanel();

    KeyboardEmulatorApp& app;
    ControlPanel panel;
    std::vector<int> builtForPorts;
    EventChannel<AppEvent>::Subscription events;
};
