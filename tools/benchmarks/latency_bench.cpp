// Live typing in TRANSLATION mode, seen at the transceiver: how soon a key's code arrives, and
// how the scheduler paces queued events (10 ms apart) and a held key's repeats (18 ms apart).
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "benchmarks.h"
#include "floor_bench.h"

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

constexpr int kBlock = 25;  // taps on one side before the other takes its turn
constexpr int kWarmUp = 3;  // taps of each block not counted: the first after a focus change

// Taps letters with a random pause of 20 to 35 ms between them, so the taps fall anywhere
// between the program's other wake-ups; `arrival` waits for tap i's press and gives when it
// came, and when it was written where that is known (0 when not), told what `count` said before
// the tap and when the tap was sent.
template <typename CountFn, typename ArrivalFn>
bool TapBlock(XInput& input, int first, int count, std::mt19937& random,
              std::vector<double>& arrivals, std::vector<double>& writes, CountFn counted,
              ArrivalFn arrival) {
    std::uniform_real_distribution<double> pause(20.0, 35.0);
    for (int i = first; i < first + kWarmUp + count; ++i) {
        const size_t before = counted();
        const double sent = MonotonicMs();
        double arrived = 0, written = 0;
        input.Key(LetterKeysym(i), true);
        input.Key(LetterKeysym(i), false);
        if (!arrival(i, before, sent, arrived, written)) {
            return false;
        }
        if (i >= first + kWarmUp) {
            arrivals.push_back(arrived - sent);
            if (written > 0) {
                writes.push_back(written - sent);
            }
        }
        SleepMs(pause(random));
    }
    return true;
}

