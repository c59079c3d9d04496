// --headless's key latency: a kernel keyboard's event (written to the FIFO the program reads
// as its keyboard, the same records a keyboard's device gives) to the program's write and to
// the code at the transceiver; and its floor, bare-relay, a process that writes each press's
// command to a pseudo-terminal as it reads the press from such a FIFO, the two taken in
// alternating blocks so that the machine's drift falls on both alike.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_line.h"
#include "bench_report.h"
#include "benchmarks.h"
#include "floor_bench.h"
#include "support/kernel_key_records.h"

namespace {

// The letters a..z by their kernel key codes, as the simulator names their keys.
struct Letter {
    uint16_t code;
    char name;
};
constexpr Letter kLetters[] = {
    {KEY_A, 'A'}, {KEY_B, 'B'}, {KEY_C, 'C'}, {KEY_D, 'D'}, {KEY_E, 'E'}, {KEY_F, 'F'},
    {KEY_G, 'G'}, {KEY_H, 'H'}, {KEY_I, 'I'}, {KEY_J, 'J'}, {KEY_K, 'K'}, {KEY_L, 'L'},
    {KEY_M, 'M'}, {KEY_N, 'N'}, {KEY_O, 'O'}, {KEY_P, 'P'}, {KEY_Q, 'Q'}, {KEY_R, 'R'},
    {KEY_S, 'S'}, {KEY_T, 'T'}, {KEY_U, 'U'}, {KEY_V, 'V'}, {KEY_W, 'W'}, {KEY_X, 'X'},
    {KEY_Y, 'Y'}, {KEY_Z, 'Z'},
};

// The writing end, once the program has opened the reading end.
int ConnectKeyboard(const std::string& path, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            return fd;
        }
        SleepMs(10);
    }
    return -1;
}

// Taps letters 20 to 35 ms apart into `keyboard`; the time from each press written until
// `arrived` says it came, by `arrival` (which is told when the press was written).
template <typename CountFn, typename ArrivalFn>
bool Tap(int keyboard, int samples, std::vector<double>& latencies, CountFn count,
         ArrivalFn arrival) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> pause(20.0, 35.0);
    const int warmUp = 3;
    for (int i = 0; i < warmUp + samples; ++i) {
        const Letter& letter = kLetters[i % 26];
        const size_t before = count();
        const double sent = MonotonicMs();
        if (!WriteKernelKey(keyboard, letter.code, 1) ||
            !WriteKernelKey(keyboard, letter.code, 0)) {
            std::printf("  tap %d: the keyboard could not be written\n", i);
            return false;
        }
        double arrived = 0;
        if (!arrival(i, before, sent, arrived)) {
            return false;
        }
        if (i >= warmUp) {
            latencies.push_back(arrived - sent);
        }
        SleepMs(pause(random));
    }
    return true;
}

}  // namespace

namespace {

constexpr int kBlock = 25;  // taps on one side before the other takes its turn

// A FIFO for a keyboard, made afresh.
bool MakeFifo(const std::string& path) {
    unlink(path.c_str());
    return mkfifo(path.c_str(), 0600) == 0;
}

}  // namespace

