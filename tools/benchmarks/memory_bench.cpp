// What --headless holds when it is flooded: a kernel keyboard (a FIFO) written to as fast as it
// takes records for 10 s, and eight clients posting a 1 MiB text to the web panel at once. The
// program's resident memory is sampled from /proc while it runs (its peak, VmHWM, at the end).
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "benchmarks.h"
#include "support/child_process.h"
#include "support/kernel_key_records.h"
#include "support/key_events.h"
#include "support/simulated_transceiver.h"

namespace {

// A /proc/PID/status figure in MB ("VmRSS", "VmHWM"), or -1.
double StatusMb(pid_t pid, const std::string& field) {
    // The kernel writes such a line as "VmRSS:", blanks, a number and "kB"; atof skips the blanks
    // and stops at the unit, so 65536 kB comes back as 64.0. Matching the colon too keeps a longer
    // field name from passing for `field`. A process that has gone has no such line, hence the -1.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atof(line.c_str() + field.size() + 1) / 1024.0;
        }
    }
    return -1;
}

// Binds to port 0 so that the kernel picks an unused port, reads the choice back with getsockname,
// and closes the socket so that the program can bind that port itself. 0 means failure, and
// Uploads gives up on it.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// The program under test: --headless on the simulator, reading `keyboard`, with the web panel
// on `webPort` when not 0.
struct Box {
    std::unique_ptr<SimulatedTransceiver> device;
    ChildProcess program;
    std::string runtime;
    // This body runs before the members are destroyed, so the program is ended while its simulated
    // device still exists. SIGTERM gets 5 s to work before SIGKILL. The folder goes last, once the
    // program has had its time to exit, and the error_code form keeps a failed removal from
    // throwing out of a destructor.
    ~Box() {
        program.Signal(SIGTERM);
        int status = 0;
        if (!program.WaitForExit(5000, status)) {
            program.Signal(SIGKILL);
            program.WaitForExit(5000, status);
        }
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    // True only once the program has printed its ready line, within 15 s. An empty `keyboard` or a
    // `webPort` of 0 leaves that option out.
    bool Start(const std::string& keyboard, int webPort) {
        device = StartSimulatedTransceiver();
        char folder[] = "/tmp/fm77av-memory-bench-XXXXXX";
        if (device == nullptr || mkdtemp(folder) == nullptr) {
            return false;
        }
        // Stored before the program starts, so that ~Box removes the folder even when the start
        // fails.
        runtime = folder;
        std::vector<std::string> argv = {"env",         "-u",         "DISPLAY", "--",
                                         EMULATOR_PATH, "--headless", "-q"};
        if (!keyboard.empty()) {
            argv.insert(argv.end(), {"--keyboard", keyboard});
        }
        if (webPort != 0) {
            argv.insert(argv.end(), {"--web", "127.0.0.1:" + std::to_string(webPort)});
        }
        argv.push_back(device->path);
        return program.Start(argv, {"RUNTIME_DIRECTORY=" + runtime, "HOME=" + runtime}) &&
               program.WaitForOutput("Ready on port", 15000) != std::string::npos;
    }
};

// Samples the program's resident memory every 50 ms while it lives; the highest seen.
class RssSampler {
  public:
    explicit RssSampler(pid_t watched) : pid(watched), thread([this] { Run(); }) {}
    // The flag must fall before the join, or Run would never return; the join then waits for at
    // most about one 50 ms sleep and a last reading.
    ~RssSampler() {
        running = false;
        thread.join();
    }
    double PeakMb() const { return peak; }

