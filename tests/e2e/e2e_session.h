// One end-to-end session: an Xvfb display, simulated transceivers on pseudo-terminals, and the
// real program started on them in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_environment.h"
#include "support/x11_display.h"

struct SimulatedTransceiver {
    ChildProcess process;
    std::string path;  // the pseudo-terminal the emulator opens
};

class E2eSession {
  public:
    E2eSession();
    ~E2eSession();

    // Starts a simulator with these switches; nullptr when it does not come up.
    SimulatedTransceiver* StartTransceiver(const std::vector<std::string>& switches = {});
    // Starts the program (a copy in the scratch directory) on these devices and waits for its
    // window.
    bool StartEmulator(const std::vector<std::string>& devices);
    // Waits until the program's console shows `text` (after `from`).
    size_t WaitForConsole(const std::string& text, int timeoutMs = 15000, size_t from = 0);
    int ExitStatusWithin(int timeoutMs);  // -1 when still running
    // xdotool with the display set, against our window where it takes one.
    bool Xdotool(const std::vector<std::string>& arguments);
    bool ClickAt(int x, int y);
    // Gives our window the keyboard focus (there is no window manager under Xvfb).
    bool Focus();
    // Starts a code-device simulator and the program on it, and waits until the link is ready.
    SimulatedTransceiver* StartReady(const std::vector<std::string>& switches = {});
    bool Capture(Screenshot& shot) { return display.Capture(window, shot); }
    // Waits until the window shows `colour` (0xRRGGBB) at (x, y): the program has caught up
    // with a click.
    bool WaitForColourAt(int x, int y, uint32_t colour, int timeoutMs = 5000);
    // Waits until a capture of the window `of` (0: ours) satisfies `shows`.
    bool WaitForScreen(const std::function<bool(const Screenshot&)>& shows, int timeoutMs = 5000,
                       unsigned long of = 0);

    XvfbDisplay display;
    ChildProcess emulator;
    std::vector<std::unique_ptr<SimulatedTransceiver>> transceivers;
    unsigned long window = 0;
    std::string scratch;  // the program's directory (and working directory), the test's own
};

// The key events ("press A", "release LEFT_SHIFT") a simulator printed, in order.
std::vector<std::string> KeyEvents(const std::string& transceiverOutput);

// Skips the test when the display tools are missing (they are installed by the set-up script);
// fails it in CI.
#define REQUIRE_DISPLAY(session)                             \
    do {                                                     \
        if (!(session).display.Started())                    \
            SKIP_OR_FAIL_IN_CI("Xvfb could not be started"); \
    } while (0)
