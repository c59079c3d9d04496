// Nothing lost, nothing stuck: a device that hangs up or never confirms, every way of quitting
// while keys are held, a console reader that goes away, and bytes from outside kept off the
// terminal.
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "e2e_session.h"
#include "support/clipboard.h"
#include "typing_steps.h"

namespace {

using namespace panel;

// Capitals, so that every character holds SHIFT while it is typed.
const char kCapitals[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";

// Waits until the simulator has answered the closing exchange, then checks that every key it
// was sent was let go before it.
void ExpectReleasedThenClosed(SimulatedTransceiver& device) {
    const size_t closed = device.process.WaitForOutput("closing exchange answered\n", 5000);
    ASSERT_NE(closed, std::string::npos) << device.process.Output();
    const std::string before = device.process.Output().substr(0, closed);
    EXPECT_TRUE(KeysLeftHeld(KeyEvents(before)).empty()) << before;
    EXPECT_TRUE(KeyEvents(device.process.Output().substr(closed)).empty())
        << "keys after the closing exchange:\n"
        << device.process.Output();
}

// The first byte that is neither printable ASCII nor a line end, as "offset: 0xNN"; empty when
// there is none.
std::string FirstControlByte(const std::string& console) {
    for (size_t i = 0; i < console.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(console[i]);
        if (byte == '\n' || (byte == '\r' && i + 1 < console.size() && console[i + 1] == '\n'))
            continue;
        if (byte < 0x20 || byte >= 0x7F) {
            char text[32];
            std::snprintf(text, sizeof text, "%zu: 0x%02X", i, byte);
            return text;
        }
    }
    return "";
}

struct HangUpCase {
    const char* name;
    bool duringPaste;  // otherwise idle, after one key typed live
    const char* hangUpAfterKeys;
};

std::ostream& operator<<(std::ostream& out, const HangUpCase& test) {
    return out << test.name;
}

class HangUp : public testing::TestWithParam<HangUpCase> {};

}  // namespace

// The lost device is named at once, typing stops there, and the first quit request ends the
// program.
TEST_P(HangUp, IsNamedWithinASecondAndAHalfAndOneQuitEnds) {
    const HangUpCase& test = GetParam();
    if (test.duringPaste && !ProgramAvailable("xclip"))
        SKIP_OR_FAIL_IN_CI("xclip is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device =
        session.StartReady({"--hang-up-after-keys", test.hangUpAfterKeys});
    ASSERT_NE(device, nullptr) << session.emulator.Output();

    ChildProcess clipboard;
    if (test.duringPaste) {
        ASSERT_TRUE(PutOnClipboard(session.display, clipboard, kCapitals, kCapitals));
        ASSERT_TRUE(session.Click(kPaste));
    } else {
        ASSERT_TRUE(session.Xdotool({"key", "a"}));
    }
    ASSERT_NE(device->process.WaitForOutput("hung up\n", 10000), std::string::npos)
        << device->process.Output() << session.emulator.Output();
    const size_t lost =
        session.WaitForConsole("Lost the transceiver on " + device->path + ": ", 1500);
    ASSERT_NE(lost, std::string::npos) << session.emulator.Output();
    if (test.duringPaste) {
        EXPECT_NE(session.WaitForConsole(
                      "Automatic typing stopped: the transceiver was lost after ", 5000, lost),
                  std::string::npos)
            << session.emulator.Output();
    }

    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(5000), 0) << session.emulator.Output();
    // Nothing is reported as typed once the device is gone.
    EXPECT_EQ(session.emulator.Output().find("Translateing", lost), std::string::npos)
        << session.emulator.Output();
}

INSTANTIATE_TEST_SUITE_P(WhileTypingAndIdle, HangUp,
                         testing::Values(HangUpCase{"DuringAPaste", true, "10"},
                                         HangUpCase{"WhenIdle", false, "2"}),
                         [](const testing::TestParamInfo<HangUpCase>& param) {
                             return std::string(param.param.name);
                         });

namespace {

enum class QuitBy { ShiftEscape, CloseBox, Terminate };

bool RequestQuit(E2eSession& session, QuitBy how) {
    switch (how) {
        case QuitBy::ShiftEscape:
            return session.Xdotool({"key", "shift+Escape"});
        case QuitBy::CloseBox:
            return session.display.RequestClose(session.window);
        case QuitBy::Terminate:
            session.emulator.Signal(SIGTERM);
            return true;
    }
    return false;
}

class QuitDuringAPaste : public testing::TestWithParam<QuitBy> {};

}  // namespace

// A quit in the middle of a character (SHIFT and a letter held) lets go of both before the
// closing exchange.
TEST_P(QuitDuringAPaste, LeavesNoKeyHeldAndClosesInOrder) {
    if (!ProgramAvailable("xclip"))
        SKIP_OR_FAIL_IN_CI("xclip is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ChildProcess clipboard;
    ASSERT_TRUE(PutOnClipboard(session.display, clipboard, kCapitals, kCapitals));
    ASSERT_TRUE(session.Click(kPaste));
    ASSERT_NE(device->process.WaitForOutput("press C\n", 10000), std::string::npos);

    ASSERT_TRUE(RequestQuit(session, GetParam()));
    EXPECT_EQ(session.ExitStatusWithin(10000), 0) << session.emulator.Output();
    ExpectReleasedThenClosed(*device);
    EXPECT_LT(KeyEvents(device->process.Output()).size(), 4 * (sizeof kCapitals - 1));
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfRequest, QuitDuringAPaste,
                         testing::Values(QuitBy::ShiftEscape, QuitBy::CloseBox, QuitBy::Terminate),
                         [](const testing::TestParamInfo<QuitBy>& param) {
                             return std::string(param.param == QuitBy::ShiftEscape ? "ShiftEscape"
                                                : param.param == QuitBy::CloseBox  ? "CloseBox"
                                                                                   : "Terminate");
                         });

namespace {

struct HeldModifier {
    const char* pcKey;   // as xdotool names it
    const char* fm77av;  // as the simulator prints it
};

std::ostream& operator<<(std::ostream& out, const HeldModifier& modifier) {
    return out << modifier.pcKey;
}

class QuitInDirectMode : public testing::TestWithParam<HeldModifier> {};

}  // namespace

// In DIRECT mode the modifier of Shift+ESC or Ctrl+ESC is down at the FM77AV when the quit
// comes: it is let go too.
TEST_P(QuitInDirectMode, LetsGoOfTheModifierOfTheQuitKeys) {
    const HeldModifier& modifier = GetParam();
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Click(kDirect));
    ASSERT_TRUE(session.WaitForColourAt(kDirect.InsideX(), kDirect.InsideY(),
                                        0x0000FF));  // the DIRECT box filled
    ASSERT_TRUE(session.Focus());

    ASSERT_TRUE(session.Xdotool({"keydown", modifier.pcKey}));
    ASSERT_NE(device->process.WaitForOutput(std::string("press ") + modifier.fm77av + "\n", 5000),
              std::string::npos)
        << device->process.Output();
    ASSERT_TRUE(session.Xdotool({"key", "Escape"}));
    EXPECT_EQ(session.ExitStatusWithin(10000), 0) << session.emulator.Output();
    ExpectReleasedThenClosed(*device);
    session.Xdotool({"keyup", modifier.pcKey});
}

INSTANTIATE_TEST_SUITE_P(ShiftAndCtrl, QuitInDirectMode,
                         testing::Values(HeldModifier{"Shift_L", "LEFT_SHIFT"},
                                         HeldModifier{"Control_L", "CTRL"}),
                         [](const testing::TestParamInfo<HeldModifier>& param) {
                             return std::string(param.param.fm77av);
                         });

// EXIT clicked with Shift, Ctrl and Z held in DIRECT mode: the click lets go of all three, and
// the scan of the key states in the same frame does not press them again.
TEST(ExitButtonInDirectMode, LetsGoOfTheKeysHeldWithTheClick) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Click(kDirect));
    ASSERT_TRUE(session.WaitForColourAt(kDirect.InsideX(), kDirect.InsideY(), 0x0000FF));
    ASSERT_TRUE(session.Focus());
    ASSERT_TRUE(session.Xdotool({"keydown", "Shift_L", "Control_L", "z"}));
    ASSERT_NE(device->process.WaitForOutput("press Z\n", 5000), std::string::npos)
        << device->process.Output();
    ASSERT_TRUE(session.Click(kExit));
    EXPECT_EQ(session.ExitStatusWithin(10000), 0) << session.emulator.Output();
    ExpectReleasedThenClosed(*device);
    session.Xdotool({"keyup", "z", "Control_L", "Shift_L"});
}

