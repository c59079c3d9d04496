// The Windows program's main loop under Wine: it sleeps while nothing comes, the device's bytes
// and its hang-up wake it, and its window sits where it belongs on Wine's desktop.
#include <fstream>
#include <sstream>

#include "support/wait_until.h"
#include "wine_session.h"

namespace {

// How often the thread has gone to sleep and been woken again: its voluntary context switches.
long Wakeups(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

}  // namespace

// Wine runs the program's main thread on the process's first thread. Each call into Wine's
// server counts as a wake-up too, so a loop turn is some tens of them: polling the port every
// millisecond came to about 6000 a second, the idle loop (the heartbeat) to about 60.
TEST(WineWait, ReadyAndIdleTheLoopSleepsAndItsWindowIsAtTheOrigin) {
    WineSession session;
    REQUIRE_WINE(session);
    ASSERT_NE(session.StartReady(7), nullptr) << session.Console();

    // The outer window, frame and title bar included, at (0, 0): all of it on the screen.
    WindowGeometry geometry;
    ASSERT_TRUE(session.display.GetGeometry(session.window, geometry));
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);

    const pid_t pid = session.emulator.Pid();
    const long before = Wakeups(pid);
    ASSERT_GE(before, 0) << "no main thread at " << pid;
    constexpr int kIdleMs = 3000;
    session.emulator.WaitUntil([] { return false; }, kIdleMs);
    const long woken = Wakeups(pid) - before;
    EXPECT_LT(woken, 600) << woken << " wake-ups in " << kIdleMs << " ms";
    // The heartbeat's dots continue one line, not a line each.
    const std::string console = session.Console();
    EXPECT_NE(console.find(".."), std::string::npos) << console;
    EXPECT_EQ(console.find("\n.\n."), std::string::npos) << console;
}

// The reader thread ends with the hang-up and wakes the loop, which names the lost device at
// once, as on Linux: well before the loop's next look of its own.
TEST(WineWait, AHangUpIsNamedWithinAThirdOfASecond) {
    WineSession session;
    REQUIRE_WINE(session);
    SimulatedTransceiver* device = session.StartReady(7, {"--hang-up-after-keys", "2"});
    ASSERT_NE(device, nullptr) << session.Console();
    ASSERT_TRUE(session.Xdotool({"key", "a"}));
    ASSERT_NE(device->process.WaitForOutput("hung up\n", 10000), std::string::npos)
        << device->process.Output();
    EXPECT_NE(session.WaitForConsole("Lost the transceiver on COM7: ", 300), std::string::npos)
        << session.Console();
    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(5000), 0) << session.Console();
}

