/*
 * Runs a simulated transceiver and the program under test side by side, feeds keys and clicks
 * through XTest, and gathers times from both ends. A BenchDisplay must be started first; a
 * BenchRun then goes through Start, WaitReady and, when it has a window, Focus. The simulator's
 * stamped output is parsed step by step into a shared list of lines that the key event queries
 * read, while the program's own write times come from a file it appends to. All times are
 * CLOCK_MONOTONIC milliseconds, so figures from different processes can be subtracted.
 */
#include "bench_rig.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <utility>

double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void SleepMs(double milliseconds) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds));
}

// Must only exist with an open display, because the destructor closes it unconditionally; the
// constructor below therefore creates it after XOpenDisplay has succeeded.
struct XInput::Connection {
    Display* display = nullptr;
    ~Connection() { XCloseDisplay(display); }
};

XInput::XInput(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        return;
    }
    connection = std::make_unique<Connection>();
    connection->display = display;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        // Closes the display again, so Opened() is also false when the server lacks XTest.
        connection.reset();
    }
}

// Defined here, where Connection is a complete type, as unique_ptr needs that to delete it.
XInput::~XInput() = default;

// Valid only while Opened() is true, like the other input methods. XFlush sends the request
// without waiting for the server, which keeps a round trip out of the measured time.
void XInput::Key(unsigned long keysym, bool press) {
    Display* display = connection->display;
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), press ? True : False, 0);
    XFlush(display);
}

void XInput::ClickAt(int rootX, int rootY) {
    Display* display = connection->display;
    // The pointer moves first because a fake button event happens wherever the pointer is.
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
}

bool XInput::Focus(unsigned long window) {
    XSetInputFocus(connection->display, window, RevertToParent, CurrentTime);
    // Makes the server handle the focus request before it is asked who holds the focus.
    XSync(connection->display, False);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(connection->display, &focused, &revert);
    return focused == window;
}

void XInput::AutoRepeatOff() {
    XAutoRepeatOff(connection->display);
    XSync(connection->display, False);
}

bool BenchDisplay::Start() {
    if (!server.Started()) {
        return false;
    }
    input = std::make_unique<XInput>(server.Name());
    if (!input->Opened()) {
        return false;
    }
    input->AutoRepeatOff();
    return true;
}

// An empty headlessKeyboard means a run with a window; later steps test `keyboard` to tell the two
// kinds apart.
BenchRun::BenchRun(BenchDisplay& bench, bool pulseDevice, std::string headlessKeyboard)
    : display(bench), pulse(pulseDevice), keyboard(std::move(headlessKeyboard)) {
    if (!keyboard.empty()) {
        char folder[] = "/tmp/fm77av-bench-run-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            runtimePath = folder;
        }
    }
    // The process id and this counter together keep the record files of successive runs and of
    // concurrent benches apart.
    static int runs = 0;
    sendTimesPath =
        "/tmp/fm77av-bench-sends-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
}

BenchRun::~BenchRun() {
    std::remove(sendTimesPath.c_str());
    // The whole group of each: a wrapper given as --emulator (strace) leaves nothing running.
    emulator.SignalGroup(SIGKILL);
    simulator.SignalGroup(SIGKILL);
    int status = 0;
    // Waits for the killed program to go before its runtime folder is removed.
    emulator.WaitForExit(5000, status);
    if (!runtimePath.empty()) {
        std::filesystem::remove_all(runtimePath);
    }
}

// The simulator has to come first: its first output line names the device that the program gets as
// its last argument.
bool BenchRun::Start() {
    std::vector<std::string> argv = {SIMULATOR_PATH, "--timestamps"};
    if (pulse) {
        argv.push_back("--pulse");
    }
    if (display.confirmDelayMs > 0) {
        argv.insert(argv.end(), {"--confirm-delay", std::to_string(display.confirmDelayMs)});
    }
    // Stays npos both when the simulator cannot be launched and when it prints no line within 10
    // s, so one check covers the two failures.
    size_t end = std::string::npos;
    if (simulator.Start(argv)) {
        end = simulator.WaitForOutput("\n", 10000);
    }
    if (end == std::string::npos) {
        failure = "the simulator did not start";
        return false;
    }
    // The simulator stands for the device, whose clock no other program delays: where the
    // system allows, its time stamps are taken under real-time scheduling, above the program's.
    sched_param parameter{};
    parameter.sched_priority = 2;
    sched_setscheduler(simulator.Pid(), SCHED_FIFO, &parameter);
    parsed = end;  // the first line is the device path, without a time stamp
    // `end` is used as the position just past the newline, so end - 1 leaves the newline out of
    // the path.
    const std::string path = simulator.Output().substr(0, end - 1);

    // Taken before the launch, so the time to ready includes creating the process and any wrapper
    // in front of it.
    launchedMs = MonotonicMs();
    const std::string sendTimes = "FM77AV_SEND_TIMES=" + sendTimesPath;
    // A headless run goes through env, which drops both display variables so that the program
    // can't reach a display inherited from the bench.
    std::vector<std::string> program = keyboard.empty()
                                           ? std::vector<std::string>{display.emulatorPath}
                                           : std::vector<std::string>{"env",
                                                                      "-u",
                                                                      "DISPLAY",
                                                                      "-u",
                                                                      "WAYLAND_DISPLAY",
                                                                      "--",
                                                                      display.emulatorPath,
                                                                      "--headless",
                                                                      "--keyboard",
                                                                      keyboard};
    program.insert(program.end(), extraArguments.begin(), extraArguments.end());
    program.push_back(path);
    if (cpu >= 0) {
        // Goes in front of the whole command, env included; the processor affinity is inherited
        // across each exec.
        program.insert(program.begin(), {"taskset", "-c", std::to_string(cpu)});
    }
    // Its type socket (and a web panel's token) in a folder of its own, apart from a service
    // that may run on this machine.
    std::vector<std::string> environment = {sendTimes, "RUNTIME_DIRECTORY=" + runtimePath,
                                            "STATE_DIRECTORY=" + runtimePath};
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // Only a headless run receives extraEnvironment and the private folders; a run with a window
    // gets just the display and the send-times entry.
    const bool started = keyboard.empty()
                             ? emulator.Start(program, {display.server.EnvEntry(), sendTimes})
                             : emulator.Start(program, environment);
    if (!started) {
        failure = "the program did not start";
        return false;
    }
    return true;
}