// A console reader that ends early (`| head`) is no reason to stop: keys still go out, and a
// quit still closes the device in order.
TEST(ConsoleReaderGone, TheProgramGoesOnAndClosesInOrder) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    session.emulator.CloseOutput();

    // Each key's "Translateing" line is written to the closed pipe.
    for (const char* key : {"a", "b"}) {
        ASSERT_TRUE(session.Xdotool({"key", key}));
        const std::string release = std::string("release ") + char(std::toupper(*key)) + "\n";
        ASSERT_NE(device->process.WaitForOutput(release, 5000), std::string::npos)
            << device->process.Output() << session.emulator.ErrorOutput();
    }
    session.emulator.Signal(SIGTERM);
    EXPECT_EQ(session.ExitStatusWithin(10000), 0) << session.emulator.ErrorOutput();
    ExpectReleasedThenClosed(*device);
}

// A code device that never sends "C" still gets every key, one bounded wait each.
TEST(NoConfirmation, EveryKeyStillReachesTheDevice) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady({"--no-confirm"});
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "30", "abcd"}));
    ASSERT_NE(device->process.WaitForOutput("release D\n", 10000), std::string::npos)
        << device->process.Output();
    EXPECT_EQ(KeyEvents(device->process.Output()),
              (std::vector<std::string>{"press A", "release A", "press B", "release B", "press C",
                                        "release C", "press D", "release D"}));
    EXPECT_NE(session.WaitForConsole("The transceiver did not confirm a code within "),
              std::string::npos);
}

