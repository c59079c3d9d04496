// COM ports that come and go under Wine: a port is there when Wine's link in the prefix
// (dosdevices) and the system's list of ports (SERIALCOMM) have it, as a USB adapter's port is
// there on Windows while it is plugged in. Wine sends no device-change notice, so what is
// tested here is the program's own look at the ports.
#include <filesystem>

#include "wine_session.h"

namespace {

constexpr const char* kSerialComm = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

// COM9 listed (or no longer) as the system lists a port its driver has.
void ListCom9(WineSession& session, bool listed) {
    if (listed) {
        session.Reg({"add", kSerialComm, "/v", "\\Device\\FM77AVTest9", "/t", "REG_SZ", "/d",
                     "COM9", "/f"});
    } else {
        session.Reg({"delete", kSerialComm, "/v", "\\Device\\FM77AVTest9", "/f"});
    }
}

}  // namespace

// Named before it exists, the port is connected once it is there; lost, it is connected again
// when it comes back, without a click; port 9 is COM9 throughout.
TEST(WinePorts, ANamedPortThatAppearsLaterOrComesBackIsConnectedByItself) {
    WineSession session;
    REQUIRE_WINE(session);
    ListCom9(session, false);
    ASSERT_TRUE(session.StartEmulator({"COM9"})) << session.Console();
    ASSERT_NE(session.WaitForConsole("COM9"), std::string::npos) << session.Console();

    SimulatedTransceiver* device = session.StartTransceiver(9, {"--hang-up-after-keys", "2"});
    ASSERT_NE(device, nullptr);
    ListCom9(session, true);
    size_t mark = session.WaitForConsole("Ready on port 9 (COM9).\n", 20000);
    ASSERT_NE(mark, std::string::npos) << session.Console();

    ASSERT_TRUE(session.Focus());
    ASSERT_TRUE(session.Xdotool({"key", "a"}));
    ASSERT_NE(device->process.WaitForOutput("hung up\n", 10000), std::string::npos)
        << device->process.Output();
    mark = session.WaitForConsole("Lost the transceiver on COM9: ", 5000);
    ASSERT_NE(mark, std::string::npos) << session.Console();

    // Unplugged: gone from the list and the prefix; then plugged in again.
    ListCom9(session, false);
    std::error_code ignored;
    std::filesystem::remove(session.prefix + "/dosdevices/com9", ignored);
    session.emulator.WaitUntil([] { return false; }, 1500);
    ASSERT_NE(session.StartTransceiver(9), nullptr);
    ListCom9(session, true);
    const size_t back = session.WaitForConsole("Ready on port 9 (COM9).\n", 20000, mark);
    EXPECT_NE(back, std::string::npos) << session.Console().substr(mark);
    ListCom9(session, false);
    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(15000), 0) << session.Console();
}
