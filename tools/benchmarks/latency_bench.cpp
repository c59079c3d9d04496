// Live typing in TRANSLATION mode, seen at the transceiver: how soon a key's code arrives, and
// how the scheduler paces queued events (10 ms apart) and a held key's repeats (18 ms apart).
#include <X11/keysym.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "benchmarks.h"

namespace {

// The i-th letter of a b c ... z a b ..., as a keysym and as the simulator names its key.
unsigned long LetterKeysym(int i) {
    return XK_a + static_cast<unsigned long>(i % 26);
}
std::string LetterName(int i) {
    return std::string(1, static_cast<char>('A' + i % 26));
}

std::vector<double> Gaps(const std::vector<TimedLine>& events, size_t from, size_t to) {
    std::vector<double> gaps;
    for (size_t i = from + 1; i < to; ++i) {
        gaps.push_back(events[i].ms - events[i - 1].ms);
    }
    return gaps;
}

// A gap below the least allowed is not always the sender's: when the event between two gaps
// reached the transceiver late, the gap before it is longer by as much as the one after is short.
void ExplainShortGaps(const std::vector<double>& gaps, double least) {
    int shortGaps = 0, afterLongGap = 0;
    for (size_t i = 0; i < gaps.size(); ++i) {
        if (gaps[i] < least) {
            ++shortGaps;
            afterLongGap += i > 0 && gaps[i - 1] + gaps[i] >= 2 * least;
        }
    }
    if (shortGaps > 0) {
        std::printf(
            "  (below %.0f ms: %d; %d of them right after a long gap, the two together"
            " >= %.0f ms:\n   the event between them arrived late, not the next one early)\n",
            least, shortGaps, afterLongGap, 2 * least);
    }
}

// The floor on the gaps holds by the program's clock, where it sends: at the transceiver an
// event can arrive late (the terminal's delivery, the machine's load) and shorten the next gap.
bool SmallestGapSent(const BenchRun& run, size_t from, size_t count, double least) {
    const std::vector<double> sent = run.KeyCodeSendTimes();
    if (sent.size() < from + count) {
        std::printf("  the program recorded %zu of %zu key codes sent\n",
                    sent.size() > from ? sent.size() - from : 0, count);
        return false;
    }
    std::vector<double> gaps;
    for (size_t i = from + 1; i < from + count; ++i) {
        gaps.push_back(sent[i] - sent[i - 1]);
    }
    const Summary summary = Summarize(gaps);
    PrintSummary("  the same, as sent", summary);
    return Verdict("smallest gap, as sent", summary.min, false, least, "ms");
}

// Taps a letter when the scheduler is idle; the time until its press arrives. The pause before
// the next tap is random so the taps fall anywhere between the program's other wake-ups.
bool MeasureLatency(BenchRun& run, XInput& input, int samples, const Summary* floor) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> pause(20.0, 35.0);
    std::vector<double> latencies;
    const int warmUp = 3;
    for (int i = 0; i < warmUp + samples; ++i) {
        const size_t before = run.KeyEvents().size();
        const double sent = MonotonicMs();
        input.Key(LetterKeysym(i), true);
        input.Key(LetterKeysym(i), false);
        if (!run.WaitForKeyEvents(before + 2, 3000)) {
            std::printf("  tap %d: no key events arrived\n", i);
            return false;
        }
        const TimedLine press = run.KeyEvents()[before];
        if (press.text != "press " + LetterName(i)) {
            std::printf("  tap %d: expected \"press %s\", got \"%s\"\n", i, LetterName(i).c_str(),
                        press.text.c_str());
            return false;
        }
        if (i >= warmUp) {
            latencies.push_back(press.ms - sent);
        }
        SleepMs(pause(random));
    }
    const Summary summary = Summarize(latencies);
    PrintSummary("X key event to code", summary);
    if (floor != nullptr) {
        std::printf("  above the rig's floor: median %.3f ms, 99th percentile %.3f ms\n",
                    summary.median - floor->median, summary.p99 - floor->p99);
    }
    bool met = Verdict("median latency", summary.median, true, 0.3, "ms");
    // The bare X client's byte and the program's code cross the same pseudo-terminal, read the
    // same way: the ratio is the program's share against the least a program can take.
    if (floor != nullptr && floor->median > 0) {
        met =
            Verdict("median / the bare client's", summary.median / floor->median, true, 1.2, "") &&
            met;
    }
    return Verdict("99th percentile latency", summary.p99, true, 1.0, "ms") && met;
}

