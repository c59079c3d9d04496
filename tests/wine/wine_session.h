// One session of the Windows build under Wine: an Xvfb display, pseudo-terminals mapped as COM
// ports in the Windows build's Wine prefix, and Windows programs started on them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/x11_display.h"

struct WineTransceiver {
    ChildProcess process;
    std::string path;  // the pseudo-terminal, mapped as `comName`
    std::string comName;
};

class WineSession {
  public:
    WineSession();
    ~WineSession();

    // Maps the device `path` as COMn in the prefix; the mapping goes with the session.
    bool MapComPort(int n, const std::string& path);
    // Starts a simulator with these switches, mapped as COMn; nullptr when it does not come up.
    WineTransceiver* StartTransceiver(int n, const std::vector<std::string>& switches = {});
    // Starts a Windows program under Wine (in the scratch folder, as its working directory).
    bool StartWindowsProgram(ChildProcess& process, const std::string& exe,
                             const std::vector<std::string>& arguments);
    // Starts the program (a copy in the scratch folder) on these ports and waits for its window.
    bool StartEmulator(const std::vector<std::string>& ports);
    // The program's console without the CR of its line ends.
    std::string Console();
    // Waits until the console shows `text` (after `from`); the position after it, or npos.
    size_t WaitForConsole(const std::string& text, int timeoutMs = 20000, size_t from = 0);
    int ExitStatusWithin(int timeoutMs);  // -1 when still running
    bool Xdotool(const std::vector<std::string>& arguments);
    bool ClickAt(int x, int y);
    bool Focus();

    XvfbDisplay display;
    ChildProcess emulator;
    std::vector<std::unique_ptr<WineTransceiver>> transceivers;
    unsigned long window = 0;
    std::string scratch;  // the program's folder and working directory
    std::string prefix;   // the Wine prefix of the Windows build
    std::vector<std::string> mappedPorts;
};

// The key events ("press A") a simulator printed, in order.
std::vector<std::string> KeyEvents(const std::string& transceiverOutput);

// Wine and the display must be there: this suite exists to run under them, so their absence is
// a failure, not a skip.
#define REQUIRE_WINE(session)                                                    \
    do {                                                                         \
        ASSERT_TRUE(ProgramAvailable("wine")) << "wine is not installed";        \
        ASSERT_TRUE((session).display.Started()) << "Xvfb could not be started"; \
    } while (0)