namespace {

// One program under the bench: its run, its keyboard's writing end and what it measured.
struct ProgramSide {
    ProgramSide(BenchDisplay& display, bool pulse, const std::string& theFifo, bool withWeb)
        : fifo(theFifo), web(withWeb), run(display, pulse, theFifo) {}
    std::string fifo;
    bool web;
    BenchRun run;
    int keyboard = -1;
    size_t sendsBefore = 0;
    std::vector<double> latencies, toWrite;
};

// A block of taps into `side`: each press to the code at the simulator, and to the program's
// own record of its write (FM77AV_SEND_TIMES, on the same monotonic clock): the event to the
// wire as far as the program goes, without the pseudo-terminal's delivery and the rig's reading.
bool TapProgram(ProgramSide& side, int block) {
    BenchRun& run = side.run;
    return Tap(
        side.keyboard, block, side.latencies, [&] { return run.KeyEvents().size(); },
        [&](int i, size_t before, double sent, double& arrived) {
            if (!run.WaitForKeyEvents(before + 2, 3000)) {
                std::printf("  tap %d: no key events arrived\n", i);
                return false;
            }
            const TimedLine press = run.KeyEvents()[before];
            const std::string expected = std::string("press ") + kLetters[i % 26].name;
            if (press.text != expected) {
                std::printf("  tap %d: expected \"%s\", got \"%s\"\n", i, expected.c_str(),
                            press.text.c_str());
                return false;
            }
            arrived = press.ms;
            // A tap is two codes, the press's first; the release's record may come after the
            // simulator has shown it.
            const std::vector<double> sends = run.WaitForKeyCodeSends(side.sendsBefore + 2, 1000);
            if (sends.size() < side.sendsBefore + 2) {
                std::printf("  tap %d: the program recorded no write\n", i);
                return false;
            }
            if (i >= 3) {
                side.toWrite.push_back(sends[side.sendsBefore] - sent);
            }
            side.sendsBefore += 2;
            return true;
        });
}

// The floor and the programs take turns on one processor of the bench's, the rest (the bench,
// the simulators) on the others: each is then woken from the same processor's state. On a
// virtual machine a sleeping processor's wake-up is dear (tens of microseconds) and one kept
// awake by the bench's own waiting is not, so where each happened to sleep outweighed the
// program's own work. The processor, or -1 (too few to set one apart).
class SharedProcessor {
  public:
    SharedProcessor() {
        if (sched_getaffinity(0, sizeof before, &before) != 0 || CPU_COUNT(&before) < 3) {
            return;
        }
        for (int c = CPU_SETSIZE - 1; c >= 0 && cpu < 0; --c) {
            if (CPU_ISSET(c, &before)) {
                cpu = c;
            }
        }
        cpu_set_t others = before;
        CPU_CLR(cpu, &others);
        sched_setaffinity(0, sizeof others, &others);
    }
    ~SharedProcessor() {
        if (cpu >= 0) {
            sched_setaffinity(0, sizeof before, &before);
        }
    }
    SharedProcessor(const SharedProcessor&) = delete;
    SharedProcessor& operator=(const SharedProcessor&) = delete;

    int cpu = -1;

  private:
    cpu_set_t before{};
};

}  // namespace

