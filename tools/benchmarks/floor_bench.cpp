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

#include "bench_line.h"
#include "bench_report.h"
#include "benchmarks.h"

namespace {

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
