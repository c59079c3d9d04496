// The link woken only when it says it is due, or when the device has bytes for it, as the main
// loop wakes it: a tick before the time it gives, an Update does nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "clock/clock.h"
#include "clock/loop_timer.h"
#include "link_fixture.h"

namespace {

const char kPattern[] = "101010110110101001001001010101";

class DeadlineTest : public LinkTest {
  protected:
    // What an Update changes that matters: the state, and the bytes that went out.
    std::pair<LinkState, size_t> Observed() const { return {link.GetState(), Logged('S').size()}; }
    // Wakes the link at the time it gave, after checking that a tick earlier is too soon.
    LinkEvents WakeWhenDue() {
        const int64_t due = LoopTimer::Earliest();
        EXPECT_NE(due, 0) << "nothing to wait for in state " << static_cast<int>(link.GetState());
        if (due > TwNow()) {
            TwSetDrivenClock(due - 1);
            const auto before = Observed();
            link.Update();
            EXPECT_EQ(Observed(), before) << "acted a tick early";
            TwSetDrivenClock(due);
        }
        ++wakes;
        return LinkEventsOf([&] { link.Update(); });
    }
    // The device answers: its bytes wake the loop, which updates the link at once.
    void DeviceAnswers(const std::string& text) {
        EXPECT_TRUE(link.GetWaitSource().readable);
        DeviceSends(text);
        link.Update();
    }

    int wakes = 0;
};

// The open returns at once; the port's four control-line steps and its last wait come on their
// deadlines, and only then does the bring-up begin, with what the device said meanwhile
// discarded.
TEST_F(DeadlineTest, TheBringUpWaitsForThePortsPulse) {
    const int64_t opened = TwNow();
    EXPECT_EQ(LinkEventsOf([&] { EXPECT_TRUE(link.Open(1)); }), LinkEvents{});
    EXPECT_TRUE(link.IsPortOpening());
    EXPECT_EQ(link.GetState(), LinkState::Initializing);
    EXPECT_FALSE(link.GetWaitSource().readable);
    DeviceSends("junk");
    wakes = 0;
    LinkEvents told;
    while (link.IsPortOpening() && wakes < 10) {
        for (const LinkEvent& event : WakeWhenDue()) {
            told.push_back(event);
        }
    }
    EXPECT_EQ(wakes, 4);
    EXPECT_EQ(TwNow(), opened + 800 * kTwTicksPerMs);
    EXPECT_EQ(told, LinkEvents{StaleBytesFlushed{4}});
    EXPECT_TRUE(Logged('S').empty());
    EXPECT_EQ(WakeWhenDue(), LinkEvents{Sent({0, 0, 0, 0, 0})});
    ExpectDeviceReceived({0, 0, 0, 0, 0});
}

TEST_F(DeadlineTest, BringUpRunsOnDeadlinesAndAnswersAlone) {
    for (const bool code : {true, false}) {
        SCOPED_TRACE(code ? "code device" : "pulse device");
        OpenLink();
        // Nothing is read in Initializing, but a hang-up must still wake the loop.
        EXPECT_GE(link.GetWaitSource().handle, 0);
        EXPECT_FALSE(link.GetWaitSource().readable);
        wakes = 0;
        WakeWhenDue();  // five zeros
        WakeWhenDue();  // on to Handshake
        WakeWhenDue();  // "R"
        DeviceAnswers("OK");
        WakeWhenDue();  // "V"
        DeviceAnswers(code ? "A277" : "V123");
        WakeWhenDue();  // "S"
        DeviceAnswers(code ? "S77" : "S01");
        while (link.GetState() == LinkState::FinalConfiguration && wakes < 20) {
            WakeWhenDue();
        }
        EXPECT_EQ(link.GetState(), LinkState::Ready);
        EXPECT_EQ(wakes, 11);
        EXPECT_EQ(LoopTimer::Earliest(), 0) << "a Ready link waits for the device or a key";
        std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 'R', 'V', 'S', 0x05, 0x00};
        if (code) {
            expected.push_back('$');
        }
        expected.push_back('%');
        ExpectDeviceReceived(expected);
    }
}

