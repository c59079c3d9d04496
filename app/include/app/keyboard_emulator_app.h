// The application: wires the link, the key scheduler, the keyboard translation, automatic
// typing, the port scan and the control panel together, and runs one frame of the program at a
// time.
#pragma once

#include <cstdint>
#include <string>

#include "app/control_panel.h"
#include "app/port_scanner.h"
#include "irlink/ir_link.h"
#include "keyboard/auto_typer.h"
#include "keyboard/key_scheduler.h"
#include "keyboard/keyboard_translator.h"

class KeyboardEmulatorApp {
  public:
    // `startupDirectory`: where the program was started (before it moved to its own
    // directory); the traffic log goes there when the program's directory is not writable.
    explicit KeyboardEmulatorApp(std::string startupDirectory = "");
    ~KeyboardEmulatorApp();
    KeyboardEmulatorApp(const KeyboardEmulatorApp&) = delete;
    KeyboardEmulatorApp& operator=(const KeyboardEmulatorApp&) = delete;

    // Finds the transceiver and builds the panel.
    void Start();
    // One turn of the main loop, after the events were pumped: input, supervision, refresh and
    // the redraw when needed (the caller pumps and sleeps).
    void RunFrame();

    // The quit rule: with the link Ready or closing, the transceiver is closed in order first.
    void RequestQuit();
    // Ends the program after this frame, whatever the link does.
    void QuitNow() { quit = true; }
    bool QuitRequested() const { return quit; }
    static bool OnCloseWindow(void* context);

    // When the key scheduler's next event falls due, or 0 when none waits.
    int64_t NextSendTime() const { return keyScheduler.NextDueTime(); }
    // When the next frame is due if no input comes first: the earliest of the key scheduler's
    // pacing, the link's time-outs and steps, the typing step, the port scan and the heartbeat.
    // Not after TwNow() when a frame is due at once.
    int64_t NextWakeTime() const;

    // The parts, for the entry point and for tests.
    IrLink& Link() { return link; }
    KeyScheduler& Scheduler() { return keyScheduler; }
    KeyboardTranslator& Translator() { return translator; }
    AutoTyper& Typer() { return typer; }
    PortScanner& Scanner() { return scanner; }
    ControlPanel& Panel() { return panel; }

    // The steps of a frame, in their order; supervision starts with the timed tasks (a typing
    // step, the paced send, the link's update, the heartbeat).
    void ProcessUserInput();
    void Supervise();
    void RunTimedTasks();
    void RefreshPanel();

    // Starts typing the file at `path` (an empty path, as from a cancelled chooser, stops any
    // typing); refused files are said on the console and type nothing.
    void StartTypingFile(const std::string& path, int32_t lineDelayMs);
    void SaveTrafficLog();

  private:
    void ResetEmulation();
    void Perform(const PanelCommand& command);

    std::string startupDirectory;
    IrLink link;
    KeyScheduler keyScheduler;
    KeyboardTranslator translator{keyScheduler};
    AutoTyper typer{keyScheduler};
    PortScanner scanner;
    ControlPanel panel;
    int64_t heartbeatTime = 0;
    bool quit = false;
};
