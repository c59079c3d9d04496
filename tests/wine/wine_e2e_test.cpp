// The Windows program under Wine on Xvfb, against the simulated transceiver on a COM port:
// bring-up on both device kinds, live typing, a paste, the saved traffic log and the closing
// exchange.
#include <signal.h>

#include "support/clipboard.h"
#include "support/expect_in_order.h"
#include "support/traffic_trace.h"
#include "wine_session.h"

namespace {

class WineBringUp : public testing::TestWithParam<bool> {};

}  // namespace

// Typed text covers both device kinds: a code device takes whole key codes, a pulse device
// pulse trains, and the simulator decodes either back into key events.
TEST_P(WineBringUp, ReachesReadyTypesTheWindowsKeysAndClosesInOrder) {
    const bool pulse = GetParam();
    WineSession session;
    REQUIRE_WINE(session);
    SimulatedTransceiver* device = session.StartReady(
        7, pulse ? std::vector<std::string>{"--pulse"} : std::vector<std::string>{});
    ASSERT_NE(device, nullptr) << session.Console();
    std::vector<std::string> expected = {
        // Port 7 is COM7, named or scanned.
        "Testing COM7\n",     "Found Port 7.\n", "Port 7 is COM7",          "Default Bits/Byte=",
        "Default Baud Rate=", "Speed set to ",   "COM7 has no modem lines", "Sent 5 bytes\n"};
    if (pulse) {
        expected.push_back("Danger! '$' detected!  Not going to send it!\n");
    }
    expected.push_back("Raw Sampling Mode\n");
    ExpectInOrder(session.Console(), expected);

    const size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "40", "Hi, 7!"}));
    const std::vector<std::string> typed =
        StrokeEvents({StrokeEvents("H", true), StrokeEvents("I"), StrokeEvents("NUM_COMMA"),
                      StrokeEvents("MID_SPACE"), StrokeEvents("NUM_7"), StrokeEvents("1", true)});
    EXPECT_EQ(device->WaitForKeyEvents(typed.size(), 15000, mark), typed);

    const size_t consoleMark = session.Console().size();
    const size_t deviceMark = device->process.Output().size();
    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(15000), 0) << session.Console();
    // The closing exchange: five zero bytes and "R", which the device answers.
    ExpectInOrder(session.Console().substr(consoleMark), {"Sent 5 bytes\n", "Sent 1 bytes\n"});
    EXPECT_NE(device->process.Output().find("closing exchange answered", deviceMark),
              std::string::npos)
        << device->process.Output();
}

INSTANTIATE_TEST_SUITE_P(BothDeviceKinds, WineBringUp, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "PulseDevice" : "CodeDevice";
                         });

TEST(WineDesktop, PasteTypesTheClipboardAndTheSavedLogHoldsTheTraffic) {
    WineSession session;
    REQUIRE_WINE(session);
    ASSERT_TRUE(ProgramAvailable("xclip")) << "xclip is not installed";
    SimulatedTransceiver* device = session.StartReady(8, {"--trace"});
    ASSERT_NE(device, nullptr) << session.Console();

    // Wine reads the CLIPBOARD selection only; xclip serves it from the background.
    ChildProcess clipboard;
    ASSERT_TRUE(PutOnClipboard(session.display, clipboard, "A\\r\\nb", "A\r\nb"))
        << "xclip did not take the clipboard";
    const size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Click(panel::kPaste));
    const std::vector<std::string> pasted =
        StrokeEvents({StrokeEvents("A", true), StrokeEvents("RETURN"), StrokeEvents("B")});
    EXPECT_EQ(device->WaitForKeyEvents(pasted.size(), 15000, mark), pasted);
    clipboard.Signal(SIGTERM);

    ASSERT_TRUE(session.Click(panel::kSaveLog));
    ASSERT_NE(session.WaitForConsole("comlog.bin"), std::string::npos) << session.Console();
    std::vector<unsigned char> log;
    ASSERT_TRUE(ReadTrafficLog(session.scratch + "/comlog.bin", log))
        << "no comlog.bin beside the program";
    ASSERT_EQ(log.size() % 2, 0u);
    // What the log says was sent is what the device traced as received ("rx XX").
    const std::string sent = LoggedHex(log, 'S');
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(sent, TracedHex(device->process.Output(), "rx"));
}

// --help is the Windows build's own; what only the Linux build has is refused as such, with
// the status of a bad command line, before anything is opened.
TEST(WineCommandLine, HelpIsWindowsOwnAndLinuxOnlyOptionsAreRefused) {
    WineSession session;
    REQUIRE_WINE(session);
    const std::string exe = session.scratch + "/fm77av-keyboard.exe";
    ChildProcess help;
    ASSERT_TRUE(session.StartWindowsProgram(help, exe, {"--help"}));
    int status = -1;
    ASSERT_TRUE(help.WaitForExit(60000, status));
    EXPECT_EQ(status, 0);
    const std::string text = help.Output();
    EXPECT_NE(text.find("COM3"), std::string::npos) << text;
    for (const char* linux : {"--headless", "--web", "/dev/tty", "SIGTERM", "SSH", "--layout"}) {
        EXPECT_EQ(text.find(linux), std::string::npos) << linux << "\n" << text;
    }

    const std::vector<std::vector<std::string>> refused = {
        {"--headless", "--layout", "jp", "COM7"}, {"--web", "8077"}, {"--keyboard", "x", "COM7"}};
    for (const std::vector<std::string>& arguments : refused) {
        ChildProcess run;
        ASSERT_TRUE(session.StartWindowsProgram(run, exe, arguments));
        ASSERT_TRUE(run.WaitForExit(60000, status)) << arguments[0];
        EXPECT_EQ(status, 2) << arguments[0];
        EXPECT_NE(run.ErrorOutput().find("fm77av-keyboard: " + arguments[0] +
                                         " is not in the Windows build"),
                  std::string::npos)
            << run.ErrorOutput();
    }
}
