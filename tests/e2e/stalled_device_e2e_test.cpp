// A transceiver that stops taking bytes in the middle of a paste: the program says so, stops
// the typing and still answers its window at once. The test plays the device itself on a
// pseudo-terminal, so that it can stop reading and fill the line.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"
#include "support/clipboard.h"
#include "support/panel_layout.h"
#include "support/pseudo_terminal.h"

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Answers the bring-up (not waiting for the answer to arrive: the program reads it at once) of a
// pulse device until the program says it is ready.
bool PlayBringUp(E2eSession& session, PseudoTerminal& device) {
    const int64_t deadline = NowMs() + 20000;
    while (NowMs() < deadline) {
        for (const uint8_t byte : device.Read(1, 50)) {
            const char* answer = byte == 'R'   ? "OK"
                                 : byte == 'V' ? "V123"
                                 : byte == 'S' ? "S01"
                                               : nullptr;
            if (answer != nullptr && !device.WriteNoWait(Bytes(answer))) {
                return false;
            }
        }
        if (session.emulator.Output().find("Raw Sampling Mode\n") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(StalledDevice, DuringAPasteIsSaidTypingStopsAndTheWindowStillAnswers) {
    if (!ProgramAvailable("xclip"))
        SKIP_OR_FAIL_IN_CI("xclip is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    PseudoTerminal device;
    ASSERT_TRUE(device.IsOpen());
    ASSERT_TRUE(session.StartEmulator({device.SlavePath()}));
    ASSERT_TRUE(PlayBringUp(session, device)) << session.emulator.Output();

    const std::string text(200, 'a');
    ChildProcess clipboard;
    ASSERT_TRUE(PutOnClipboard(session.display, clipboard, text, text)) << "xclip did not take it";
    ASSERT_TRUE(session.Click(panel::kPaste));
    // The first pulse trains arrive; then the device reads no more and its line fills up.
    std::vector<uint8_t> typed;
    for (int64_t until = NowMs() + 10000; typed.size() < 20 && NowMs() < until;) {
        const std::vector<uint8_t> got = device.Read(1, 50);
        typed.insert(typed.end(), got.begin(), got.end());
    }
    ASSERT_GE(typed.size(), 20u) << session.emulator.Output();
    const size_t mark = session.emulator.Output().size();
    device.FillSlaveOutput();

    const std::string stalled =
        "The transceiver on " + device.SlavePath() + " stopped taking bytes.\n";
    EXPECT_NE(session.WaitForConsole(stalled, 5000, mark), std::string::npos)
        << session.emulator.Output().substr(mark);
    EXPECT_NE(session.WaitForConsole("Automatic typing stopped: the transceiver was lost after ",
                                     2000, mark),
              std::string::npos)
        << session.emulator.Output().substr(mark);

    // The loop never waited for the device: a close is honoured at once.
    const int64_t closeAsked = NowMs();
    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(5000), 0) << session.emulator.Output().substr(mark);
    EXPECT_LT(NowMs() - closeAsked, 1000);
}

// Live typing to a pulse device that stops reading after a few keys: each pulse train is
// tens of bytes, and a write that waited for the device would freeze the window for as long
// as the line takes nothing. The stall is said within its deadline, and a quit is served at
// once.
TEST(StalledDevice, WhileTypingLiveIsSaidAndAQuitIsServedAtOnce) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the simulator fills the line through the device, which takes root";
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device =
        session.StartReady({"--pulse", "--stop-reading-after-keys", "4"});
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "30", "abcdefgh"}));
    ASSERT_NE(device->process.WaitForOutput("stopped reading\n", 10000), std::string::npos)
        << device->process.Output();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "30", "ijkl"}));
    EXPECT_NE(session.WaitForConsole(
                  "The transceiver on " + device->path + " stopped taking bytes.\n", 5000),
              std::string::npos)
        << session.emulator.Output();

    const int64_t closeAsked = NowMs();
    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(5000), 0) << session.emulator.Output();
    EXPECT_LT(NowMs() - closeAsked, 1000);
}