bool BenchHeadless(BenchDisplay& display, bool pulseDevice, int samples) {
    std::printf(
        "\n--headless key latency, without and with --web, %s device, %d samples each, in blocks"
        " of %d:\n  the floor, then each program in turn (the two in either order by rounds)\n",
        pulseDevice ? "pulse" : "code", samples, kBlock);
    std::printf(
        "  the floor, bare-relay: a process of its own that reads the keyboard and writes"
        " each press's command\n  (as long as the program's), recording its write as the"
        " program does\n");
    const SharedProcessor shared;
    if (shared.cpu >= 0) {
        std::printf(
            "  the floor and both programs on processor %d, the bench and the simulators on the"
            " others\n",
            shared.cpu);
    }
    const std::string id = std::to_string(getpid());
    const std::string relayFifo = "/tmp/fm77av-bench-floor-keyboard-" + id;
    const std::string relayTimes = "/tmp/fm77av-bench-floor-writes-" + id;
    Pty line;
    ProgramSide plain(display, pulseDevice, "/tmp/fm77av-bench-keyboard-" + id, false);
    ProgramSide web(display, pulseDevice, "/tmp/fm77av-bench-keyboard-web-" + id, true);
    ProgramSide* const sides[2] = {&plain, &web};
    if (!line.Open() || !MakeFifo(relayFifo) || !MakeFifo(plain.fifo) || !MakeFifo(web.fifo)) {
        std::printf("  failed: no pseudo-terminal or FIFO\n");
        return false;
    }
    Receiver receiver(line.master);
    ChildProcess relay;
    std::vector<std::string> relayArgv = {RELAY_PATH, relayFifo, ptsname(line.master), relayTimes};
    if (pulseDevice) {
        relayArgv.push_back("--pulse");
    }
    if (shared.cpu >= 0) {
        relayArgv.insert(relayArgv.begin(), {"taskset", "-c", std::to_string(shared.cpu)});
        plain.run.cpu = shared.cpu;
        web.run.cpu = shared.cpu;
    }
    const int relayKeyboard = relay.Start(relayArgv) ? ConnectKeyboard(relayFifo, 5000) : -1;
    unlink(relayFifo.c_str());
    // A port of its own for this run, on this machine only.
    web.run.extraArguments = {"--web", "127.0.0.1:" + std::to_string(20000 + getpid() % 20000)};
    std::string failure;
    for (ProgramSide* side : sides) {
        if (relayKeyboard >= 0 && failure.empty()) {
            side->keyboard = side->run.Start() && side->run.WaitReady(20000)
                                 ? ConnectKeyboard(side->fifo, 10000)
                                 : -1;
            if (side->keyboard < 0) {
                failure = side->run.failure.empty()
                              ? std::string("the program") + (side->web ? " with --web" : "") +
                                    " did not open its keyboard"
                              : side->run.failure;
            }
        }
        unlink(side->fifo.c_str());  // both ends are open, or it failed
    }
    const auto finish = [&] {
        for (const int fd : {relayKeyboard, plain.keyboard, web.keyboard}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        relay.SignalGroup(SIGKILL);
        int status = 0;
        relay.WaitForExit(2000, status);
    };
    if (relayKeyboard < 0 || !failure.empty()) {
        std::printf("  failed: %s\n",
                    relayKeyboard < 0 ? "bare-relay did not open its keyboard" : failure.c_str());
        finish();
        std::remove(relayTimes.c_str());
        return false;
    }

    std::vector<double> floorLatencies;
    std::vector<double> relaySent;  // every press written to the relay, warm-ups too
    std::vector<bool> relayCounted;
    for (ProgramSide* side : sides) {
        side->sendsBefore = side->run.KeyCodeSendTimes().size();
    }
    bool ok = true;
    int round = 0;
    for (int done = 0; ok && done < samples; done += kBlock, ++round) {
        const int block = std::min(kBlock, samples - done);
        ok = Tap(
            relayKeyboard, block, floorLatencies,
            [&] { return static_cast<size_t>(receiver.Count()); },
            [&](int i, size_t before, double sent, double& arrived) {
                relaySent.push_back(sent);
                relayCounted.push_back(i >= 3);
                const double until = MonotonicMs() + 3000;
                while (static_cast<size_t>(receiver.Count()) == before && MonotonicMs() < until) {
                    SleepMs(0.05);
                }
                if (static_cast<size_t>(receiver.Count()) == before) {
                    std::printf("  floor tap %d: no byte arrived\n", i);
                    return false;
                }
                arrived = receiver.LastArrival();
                return true;
            });
        // Which program follows the floor changes every round: neither gains by its place.
        ok = ok && TapProgram(*sides[round % 2], block) && TapProgram(*sides[1 - round % 2], block);
    }
    finish();
    const std::vector<double> writes = RecordedWrites(relayTimes);
    std::remove(relayTimes.c_str());
    if (!ok) {
        return false;
    }
    if (writes.size() != relaySent.size()) {
        std::printf("  the relay recorded %zu of %zu presses\n", writes.size(), relaySent.size());
        return false;
    }
    std::vector<double> floorToWrite;
    for (size_t i = 0; i < writes.size(); ++i) {
        if (relayCounted[i]) {
            floorToWrite.push_back(writes[i] - relaySent[i]);
        }
    }
    const Summary floor = Summarize(floorToWrite);
    PrintSummary("floor: key event to bytes at the line", Summarize(floorLatencies));
    PrintSummary("floor: key event to write", floor);
    bool met = true;
    for (const ProgramSide* side : sides) {
        std::printf(" %s:\n", side->web ? "--headless --web" : "--headless");
        PrintSummary("kernel key event to code", Summarize(side->latencies));
        if (side->toWrite.size() != side->latencies.size()) {
            std::printf("  the program recorded %zu of %zu presses sent\n", side->toWrite.size(),
                        side->latencies.size());
            return false;
        }
        const Summary written = Summarize(side->toWrite);
        PrintSummary("kernel key event to write", written);
        met = Verdict("median latency to the write", written.median, true, 0.2, "ms") && met;
        if (floor.median > 0) {
            met = Verdict("median to write / floor's", written.median / floor.median, true, 1.3,
                          "") &&
                  met;
        }
        // Under --load: every core busy, the program on real-time scheduling where it may have
        // it.
        met = Verdict("99th percentile to the write", written.p99, true, 1.0, "ms") && met;
    }
    return met;
}
