// --headless's key latency: a kernel keyboard's event (written to the FIFO the program reads
// as its keyboard, the same records a keyboard's device gives) to the code at the transceiver;
// and the rig's floor for it, a bare relay that writes one byte to a pseudo-terminal for each
// key press it reads from such a FIFO.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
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

struct Record {
    timeval time;
    uint16_t type;
    uint16_t code;
    int32_t value;
};

bool WriteKey(int fd, uint16_t code, int32_t value) {
    const Record records[2] = {{{0, 0}, EV_KEY, code, value}, {{0, 0}, EV_SYN, SYN_REPORT, 0}};
    return write(fd, records, sizeof records) == static_cast<ssize_t>(sizeof records);
}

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

// When the floor's relay wrote each command, by its own record (as the program's).
std::vector<double> RecordedWrites(const std::string& path) {
    std::vector<double> times;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return times;
    }
    double ms = 0;
    long long count = 0;
    unsigned first = 0;
    while (std::fscanf(file, "%lf %lld %x", &ms, &count, &first) == 3) {
        times.push_back(ms);
    }
    std::fclose(file);
    return times;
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
        if (!WriteKey(keyboard, letter.code, 1) || !WriteKey(keyboard, letter.code, 0)) {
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

bool BenchHeadlessFloor(bool pulseDevice, int samples, Summary& floor) {
    std::printf(
        "\nthe --headless floor, %s device: bare-relay, a process that reads the keyboard and"
        " writes each press's command, %d samples\n",
        pulseDevice ? "pulse" : "code", samples);
    Pty line;
    if (!line.Open()) {
        std::printf("  failed: no pseudo-terminal\n");
        return false;
    }
    const std::string id = std::to_string(getpid());
    const std::string fifo = "/tmp/fm77av-bench-floor-keyboard-" + id;
    const std::string timesPath = "/tmp/fm77av-bench-floor-writes-" + id;
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::printf("  failed: no FIFO at %s\n", fifo.c_str());
        return false;
    }
    std::vector<double> latencies;
    std::vector<double> sentAt;
    bool ok = false;
    {
        Receiver receiver(line.master);
        ChildProcess relay;
        std::vector<std::string> argv = {RELAY_PATH, fifo, ptsname(line.master), timesPath};
        if (pulseDevice) {
            argv.push_back("--pulse");
        }
        const int keyboard = relay.Start(argv) ? ConnectKeyboard(fifo, 5000) : -1;
        unlink(fifo.c_str());
        if (keyboard < 0) {
            std::printf("  failed: bare-relay did not open the keyboard\n");
            relay.SignalGroup(SIGKILL);
            return false;
        }
        ok = Tap(
            keyboard, samples, latencies, [&] { return static_cast<size_t>(receiver.Count()); },
            [&](int i, size_t before, double sent, double& arrived) {
                sentAt.push_back(sent);
                const double until = MonotonicMs() + 3000;
                while (static_cast<size_t>(receiver.Count()) == before && MonotonicMs() < until) {
                    SleepMs(0.05);
                }
                if (static_cast<size_t>(receiver.Count()) == before) {
                    std::printf("  tap %d: no byte arrived\n", i);
                    return false;
                }
                arrived = receiver.LastArrival();
                return true;
            });
        close(keyboard);
        int status = 0;
        if (!relay.WaitForExit(2000, status)) {
            relay.SignalGroup(SIGKILL);
        }
    }
    const std::vector<double> writes = RecordedWrites(timesPath);
    std::remove(timesPath.c_str());
    if (!ok) {
        return false;
    }
    if (writes.size() != sentAt.size()) {
        std::printf("  the relay recorded %zu of %zu presses\n", writes.size(), sentAt.size());
        return false;
    }
    std::vector<double> toWrite;
    for (size_t i = 3; i < writes.size(); ++i) {  // past the warm-up
        toWrite.push_back(writes[i] - sentAt[i]);
    }
    PrintSummary("key event to bytes at the line", Summarize(latencies));
    floor = Summarize(toWrite);
    PrintSummary("key event to write (its record)", floor);
    return true;
}

bool BenchHeadlessLatency(BenchDisplay& display, bool pulseDevice, int samples,
                          const Summary* floor) {
    std::printf("\n--headless key latency, %s device, %d samples\n", pulseDevice ? "pulse" : "code",
                samples);
    const std::string fifo = "/tmp/fm77av-bench-keyboard-" + std::to_string(getpid());
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::printf("  failed: no FIFO at %s\n", fifo.c_str());
        return false;
    }
    BenchRun run(display, pulseDevice, fifo);
    const int keyboard = run.Start() && run.WaitReady(20000) ? ConnectKeyboard(fifo, 10000) : -1;
    unlink(fifo.c_str());  // both ends are open, or it failed
    if (keyboard < 0) {
        std::printf("  failed: %s\n", run.failure.empty() ? "the program did not open its keyboard"
                                                          : run.failure.c_str());
        return false;
    }
    std::vector<double> latencies;
    // The same presses by the program's own record of when it wrote each code to the port
    // (FM77AV_SEND_TIMES, on the same monotonic clock): the event to the wire as far as the
    // program goes, without the pseudo-terminal's delivery and the rig's reading of it.
    std::vector<double> toWrite;
    size_t sendsBefore = run.KeyCodeSendTimes().size();
    const bool ok = Tap(
        keyboard, samples, latencies, [&] { return run.KeyEvents().size(); },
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
            const std::vector<double> sends = run.KeyCodeSendTimes();
            if (sends.size() > sendsBefore && i >= 3) {
                toWrite.push_back(sends[sendsBefore] - sent);
            }
            sendsBefore = sends.size();
            return true;
        });
    close(keyboard);
    if (!ok) {
        return false;
    }
    const Summary summary = Summarize(latencies);
    PrintSummary("kernel key event to code", summary);
    if (toWrite.size() != latencies.size()) {
        std::printf("  the program recorded %zu of %zu presses sent\n", toWrite.size(),
                    latencies.size());
        return false;
    }
    const Summary written = Summarize(toWrite);
    PrintSummary("kernel key event to write", written);
    bool met = Verdict("median latency to the write", written.median, true, 0.2, "ms");
    if (floor != nullptr && floor->median > 0) {
        met = Verdict("median to write / floor's", written.median / floor->median, true, 1.3, "") &&
              met;
    }
    // Under --load: every core busy, the program on real-time scheduling where it may have it.
    return Verdict("99th percentile to the write", written.p99, true, 1.0, "ms") && met;
}