// Taps a letter when the scheduler is idle; the time until its press arrives and until it was
// written, in blocks alternating with the floor's (bare-x-client, a process of its own taking
// the same key events), so that the machine's drift falls on both alike.
bool MeasureLatency(BenchRun& run, WindowFloor& floor, XInput& input, int samples) {
    std::mt19937 random(12345);
    std::vector<double> floorArrivals, floorWrites, latencies, toWrite, unused;
    std::vector<double> floorSent;  // every tap at the floor, warm-ups too
    std::vector<bool> floorCounted;
    size_t sendsBefore = run.KeyCodeSendTimes().size();
    int tapped = 0;
    for (int done = 0; done < samples; done += kBlock) {
        const int block = std::min(kBlock, samples - done);
        if (!floor.Focus()) {
            std::printf("  failed: %s\n", floor.failure.c_str());
            return false;
        }
        const bool floorTapped = TapBlock(
            input, tapped, block, random, floorArrivals, unused,
            [&] { return static_cast<size_t>(floor.Arrivals()); },
            [&](int i, size_t before, double sent, double& arrived, double&) {
                floorSent.push_back(sent);
                floorCounted.push_back(i >= tapped + kWarmUp);
                const double until = MonotonicMs() + 3000;
                while (static_cast<size_t>(floor.Arrivals()) == before && MonotonicMs() < until) {
                    SleepMs(0.05);
                }
                if (static_cast<size_t>(floor.Arrivals()) == before) {
                    std::printf("  floor tap %d: no byte arrived\n", i);
                    return false;
                }
                arrived = floor.LastArrival();
                return true;
            });
        if (!floorTapped || !run.Focus()) {
            std::printf("  failed: %s\n", run.failure.c_str());
            return false;
        }
        const bool programTapped = TapBlock(
            input, tapped, block, random, latencies, toWrite,
            [&] { return run.KeyEvents().size(); },
            [&](int i, size_t before, double, double& arrived, double& written) {
                if (!run.WaitForKeyEvents(before + 2, 3000)) {
                    std::printf("  tap %d: no key events arrived\n", i);
                    return false;
                }
                const TimedLine press = run.KeyEvents()[before];
                if (press.text != "press " + LetterName(i)) {
                    std::printf("  tap %d: expected \"press %s\", got \"%s\"\n", i,
                                LetterName(i).c_str(), press.text.c_str());
                    return false;
                }
                arrived = press.ms;
                // The program's own record of its write (FM77AV_SEND_TIMES, the same clock).
                // A tap is two codes, the press's first; the release's record may come after
                // the simulator has shown it.
                const std::vector<double> sends = run.WaitForKeyCodeSends(sendsBefore + 2, 1000);
                if (sends.size() < sendsBefore + 2) {
                    std::printf("  tap %d: the program recorded no write\n", i);
                    return false;
                }
                written = sends[sendsBefore];
                sendsBefore += 2;
                return true;
            });
        if (!programTapped) {
            return false;
        }
        tapped += kWarmUp + block;
    }
    const std::vector<double> recorded = floor.RecordedWrites();
    if (recorded.size() != floorSent.size()) {
        std::printf("  the bare client recorded %zu of %zu presses\n", recorded.size(),
                    floorSent.size());
        return false;
    }
    for (size_t i = 0; i < recorded.size(); ++i) {
        if (floorCounted[i]) {
            floorWrites.push_back(recorded[i] - floorSent[i]);
        }
    }
    if (toWrite.size() != latencies.size()) {
        std::printf("  the program recorded %zu of %zu presses sent\n", toWrite.size(),
                    latencies.size());
        return false;
    }
    const Summary floorLine = Summarize(floorArrivals);
    const Summary floorWrite = Summarize(floorWrites);
    PrintSummary("floor: X key event to bytes at the line", floorLine);
    PrintSummary("floor: X key event to write", floorWrite);
    const Summary summary = Summarize(latencies);
    PrintSummary("X key event to code", summary);
    std::printf("  above the rig's floor: median %.3f ms, 99th percentile %.3f ms\n",
                summary.median - floorLine.median, summary.p99 - floorLine.p99);
    const Summary written = Summarize(toWrite);
    PrintSummary("X key event to write", written);
    bool met = Verdict("median latency", summary.median, true, 0.3, "ms");
    // Both record their writes after the write, on the same clock: the ratio is the program's
    // work for a key against the least a program can do for it.
    if (floorWrite.median > 0) {
        met = Verdict("median / the bare client's", written.median / floorWrite.median, true, 1.2,
                      "") &&
              met;
    }
    return Verdict("99th percentile latency", summary.p99, true, 1.0, "ms") && met;
}

// The program holds at most 256 live key events waiting for the wire and drops what comes past
// that, as it must; typed at 2 ms a tap against the wire's 10 ms an event, 120 taps stay below it.
constexpr int kMostQueuedTaps = 120;

// Types letters every 2 ms, far faster than the wire takes them, so the queue never runs dry.
bool MeasureQueuedGaps(BenchRun& run, XInput& input, int taps) {
    taps = std::min(taps, kMostQueuedTaps);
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

bool BenchLatencyAndPacing(BenchDisplay& display, bool pulseDevice, int samples) {
    std::printf("\nlatency and pacing, %s device, %d samples each\n",
                pulseDevice ? "pulse" : "code", samples);
    std::printf(
        "  the rig's floor, bare-x-client: a process of its own that takes the same key events"
        " and writes\n  each press's command (as long as the program's), recording its write as"
        " the program does;\n  in blocks of %d alternating with the program\n",
        kBlock);
    WindowFloor floor(display, pulseDevice);
    if (!floor.Start()) {
        std::printf("  failed: %s\n", floor.failure.c_str());
        return false;
    }
    BenchRun run(display, pulseDevice);
    if (!run.Start() || !run.WaitReady(20000) || !run.Focus()) {
        std::printf("  failed: %s\n", run.failure.c_str());
        return false;
    }
    XInput& input = *display.input;
    bool met = MeasureLatency(run, floor, input, samples);
    met = MeasureQueuedGaps(run, input, samples) && met;
    return MeasureRepeatGaps(run, input, samples) && met;
}