bool BenchRun::WaitReady(int timeoutMs) {
    if (emulator.WaitForOutput("Raw Sampling Mode\n", timeoutMs) == std::string::npos) {
        failure = "no \"Raw Sampling Mode\"; the program printed:\n" + emulator.Output();
        return false;
    }
    readyMs = MonotonicMs();
    // Without a window there is nothing to find, so `window` stays 0 and Focus and ClickAt don't
    // apply to such a run.
    if (!keyboard.empty()) {
        ParseNewLines();
        return true;
    }
    window = display.server.FindWindow("Main Window", 10000);
    if (window == 0) {
        failure = "no window \"Main Window\"";
        return false;
    }
    ParseNewLines();
    return true;
}

bool BenchRun::Focus() {
    if (!display.input->Focus(window)) {
        failure = "the window did not take the focus";
        return false;
    }
    SleepMs(300);  // time for the program's event poll to see it
    return true;
}

void BenchRun::Drain() {
    // Called for its reading of the pipe; the text itself isn't needed here.
    emulator.Output();
    ParseNewLines();
}

// `count` is a total since the run began, so a caller waiting for new events adds the number
// already seen. Gives up early if either process has ended.
bool BenchRun::WaitForKeyEvents(size_t count, int timeoutMs) {
    const double deadline = MonotonicMs() + timeoutMs;
    while (KeyEvents().size() < count) {
        if (MonotonicMs() > deadline || !simulator.Running() || !emulator.Running()) {
            return false;
        }
        // Waits at most 5 ms for a newline beyond the output already held, so that the program's
        // pipe is drained regularly even while the simulator is silent.
        simulator.WaitForOutput("\n", 5, simulator.Output().size());
        Drain();
    }
    return true;
}

std::vector<TimedLine> BenchRun::KeyEvents() {
    Drain();
    std::vector<TimedLine> events;
    for (const TimedLine& line : lines) {
        // rfind with position 0 tests for a prefix without searching the rest of the line.
        if (line.text.rfind("press ", 0) == 0 || line.text.rfind("release ", 0) == 0) {
            events.push_back(line);
        }
    }
    return events;
}

// The pointer refers into `lines`, so use it before the next call that parses output: appending
// may move the elements.
const TimedLine* BenchRun::FindLine(const std::string& text) {
    Drain();
    for (const TimedLine& line : lines) {
        if (line.text.rfind(text, 0) == 0) {
            return &line;
        }
    }
    return nullptr;
}

bool BenchRun::ClickAt(int x, int y) {
    WindowGeometry geometry;
    if (!display.server.GetGeometry(window, geometry)) {
        return false;
    }
    // Adds the window's origin to get root coordinates: with the window at (100, 50), a click at
    // (20, 30) goes to (120, 80).
    display.input->ClickAt(geometry.x + x, geometry.y + y);
    return true;
}

// Lines look like "1234.5678 5 81": the time, the bytes written, the first one. A key code is
// one command: 0x81 and the packed code on a code device, 0x03 and the train on a pulse device.
std::vector<double> BenchRun::KeyCodeSendTimes() const {
    std::vector<double> times;
    FILE* file = std::fopen(sendTimesPath.c_str(), "r");
    if (file == nullptr) {
        return times;
    }
    const unsigned keyCommand = pulse ? 0x03 : 0x81;
    double ms = 0;
    long long count = 0;
    unsigned first = 0;
    // The third field is hexadecimal, so "81" reads as 0x81 and can be compared with the command
    // byte. Records with another first byte are skipped.
    while (std::fscanf(file, "%lf %lld %x", &ms, &count, &first) == 3) {
        if (first == keyCommand) {
            times.push_back(ms);
        }
    }
    std::fclose(file);
    return times;
}

// Reads the record at least once, even with no time left, and may return fewer than `count`
// entries on a timeout; callers need to check the size.
std::vector<double> BenchRun::WaitForKeyCodeSends(size_t count, int timeoutMs) const {
    const double deadline = MonotonicMs() + timeoutMs;
    std::vector<double> times = KeyCodeSendTimes();
    while (times.size() < count && MonotonicMs() < deadline) {
        SleepMs(0.1);
        times = KeyCodeSendTimes();
    }
    return times;
}

// Lines look like "@1234.567 press A".
void BenchRun::ParseNewLines() {
    const std::string& out = simulator.Output();
    // Only complete lines are taken. A partly received last line stays beyond `parsed` until its
    // newline arrives.
    for (size_t end = out.find('\n', parsed); end != std::string::npos;
         end = out.find('\n', parsed)) {
        const std::string line = out.substr(parsed, end - parsed);
        parsed = end + 1;
        const size_t blank = line.find(' ');
        if (line.empty() || line[0] != '@' || blank == std::string::npos) {
            continue;
        }
        // For "@1234.567 press A" the blank is at index 9: strtod starts after the @ and stops
        // there, giving 1234.567, and the text is "press A".
        lines.push_back({std::strtod(line.c_str() + 1, nullptr), line.substr(blank + 1)});
    }
}
