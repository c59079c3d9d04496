// The program under test on an Xvfb display, with the simulated transceivers it talks to: what
// a session of the Linux program and one of the Windows program under Wine have in common.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/panel_layout.h"
#include "support/simulated_transceiver.h"
#include "support/x11_display.h"

class DesktopSession {
  public:
    virtual ~DesktopSession();

    // xdotool with the display set.
    bool Xdotool(const std::vector<std::string>& arguments);
    // Gives our window the keyboard focus (there is no window manager under Xvfb).
    bool Focus();
    // Clicks the point (x, y) of the program's drawing, the window's client area.
    bool ClickAt(int x, int y);
    // Clicks the middle of a control of the 640 x 480 panel.
    bool Click(const PanelRect& control) { return ClickAt(control.CentreX(), control.CentreY()); }
    int ExitStatusWithin(int timeoutMs);  // -1 when still running
    bool Capture(Screenshot& shot) { return display.Capture(window, shot); }
    // Waits until a capture of the window `of` (0: ours) satisfies `shows`.
    bool WaitForScreen(const std::function<bool(const Screenshot&)>& shows, int timeoutMs = 5000,
                       unsigned long of = 0);
    // Waits until the window shows `colour` (0xRRGGBB) at (x, y): the program has caught up
    // with a click.
    bool WaitForColourAt(int x, int y, uint32_t colour, int timeoutMs = 5000);

    XvfbDisplay display;
    ChildProcess emulator;
    std::vector<std::unique_ptr<SimulatedTransceiver>> transceivers;
    unsigned long window = 0;
    std::string scratch;  // the program's folder and working directory, the test's own

  protected:
    // Starts a simulator with these switches and keeps it for the session; nullptr when it does
    // not come up.
    SimulatedTransceiver* AddTransceiver(const std::vector<std::string>& switches);

  private:
    // Where the client area's top-left corner is on the screen.
    virtual bool ClientOrigin(int& x, int& y);
};