  private:
    void Run() {
        while (running) {
            const double rss = StatusMb(pid, "VmRSS");
            // Only this thread writes `peak`, so comparing and then storing loses nothing. A
            // reading of -1 never counts, as `peak` starts at 0.
            if (rss > peak) {
                peak = rss;
            }
            SleepMs(50);
        }
    }
    pid_t pid;
    std::atomic<bool> running{true};
    std::atomic<double> peak{0};
    // Declared last because members are initialised in this order: Run reads `pid`, `running` and
    // `peak` as soon as the thread starts.
    std::thread thread;
};

// Floods the program with A, lets its queue run out, then taps B to see that it still answers.
// Passes when the memory and the answer time are within their limits and no key is left down at
// the simulator.
bool Flood() {
    const std::string fifo = "/tmp/fm77av-memory-bench-keyboard-" + std::to_string(getpid());
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        return false;
    }
    Box box;
    if (!box.Start(fifo, 0)) {
        std::printf("flood: the program did not come up\n%s", box.program.Output().c_str());
        unlink(fifo.c_str());
        return false;
    }
    int fd = -1;
    for (int waited = 0; fd < 0 && waited < 10000; waited += 10) {
        // Opening a FIFO for writing without blocking fails until a reader has it open, so this
        // retries for up to 10 s. The descriptor stays non-blocking for the flood.
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            SleepMs(10);
        }
    }
    if (fd < 0) {
        unlink(fifo.c_str());
        return false;
    }
    const double before = StatusMb(box.program.Pid(), "VmRSS");
    double peak = 0;
    int64_t records = 0;
    {
        RssSampler sampler(box.program.Pid());
        // A press and a release of A, again and again, as fast as the FIFO takes them; each
        // write within PIPE_BUF, so that it goes in whole or not at all, as a device's do.
        std::vector<KernelKeyRecord> burst;
        // 84 key records, each with its SYN_REPORT, make 168; at 24 bytes a record that is 4032
        // bytes, below Linux's PIPE_BUF of 4096. The count is even, so every burst ends with A
        // released.
        for (int i = 0; i < 84; ++i) {
            burst.push_back({{0, 0}, EV_KEY, KEY_A, i % 2 == 0 ? 1 : 0});
            burst.push_back({{0, 0}, EV_SYN, SYN_REPORT, 0});
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const ssize_t wrote = write(fd, burst.data(), burst.size() * sizeof(KernelKeyRecord));
            if (wrote > 0) {
                // Halved because every second record is a SYN_REPORT: a full burst counts as 84.
                records += wrote / static_cast<ssize_t>(sizeof(KernelKeyRecord)) / 2;
            } else {
                // The FIFO is full: give the program a moment to read.
                SleepMs(0.2);
            }
        }
        peak = sampler.PeakMb();
    }
    // The queue bound is some 2.5 s of sending: after that every key is out.
    SleepMs(4000);
    // Where the output ends now, so that the wait below looks only at what follows the flood.
    const size_t heard = box.device->process.Output().size();
    const auto asked = std::chrono::steady_clock::now();
    const KernelKeyRecord b[4] = {{{0, 0}, EV_KEY, KEY_B, 1},
                                  {{0, 0}, EV_SYN, SYN_REPORT, 0},
                                  {{0, 0}, EV_KEY, KEY_B, 0},
                                  {{0, 0}, EV_SYN, SYN_REPORT, 0}};
    // Blocking again: the tap of B should wait for room rather than fail.
    fcntl(fd, F_SETFL, 0);
    const bool written = write(fd, b, sizeof b) == static_cast<ssize_t>(sizeof b);
    const bool answered = written && box.device->process.WaitForOutput("release B\n", 5000,
                                                                       heard) != std::string::npos;
    const double answerMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    close(fd);
    unlink(fifo.c_str());
    const std::set<std::string> held = KeysLeftHeld(KeyEvents(box.device->process.Output()));
    std::printf("\nA kernel keyboard flooded for 10 s (%lld key records, press and release):\n",
                static_cast<long long>(records));
    std::printf("  resident memory: %.1f MB before, %.1f MB at the peak\n", before, peak);
    bool met = Verdict("  peak resident memory", peak, true, 64, "MB");
    // Without an answer 1e9 ms stands in for the time, which misses the 1000 ms limit.
    met = Verdict("  a key struck after it, heard at the FM77AV", answered ? answerMs : 1e9, true,
                  1000, "ms") &&
          met;
    std::printf("  keys left held at the FM77AV: %s\n", held.empty() ? "none" : "some");
    if (!answered) {
        const std::string& said = box.program.Output();
        std::printf("  the program said:\n%s\n",
                    said.substr(said.size() > 2000 ? said.size() - 2000 : 0).c_str());
    }
    return met && held.empty();
}

