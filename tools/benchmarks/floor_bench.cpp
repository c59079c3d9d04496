// The least any program could score in the latency rig: the same XTest key event, taken by a
// bare Xlib client that writes one byte to a pseudo-terminal as soon as it sees the event,
// read at the other end under the simulator's scheduling. What the real program measures
// above this is its own; the rest is the X server, the kernel's wake-ups and the terminal.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "benchmarks.h"

namespace {

void UseFifoPriority(int priority) {
    sched_param parameter{};
    parameter.sched_priority = priority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);  // where the system allows
}

struct Pty {
    int master = -1;
    int slave = -1;
    bool Open() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return false;
        }
        const char* name = ptsname(master);
        slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
        termios mode{};
        if (slave < 0 || tcgetattr(slave, &mode) != 0) {
            return false;
        }
        cfmakeraw(&mode);
        return tcsetattr(slave, TCSANOW, &mode) == 0;
    }
    ~Pty() {
        if (slave >= 0) {
            close(slave);
        }
        if (master >= 0) {
            close(master);
        }
    }
};

// The bare client: one window; each key press becomes one byte on the line, nothing else.
class BareClient {
  public:
    BareClient(const std::string& displayName, int lineFd) : line(lineFd) {
        display = XOpenDisplay(displayName.c_str());
        if (display == nullptr || pipe(stop) != 0) {
            return;
        }
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
        XMapWindow(display, window);
        for (XEvent event; XNextEvent(display, &event) == 0 && event.type != MapNotify;) {
        }
        XSync(display, False);
        thread = std::thread([this] { Run(); });
    }
    ~BareClient() {
        if (thread.joinable()) {
            const char byte = 0;
            (void)!write(stop[1], &byte, 1);
            thread.join();
        }
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    bool Opened() const { return thread.joinable(); }
    unsigned long Window() const { return window; }
    // When it last saw a key press come from the X server.
    double LastKeySeen() const { return lastKeySeen; }

  private:
    void Run() {
        UseFifoPriority(1);  // as the program runs where it may
        for (;;) {
            pollfd waiting[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop[0], POLLIN, 0}};
            poll(waiting, 2, -1);
            if (waiting[1].revents != 0) {
                return;
            }
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == KeyPress) {
                    lastKeySeen = MonotonicMs();
                    (void)!write(line, "k", 1);
                }
            }
        }
    }

    Display* display = nullptr;
    unsigned long window = 0;
    int line;
    int stop[2] = {-1, -1};
    std::atomic<double> lastKeySeen{0};
    std::thread thread;
};

// The far end of the line, stamping each arrival as the simulator does.
class Receiver {
  public:
    explicit Receiver(int masterFd) : master(masterFd) {
        thread = std::thread([this] { Run(); });
    }
    ~Receiver() {
        done = true;
        thread.join();
    }
    int Count() const { return count; }
    double LastArrival() const { return lastArrival; }

  private:
    void Run() {
        UseFifoPriority(2);
        while (!done) {
            pollfd waiting{master, POLLIN, 0};
            char buffer[64];
            if (poll(&waiting, 1, 20) > 0 && read(master, buffer, sizeof buffer) > 0) {
                lastArrival = MonotonicMs();
                ++count;
            }
        }
    }

    int master;
    std::atomic<bool> done{false};
    std::atomic<int> count{0};
    std::atomic<double> lastArrival{0};
    std::thread thread;
};

}  // namespace

bool BenchRigFloor(BenchDisplay& display, int samples, Summary& floor) {
    std::printf("\nthe rig's floor: a bare X client writing one byte per key, %d samples\n",
                samples);
    Pty line;
    if (!line.Open()) {
        std::printf("  failed: no pseudo-terminal\n");
        return false;
    }
    BareClient client(display.server.Name(), line.slave);
    if (!client.Opened() || !display.input->Focus(client.Window())) {
        std::printf("  failed: the bare client's window did not open or take the focus\n");
        return false;
    }
    Receiver receiver(line.master);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> pause(20.0, 35.0);
    std::vector<double> latencies, fromX;
    const int warmUp = 3;
    for (int i = 0; i < warmUp + samples; ++i) {
        const int before = receiver.Count();
        const double sent = MonotonicMs();
        display.input->Key(XK_a, true);
        display.input->Key(XK_a, false);
        const double until = sent + 3000;
        while (receiver.Count() == before && MonotonicMs() < until) {
            SleepMs(1);
        }
        if (receiver.Count() == before) {
            std::printf("  tap %d: no byte arrived\n", i);
            return false;
        }
        if (i >= warmUp) {
            latencies.push_back(receiver.LastArrival() - sent);
            fromX.push_back(client.LastKeySeen() - sent);
        }
        SleepMs(pause(random));
    }
    floor = Summarize(latencies);
    PrintSummary("X key event to byte", floor);
    PrintSummary("  of it, until seen", Summarize(fromX));
    return true;
}
