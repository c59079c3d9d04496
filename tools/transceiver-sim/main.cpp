// fm77av-transceiver-sim: a simulated infrared transceiver on a pseudo-terminal, so the
// emulator can be tried and tested without the hardware. The first line of output is the
// device path to give the emulator.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <thread>

#include "transceiver.h"

namespace {

const char kHelp[] =
    "Usage: fm77av-transceiver-sim [OPTION...]\n"
    "A simulated FM77AV infrared transceiver on a pseudo-terminal. The first line printed is\n"
    "the device path; start the emulator with it: fm77av-keyboard /dev/pts/N\n"
    "Every key event received is printed (\"press A\", \"release LEFT_SHIFT\").\n"
    "\n"
    "  --pulse               be a pulse device (version V123, sampler S01); default is a\n"
    "                        code device (version A277, sampler S77)\n"
    "  --silent              answer nothing\n"
    "  --no-confirm          never confirm a code with \"C\"\n"
    "  --no-close-answer     answer the bring-up but not the closing exchange\n"
    "  --answer-up-to STEP   answer the bring-up only up to STEP: \"reset\" (not the version\n"
    "                        query) or \"version\" (not the sampler command)\n"
    "  --confirm-delay MS    hold each confirmation \"C\" for MS milliseconds, as a USB serial\n"
    "                        adapter's latency timer does (16 for an FTDI chip's default)\n"
    "  --hang-up-after SECS  close the line after SECS seconds and end\n"
    "  --hang-up-after-keys N\n"
    "                        close the line once N key events came and end\n"
    "  --stop-reading-after-keys N\n"
    "                        once N key events came, read nothing more and leave the line\n"
    "                        full, as a device that stopped taking bytes (needs root)\n"
    "  --hang-up-keeping-line-after-keys N\n"
    "                        hang the line up (the emulator reads EIO) once N key events\n"
    "                        came, keeping the device and serving on (needs root)\n"
    "  --noise               send random bytes now and then (lower-case letters and\n"
    "                        punctuation only, so they never form a reply)\n"
    "  --trace               print every byte: \"rx XX\" from the emulator, \"tx XX\" to it\n"
    "  --timestamps          begin each line (but the first) with the time the bytes arrived\n"
    "                        (or the line was closed), in milliseconds of the system's\n"
    "                        monotonic clock: \"@1234.567 \"\n"
    "  --own-terminal        make the line this program's controlling terminal (for an\n"
    "                        emulator under Wine, whose server would take it otherwise)\n"
    "  --help                show this text\n"
    "\n"
    "It runs until killed or hung up, and keeps serving when the emulator closes and\n"
    "reopens the line.\n";

const char kNoiseBytes[] = "abdefghijlmnpqrtuwxyz.,-+*#!?";

using Clock = std::chrono::steady_clock;

// Answers held back (--confirm-delay), oldest first: they leave in order, as from the one
// buffer of an adapter.
struct HeldAnswer {
    Clock::time_point due;
    std::string bytes;
};

bool timestamps = false;
// When the bytes being answered arrived (benchmarks compare it with when keys were sent).
Clock::time_point arrival;

void Say(const std::string& line) {
    if (timestamps) {
        using Ms = std::chrono::duration<double, std::milli>;
        std::printf("@%.3f ", Ms(arrival.time_since_epoch()).count());
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

struct Options {
    TransceiverOptions device;
    double hangUpAfterSeconds = -1;
    long hangUpAfterKeys = -1;
    long hangUpKeepingLineAfterKeys = -1;
    long stopReadingAfterKeys = -1;
    bool noise = false;
    bool trace = false;
    bool ownTerminal = false;
};

bool ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            std::printf("%s", kHelp);
            std::exit(0);
        } else if (argument == "--pulse") {
            options.device.pulseDevice = true;
        } else if (argument == "--silent") {
            options.device.silent = true;
        } else if (argument == "--no-confirm") {
            options.device.noConfirm = true;
        } else if (argument == "--no-close-answer") {
            options.device.noCloseAnswer = true;
        } else if (argument == "--noise") {
            options.noise = true;
        } else if (argument == "--own-terminal") {
            options.ownTerminal = true;
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--timestamps") {
            timestamps = true;
        } else if (argument == "--answer-up-to" && i + 1 < argc) {
            const std::string step = argv[++i];
            if (step == "reset") {
                options.device.answerUpTo = TransceiverOptions::AnswerUpTo::Reset;
            } else if (step == "version") {
                options.device.answerUpTo = TransceiverOptions::AnswerUpTo::Version;
            } else {
                std::fprintf(stderr, "--answer-up-to takes \"reset\" or \"version\", not \"%s\".\n",
                             argv[i]);
                return false;
            }
        } else if (argument == "--hang-up-after" && i + 1 < argc) {
            char* end = nullptr;
            options.hangUpAfterSeconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || options.hangUpAfterSeconds < 0) {
                std::fprintf(stderr, "--hang-up-after needs a number of seconds, not \"%s\".\n",
                             argv[i]);
                return false;
            }
        } else if (argument == "--confirm-delay" && i + 1 < argc) {
            char* end = nullptr;
            const long milliseconds = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || milliseconds < 0 || milliseconds > 10000) {
                std::fprintf(stderr,
                             "--confirm-delay needs a number of milliseconds (0 to 10000), not "
                             "\"%s\".\n",
                             argv[i]);
                return false;
            }
            options.device.confirmDelayMs = static_cast<int>(milliseconds);
        } else if ((argument == "--hang-up-after-keys" ||
                    argument == "--hang-up-keeping-line-after-keys" ||
                    argument == "--stop-reading-after-keys") &&
                   i + 1 < argc) {
            char* end = nullptr;
            long& keys = argument == "--hang-up-after-keys" ? options.hangUpAfterKeys
                         : argument == "--stop-reading-after-keys"
                             ? options.stopReadingAfterKeys
                             : options.hangUpKeepingLineAfterKeys;
            keys = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || keys < 1) {
                std::fprintf(stderr, "%s needs a count of key events, not \"%s\".\n",
                             argument.c_str(), argv[i]);
                return false;
            }
        } else {
            std::fprintf(stderr, "Unknown option \"%s\"; see --help.\n", argument.c_str());
            return false;
        }
    }
    return true;
}

