// One end-to-end session: an Xvfb display, simulated transceivers on pseudo-terminals, and the
// real program started on them in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/key_events.h"
#include "support/panel_layout.h"
#include "support/simulated_transceiver.h"
#include "support/test_environment.h"
#include "support/x11_display.h"

class E2eSession : public DesktopSession {
  public:
    E2eSession();
    ~E2eSession();

    // Starts a simulator with these switches; nullptr when it does not come up.
    SimulatedTransceiver* StartTransceiver(const std::vector<std::string>& switches = {}) {
        return AddTransceiver(switches);
    }
    // Starts the program (a copy in the scratch directory) on these devices and waits for its
    // window.
    bool StartEmulator(const std::vector<std::string>& devices);
    // Waits until the program's console shows `text` (after `from`).
    size_t WaitForConsole(const std::string& text, int timeoutMs = 15000, size_t from = 0);
    // Starts a simulator with these switches and the program on it, waits until the link is
    // ready and gives the window the focus.
    SimulatedTransceiver* StartReady(const std::vector<std::string>& switches = {});

    // More of the program's environment ("NAME=value"), beside the display.
    std::vector<std::string> environment;
    // The program's runtime folder (RUNTIME_DIRECTORY), where its type socket is: one of the
    // session's own, so --type finds this session's program and no other test's. Short, in
    // /tmp, as a socket's address must be.
    std::string runtime;
};

// The times (ms, by the program's clock) at which the commands of key events left, from the
// record FM77AV_SEND_TIMES=`path` asks for: a code device's key codes or a pulse device's
// trains. Timing checks take these where the simulator may read the line late.
std::vector<double> KeySendTimes(const std::string& path);

// Skips the test when the display tools are missing (they are installed by the set-up script);
// fails it in CI.
#define REQUIRE_DISPLAY(session)                             \
    do {                                                     \
        if (!(session).display.Started())                    \
            SKIP_OR_FAIL_IN_CI("Xvfb could not be started"); \
    } while (0)
