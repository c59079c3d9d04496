// The Windows serial port's reader thread under Wine, as the loop sees it: the device's bytes
// wake the loop at once and in few turns, and the close leaves the line as the open found it.
#include <termios.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "support/pseudo_terminal.h"
#include "wine_session.h"

namespace {

// When each key event reached a simulator run with --timestamps, in milliseconds.
std::vector<double> KeyEventStamps(const std::string& output) {
    std::vector<double> stamps;
    size_t at = 0;
    while ((at = output.find('@', at)) != std::string::npos) {
        const size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at);
        if (line.find(" press ") != std::string::npos ||
            line.find(" release ") != std::string::npos) {
            stamps.push_back(std::atof(line.c_str() + 1));
        }
        at = end;
    }
    return stamps;
}

}  // namespace

// A code device confirms each code; the next waits for it. With the confirmation held back
// 40 ms, each code must follow its confirmation within a few ms: only a reader that wakes the
// loop when the confirmation arrives gets there (else the loop sleeps to its next deadline).
TEST(WineReader, TheNextCodeFollowsTheConfirmationWithinAFewMilliseconds) {
    WineSession session;
    REQUIRE_WINE(session);
    constexpr double kConfirmDelayMs = 40;
    SimulatedTransceiver* device =
        session.StartTransceiver(7, {"--confirm-delay", "40", "--timestamps"});
    ASSERT_NE(device, nullptr);
    const std::string file = session.scratch + "/keys.txt";
    ASSERT_TRUE(std::ofstream(file) << "abcabc");
    ChildProcess typing;
    ASSERT_TRUE(session.StartWindowsProgram(typing, session.scratch + "/fm77av-keyboard.exe",
                                            {"--type", WineSession::WindowsPath(file), "COM7"}));
    int status = -1;
    ASSERT_TRUE(typing.WaitForExit(60000, status)) << typing.Output();
    EXPECT_EQ(status, 0) << typing.Output() << typing.ErrorOutput();

    const std::vector<double> stamps = KeyEventStamps(device->process.Output());
    ASSERT_EQ(stamps.size(), 12u) << device->process.Output();
    double slowest = 0;
    for (size_t i = 1; i < stamps.size(); ++i) {
        slowest = std::max(slowest, stamps[i] - stamps[i - 1] - kConfirmDelayMs);
    }
    EXPECT_LT(slowest, 5.0) << device->process.Output();
}

// 64 bytes at once are taken in a few reads, each waking the loop once, not a read (and a
// turn of the loop) per byte; the device's hang-up ends the reader, which wakes the loop too
// (the loop itself looks only a few times a second when idle).
TEST(WineReader, ABurstOf64BytesWakesTheLoopAFewTimesNot64AndAHangUpAtOnce) {
    WineSession session;
    REQUIRE_WINE(session);
    PseudoTerminal device;
    ASSERT_TRUE(device.IsOpen());
    ASSERT_TRUE(session.MapComPort(9, device.SlavePath()));
    ChildProcess probe;
    ASSERT_TRUE(session.StartWindowsProgram(probe, SERIAL_PROBE_PATH, {"COM9", "--burst"}));
    ASSERT_NE(probe.WaitForOutput("waiting", 30000), std::string::npos)
        << probe.Output() << probe.ErrorOutput();
    ASSERT_TRUE(device.WriteNoWait(std::vector<uint8_t>(64, 0x5A)));
    ASSERT_NE(probe.WaitForOutput("burst ", 20000), std::string::npos) << probe.Output();
    device.CloseMaster();
    int status = -1;
    ASSERT_TRUE(probe.WaitForExit(20000, status)) << probe.Output();
    EXPECT_EQ(status, 0) << probe.Output();
    const std::string output = probe.Output();
    const size_t said = output.find("burst 64 bytes in ");
    ASSERT_NE(said, std::string::npos) << output;
    EXPECT_LE(std::atoi(output.c_str() + said + 18), 4) << output;
    const size_t ended = output.find("hang-up woke in ");
    ASSERT_NE(ended, std::string::npos) << output;
    EXPECT_LT(std::atoi(output.c_str() + ended + 16), 300) << output;
    RunCommand({"wineserver", "-k"}, 10000, nullptr, {"WINEPREFIX=" + session.prefix});
}

// As serial terminals do, the close puts back what the open found: a line at 9600 bit/s with
// two stop bits and XON/XOFF is that again afterwards (what Wine reads of a pseudo-terminal's
// settings: it takes its data bits and parity as 8 and none whatever they are).
TEST(WineReader, TheCloseLeavesTheLineWithTheSettingsItHad) {
    WineSession session;
    REQUIRE_WINE(session);
    PseudoTerminal device{false};
    ASSERT_TRUE(device.IsOpen());
    termios before{};
    ASSERT_EQ(tcgetattr(device.SlaveFd(), &before), 0);
    before.c_cflag |= CSTOPB;
    before.c_iflag |= IXON | IXOFF;
    cfsetspeed(&before, B9600);
    ASSERT_EQ(tcsetattr(device.SlaveFd(), TCSANOW, &before), 0);
    ASSERT_TRUE(session.MapComPort(9, device.SlavePath()));

    ChildProcess probe;
    ASSERT_TRUE(session.StartWindowsProgram(probe, SERIAL_PROBE_PATH, {"COM9", "--open-close"}));
    ASSERT_NE(probe.WaitForOutput("opened", 30000), std::string::npos)
        << probe.Output() << probe.ErrorOutput();
    termios open{};
    ASSERT_EQ(tcgetattr(device.SlaveFd(), &open), 0);
    EXPECT_NE(cfgetospeed(&open), static_cast<speed_t>(B9600));  // the open set its own
    EXPECT_EQ(open.c_iflag & (IXON | IXOFF), 0u);                // no flow control
    ASSERT_NE(probe.WaitForOutput("closed", 10000), std::string::npos) << probe.Output();

    termios after{};
    ASSERT_EQ(tcgetattr(device.SlaveFd(), &after), 0);
    const tcflag_t line = CSTOPB | CRTSCTS;
    EXPECT_EQ(after.c_cflag & line, before.c_cflag & line);
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF), before.c_iflag & (IXON | IXOFF));
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
    int status = -1;
    EXPECT_TRUE(probe.WaitForExit(10000, status));
    RunCommand({"wineserver", "-k"}, 10000, nullptr, {"WINEPREFIX=" + session.prefix});
}