// The master side of a new pseudo-terminal whose slave passes bytes unchanged.
int OpenLine(std::string& slavePath) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        return -1;
    }
    slavePath = name;
    // Raw from the start, so nothing is echoed back before the emulator sets the line up. The
    // slave is not kept open: the emulator's exclusive open must find it free.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave >= 0) {
        close(slave);
    }
    return master;
}

// A terminal is the controlling terminal of one session at most. Wine's server, a session
// leader without one, takes the line when it opens it for a program under Wine, and is hung up
// (SIGHUP) when the line closes. A child of ours, leader of a session of its own, holds the
// line as its controlling terminal instead, for as long as we live; we cannot be the leader
// ourselves, as whoever started us may have made us a process group leader.
bool HoldAsControllingTerminal(const std::string& slavePath, int master) {
    int ready[2];
    if (pipe(ready) != 0) {
        return false;
    }
    const pid_t parent = getpid();
    const pid_t holder = fork();
    if (holder < 0) {
        return false;
    }
    if (holder == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        close(master);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);  // whoever reads our output must see it end with us
        dup2(devNull, STDERR_FILENO);
        int slave = -1;
        const bool held = getppid() == parent && setsid() >= 0 &&
                          (slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY)) >= 0 &&
                          ioctl(slave, TIOCSCTTY, 0) == 0;
        if (slave >= 0) {
            close(slave);  // the session keeps the line as its terminal
        }
        const char answer = held ? 1 : 0;
        if (write(ready[1], &answer, 1) != 1 || !held) {
            _exit(1);
        }
        close(ready[1]);
        for (;;) {
            pause();
        }
    }
    close(ready[1]);
    char answer = 0;
    const bool held = read(ready[0], &answer, 1) == 1 && answer == 1;
    close(ready[0]);
    return held;
}

