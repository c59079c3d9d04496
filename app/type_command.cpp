// Typing a text without the panel: the same parts as the program (port scan, link, key
// scheduler, automatic typing), turned by a loop of their own, with progress on the console.
#include "app/type_command.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/port_scanner.h"
#include "app/typing_progress.h"
#include "irlink/ir_link.h"
#include "keyboard/auto_typer.h"
#include "keyboard/key_scheduler.h"
#include "keyboard/text_to_type.h"
#include "keyboard/typing_sources.h"
#include "window/tw.h"

namespace {

constexpr int kExitTyped = 0;
constexpr int kExitDeviceFailed = 1;
constexpr int kExitCannotType = 2;
constexpr int kExitInterrupted = 130;
constexpr int32_t kBasicLineDelayMs = 500;
// A device that answers some of the bring-up but never gets to Ready keeps no scan waiting:
// every port that answers nothing is given up on in well under this.
constexpr int64_t kBringUpLimitMs = 30000;
// Beyond the link's own bound on the closing exchange, in case a code on its way never ends.
constexpr int64_t kClosingLimitMs = 10000;
// On a terminal the progress line is rewritten at most this often.
constexpr int64_t kProgressRedrawMs = 200;

volatile std::sig_atomic_t interruptCount = 0;

void OnInterrupt() {
    interruptCount = interruptCount + 1;
}

bool ReadText(const std::string& path, std::vector<uint8_t>& text) {
    if (path != "-") {
        return ReadFileToType(path.c_str(), text);
    }
    std::string problem;
    if (!TwReadStandardInput(kMaxTypingFileBytes, text, problem)) {
        std::printf("Cannot type standard input: %s\n", problem.c_str());
        return false;
    }
    return true;
}

int64_t MsSince(int64_t start) {
    return (TwNow() - start) / kTwTicksPerMs;
}

// The console while typing: the parts' lines that matter pass, and on a terminal one progress
// line stays below them, rewritten in place.
class TypingConsole {
  public:
    TypingConsole(bool verbose, const TextProgress& textProgress) : progress(textProgress) {
        caught = !verbose && TwCatchConsoleOutput();
        // With the per-key lines shown, a line rewritten in place would be torn apart.
        inPlace = caught && TwConsoleIsTerminal();
    }
    ~TypingConsole() { Release(); }

    // Passes on what the parts printed since the last turn.
    void Pump() {
        if (caught) {
            Show(filter.Pass(TwTakeCaughtConsoleOutput()));
        }
    }
    void Say(const std::string& line) {
        Pump();
        Show(line + "\n");
    }
    void Progress(int64_t position, int64_t elapsedMs) {
        const int32_t tenths = progress.TenthsDone(position);
        if (inPlace) {
            if (TwNow() - lastDrawTime < kProgressRedrawMs * kTwTicksPerMs && drawn.size() > 0) {
                return;
            }
            lastDrawTime = TwNow();
            Draw(progress.Describe(position, elapsedMs));
        } else if (tenths > tenthsSaid) {
            tenthsSaid = tenths;
            TwWriteConsole(progress.Describe(position, elapsedMs) + "\n");
        }
    }
    // The last word on the progress: a whole line, on a terminal too.
    void EndProgress(const std::string& line) {
        Pump();
        if (inPlace) {
            Draw(line);
            TwWriteConsole("\n");
            drawn.clear();
        } else {
            TwWriteConsole(line + "\n");
        }
    }
    void Release() {
        if (caught) {
            Show(filter.Pass(TwReleaseConsoleOutput()));
            Show(filter.Flush());
            caught = false;
        }
    }

  private:
    void Show(const std::string& lines) {
        if (lines.empty()) {
            return;
        }
        if (!inPlace || drawn.empty()) {
            TwWriteConsole(lines);
            return;
        }
        const std::string progressLine = drawn;
        TwWriteConsole("\r" + std::string(drawn.size(), ' ') + "\r" + lines + progressLine);
    }
    void Draw(const std::string& line) {
        std::string text = "\r" + line;
        if (line.size() < drawn.size()) {
            text.append(drawn.size() - line.size(), ' ');
        }
        drawn = line;
        TwWriteConsole(text);
    }

    const TextProgress& progress;
    ConsoleLineFilter filter;
    bool caught = false;
    bool inPlace = false;
    std::string drawn;  // the progress line on the terminal, or empty
    int64_t lastDrawTime = 0;
    int32_t tenthsSaid = 0;
};

// The parts the program wires in its application, without the panel and the translation.
class TypingRun {
  public:
    TypingRun()
        : scanner(
              link,
              [this] {
                  scheduler.Reset();
                  link.Reset();
              },
              [] {}) {}
    ~TypingRun() { link.Close(); }

