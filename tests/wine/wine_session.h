// One session of the Windows build under Wine: an Xvfb display, pseudo-terminals mapped as COM
// ports in the Windows build's Wine prefix, and Windows programs started on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/key_events.h"
#include "support/panel_layout.h"
#include "support/simulated_transceiver.h"
#include "support/x11_display.h"

class WineSession : public DesktopSession {
  public:
    WineSession();
    ~WineSession() override;

    // Maps the device `path` as COMn in the prefix; the mapping goes with the session.
    bool MapComPort(int n, const std::string& path);
    // Starts a simulator with these switches, mapped as COMn; nullptr when it does not come up.
    SimulatedTransceiver* StartTransceiver(int n, const std::vector<std::string>& switches = {});
    // Starts a Windows program under Wine (in the scratch folder, as its working directory).
    bool StartWindowsProgram(ChildProcess& process, const std::string& exe,
                             const std::vector<std::string>& arguments);
    // Starts the program (a copy in the scratch folder) on these ports and waits for its window.
    bool StartEmulator(const std::vector<std::string>& ports);
    // Starts a simulator with these switches as COMn and the program on it, waits until the
    // link is ready and gives the window the focus.
    SimulatedTransceiver* StartReady(int n, const std::vector<std::string>& switches = {});
    // The program's console without the CR of its line ends.
    std::string Console();
    // Waits until the console shows `text` (after `from`); the position after it, or npos.
    size_t WaitForConsole(const std::string& text, int timeoutMs = 20000, size_t from = 0);

    // Runs `reg` in the prefix with these arguments; its output in `output`.
    int Reg(std::vector<std::string> arguments, std::string* output = nullptr);
    // The Windows name of a path on this side (Z:\tmp\...).
    static std::string WindowsPath(const std::string& path);

    std::string prefix;  // the Wine prefix of the Windows build
    // Where StartEmulator finds the program and where Windows programs start (the scratch
    // folder unless a test moves them).
    std::string programDirectory;
    std::string workingDirectory;
    std::vector<std::string> mappedPorts;

  private:
    bool ClientOrigin(int& x, int& y) override;
};

// Wine and the display must be there: this suite exists to run under them, so their absence is
// a failure, not a skip.
#define REQUIRE_WINE(session)                                                    \
    do {                                                                         \
        ASSERT_TRUE(ProgramAvailable("wine")) << "wine is not installed";        \
        ASSERT_TRUE((session).display.Started()) << "Xvfb could not be started"; \
    } while (0)