// One POST of `body` to /api/type; true on 202.
bool PostText(int port, const std::string& token, const std::string& body) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    const std::string request =
        "POST /api/type HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    bool sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(request.size());
    // send may take only part of the body, so `at` moves on by what it took. MSG_NOSIGNAL turns a
    // connection closed by the program into an error here, where SIGPIPE would end the bench.
    for (size_t at = 0; sent && at < body.size();) {
        const ssize_t n = send(fd, body.data() + at, body.size() - at, MSG_NOSIGNAL);
        sent = n > 0;
        at += n > 0 ? static_cast<size_t>(n) : 0;
    }
    char answer[64] = {};
    // "HTTP/1.1 202" is 12 characters, so more than 12 are needed to hold the space after the
    // status that the search below relies on. One byte of `answer` is kept back for the
    // terminating zero.
    const bool read = sent && recv(fd, answer, sizeof answer - 1, 0) > 12;
    close(fd);
    return read && std::string(answer).find(" 202 ") != std::string::npos;
}

bool Uploads() {
    const int port = FreeLoopbackPort();
    Box box;
    if (port == 0 || !box.Start("", port)) {
        std::printf("uploads: the program did not come up\n%s", box.program.Output().c_str());
        return false;
    }
    const size_t at = box.program.WaitForOutput("token=", 5000);
    if (at == std::string::npos) {
        return false;
    }
    // The token is taken as the 64 characters from the position that WaitForOutput gave.
    const std::string token = box.program.Output().substr(at, 64);
    std::string text;
    // A line is at most 30 characters here (a six-digit number and 24 more), so stopping at the
    // first length of 1 MiB less 64 or above keeps the text just under 1 MiB.
    for (int line = 10; text.size() < 1024 * 1024 - 64; line += 10) {
        text += std::to_string(line) + " PRINT \"HELLO, FM77AV\"\r\n";
    }
    const double before = StatusMb(box.program.Pid(), "VmRSS");
    std::atomic<int> accepted{0};
    double peak = 0;
    {
        RssSampler sampler(box.program.Pid());
        std::vector<std::thread> clients;
        for (int i = 0; i < 8; ++i) {
            // The clients share `token` and `text` by reference and only read them; both outlive
            // the joins below. `accepted` is atomic as all eight may raise it.
            clients.emplace_back([&] {
                if (PostText(port, token, text)) {
                    ++accepted;
                }
            });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        // The sampler keeps running while the program works on what it took in.
        SleepMs(2000);
        // VmHWM is the kernel's own high-water mark, so it catches a peak that fell between two
        // samples. It has to be read while the program still runs.
        peak = std::max(sampler.PeakMb(), StatusMb(box.program.Pid(), "VmHWM"));
    }
    const double after = StatusMb(box.program.Pid(), "VmRSS");
    std::printf("\nEight clients posting a 1 MiB text to the web panel at once (%d accepted):\n",
                accepted.load());
    std::printf("  resident memory: %.1f MB before, %.1f MB 2 s after\n", before, after);
    return Verdict("  peak resident memory", peak, true, 64, "MB");
}

}  // namespace

bool BenchMemory() {
    // Both run before the results are combined, so a failed flood does not keep the upload figures
    // from being printed.
    const bool flood = Flood();
    const bool uploads = Uploads();
    return flood && uploads;
}
