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
#include "keyboard/text_to_type.h"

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

    // The one quit rule (keys, buttons, the close box, signals). Automatic typing stops. With the
    // link Ready, sending a code or closing, every FM77AV key held is released first, then the
    // transceiver is closed in order; the program ends once that is over. With the device gone,
    // or the link in any other state, the program ends after this frame.
    void RequestQuit();
    // A quit was asked for and waits for the releases or the closing exchange.
    bool Quitting() const { return quitting; }
    // Ends the program after this frame, whatever the link does.
    void QuitNow() { quit = true; }
    bool QuitRequested() const { return quit; }
    static bool OnCloseWindow(void* context);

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
    // Says what cannot be typed, then types the rest.
    void StartTyping(TextToType prepared, int32_t lineDelayMs);
    void Perform(const PanelCommand& command);
    // AUTO-TYPE, AUTO-TYPE(BASIC) and PASTE: a stop while typing runs; a start when the link is
    // Ready, or as soon as it is Ready again when it is busy with a key; refused otherwise.
    void OnTypingButton(PanelAction action);
    void StartDeferredTyping();
    void StartTyping(PanelAction action);
    static bool LinkBusyWithAKey(LinkState state);
    // The steps of a quit after the request: the closing exchange once the releases are out;
    // the end once it is over or the device is gone.
    void SuperviseQuit();
    // Automatic typing ends when the transceiver is lost, saying how far it got.
    void StopTypingOnLostDevice();

    std::string startupDirectory;
    IrLink link;
    KeyScheduler keyScheduler;
    KeyboardTranslator translator{keyScheduler};
    AutoTyper typer{keyScheduler};
    PortScanner scanner;
    ControlPanel panel;
    int64_t heartbeatTime = 0;
    // A typing button clicked while the link was busy with a key.
    PanelAction deferredTyping = PanelAction::None;
    bool quit = false;
    bool quitting = false;
    bool closeAsked = false;
    int64_t quitRequestTime = 0;
};
