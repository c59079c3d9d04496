// The application: the emulation the front ends share. It wires the link, the key scheduler,
// the keyboard translation, automatic typing and the port scan, performs the commands a user
// asks for, takes live keyboard input and supervises the parts by the clock. It knows nothing of
// where its input comes from or where its state is shown: it says what happens as AppEvents,
// and front ends (the window with its panel, --type, ...) read its parts to show the rest.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/app_commands.h"
#include "app/app_events.h"
#include "app/port_scanner.h"
#include "clock/loop_timer.h"
#include "irlink/ir_link.h"
#include "keyboard/auto_typer.h"
#include "keyboard/key_scheduler.h"
#include "keyboard/keyboard_translator.h"
#include "keyboard/text_to_type.h"

// The desktop's sources of text for AUTO-TYPE and PASTE, given by a front end that has a
// desktop; without them those commands type nothing.
struct DesktopTextSources {
    // Opens the file chooser started in `startDirectory` without waiting for it: its answer
    // comes later, through FileChosen. False when none could be opened.
    std::function<bool(const std::string& startDirectory)> openChooser;
    // Closes an open chooser unanswered.
    std::function<void()> closeChooser;
    std::function<TextToType()> readClipboard;
};

class KeyboardEmulatorApp {
  public:
    // `startupDirectory`: where the program was started (before it moved to its own
    // directory); the traffic log goes there when the program's directory is not writable.
    explicit KeyboardEmulatorApp(std::string startupDirectory = "");
    ~KeyboardEmulatorApp();
    KeyboardEmulatorApp(const KeyboardEmulatorApp&) = delete;
    KeyboardEmulatorApp& operator=(const KeyboardEmulatorApp&) = delete;

    // Finds the transceiver: lists the ports and connects to the highest.
    void Start();
    void SetDesktop(DesktopTextSources sources) { desktop = std::move(sources); }

    // The one door for what a user asks. Once a quit has begun, only another quit or interrupt
    // is taken: the keys are being let go and nothing may press them again.
    void Perform(const AppCommand& command);

    // Live keyboard input, in this order each turn: the key pressed (with its modifiers), the
    // character typed, then the state of every key. Ignored once a quit has begun. While
    // kMaxQueuedLiveEvents key events wait for the link (a flood: a stuck key repeating, a
    // program writing a keyboard's device), presses and characters are dropped, said once
    // (LiveInputDropped), and the key states let keys go but press none. The keys of the desktop
    // (the window or the kernel's keyboards) and of the web pages are held apart and count
    // together, so that one source's turn does not let go of the other's keys.
    enum class KeySource { Desktop, WebPages };
    void OnKeyPress(int twKey, KeyModifiers modifiers);
    void OnCharacter(char32_t character);
    void OnKeyStates(const PcKeyStates& keys, KeySource source = KeySource::Desktop);

    // The file chooser AUTO-TYPE opened is open: the front end takes no other input meanwhile,
    // while the loop goes on with the device, the time-outs and the signals.
    bool ChoosingFile() const { return choosingFile; }
    // The chooser's answer: the file is typed as a TypeFile command would type it (the link may
    // have changed while the chooser was open); an empty path (a cancel) types nothing.
    void FileChosen(const std::string& path);

    // One turn's supervision: the timed tasks (a typing step, the paced send, the link's
    // update, the heartbeat), the port scan and the quit's progress.
    void Supervise();
    void RunTimedTasks();
    // A key that is due goes out now: the loop asks as soon as a front end has given its
    // input, before anything else of the turn.
    void SendKeysDue();

    // The one quit rule (keys, buttons, the close box, signals). Automatic typing stops and an
    // open file chooser is closed. With the link taking keys, every FM77AV key held is released
    // first (for at most kReleaseBoundMs), then the transceiver is closed in order; the program
    // ends once that is over. With the device gone, or the link in any other state, the program
    // ends after this turn.
    void RequestQuit();
    // A quit was asked for and waits for the releases or the closing exchange.
    bool Quitting() const { return quitting; }
    // The quit's closing exchange is asked for: the releases are out, or their bound is over.
    bool ClosingAsked() const { return closeAsked; }
    // Ends the program after this turn, whatever the link does.
    void QuitNow();
    bool QuitRequested() const { return quit; }
    // How many console interrupts came (the first asks to quit, a second ends at once).
    int ConsoleInterrupts() const { return consoleInterrupts; }
    // The signal of the first of them (0 before it came).
    int FirstInterruptSignal() const { return firstInterruptSignal; }