// Types letters every 2 ms, far faster than the wire takes them, so the queue never runs dry.
bool MeasureQueuedGaps(BenchRun& run, XInput& input, int taps) {
    const size_t before = run.KeyEvents().size();
    const size_t sendsBefore = run.KeyCodeSendTimes().size();
    for (int i = 0; i < taps; ++i) {
        input.Key(LetterKeysym(i), true);
        input.Key(LetterKeysym(i), false);
        SleepMs(2);
        run.Drain();
    }
    const size_t expected = before + 2 * static_cast<size_t>(taps);
    if (!run.WaitForKeyEvents(expected, taps * 25 + 10000)) {
        std::printf("  fast typing: %zu of %d key events arrived\n",
                    run.KeyEvents().size() - before, 2 * taps);
        return false;
    }
    const std::vector<TimedLine> events = run.KeyEvents();
    int wrong = 0;
    for (int i = 0; i < taps; ++i) {
        const size_t at = before + 2 * static_cast<size_t>(i);
        wrong += events[at].text != "press " + LetterName(i);
        wrong += events[at + 1].text != "release " + LetterName(i);
    }
    if (wrong != 0) {
        std::printf("  fast typing: %d events not in the order typed\n", wrong);
    }
    const std::vector<double> gaps = Gaps(events, before, expected);
    const Summary summary = Summarize(gaps);
    PrintSummary("gaps of queued events", summary);
    ExplainShortGaps(gaps, 10.0);
    bool met = SmallestGapSent(run, sendsBefore, expected - before, 10.0);
    met = Verdict("median gap", summary.median, true, 10.6, "ms") && met;
    met = Verdict("99th percentile gap", summary.p99, true, 11.5, "ms") && met;
    return met && wrong == 0;
}

// Holds ESC, which TRANSLATION mode keeps pressing as BREAK for as long as it is held.
bool MeasureRepeatGaps(BenchRun& run, XInput& input, int repeats) {
    const size_t before = run.KeyEvents().size();
    const size_t sendsBefore = run.KeyCodeSendTimes().size();
    input.Key(XK_Escape, true);
    const double until = MonotonicMs() + repeats * 18.6 + 50;
    while (MonotonicMs() < until) {
        SleepMs(5);
        run.Drain();
    }
    input.Key(XK_Escape, false);
    std::vector<TimedLine> events;
    for (int waited = 0; waited < 3000; waited += 10) {
        events = run.KeyEvents();
        if (events.size() > before && events.back().text == "release BREAK") {
            break;
        }
        SleepMs(10);
    }
    if (events.size() < before + 3 || events.back().text != "release BREAK") {
        std::printf("  held ESC: no \"release BREAK\" at the end\n");
        return false;
    }
    const size_t lastPress = events.size() - 1;
    for (size_t i = before; i < lastPress; ++i) {
        if (events[i].text != "press BREAK") {
            std::printf("  held ESC: unexpected \"%s\"\n", events[i].text.c_str());
            return false;
        }
    }
    const std::vector<double> gaps = Gaps(events, before, lastPress);
    const Summary summary = Summarize(gaps);
    PrintSummary("gaps of BREAK repeats", summary);
    ExplainShortGaps(gaps, 18.0);
    bool met = SmallestGapSent(run, sendsBefore, lastPress - before, 18.0);
    return Verdict("median repeat gap", summary.median, true, 18.6, "ms") && met;
}

}  // namespace

bool BenchLatencyAndPacing(BenchDisplay& display, bool pulseDevice, int samples,
                           const Summary* floor) {
    std::printf("\nlatency and pacing, %s device, %d samples each\n",
                pulseDevice ? "pulse" : "code", samples);
    BenchRun run(display, pulseDevice);
    if (!run.Start() || !run.WaitReady(20000) || !run.Focus()) {
        std::printf("  failed: %s\n", run.failure.c_str());
        return false;
    }
    XInput& input = *display.input;
    bool met = MeasureLatency(run, input, samples, floor);
    met = MeasureQueuedGaps(run, input, samples) && met;
    return MeasureRepeatGaps(run, input, samples) && met;
}
