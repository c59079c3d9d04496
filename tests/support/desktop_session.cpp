/*
 * Drives the program's window from outside: input goes in as xdotool commands, and results come
 * back as screen captures, polled until they show what is expected. The display must be up and
 * `window` set before these calls can work.
 */
#include "support/desktop_session.h"

#include <signal.h>

#include "support/wait_until.h"

DesktopSession::~DesktopSession() {
    // Members are destroyed in reverse order, the transceivers before the emulator, so the program
    // is killed here while its transceivers still exist.
    if (emulator.Running()) {
        emulator.Signal(SIGKILL);
    }
}

SimulatedTransceiver* DesktopSession::AddTransceiver(const std::vector<std::string>& switches) {
    std::unique_ptr<SimulatedTransceiver> transceiver = StartSimulatedTransceiver(switches);
    if (!transceiver) {
        return nullptr;
    }
    transceivers.push_back(std::move(transceiver));
    // The vector holds pointers, so this address stays valid when more are added.
    return transceivers.back().get();
}

bool DesktopSession::Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, 20000, nullptr, {display.EnvEntry()}) == 0;
}

bool DesktopSession::Focus() {
    return Xdotool({"windowfocus", "--sync", std::to_string(window)});
}

bool DesktopSession::ClientOrigin(int& x, int& y) {
    WindowGeometry geometry;
    if (!display.GetGeometry(window, geometry)) {
        return false;
    }
    x = geometry.x;
    y = geometry.y;
    return true;
}

bool DesktopSession::ClickAt(int x, int y) {
    int originX = 0;
    int originY = 0;
    if (!ClientOrigin(originX, originY)) {
        return false;
    }
    // mousemove takes screen coordinates: with the client area at (100, 50), a click at (20, 30)
    // lands on (120, 80).
    return Xdotool(
        {"mousemove", std::to_string(originX + x), std::to_string(originY + y), "click", "1"});
}

int DesktopSession::ExitStatusWithin(int timeoutMs) {
    int status = -1;
    if (!emulator.WaitForExit(timeoutMs, status)) {
        // On a time-out WaitForExit has overwritten status with 0, hence the explicit -1.
        return -1;
    }
    return status;
}

bool DesktopSession::WaitForScreen(const std::function<bool(const Screenshot&)>& shows,
                                   int timeoutMs, unsigned long of) {
    return WaitUntil(
        [&] {
            Screenshot shot;
            return display.Capture(of != 0 ? of : window, shot) && shows(shot);
        },
        timeoutMs);
}

bool DesktopSession::WaitForColourAt(int x, int y, uint32_t colour, int timeoutMs) {
    return WaitForScreen(
        [&](const Screenshot& shot) {
            // A capture too small to contain the point counts as not showing the colour yet; x and
            // y must not be negative.
            return x < shot.width && y < shot.height && shot.At(x, y) == colour;
        },
        timeoutMs);
}
