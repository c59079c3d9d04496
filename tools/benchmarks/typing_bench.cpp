// PASTE of a 500-character text without line ends, with the simulator answering at once (or
// holding each confirmation, --confirm-delay). The rules allow one character per step of 50 ms,
// its events 10 ms apart, so from the first key event to the last the ideal is 50 ms per
// character after the first, plus the gaps within the last character (10 ms for an unshifted
// one, 30 for a shifted one).
#include <cstdio>
#include <string>
#include <vector>

#include "bench_report.h"
#include "benchmarks.h"
#include "character_table_data.h"

namespace {

constexpr int kTextLength = 500;
constexpr double kStepMs = 50;
constexpr double kEventGapMs = 10;
constexpr int kPasteButton[2] = {496, 290};

std::string BenchText() {
    const std::string phrase = "10 PRINT \"Hello, World!\"; A=1+2*3/4-5: GOTO (20) ";
    std::string text;
    while (text.size() < kTextLength) {
        text += phrase;
    }
    text.resize(kTextLength);
    return text;
}

// The events one character types: press and release, with shift around them when needed.
int EventsFor(char character) {
    for (const CharacterStroke& row : kCharacterTable) {
        if (row.character == static_cast<uint8_t>(character)) {
            return row.shift != 0 ? 4 : 2;
        }
    }
    return 0;
}

}  // namespace

bool BenchTyping(BenchDisplay& display, bool pulseDevice) {
    const std::string text = BenchText();
    std::printf("\ntyping by PASTE, %s device, %d characters", pulseDevice ? "pulse" : "code",
                kTextLength);
    if (display.confirmDelayMs > 0 && !pulseDevice) {
        std::printf(", each confirmation held %d ms", display.confirmDelayMs);
    }
    std::printf("\n");
    std::vector<size_t> firstEvent;  // index of each character's first event
    size_t expected = 0;
    for (char character : text) {
        firstEvent.push_back(expected);
        expected += static_cast<size_t>(EventsFor(character));
    }
    const double ideal = kStepMs * (kTextLength - 1) + kEventGapMs * (EventsFor(text.back()) - 1);

    BenchRun run(display, pulseDevice);
    if (!run.Start() || !run.WaitReady(20000)) {
        std::printf("  failed: %s\n", run.failure.c_str());
        return false;
    }
    // xclip serves one request for the clipboard, then ends.
    ChildProcess clipboard;
    if (!clipboard.Start(
            {"sh", "-c", "printf '%s' \"$1\" | xclip -selection clipboard -loops 1", "sh", text},
            {display.server.EnvEntry()})) {
        std::printf("  failed: xclip did not start\n");
        return false;
    }
    SleepMs(300);
    const size_t before = run.KeyEvents().size();
    const size_t sendsBefore = run.KeyCodeSendTimes().size();
    if (!run.ClickAt(kPasteButton[0], kPasteButton[1])) {
        std::printf("  failed: the window has gone\n");
        return false;
    }
    if (!run.WaitForKeyEvents(before + expected, static_cast<int>(ideal) * 2 + 10000)) {
        std::printf("  %zu of %zu key events arrived\n", run.KeyEvents().size() - before, expected);
        return false;
    }
    const std::vector<TimedLine> events = run.KeyEvents();
    const double actual = events[before + expected - 1].ms - events[before].ms;

    // The same gaps twice: as the program sent them (its own time of each write) and as the
    // simulator received them (a late delivery there shortens the gap after it, which the
    // program never sent).
    const auto gaps = [&](const std::vector<double>& times, size_t from, std::vector<double>& steps,
                          std::vector<double>& withinCharacter) {
        for (size_t c = 0; c < firstEvent.size(); ++c) {
            const size_t first = from + firstEvent[c];
            if (c > 0) {
                steps.push_back(times[first] - times[from + firstEvent[c - 1]]);
            }
            const size_t end =
                c + 1 < firstEvent.size() ? from + firstEvent[c + 1] : from + expected;
            for (size_t i = first + 1; i < end; ++i) {
                withinCharacter.push_back(times[i] - times[i - 1]);
            }
        }
    };
    std::vector<double> received;
    for (const TimedLine& event : events) {
        received.push_back(event.ms);
    }
    std::vector<double> steps, withinCharacter;
    gaps(received, before, steps, withinCharacter);
    const std::vector<double> sent = run.KeyCodeSendTimes();
    bool sentMet = true;
    if (sent.size() >= sendsBefore + expected) {
        std::vector<double> sentSteps, sentWithin;
        gaps(sent, sendsBefore, sentSteps, sentWithin);
        PrintSummary("step as sent", Summarize(sentSteps));
        PrintSummary("gaps within a character as sent", Summarize(sentWithin));
        // No step sooner than its interval after the one before it, however late that one was.
        sentMet = Verdict("shortest step as sent", Summarize(sentSteps).min, false, kStepMs, "ms");
        sentMet =
            Verdict("shortest gap as sent", Summarize(sentWithin).min, false, kEventGapMs, "ms") &&
            sentMet;
    } else {
        std::printf("  the program's send times are missing (%zu of %zu)\n",
                    sent.size() - std::min(sent.size(), sendsBefore), expected);
    }
    PrintSummary("step as received", Summarize(steps));
    PrintSummary("gaps within a character as received", Summarize(withinCharacter));
    std::printf("  first to last key event %.1f ms, ideal %.1f ms (%zu events)\n", actual, ideal,
                expected);
    // The pace of automatic typing (AUTO-TYPE and PASTE type alike).
    std::printf("  key events a second %.1f, ideal %.1f\n",
                static_cast<double>(expected - 1) * 1000 / actual,
                static_cast<double>(expected - 1) * 1000 / ideal);
    return Verdict("typing time / ideal", actual / ideal, true, 1.03, "") && sentMet;
}
