// What every benchmark stands on: one Xvfb display with an XTest connection to it, and per run
// a simulated transceiver (with time stamps) and the real program on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/x11_display.h"

// Milliseconds of CLOCK_MONOTONIC, the clock the simulator stamps its lines with.
double MonotonicMs();
void SleepMs(double milliseconds);

// A line the simulator printed, with the time its bytes arrived.
struct TimedLine {
    double ms = 0;
    std::string text;
};

// The X server as a user's hands: XTest key and button events, and the input focus.
class XInput {
  public:
    explicit XInput(const std::string& displayName);
    ~XInput();
    bool Opened() const { return connection != nullptr; }
    // The key with this keysym (XK_a, XK_Escape) goes down or up; sent at once.
    void Key(unsigned long keysym, bool press);
    void ClickAt(int rootX, int rootY);
    bool Focus(unsigned long window);
    // Held keys then repeat only as the program repeats them, not as the X server would.
    void AutoRepeatOff();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

struct BenchDisplay {
    XvfbDisplay server;
    std::unique_ptr<XInput> input;
    std::string emulatorPath = EMULATOR_PATH;  // another build may be measured instead
    // How long the simulator holds each confirmation, as a slow adapter's latency timer would.
    int confirmDelayMs = 0;
    bool Start();
};

class BenchRun {
  public:
    // With `headlessKeyboard`, the program runs --headless with no display, reading that FIFO
    // as its keyboard.
    BenchRun(BenchDisplay& display, bool pulseDevice, std::string headlessKeyboard = "");
    ~BenchRun();
    // Starts the simulator; then the program, noting when it was launched.
    bool Start();
    // Waits for "Raw Sampling Mode"; its arrival time is noted.
    bool WaitReady(int timeoutMs);
    // Gives the window the focus and lets the program see it.
    bool Focus();
    // Reads what both programs printed so far (a full pipe would stall them).
    void Drain();
    // Waits until the simulator has printed `count` key events in all, or timeoutMs passed.
    bool WaitForKeyEvents(size_t count, int timeoutMs);
    // The key events ("press A") the simulator printed so far, in order.
    std::vector<TimedLine> KeyEvents();
    // The first simulator line that starts with `text`, or nullptr.
    const TimedLine* FindLine(const std::string& text);
    bool ClickAt(int x, int y);  // in the window's client coordinates
    // When the program wrote each key code so far, by its own clock (ms), oldest first: the
    // commands it records through FM77AV_SEND_TIMES that carry a key code.
    std::vector<double> KeyCodeSendTimes() const;
    // The same, once at least `count` are recorded (the record follows the write) or timeoutMs
    // passed.
    std::vector<double> WaitForKeyCodeSends(size_t count, int timeoutMs) const;

    // More for the program's command line (before the device) and environment (--headless).
    std::vector<std::string> extraArguments;
    std::vector<std::string> extraEnvironment;
    // The one processor the program runs on (through taskset), or -1 for any of the bench's.
    int cpu = -1;

    double launchedMs = 0;
    double readyMs = 0;
    std::string failure;  // what went wrong, for the report

  private:
    void ParseNewLines();

    BenchDisplay& display;
    bool pulse;
    std::string keyboard;
    ChildProcess simulator;
    ChildProcess emulator;
    unsigned long window = 0;
    size_t parsed = 0;
    std::vector<TimedLine> lines;
    std::string sendTimesPath;
    std::string runtimePath;  // --headless's type socket folder
};