// A hang-up of the line's every descriptor, as a modem's or a USB adapter's line drop does, with
// the device left in place: the emulator's reads give EIO and its descriptor stays hung up.
bool HangUpKeepingLine(const std::string& slavePath) {
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        return false;
    }
    const bool hungUp = ioctl(slave, TIOCVHANGUP) == 0;
    close(slave);
    return hungUp;
}

// Fills the line from the emulator's side of it, so that its next bytes find no room, as they
// would once a device that stopped reading had its buffers full. The kernel moves bytes on and
// frees their room in the background, telling no one: the line is full once a byte has found no
// room for 20 ms.
bool FillLine(const std::string& slavePath) {
    const int slave = open(slavePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        return false;
    }
    const std::string chunk(4096, 'x');
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
    for (bool room = true; room && Clock::now() < giveUp;) {
        while (write(slave, chunk.data(), chunk.size()) > 0) {
        }
        room = false;
        for (int ms = 0; ms < 20 && !room; ++ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            room = write(slave, chunk.data(), 1) > 0;
        }
    }
    close(slave);
    return true;
}

// The emulator closes the line and opens it again within microseconds when it reconnects, and
// the master side reads EIO only while nobody has the slave open, so that gap goes unseen. The
// kernel reports every close of the slave through inotify instead.
int WatchLineCloses(const std::string& slavePath) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0 &&
        inotify_add_watch(watch, slavePath.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        close(watch);
        return -1;
    }
    return watch;
}

// Whether the slave was closed since the last call (only closes are watched).
bool LineWasClosed(int watch) {
    if (watch < 0) {
        return false;
    }
    alignas(inotify_event) char events[4096];
    bool closed = false;
    while (read(watch, events, sizeof events) > 0) {
        closed = true;
    }
    return closed;
}

void Trace(const char* direction, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::printf("%s %02X\n", direction, bytes[i]);
    }
    std::fflush(stdout);
}

