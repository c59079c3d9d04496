// The program as the application tests drive it: the application with the window front end and
// the console sink, turned one step at a time (or through RunApp), on the headless backend.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/app_events.h"
#include "app/keyboard_emulator_app.h"
#include "app/window_front_end.h"
#include "events/event_channel.h"

class TestProgram {
  public:
    explicit TestProgram(std::string startupDirectory = "")
        : app(std::move(startupDirectory)), window(app) {}

    // As the entry point starts the program: the port scan, then the panel and the close button.
    void Start() {
        app.Start();
        window.Start();
    }
    // One turn as RunApp takes it, without the pump and the wait.
    void RunFrame() {
        window.ProcessUserInput();
        app.Supervise();
        window.Show(app);
    }
    void ProcessUserInput() { window.ProcessUserInput(); }
    void Supervise() { app.Supervise(); }
    void RunTimedTasks() { app.RunTimedTasks(); }
    void RefreshPanel() { window.RefreshPanel(); }
    void RequestQuit() { app.Perform(Commands::Quit{}); }
    bool QuitRequested() const { return app.QuitRequested(); }
    bool Quitting() const { return app.Quitting(); }
    void StartTypingFile(const std::string& path, int32_t lineDelayMs) {
        app.StartTypingFile(path, lineDelayMs);
    }
    void SaveTrafficLog() { app.Perform(Commands::SaveTrafficLog{}); }

    IrLink& Link() { return app.Link(); }
    KeyScheduler& Scheduler() { return app.Scheduler(); }
    KeyboardTranslator& Translator() { return app.Translator(); }
    AutoTyper& Typer() { return app.Typer(); }
    PortScanner& Scanner() { return app.Scanner(); }
    ControlPanel& Panel() { return window.Panel(); }

    KeyboardEmulatorApp app;
    WindowFrontEnd window;
};

// Records the application's events while it lives.
class AppEventRecorder {
  public:
    AppEventRecorder()
        : subscription(EventChannel<AppEvent>::Subscribe(
              [this](const AppEvent& event) { events.push_back(event); })) {}

    template <typename Event>
    std::vector<Event> All() const {
        std::vector<Event> found;
        for (const AppEvent& event : events) {
            if (const auto* e = std::get_if<Event>(&event)) {
                found.push_back(*e);
            }
        }
        return found;
    }

    std::vector<AppEvent> events;

  private:
    EventChannel<AppEvent>::Subscription subscription;
};
