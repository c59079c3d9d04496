// The Windows serial port under Wine, on a pseudo-terminal mapped as COM9: the serial probe
// opens it as the link does, and this side plays the device.
#include <cstdio>

#include "support/pseudo_terminal.h"
#include "wine_session.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (const uint8_t value : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", value);
        text += hex;
    }
    return text;
}

std::vector<uint8_t> AllByteValues(bool descending) {
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(descending ? 255 - i : i);
    }
    return bytes;
}

}  // namespace

TEST(WineSerialPort, PassesEveryByteValueUnchangedBothWays) {
    WineSession session;
    REQUIRE_WINE(session);
    PseudoTerminal device;
    ASSERT_TRUE(device.IsOpen());
    ASSERT_TRUE(session.MapComPort(9, device.SlavePath()));
    ChildProcess probe;
    ASSERT_TRUE(session.StartWindowsProgram(probe, SERIAL_PROBE_PATH, {"COM9"}));

    ASSERT_NE(probe.WaitForOutput("wrote 256", 30000), std::string::npos)
        << probe.Output() << probe.ErrorOutput();
    // CR, LF, XON, XOFF, NUL and the high bytes all arrive as they were sent.
    EXPECT_EQ(Hex(device.Read(256, 5000)), Hex(AllByteValues(false)));
    device.Write(AllByteValues(true));
    int status = -1;
    ASSERT_TRUE(probe.WaitForExit(20000, status)) << probe.Output();
    EXPECT_EQ(status, 0);

    std::string output;
    for (char c : probe.Output()) {
        if (c != '\r') {
            output += c;
        }
    }
    EXPECT_NE(output.find("open ok\n"), std::string::npos) << output;
    // The read with nothing waiting returned nothing, and at once.
    EXPECT_NE(output.find("first read 0 bytes in "), std::string::npos) << output;
    EXPECT_NE(output.find("read" + Hex(AllByteValues(true)) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("closed -1\n"), std::string::npos) << output;
    // A pseudo-terminal has no modem lines: said once for the four steps of the pulse.
    const std::string noLines = "COM9 has no modem lines";
    const size_t said = output.find(noLines);
    EXPECT_NE(said, std::string::npos) << output;
    EXPECT_EQ(output.find(noLines, said + 1), std::string::npos) << output;
    // Wine's server must not keep the line once the test closes it.
    RunCommand({"wineserver", "-k"}, 10000, nullptr, {"WINEPREFIX=" + session.prefix});
}
