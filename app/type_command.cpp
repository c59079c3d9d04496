// fm77av-keyboard --type: the application with the --type front end, turned by the program's
// own loop, with progress on the console.
#include "app/type_command.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <variant>
#include <vector>

#include "app/app_console_lines.h"
#include "app/main_loop.h"
#include "app/type_front_end.h"
#include "console/console.h"
#include "keyboard/text_to_type.h"
#include "keyboard/typing_sources.h"
#include "window/tw.h"

namespace {

constexpr int kExitTyped = 0;
constexpr int kExitDeviceFailed = 1;
constexpr int kExitCannotType = 2;
constexpr int kExitInterrupted = 130;
// On a terminal the progress line is rewritten at most this often.
constexpr int64_t kProgressRedrawMs = 200;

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

// Of the application's events, --type shows those about the connection; the heartbeat and the
// window program's typing lines would only clutter its own progress.
bool ShownWhileTyping(const AppEvent& event) {
    return !std::holds_alternative<AppEvents::Heartbeat>(event) &&
           !std::holds_alternative<AppEvents::TypingStoppedByLostDevice>(event);
}

}  // namespace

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
    // Whole lines, each with its line end, after what the parts printed before them.
    void SayLines(const std::string& lines) {
        Pump();
        Show(lines);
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

TypeFrontEnd::TypeFrontEnd(TextToType typed, int32_t lineDelay, bool verbose)
    : text(std::move(typed)),
      lineDelayMs(lineDelay),
      progress(text.text),
      console(std::make_unique<TypingConsole>(verbose, progress)),
      bringUpStart(TwNow()) {
    events = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
        if (ShownWhileTyping(event) && !(IsAppTrafficLine(event) && ConsoleQuiet())) {
            console->SayLines(AppConsoleLine(event));
        }
    });
}

TypeFrontEnd::~TypeFrontEnd() = default;

int64_t TypeFrontEnd::NextDueTime() const {
    return phase == Phase::BringingUp ? bringUpStart + (kBringUpLimitMs + 1) * kTwTicksPerMs : 0;
}

void TypeFrontEnd::EndTyping(KeyboardEmulatorApp& app, const std::string& line, int exitStatus) {
    console->EndProgress(line);
    status = exitStatus;
    phase = Phase::Quitting;
    // Releases every key, lets the queue out and closes the transceiver in order.
    app.Perform(Commands::Quit{});
}

void TypeFrontEnd::Show(KeyboardEmulatorApp& app) {
    console->Pump();
    if (phase == Phase::BringingUp) {
        if (app.ConsoleInterrupts() != 0) {
            status = kExitInterrupted;
            phase = Phase::Quitting;
        } else if (app.Link().GetState() == LinkState::Ready) {
            phase = Phase::Typing;
            typingStart = TwNow();
            app.Perform(Commands::TypeText{std::move(text), lineDelayMs});
        } else if (!app.Scanner().Scanning() || MsSince(bringUpStart) > kBringUpLimitMs) {
            console->SayLines(app.Scanner().FoundPorts().empty() ? "No serial devices found.\n"
                                                                 : "No transceiver answered.\n");
            status = kExitDeviceFailed;
            phase = Phase::Quitting;
            app.Perform(Commands::Quit{});
        }
        return;
    }
    if (phase != Phase::Typing) {
        return;
    }
    const AutoTyper& typer = app.Typer();
    const std::string where = "line " + std::to_string(progress.LineAt(lastPosition)) + " of " +
                              std::to_string(progress.LineCount());
    if (app.ConsoleInterrupts() != 0) {
        // The quit has begun already, by the interrupt.
        console->EndProgress("Typing stopped at " + where + ".");
        status = kExitInterrupted;
        phase = Phase::Quitting;
    } else if (app.Link().GetState() == LinkState::DeviceIoError) {
        if (typer.IsTyping()) {
            lastPosition = typer.Position();
        }
        EndTyping(app,
                  "Typing stopped at line " + std::to_string(progress.LineAt(lastPosition)) +
                      " of " + std::to_string(progress.LineCount()) + ": the transceiver failed.",
                  kExitDeviceFailed);
    } else if (!typer.IsTyping() && app.Scheduler().PendingEventCount() == 0) {
        EndTyping(app,
                  "Typed " + std::to_string(progress.Characters()) + " characters, " +
                      std::to_string(progress.LineCount()) + " lines, in " +
                      FormatDuration(MsSince(typingStart)) + ".",
                  kExitTyped);
    } else {
        lastPosition = typer.IsTyping() ? typer.Position() : progress.Characters();
        console->Progress(lastPosition, MsSince(typingStart));
    }
}

int TypeFrontEnd::ExitStatus(const KeyboardEmulatorApp& app) const {
    if (app.ConsoleInterrupts() != 0) {
        return kExitInterrupted;
    }
    if (status == kExitTyped && app.Link().IsDeviceGone()) {
        // The last codes may not have reached the device.
        return kExitDeviceFailed;
    }
    return status;
}

int RunTypeCommand(const TypeCommandOptions& options) {
    std::vector<uint8_t> bytes;
    if (!ReadText(options.path, bytes)) {
        return kExitCannotType;
    }
    // Caught only now: a Ctrl+C while standard input is still being typed in ends the program
    // as usual, before anything is opened.
    CatchConsoleInterruptsForTheLoop();

    // Decoded and made ready as AUTO-TYPE makes a file ready: kana text and all.
    TextToType prepared = FileTextToType(bytes);
    if (!prepared.untypableLine.empty()) {
        std::fputs(prepared.untypableLine.c_str(), stdout);
        std::fflush(stdout);
        prepared.untypableLine.clear();
    }
    TypeFrontEnd typing(std::move(prepared), options.basic ? kBasicLineDelayMs : 0,
                        options.verbose);
    // Destroyed before the front end, so that what closing the port prints is still caught.
    KeyboardEmulatorApp app;
    app.Start();
    RunApp(app, {&typing});
    return typing.ExitStatus(app);
}