// Ports as Windows has them: Wine lists a port in SERIALCOMM when its registry of ports names
// it, and takes that in when its server starts; it lists the machine's own serial ports (its
// /dev/ttyS*) there too, by itself.
TEST(WineList, ShowsTheComPortsThatExistAndNoOthers) {
    WineSession session;
    REQUIRE_WINE(session);
    SimulatedTransceiver* five = session.StartTransceiver(5);
    SimulatedTransceiver* seven = session.StartTransceiver(7);
    SimulatedTransceiver* high = session.StartTransceiver(35);
    ASSERT_TRUE(five != nullptr && seven != nullptr && high != nullptr);
    const std::vector<std::string> environment = {"WINEPREFIX=" + session.prefix};
    const std::string ports = "HKLM\\Software\\Wine\\Ports";
    auto reg = [&](std::vector<std::string> arguments, std::string* output = nullptr) {
        arguments.insert(arguments.begin(), {WINE_RUN, session.prefix, "reg"});
        RunCommand(arguments, 30000, output, environment);
    };
    reg({"add", ports, "/v", "COM5", "/t", "REG_SZ", "/d", five->path, "/f"});
    reg({"add", ports, "/v", "COM7", "/t", "REG_SZ", "/d", seven->path, "/f"});
    reg({"add", ports, "/v", "COM35", "/t", "REG_SZ", "/d", high->path, "/f"});
    RunCommand({"wineserver", "-k"}, 10000, nullptr, environment);

    ChildProcess list;
    ASSERT_TRUE(
        session.StartWindowsProgram(list, session.scratch + "/fm77av-keyboard.exe", {"--list"}));
    int status = -1;
    const bool ended = list.WaitForExit(60000, status);
    std::string listed;
    reg({"query", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM"}, &listed);
    reg({"delete", ports, "/v", "COM5", "/f"});
    reg({"delete", ports, "/v", "COM7", "/f"});
    reg({"delete", ports, "/v", "COM35", "/f"});
    RunCommand({"wineserver", "-k"}, 10000, nullptr, environment);
    ASSERT_TRUE(ended);
    EXPECT_EQ(status, 0);

    std::string output;
    for (char c : list.Output()) {
        if (c != '\r') {
            output += c;
        }
    }
    EXPECT_NE(listed.find("COM5"), std::string::npos) << listed;
    EXPECT_NE(listed.find("COM7"), std::string::npos) << listed;
    for (int n = 1; n <= 31; ++n) {
        const std::string name = "COM" + std::to_string(n);
        const bool exists = listed.find(name + "\r") != std::string::npos ||
                            listed.find(name + "\n") != std::string::npos;
        const std::string line = (n < 10 ? "  " : " ") + std::to_string(n) + "  " + name + "\n";
        EXPECT_EQ(output.find(line) != std::string::npos, exists) << name << "\n" << output;
    }
    EXPECT_EQ(output.find("\\\\.\\"), std::string::npos) << output;
    // Above the scan's reach: not numbered, but not forgotten either.
    EXPECT_NE(listed.find("COM35"), std::string::npos) << listed;
    EXPECT_EQ(output.find(" 35  COM35\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Left out, as the scan covers COM1 to COM31 (used when named):\n"
                          "     COM35\n"),
              std::string::npos)
        << output;
}

// At 192 dpi (Windows' 200 %) the panel is drawn twice as large, and a click on a button where
// it is drawn reaches it: here EXIT, which ends the program in order.
TEST(WineDpi, At192DpiThePanelIsTwiceAsLargeAndClicksLandOnItsButtons) {
    WineSession session;
    REQUIRE_WINE(session);
    const std::string desktop = "HKCU\\Control Panel\\Desktop";
    auto restart = [&] {
        RunCommand({"wineserver", "-k"}, 10000, nullptr, {"WINEPREFIX=" + session.prefix});
    };
    session.Reg({"add", desktop, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f"});
    restart();
    SimulatedTransceiver* device = session.StartReady(7);
    WindowGeometry geometry{};
    const bool measured =
        device != nullptr && session.display.GetGeometry(session.window, geometry);
    bool clicked = false;
    int status = -1;
    int titleInk = 0;
    if (measured) {
        // Without a window manager Wine draws the frame inside the X window, borders alike.
        const int border = (geometry.width - 2 * 640) / 2;
        const int caption = geometry.height - 2 * 480 - 2 * border;
        // The title's last letters (x 300 to 390 of the panel) drawn at twice the size: ink
        // where 16 x 24 glyphs would have left the white empty.
        // (The window is larger than the 1024 x 768 screen: the screen is what can be taken.)
        WaitUntil(
            [&] {
                Screenshot screen;
                if (!session.display.CaptureScreen(screen)) {
                    return false;
                }
                titleInk = 0;
                for (int y = 2 * 10; y < 2 * 36; ++y) {
                    for (int x = 2 * 300; x < 2 * 390; ++x) {
                        const int px = geometry.x + border + x;
                        const int py = geometry.y + border + caption + y;
                        if (px < screen.width && py < screen.height &&
                            screen.At(px, py) != 0xFFFFFF) {
                            ++titleInk;
                        }
                    }
                }
                return titleInk > 0;
            },
            5000);
        clicked = session.Xdotool(
            {"mousemove", std::to_string(geometry.x + border + 2 * panel::kExit.CentreX()),
             std::to_string(geometry.y + border + caption + 2 * panel::kExit.CentreY()), "click",
             "1"});
        status = session.ExitStatusWithin(15000);
    }
    session.Reg({"delete", desktop, "/v", "LogPixels", "/f"});
    restart();
    ASSERT_NE(device, nullptr) << session.Console();
    ASSERT_TRUE(measured);
    EXPECT_GE(geometry.width, 1280) << geometry.width << " x " << geometry.height;
    EXPECT_GE(geometry.height, 960) << geometry.width << " x " << geometry.height;
    EXPECT_LT(geometry.width, 1280 + 40) << geometry.width << " x " << geometry.height;
    EXPECT_GT(titleInk, 100);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(status, 0) << session.Console();
}
