// The Windows serial port under Wine on a line that takes nothing: writes return within their
// millisecond, and the port calls the device stalled by the first packet's deadline.
#include "support/pseudo_terminal.h"
#include "wine_session.h"

TEST(WineSerialPort, ALineThatTakesNothingIsAStallAndNoCallWaits) {
    WineSession session;
    REQUIRE_WINE(session);
    PseudoTerminal device;
    ASSERT_TRUE(device.IsOpen());
    device.FillSlaveOutput();
    ASSERT_TRUE(session.MapComPort(9, device.SlavePath()));
    ChildProcess probe;
    ASSERT_TRUE(session.StartWindowsProgram(probe, SERIAL_PROBE_PATH, {"COM9", "--stall"}));
    int status = -1;
    ASSERT_TRUE(probe.WaitForExit(40000, status)) << probe.Output() << probe.ErrorOutput();
    EXPECT_EQ(status, 0);
    const std::string output = probe.Output();
    EXPECT_NE(output.find("stalled 1 after "), std::string::npos) << output;
    EXPECT_NE(output.find(": it stopped taking bytes"), std::string::npos) << output;
    const size_t longest = output.find("longest call ");
    ASSERT_NE(longest, std::string::npos) << output;
    EXPECT_LT(std::stoi(output.substr(longest + 13)), 100) << output;
    RunCommand({"wineserver", "-k"}, 10000, nullptr, {"WINEPREFIX=" + session.prefix});
}
