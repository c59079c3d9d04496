// The web page's key latency: a keydown in Debian's chromium (driven by Playwright, on the
// loopback) to the code written to the port and to the code at the transceiver; and the
// program's own part, a live-keys frame read by the server's thread (its own record,
// FM77AV_FRAME_TIMES) to the port write, against the kernel keyboard's event to the port write
// in the same run; beside it, the frame from the bench's send on the loopback.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_report.h"
#include "benchmarks.h"
#include "support/kernel_key_records.h"
#include "web/web_test_client.h"

namespace {

// The first key code written after `after`, waiting up to `timeoutMs`; 0 when none came.
double WriteAfter(BenchRun& run, double after, int timeoutMs) {
    const double until = MonotonicMs() + timeoutMs;
    for (;;) {
        for (const double sent : run.KeyCodeSendTimes()) {
            if (sent > after) {
                return sent;
            }
        }
        if (MonotonicMs() > until) {
            return 0;
        }
        SleepMs(0.2);
    }
}

// When the server's thread read each live-keys frame so far, by the program's record.
std::vector<double> FrameReadTimes(const std::string& path) {
    std::vector<double> times;
    std::ifstream file(path);
    for (double ms = 0; file >> ms;) {
        times.push_back(ms);
    }
    return times;
}

// The first frame read after `after` (the record follows the turn's write), or 0.
double FrameReadAfter(const std::string& path, double after, int timeoutMs) {
    const double until = MonotonicMs() + timeoutMs;
    for (;;) {
        for (const double read : FrameReadTimes(path)) {
            if (read > after) {
                return read;
            }
        }
        if (MonotonicMs() > until) {
            return 0;
        }
        SleepMs(0.2);
    }
}

std::string Frame(bool down, char letter) {
    return std::string("{\"type\":\"") + (down ? "keydown" : "keyup") + "\",\"code\":\"Key" +
           letter + "\",\"key\":\"" + static_cast<char>(letter - 'A' + 'a') + "\"}";
}

}  // namespace