namespace {

// ESC with a colour sequence, BEL, a C1 control, bytes that are no text, DEL, a CR LF line end.
const char kHostileText[] =
    "A\x1b[31mb\x07"
    "c\x9b\xff\x7f\r\nz";

class HostileText : public testing::TestWithParam<bool> {};

}  // namespace

// Typed text from outside reaches the console only escaped: no byte but printable ASCII and
// line ends.
TEST_P(HostileText, ReachesTheConsoleEscaped) {
    const bool fromFile = GetParam();
    if (!ProgramAvailable(fromFile ? "zenity" : "xclip"))
        SKIP_OR_FAIL_IN_CI(fromFile ? "zenity is not installed" : "xclip is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();

    ChildProcess clipboard;
    if (fromFile) {
        const std::string path = session.scratch + "/hostile.txt";
        std::ofstream(path, std::ios::binary) << kHostileText;
        const std::string refused = AutoTypeThroughChooser(session, path);
        ASSERT_TRUE(refused.empty()) << refused;
    } else {
        ASSERT_TRUE(PutOnClipboard(session.display, clipboard,
                                   "A\\033[31mb\\007c\\302\\233\\177\\r\\nz",
                                   "A\x1b[31mb\x07"
                                   "c\xc2\x9b\x7f\r\nz"));
        ASSERT_TRUE(session.Click(kPaste));
    }
    // The last character typed.
    ASSERT_NE(device->process.WaitForOutput("release Z\n", 15000), std::string::npos)
        << device->process.Output() << session.emulator.Output();
    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(10000), 0);
    const std::string console = session.emulator.Output();
    EXPECT_EQ(FirstControlByte(console), "") << console;
    EXPECT_NE(console.find("Translateing: \\x1b\n"), std::string::npos) << console;
}

INSTANTIATE_TEST_SUITE_P(FileAndClipboard, HostileText, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "TypedFile" : "Clipboard";
                         });

namespace {

// When the simulator (run with --timestamps) printed `line`, by the system's monotonic clock, or
// -1 when it did not.
int64_t TimeOfLine(const std::string& output, const std::string& line) {
    const size_t at = output.find(" " + line + "\n");
    const size_t start = output.rfind('@', at);
    if (at == std::string::npos || start == std::string::npos) {
        return -1;
    }
    return static_cast<int64_t>(std::strtod(output.c_str() + start + 1, nullptr));
}

}  // namespace

// The program ends as soon as the device has answered the closing exchange, not at the loop's
// next heartbeat: it lets go of the line at once.
TEST(QuitTiming, TheProgramEndsAsSoonAsTheClosingExchangeIsAnswered) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady({"--timestamps"});
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Xdotool({"key", "shift+Escape"}));
    EXPECT_EQ(session.ExitStatusWithin(5000), 0) << session.emulator.Output();
    ASSERT_NE(device->process.WaitForOutput("line closed by the emulator\n", 5000),
              std::string::npos)
        << device->process.Output();
    const std::string heard = device->process.Output();
    const int64_t answered = TimeOfLine(heard, "closing exchange answered");
    const int64_t closed = TimeOfLine(heard, "line closed by the emulator");
    ASSERT_GT(answered, 0) << heard;
    // Some 10 ms; the next heartbeat came up to a second later.
    EXPECT_LT(closed - answered, 200) << heard;
}