void WriteAll(int master, const std::string& bytes, bool trace) {
    if (trace) {
        Trace("tx", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t took = write(master, bytes.data() + done, bytes.size() - done);
        if (took <= 0) {
            return;  // nobody there (EIO) or the line is full: the bytes are lost, as on a wire
        }
        done += static_cast<size_t>(took);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        return 2;
    }
    std::string slavePath;
    const int master = OpenLine(slavePath);
    if (master < 0) {
        std::fprintf(stderr, "Cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (options.ownTerminal && !HoldAsControllingTerminal(slavePath, master)) {
        std::fprintf(stderr, "Cannot make the line a controlling terminal: %s\n",
                     std::strerror(errno));
        return 1;
    }
    // Watched from before the path is printed, so no close of the emulator's is missed.
    const int lineWatch = WatchLineCloses(slavePath);
    std::printf("%s\n", slavePath.c_str());
    arrival = Clock::now();
    Say(std::string("Simulated FM77AV infrared transceiver: ") +
        (options.device.pulseDevice ? "pulse device, version V123, sampler S01"
                                    : "code device, version A277, sampler S77"));

    std::deque<HeldAnswer> held;
    SimulatedTransceiver transceiver(
        options.device,
        [&](const std::string& bytes, int heldMs) {
            if (heldMs <= 0 && held.empty()) {
                WriteAll(master, bytes, options.trace);
                return;
            }
            Clock::time_point due = Clock::now() + std::chrono::milliseconds(heldMs);
            if (!held.empty()) {
                due = std::max(due, held.back().due);
            }
            held.push_back({due, bytes});
        },
        Say);

    const Clock::time_point start = Clock::now();
    std::mt19937 random(static_cast<unsigned>(start.time_since_epoch().count()));
    Clock::time_point nextNoise = start + std::chrono::milliseconds(300);
    bool peerPresent = false;
    bool readingStopped = false;

    for (;;) {
        const Clock::time_point now = Clock::now();
        if (options.hangUpAfterSeconds >= 0 &&
            now - start >= std::chrono::duration<double>(options.hangUpAfterSeconds)) {
            close(master);
            Say("hung up");
            return 0;
        }
        if (options.noise && now >= nextNoise) {
            std::string noise(1 + random() % 6, ' ');
            for (char& byte : noise) {
                byte = kNoiseBytes[random() % (sizeof kNoiseBytes - 1)];
            }
            if (!options.device.silent) {
                WriteAll(master, noise, options.trace);
            }
            nextNoise = now + std::chrono::milliseconds(200 + random() % 500);
        }

        if (options.stopReadingAfterKeys > 0 &&
            transceiver.KeyEventCount() >= options.stopReadingAfterKeys) {
            options.stopReadingAfterKeys = -1;
            if (!FillLine(slavePath)) {
                std::fprintf(stderr, "Cannot fill the line: %s\n", std::strerror(errno));
                return 1;
            }
            Say("stopped reading");
            readingStopped = true;
        }
        if (readingStopped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }

        int waitMs = 20;
        if (!held.empty()) {
            const auto untilDue =
                std::chrono::ceil<std::chrono::milliseconds>(held.front().due - now);
            waitMs = static_cast<int>(std::clamp<int64_t>(untilDue.count(), 0, waitMs));
        }
        pollfd waiting[2] = {{master, POLLIN, 0}, {lineWatch, POLLIN, 0}};
        poll(waiting, lineWatch >= 0 ? 2 : 1, waitMs);
        const bool closed = LineWasClosed(lineWatch);
        // What came before a close belongs to the session that ended with it.
        uint8_t buffer[512];
        ssize_t got = 0;
        int readError = 0;
        do {
            got = read(master, buffer, sizeof buffer);
            readError = got < 0 ? errno : 0;
            if (got > 0) {
                arrival = Clock::now();
                peerPresent = true;
                if (options.trace) {
                    Trace("rx", buffer, static_cast<size_t>(got));
                }
                transceiver.Receive(std::vector<uint8_t>(buffer, buffer + got));
            }
        } while (closed && got > 0);
        while (!held.empty() && held.front().due <= Clock::now()) {
            WriteAll(master, held.front().bytes, options.trace);
            held.pop_front();
        }
        if (closed || readError == EIO) {
            held.clear();  // the line they were for is gone
        }
        if (closed) {
            if (peerPresent) {
                arrival = Clock::now();
                Say("line closed by the emulator");
                peerPresent = false;
            }
            transceiver.Disconnected();
        }
        if (readError == EIO) {
            // No slave open: the emulator has not opened the line yet or has closed it.
            if (peerPresent) {
                arrival = Clock::now();
                Say("line closed by the emulator");
                peerPresent = false;
            }
            transceiver.Disconnected();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (options.hangUpKeepingLineAfterKeys > 0 &&
            transceiver.KeyEventCount() >= options.hangUpKeepingLineAfterKeys) {
            options.hangUpKeepingLineAfterKeys = -1;
            if (!HangUpKeepingLine(slavePath)) {
                std::fprintf(stderr, "Cannot hang up the line: %s\n", std::strerror(errno));
                return 1;
            }
            Say("hung up, line kept");
            transceiver.Disconnected();
            peerPresent = false;
        }
        // A hang-up in the middle of a session, at a point a test can choose.
        if (options.hangUpAfterKeys > 0 && transceiver.KeyEventCount() >= options.hangUpAfterKeys) {
            close(master);
            Say("hung up");
            return 0;
        }
    }
}