bool BenchWebLatency(BenchDisplay& display, bool pulseDevice, int samples) {
    std::printf("\nthe web page's key latency, %s device, %d samples\n",
                pulseDevice ? "pulse" : "code", samples);
    const std::string folder =
        "/tmp/fm77av-bench-web-" + std::to_string(getpid()) + (pulseDevice ? "-pulse" : "-code");
    const std::string fifo = folder + "/keyboard";
    std::filesystem::remove_all(folder);
    mkdir(folder.c_str(), 0700);
    // The folder (FIFO, token) goes when the run is over, however it ends.
    struct Cleanup {
        std::string folder;
        ~Cleanup() { std::filesystem::remove_all(folder); }
    } cleanup{folder};
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::printf("  failed: no FIFO at %s\n", fifo.c_str());
        return false;
    }
    const int port = 20000 + getpid() % 20000;
    BenchRun run(display, pulseDevice, fifo);
    run.extraArguments = {"--web", "127.0.0.1:" + std::to_string(port)};
    const std::string frameTimes = folder + "/frame-times";
    run.extraEnvironment = {"XDG_STATE_HOME=" + folder,
                            "STATE_DIRECTORY=", "FM77AV_FRAME_TIMES=" + frameTimes};
    int keyboard = -1;
    if (run.Start() && run.WaitReady(20000)) {
        for (int waited = 0; waited < 10000 && keyboard < 0; waited += 10) {
            keyboard = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            SleepMs(10);
        }
    }
    std::string token;
    std::ifstream(folder + "/fm77av-keyboard/web-token") >> token;
    if (keyboard < 0 || token.empty()) {
        std::printf("  failed: %s\n", run.failure.empty()
                                          ? "the program did not start its keyboard "
                                            "or its web panel"
                                          : run.failure.c_str());
        return false;
    }
    fcntl(keyboard, F_SETFL, 0);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> pause(20.0, 35.0);
    const int warmUp = 3;

    // The kernel keyboard's event and the live-keys frame, alternately, each to its write.
    TestConnection socket(port);
    const HttpAnswer upgraded = socket.Upgrade(
        "/api/keys", "Authorization: Bearer " + token +
                         "\r\nOrigin: http://127.0.0.1:" + std::to_string(port) + "\r\n");
    if (upgraded.status != 101) {
        std::printf("  failed: the live keys' WebSocket answered %d\n", upgraded.status);
        return false;
    }
    std::vector<double> kernel, frames, readToWrite, sentToRead;
    for (int i = 0; i < warmUp + samples; ++i) {
        const char letter = static_cast<char>('A' + i % 26);
        const uint16_t code = KEY_A;
        double sent = MonotonicMs();
        WriteKernelKey(keyboard, code, 1);
        double written = WriteAfter(run, sent, 3000);
        WriteKernelKey(keyboard, code, 0);
        if (written == 0) {
            std::printf("  tap %d: the kernel key reached no write\n", i);
            return false;
        }
        if (i >= warmUp) {
            kernel.push_back(written - sent);
        }
        SleepMs(pause(random));
        sent = MonotonicMs();
        socket.SendFrame(1, Frame(true, letter));
        written = WriteAfter(run, sent, 3000);
        const double read = written == 0 ? 0 : FrameReadAfter(frameTimes, sent, 3000);
        socket.SendFrame(1, Frame(false, letter));
        if (written == 0 || read == 0 || read > written) {
            std::printf("  tap %d: the frame reached no write, or its read was not recorded\n", i);
            return false;
        }
        if (i >= warmUp) {
            frames.push_back(written - sent);
            readToWrite.push_back(written - read);
            sentToRead.push_back(read - sent);
        }
        SleepMs(pause(random));
    }
    socket.HangUp();
    close(keyboard);
    const Summary kernelSummary = Summarize(kernel);
    const Summary frameSummary = Summarize(frames);
    const Summary readSummary = Summarize(readToWrite);
    PrintSummary("kernel key event to write", kernelSummary);
    PrintSummary("frame read to write", readSummary);
    PrintSummary("frame sent (loopback) to write", frameSummary);
    // The loopback's TCP delivery and the server thread's wake-up, which the program's own part
    // leaves out.
    PrintSummary("frame sent (loopback) to read", Summarize(sentToRead));
    std::printf("  %-28s %9.3f ms\n", "sent (loopback), above kernel",
                frameSummary.median - kernelSummary.median);
    bool met = Verdict("frame read, above kernel", readSummary.median - kernelSummary.median, true,
                       0.1, "ms");

    // The browser: a keydown in the page to the write, and to the code at the transceiver.
    const size_t eventsBefore = run.KeyEvents().size();
    const double browserStart = MonotonicMs();
    std::string output;
    const std::string login = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
    const int status =
        RunCommand({"node", WEB_BENCH_SCRIPT, login, std::to_string(warmUp + samples)}, 120000,
                   &output, {"PLAYWRIGHT_FROM=" PLAYWRIGHT_FROM});
    if (status != 0) {
        std::printf("  failed: the browser's run ended with %d:\n%s\n", status, output.c_str());
        return false;
    }
    std::vector<double> downs;
    std::istringstream lines(output);
    std::string word;
    int index = 0;
    double ms = 0;
    while (lines >> word) {
        if (word == "down" && lines >> index >> ms) {
            downs.push_back(ms);
        }
    }
    const std::vector<double> sends = run.KeyCodeSendTimes();
    run.WaitForKeyEvents(eventsBefore + 2 * downs.size(), 3000);
    const std::vector<TimedLine> events = run.KeyEvents();
    std::vector<double> toWrite, toDevice;
    for (size_t i = warmUp; i < downs.size(); ++i) {
        for (const double sent : sends) {
            if (sent > downs[i] && sent > browserStart) {
                toWrite.push_back(sent - downs[i]);
                break;
            }
        }
        for (size_t e = eventsBefore; e < events.size(); ++e) {
            if (events[e].ms > downs[i] && events[e].text.rfind("press ", 0) == 0) {
                toDevice.push_back(events[e].ms - downs[i]);
                break;
            }
        }
    }
    if (toWrite.size() != static_cast<size_t>(samples) ||
        toDevice.size() != static_cast<size_t>(samples)) {
        std::printf("  failed: %zu writes and %zu codes at the device for %d keydowns\n",
                    toWrite.size(), toDevice.size(), samples);
        return false;
    }
    const Summary written = Summarize(toWrite);
    PrintSummary("keydown in the page to write", written);
    PrintSummary("keydown in the page to code", Summarize(toDevice));
    met = Verdict("median keydown to write", written.median, true, 5.0, "ms") && met;
    met = Verdict("99th percentile keydown to write", written.p99, true, 20.0, "ms") && met;
    return met;
}