    // The parts, read by front ends and driven by tests.
    IrLink& Link() { return link; }
    const IrLink& Link() const { return link; }
    KeyScheduler& Scheduler() { return keyScheduler; }
    const KeyScheduler& Scheduler() const { return keyScheduler; }
    KeyboardTranslator& Translator() { return translator; }
    const KeyboardTranslator& Translator() const { return translator; }
    AutoTyper& Typer() { return typer; }
    const AutoTyper& Typer() const { return typer; }
    PortScanner& Scanner() { return scanner; }
    const PortScanner& Scanner() const { return scanner; }

    // Starts typing the file at `path` (an empty path, as from a cancelled chooser, stops any
    // typing); refused files are said on the console and type nothing.
    void StartTypingFile(const std::string& path, int32_t lineDelayMs,
                         TypingSource source = TypingSource::Panel);
    // Whose text is being typed: from its start until its end is said (AppEvents::TypingEnded).
    std::optional<TypingSource> TypingSourceNow() const;
    void SaveTrafficLog();

    // How long the releases of a quit may take before the closing exchange begins anyway (a
    // few keys take tens of milliseconds; a code device that never confirms takes 50 ms a key).
    static constexpr int64_t kReleaseBoundMs = 1000;
    static constexpr int64_t kHeartbeatMs = 1000;
    // What a fast typist puts ahead of the link in a few seconds: some 60 strokes of up to four
    // events (Shift down, key down, key up, Shift up), about 2.5 s of sending.
    static constexpr size_t kMaxQueuedLiveEvents = 256;

  private:
    // What a command does; Perform decides whether it is taken.
    void Do(const AppCommand& command);
    void ResetEmulation();
    // Says what cannot be typed, then types the rest; a text typed till now ends as replaced.
    void StartTyping(TextToType prepared, int32_t lineDelayMs, TypingSource source);
    // The typer stopped: the end is said once the keys of the stroke in progress are out.
    void StopTyping();
    // Says the end of the running typing now.
    void EndTyping(AppEvents::TypingEndReason reason,
                   TypingSource replacedBy = TypingSource::Panel);
    // Says the end of a typing whose last key is out.
    void EndTypingOnceOut();
    // A typing command: a stop while typing runs (for the buttons' commands); a start when the
    // link is Ready, or as soon as it is Ready again when it is busy with a key; refused
    // otherwise.
    void AskToType(AppCommand command, bool stopsTyping);
    void StartDeferredTyping();
    void StartTypingNow(const AppCommand& command);
    // The steps of a quit after the request: the closing exchange once the releases are out;
    // the end once it is over or the device is gone.
    void SuperviseQuit();
    // Automatic typing ends when the transceiver is lost or fails, saying how far it got.
    void StopTypingOnLostDevice();
    void CloseChooser();
    // Live input beyond the bound is dropped (said once until the queue has drained).
    bool TakesLiveInput();
    // The keys' next send as a LoopTimer, by the scheduler's pacing, only while the link can take
    // a key code and no close is asked: set at the end of each supervision (after the turn's
    // input, sending, link update and quit steps) and of each command (which a front end may
    // perform as it shows, after the supervision).
    void KeepKeysDue();

    std::string startupDirectory;
    DesktopTextSources desktop;
    IrLink link;
    KeyScheduler keyScheduler;
    KeyboardTranslator translator{keyScheduler};
    AutoTyper typer{keyScheduler};
    PortScanner scanner;
    LoopTimer heartbeat;
    // The bound of a quit's releases.
    LoopTimer releaseBound;
    // AUTO-FIRE presses again as soon as the queue is empty: a turn at once.
    LoopTimer autoFireTurn;
    LoopTimer keysDue;
    std::array<PcKeyStates, 2> keyStatesOf{};
    // A typing command asked for while the link was busy with a key.
    bool typingDeferred = false;
    AppCommand deferredTyping;
    // The typing started and not yet said to have ended.
    struct RunningTyping {
        TypingSource source = TypingSource::Panel;
        int64_t total = 0;
        bool stopped = false;
        int64_t stoppedAt = 0;
    };
    std::optional<RunningTyping> running;
    bool choosingFile = false;
    bool chosenForBasic = false;  // AUTO-TYPE(BASIC) opened the chooser
    TypingSource chosenFor = TypingSource::Panel;
    bool quit = false;
    bool quitting = false;
    bool closeAsked = false;
    int consoleInterrupts = 0;
    int firstInterruptSignal = 0;
    bool liveInputDropped = false;
    PcKeyStates liveKeysTaken{};
};