    // One turn of the program's timed tasks.
    void Turn(bool typing) {
        if (typing && typer.IsTyping()) {
            typer.Step();
        }
        scheduler.SendWhenDue(link);
        link.Update();
    }
    void Sleep() {
        // A 1 ms turn, cut short for the scheduler's next event, as in the program's loop.
        const int64_t now = TwNow();
        int64_t wake = now + kTwTicksPerMs;
        if (const int64_t due = scheduler.NextDueTime(); due != 0) {
            const int64_t sendAt = due + 3 * kTwTicksPerMs / 10;
            if (sendAt > now) {
                wake = std::min(wake, sendAt);
            }
        }
        TwSleepUntil(wake);
    }
    bool Failed() const { return link.GetState() == LinkState::DeviceIoError; }
    // The link can go on with codes: ready, or busy with one.
    bool InUse() const {
        const LinkState state = link.GetState();
        return state == LinkState::Ready || state == LinkState::TransmittingPulses ||
               state == LinkState::AwaitingConfirmation;
    }

    IrLink link;
    KeyScheduler scheduler;
    AutoTyper typer{scheduler};
    PortScanner scanner;
};

enum class BringUp { Ready, Failed, Interrupted };

BringUp WaitUntilReady(TypingRun& run, TypingConsole& console) {
    run.scanner.Start();
    const int64_t start = TwNow();
    for (;;) {
        console.Pump();
        if (interruptCount != 0) {
            return BringUp::Interrupted;
        }
        run.Turn(false);
        run.scanner.ScanNextPort();
        if (run.link.GetState() == LinkState::Ready) {
            return BringUp::Ready;
        }
        if (!run.scanner.Scanning() || MsSince(start) > kBringUpLimitMs) {
            console.Say(run.scanner.FoundPorts().empty() ? "No serial devices found."
                                                         : "No transceiver answered.");
            return BringUp::Failed;
        }
        run.Sleep();
    }
}

// Releases every key, lets the queue out and closes the transceiver in order; a second
// interrupt ends it at once.
void CloseInOrder(TypingRun& run, TypingConsole& console) {
    run.typer.Stop();
    run.scheduler.ReleaseHeldKeys();
    const std::sig_atomic_t interruptsBefore = interruptCount;
    while (run.scheduler.PendingEventCount() != 0 && run.InUse() &&
           interruptCount == interruptsBefore) {
        console.Pump();
        run.Turn(false);
        run.Sleep();
    }
    if (!run.InUse() && run.link.GetState() != LinkState::ClosingConnection) {
        return;
    }
    run.link.RequestDisconnect();
    const int64_t start = TwNow();
    while (!run.link.HasFinishedClosing() && interruptCount == interruptsBefore &&
           MsSince(start) <= kClosingLimitMs) {
        console.Pump();
        run.link.Update();
        run.Sleep();
    }
}

}  // namespace

int RunTypeCommand(const TypeCommandOptions& options) {
    std::vector<uint8_t> text;
    if (!ReadText(options.path, text)) {
        return kExitCannotType;
    }
    // Caught only now: a Ctrl+C while standard input is still being typed in ends the program
    // as usual, before anything is opened.
    TwCatchConsoleInterrupts(OnInterrupt);

    // Decoded and made ready as AUTO-TYPE makes a file ready: kana text and all.
    TextToType prepared = FileTextToType(text);
    if (!prepared.untypableLine.empty()) {
        std::fputs(prepared.untypableLine.c_str(), stdout);
        std::fflush(stdout);
    }
    const TextProgress progress(prepared.text);
    TypingConsole console(options.verbose, progress);
    TypingRun run;

    const BringUp bringUp = WaitUntilReady(run, console);
    if (bringUp != BringUp::Ready) {
        CloseInOrder(run, console);
        return bringUp == BringUp::Interrupted ? kExitInterrupted : kExitDeviceFailed;
    }

    run.typer.StartText(std::move(prepared.text), options.basic ? kBasicLineDelayMs : 0);
    const int64_t start = TwNow();
    int status = kExitTyped;
    for (;;) {
        console.Pump();
        if (interruptCount != 0) {
            status = kExitInterrupted;
            break;
        }
        if (run.Failed()) {
            status = kExitDeviceFailed;
            break;
        }
        if (!run.typer.IsTyping() && run.scheduler.PendingEventCount() == 0) {
            break;
        }
        run.Turn(true);
        const int64_t position =
            run.typer.IsTyping() ? run.typer.Position() : progress.Characters();
        console.Progress(position, MsSince(start));
        run.Sleep();
    }

    const int64_t position = run.typer.IsTyping() ? run.typer.Position() : progress.Characters();
    const std::string where = "line " + std::to_string(progress.LineAt(position)) + " of " +
                              std::to_string(progress.LineCount());
    if (status == kExitTyped) {
        console.EndProgress("Typed " + std::to_string(progress.Characters()) + " characters, " +
                            std::to_string(progress.LineCount()) + " lines, in " +
                            FormatDuration(MsSince(start)) + ".");
    } else if (status == kExitInterrupted) {
        console.EndProgress("Typing stopped at " + where + ".");
    } else {
        console.EndProgress("Typing stopped at " + where + ": the transceiver failed.");
    }

    CloseInOrder(run, console);
    if (status == kExitTyped && run.link.IsDeviceGone()) {
        // The last codes may not have reached the device.
        status = kExitDeviceFailed;
    }
    if (interruptCount != 0) {
        status = kExitInterrupted;
    }
    return status;
}