TEST_F(DeadlineTest, TimeOutsComeExactlyWhenGiven) {
    // A silent device: the handshake's time-out.
    OpenLink();
    WakeWhenDue();
    WakeWhenDue();
    WakeWhenDue();  // "R"
    WakeWhenDue();
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::InitializationTimeOut);
    EXPECT_EQ(LoopTimer::Earliest(), 0);
    EXPECT_FALSE(link.GetWaitSource().readable);

    // A device that answers the reset and the version but never the sampler command.
    OpenLink();
    WakeWhenDue();
    WakeWhenDue();
    WakeWhenDue();  // "R"
    DeviceAnswers("OK");
    WakeWhenDue();  // "V"
    DeviceAnswers("A277");
    WakeWhenDue();  // "S"
    const int64_t asked = TwNow();
    WakeWhenDue();
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.UnansweredStep(), LinkState::EnteringSamplerMode);
    EXPECT_EQ(TwNow() - asked, 1001 * kTwTicksPerMs);
}

TEST_F(DeadlineTest, AMissingConfirmationAndASilentCloseEndOnTheirOwnTime) {
    BringToReady("A277", "S77");
    link.SendKeyCode(kPattern);
    ASSERT_EQ(link.GetState(), LinkState::AwaitingConfirmation);
    EXPECT_EQ(WakeWhenDue(), LinkEvents{CodeNotConfirmed{50}});
    EXPECT_EQ(link.GetState(), LinkState::Ready);

    link.RequestDisconnect();
    wakes = 0;
    EventRecorder<LinkEvent> told;
    while (link.GetState() == LinkState::ClosingConnection && wakes < 30) {
        WakeWhenDue();
    }
    EXPECT_EQ(link.GetState(), LinkState::Closed);
    EXPECT_EQ(told.Count<ClosingGivenUp>(), 1u);
    // The zeros, then "R" every 301 ms until the give-up 3001 ms after the start.
    EXPECT_EQ(wakes, 1 + 9 + 1);
}

// What the link holds back to say later (missed confirmations after the first, traffic beyond a
// second's share) is said when its second is over, by a timer of its own: the device and the
// keys have gone quiet by then, so nothing else would wake the loop in time.
TEST_F(DeadlineTest, TheCountsHeldBackAreSaidWhenTheirSecondIsOver) {
    BringToReady("A277", "S77");
    link.SendKeyCode(kPattern);
    EXPECT_EQ(WakeWhenDue(), LinkEvents{CodeNotConfirmed{50}});
    const int64_t firstMiss = TwNow();
    for (int code = 0; code < 3; ++code) {
        link.SendKeyCode(kPattern);
        EXPECT_EQ(WakeWhenDue(), LinkEvents{}) << "counted, not said";
    }
    EXPECT_EQ(WakeWhenDue(), LinkEvents{MoreCodesNotConfirmed{3}});
    EXPECT_EQ(TwNow() - firstMiss, 1000 * kTwTicksPerMs);

    // A read larger than a second's share of the traffic shown.
    constexpr size_t kBytes = TrafficReportLimit::kMaxBytesPerSecond + 1;
    ASSERT_TRUE(pty.WriteNoWait(std::vector<uint8_t>(kBytes, 'y')));
    ASSERT_TRUE(pty.WaitForSlaveInput(kBytes));
    TwAdvanceDrivenClockMs(1000);
    EXPECT_EQ(LinkEventsOf([&] { link.Update(); }), LinkEvents{});
    const int64_t read = TwNow();
    EXPECT_EQ(WakeWhenDue(), LinkEvents{BytesNotReported{kBytes}});
    EXPECT_EQ(TwNow() - read, 1000 * kTwTicksPerMs);
    EXPECT_EQ(LoopTimer::Earliest(), 0) << "nothing more to say";
}

}  // namespace
