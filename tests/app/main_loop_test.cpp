// The main loop as the program runs it (pump, frame, wait for the next deadline or input) on the
// headless backend: under the driven clock each wait moves time on to the deadline, so the
// turns the loop takes are counted without sleeping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyboard_emulator_app.h"
#include "headless_session.h"
#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

class MainLoop : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        SetPortCandidates({"/dev/fm77av-no-such-device"});
        app = std::make_unique<KeyboardEmulatorApp>();
        testing::internal::CaptureStdout();
        app->Start();
    }
    void TearDown() override {
        console += testing::internal::GetCapturedStdout();
        app.reset();
        EndHeadlessSession();
    }

    void Turn() {
        TwPollEvents();
        app->RunFrame();
        const IrLink::WaitSource device = app->Link().GetWaitSource();
        TwWaitForEvents(app->NextWakeTime(),
                        TwWaitSource{device.handle, device.readable, device.writable});
    }
    size_t BytesSent() const {
        size_t sent = 0;
        const std::vector<uint8_t> log = app->Link().GetTrafficLog();
        for (size_t i = 0; i + 1 < log.size(); i += 2) {
            sent += log[i] == 'S';
        }
        return sent;
    }

    std::unique_ptr<KeyboardEmulatorApp> app;
    std::string console;
};

TEST_F(MainLoop, IdleItWakesOnlyForTheHeartbeat) {
    const int64_t start = TwNow();
    int turns = 0;
    // A beat falls due once more than a second has passed: ten of them take a little over 10 s.
    while (TwNow() - start < 10'020 * kTwTicksPerMs) {
        Turn();
        ++turns;
    }
    console = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    // The heartbeat is a line of one dot; other lines may end in a full stop.
    size_t beats = 0;
    const std::string text = "\n" + console;
    for (size_t at = text.find("\n.\n"); at != std::string::npos; at = text.find("\n.\n", at + 1)) {
        ++beats;
    }
    EXPECT_EQ(beats, 10u) << console;
    EXPECT_LE(turns, 11) << console;
}

// Connecting: the loop sleeps through the port's control-line pulse, waking only for its steps,
// and the reset bytes leave as soon as it is over, 800 ms after the open.
TEST_F(MainLoop, ThePortsPulseIsSleptThroughAndTheResetFollowsIt) {
    PseudoTerminal device;
    ASSERT_TRUE(device.IsOpen());
    SetPortCandidates({device.SlavePath()});
    const int64_t opened = TwNow();
    app->Scanner().Connect(1);
    ASSERT_EQ(app->Link().GetState(), LinkState::Initializing);
    int turns = 0;
    int64_t sentAt = 0;
    while (BytesSent() == 0 && turns < 50) {
        sentAt = TwNow();
        Turn();
        ++turns;
    }
    EXPECT_EQ(BytesSent(), 5u);
    EXPECT_EQ(sentAt, opened + 800 * kTwTicksPerMs);
    EXPECT_LE(turns, 7) << "woken more often than the pulse's steps";
}

// Two characters arrive in one burst (an input method's commit): both are taken at once, and
// their four key events leave 10 ms apart, each on its own wake-up.
TEST_F(MainLoop, ABurstOfInputIsTakenAtOnceAndPacedOut) {
    PseudoTerminal device;
    ASSERT_TRUE(BringLinkToReady(app->Link(), device, TestDevice::Pulse));
    TwHeadlessTypeText("ab");
    const int64_t start = TwNow();
    int64_t bothTakenAt = 0;
    std::vector<int64_t> sendTimes;
    int turns = 0;
    for (size_t sent = BytesSent(); sendTimes.size() < 4 && turns < 20; ++turns) {
        const int64_t now = TwNow();
        TwPollEvents();
        app->RunFrame();
        if (BytesSent() != sent) {
            sent = BytesSent();
            sendTimes.push_back(now);
        }
        if (bothTakenAt == 0 && app->Scheduler().PendingEventCount() == 3) {
            bothTakenAt = now;
        }
        const IrLink::WaitSource source = app->Link().GetWaitSource();
        TwWaitForEvents(app->NextWakeTime(),
                        TwWaitSource{source.handle, source.readable, source.writable});
    }
    ASSERT_EQ(sendTimes.size(), 4u);
    EXPECT_EQ(bothTakenAt, start) << "the second character waited for a deadline";
    EXPECT_LE(turns, 6);
    for (size_t i = 1; i < sendTimes.size(); ++i) {
        const int64_t gap = sendTimes[i] - sendTimes[i - 1];
        EXPECT_GE(gap, 10 * kTwTicksPerMs);
        EXPECT_LE(gap, 10 * kTwTicksPerMs + 3 * kTwTicksPerMs / 10);
    }
}

}  // namespace
