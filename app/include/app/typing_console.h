// --type's console: the parts' lines and one progress line, whether the text is typed by this
// program or handed to a running instance.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/console_sink.h"
#include "app/typing_progress.h"
#include "clock/clock.h"
#include "console/console.h"
#include "window/tw.h"

// On a terminal the progress line is rewritten at most this often.
constexpr int64_t kProgressRedrawMs = 200;

// The console while typing: the console sink, leaving out the heartbeat and the window
// program's typing lines, and the lines that follow every key (each character translated, each
// command sent, each transmission begun) unless -v asks for them; on a terminal one progress
// line stays below the rest, rewritten in place.
class TypingConsole {
  public:
    TypingConsole(bool verboseLines, const TextProgress& textProgress)
        : progress(textProgress),
          // With the per-key lines shown, a line rewritten in place would be torn apart.
          inPlace(!verboseLines && TwConsoleIsTerminal()),
          sink(ConsoleSinkOptions{verboseLines, false, [this](const ConsoleText& shown) {
                                      Around([&] { WriteErrorsToStandardError(shown); });
                                  }}) {}

    // Whole lines, each with its line end.
    void SayLines(const std::string& lines) {
        if (!lines.empty()) {
            Around([&] { Write(lines); });
        }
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
            Write(progress.Describe(position, elapsedMs) + "\n");
        }
    }
    // Why it ends without having typed all: the progress line wiped, `line` on standard error
    // after the program's name.
    void EndWithError(const std::string& line) {
        if (inPlace && !drawn.empty()) {
            // The cursor back at the start of a blank line.
            Write("\r" + std::string(drawn.size(), ' ') + "\r");
            drawn.clear();
        }
        WriteErrorLine(line);
    }
    // How the typing ended, said as --type says it whoever typed the text (a line on standard
    // output when typed or interrupted, on standard error otherwise); the exit status.
    int End(const TypeEndReport& report) {
        const std::string line = TypeEndLine(progress, report);
        const int status = TypeEndExitStatus(report);
        if (status == kTypeExitFailed) {
            EndWithError(line);
        } else {
            EndProgress(line);
        }
        return status;
    }
    // The last word on the progress: a whole line, on a terminal too.
    void EndProgress(const std::string& line) {
        if (inPlace) {
            Draw(line);
            Write("\n");
            drawn.clear();
        } else {
            Write(line + "\n");
        }
    }

  private:
    // Lines above the progress line: it is wiped first and drawn again below them.
    template <typename Print>
    void Around(Print print) {
        const bool lift = inPlace && !drawn.empty();
        if (lift) {
            Write("\r" + std::string(drawn.size(), ' ') + "\r");
        }
        print();
        if (lift) {
            Write(drawn);
        }
    }
    void Draw(const std::string& line) {
        std::string text = "\r" + line;
        if (line.size() < drawn.size()) {
            text.append(drawn.size() - line.size(), ' ');
        }
        drawn = line;
        Write(text);
    }
    static void Write(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        FlushConsoleOutput();
    }

    const TextProgress& progress;
    bool inPlace;
    std::string drawn;  // the progress line on the terminal, or empty
    int64_t lastDrawTime = 0;
    int32_t tenthsSaid = 0;
    ConsoleSink sink;  // last: it may write as soon as it is subscribed
};
