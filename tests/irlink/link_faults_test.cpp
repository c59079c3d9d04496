// A device that misbehaves: hang-ups in every state, codes never confirmed, a close that
// cannot be written, a quit while a code is on its way, a flood of noise, an oversized reply.
#include <gtest/gtest.h>

#include <functional>

#include "clock/clock.h"
#include "link_fixture.h"

namespace {

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class LinkFaultTest : public LinkTest {
  public:
    // The first thing told is the loss of the device, and the hang-up that caused it.
    void ExpectHungUpFirst(const LinkEvents& told) const {
        ASSERT_FALSE(told.empty());
        const auto* lost = std::get_if<DeviceLost>(&told.front());
        ASSERT_NE(lost, nullptr);
        EXPECT_EQ(lost->path, pty.SlavePath());
        EXPECT_EQ(lost->reason.rfind("it hung up", 0), 0u) << lost->reason;
    }
};

// Each row brings a fresh link to one state; then the device hangs up.
struct HangUpCase {
    const char* name;
    void (*reach)(LinkFaultTest& test);
};

class HangUpTest : public LinkFaultTest, public testing::WithParamInterface<HangUpCase> {
  public:
    void Reach(LinkState state) { BringUpTo(state); }
    void ReachReady(bool codeDevice) {
        BringToReady(codeDevice ? "A277" : "V123", codeDevice ? "S77" : "S01");
    }
    IrLink& Link() { return link; }
};

void ReachAfterKey(LinkFaultTest& test, bool codeDevice) {
    auto& t = static_cast<HangUpTest&>(test);
    t.ReachReady(codeDevice);
    LinkEventsOf([&] { t.Link().SendKeyCode(kPatternA); });
}

const HangUpCase kHangUpCases[] = {
    {"Initializing",
     [](LinkFaultTest& t) { static_cast<HangUpTest&>(t).Reach(LinkState::Initializing); }},
    {"Handshake",
     [](LinkFaultTest& t) { static_cast<HangUpTest&>(t).Reach(LinkState::Handshake); }},
    {"SelfTest", [](LinkFaultTest& t) { static_cast<HangUpTest&>(t).Reach(LinkState::SelfTest); }},
    {"EnteringSamplerMode",
     [](LinkFaultTest& t) { static_cast<HangUpTest&>(t).Reach(LinkState::EnteringSamplerMode); }},
    {"FinalConfiguration",
     [](LinkFaultTest& t) { static_cast<HangUpTest&>(t).Reach(LinkState::FinalConfiguration); }},
    {"Ready", [](LinkFaultTest& t) { static_cast<HangUpTest&>(t).ReachReady(true); }},
    {"TransmittingPulses", [](LinkFaultTest& t) { ReachAfterKey(t, false); }},
    {"AwaitingConfirmation", [](LinkFaultTest& t) { ReachAfterKey(t, true); }},
    {"ClosingConnection",
     [](LinkFaultTest& t) {
         auto& test = static_cast<HangUpTest&>(t);
         test.ReachReady(true);
         test.Link().RequestDisconnect();
     }},
};

TEST_P(HangUpTest, IsSaidAtOnceAndEndsInDeviceIoErrorFromWhichOneQuitEnds) {
    GetParam().reach(*this);
    ASSERT_NE(link.GetState(), LinkState::DeviceIoError);
    pty.CloseMaster();
    ExpectHungUpFirst(AdvanceAndUpdate(0));
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::PacketSendFailure);
    EXPECT_TRUE(link.IsDeviceGone());
    // One request is enough to end: nothing more can reach the device.
    link.RequestDisconnect();
    EXPECT_TRUE(link.HasFinishedClosing());
    EXPECT_EQ(AdvanceAndUpdate(400), LinkEvents{});
}

INSTANTIATE_TEST_SUITE_P(InEachState, HangUpTest, testing::ValuesIn(kHangUpCases),
                         [](const testing::TestParamInfo<HangUpCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(LinkFaultTest, AnUnconfirmedCodeIsGivenUpOnceWithoutAResendAndLaterMissesAreCounted) {
    BringToReady("A277", "S77");
    LinkEventsOf([&] { link.SendKeyCode(kPatternA); });
    ExpectDeviceReceived(CodePacket(kPatternA));
    EXPECT_EQ(AdvanceAndUpdate(kConfirmationWaitMs), LinkEvents{});
    EXPECT_EQ(AdvanceAndUpdate(1), LinkEvents{CodeNotConfirmed{50}});
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_TRUE(pty.Read(0, 50).empty());  // no resend

    // A code staged behind an unconfirmed one is the next event: it goes out at the bound.
    LinkEventsOf([&] { link.SendKeyCode(kPatternA); });
    LinkEventsOf([&] { link.SendKeyCode(kPatternB); });
    EXPECT_EQ(AdvanceAndUpdate(51), LinkEvents{Sent(CodePacket(kPatternB))});
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);
    ExpectDeviceReceived(Concat({CodePacket(kPatternA), CodePacket(kPatternB)}));

    // Misses after the first are said together, once a second at most.
    EventRecorder<LinkEvent> told;
    for (int key = 0; key < 10; ++key) {
        AdvanceAndUpdate(51);
        link.SendKeyCode(kPatternA);
    }
    EXPECT_EQ(told.Count<CodeNotConfirmed>() + told.Count<MoreCodesNotConfirmed>(), 0u);
    EXPECT_EQ(AdvanceAndUpdate(1000), LinkEvents{MoreCodesNotConfirmed{11}});
}

TEST_F(LinkFaultTest, AQuitWhileACodeAwaitsItsConfirmationLetsTheStagedCodeOutThenCloses) {
    BringToReady("A277", "S77");
    LinkEventsOf([&] { link.SendKeyCode(kPatternA); });
    LinkEventsOf([&] { link.SendKeyCode(kPatternB); });
    link.RequestDisconnect();
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);
    DeviceSends("C");
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(CodePacket(kPatternB))});
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);
    DeviceSends("C");
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::ClosingConnection);
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent({0, 0, 0, 0, 0})});
    ExpectDeviceReceived(Concat({CodePacket(kPatternA), CodePacket(kPatternB), {0, 0, 0, 0, 0}}));

    // A device that never confirms is given its bound, then closed all the same.
    BringToReady("A277", "S77");
    LinkEventsOf([&] { link.SendKeyCode(kPatternA); });
    link.RequestDisconnect();
    AdvanceAndUpdate(51);
    EXPECT_EQ(link.GetState(), LinkState::ClosingConnection);
}

TEST_F(LinkFaultTest, AQuitWhileAPulseTrainIsDueSendsItThenCloses) {
    BringToReady("V123", "S01");
    LinkEventsOf([&] { link.SendKeyCode(kPatternA); });
    link.RequestDisconnect();
    EXPECT_EQ(link.GetState(), LinkState::TransmittingPulses);
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::ClosingConnection);
    EXPECT_EQ(Logged('S')[Logged('S').size() - 1], 0xFF);  // the train's terminator went out
}

TEST_F(LinkFaultTest, AClosingExchangeTheDeviceDoesNotTakeEndsByItsDeadline) {
    BringToReady("A277", "S77");
    pty.FillSlaveOutput();
    link.RequestDisconnect();
    // Queued: the Update goes on, and nothing of it is yet known to be out.
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent({0, 0, 0, 0, 0})});
    EXPECT_FALSE(link.HasFinishedClosing());
    EXPECT_EQ(AdvanceAndUpdate(SerialPort::kStallMarginMs + 1),
              LinkEvents{DeviceStalled{pty.SlavePath()}});
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_TRUE(link.IsDeviceGone());
    EXPECT_TRUE(link.HasFinishedClosing());
}

TEST_F(LinkFaultTest, AFloodOfNoiseIsShownAFewHundredLinesASecondAndTheRestCounted) {
    BringToReady("A277", "S77");
    LinkEvents told;
    for (int burst = 0; burst < 250; ++burst) {
        DeviceSends("x");
        for (const LinkEvent& event : AdvanceAndUpdate(0)) {
            told.push_back(event);
        }
    }
    EXPECT_EQ(told, LinkEvents(200, Received("x")));
    EXPECT_EQ(AdvanceAndUpdate(1000), LinkEvents{BytesNotReported{50}});
    // Every byte is still recorded.
    EXPECT_EQ(Logged('R').size(), 250u + 3 + 4 + 2);

    // One read larger than a second's share is counted, not shown.
    ASSERT_TRUE(pty.WriteNoWait(std::vector<uint8_t>(5000, 'y')));
    ASSERT_TRUE(pty.WaitForSlaveInput(5000));
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{});
    EXPECT_EQ(AdvanceAndUpdate(1000), LinkEvents{BytesNotReported{5000}});
}

// A long reply while the version query waits on a device that takes nothing: the search keeps
// only the newest bytes, and the stall ends the self-test by its deadline.
TEST_F(LinkFaultTest, TheReplyBoundHoldsWhileTheVersionQueryWaitsOnAStalledDevice) {
    BringUpTo(LinkState::SelfTest);
    ASSERT_TRUE(pty.WriteNoWait(std::vector<uint8_t>(12000, 'x')));
    pty.FillSlaveOutput();
    ASSERT_TRUE(pty.WaitForSlaveInput(12000));
    AdvanceAndUpdate(0);  // "V" waits in the port's queue; the reply is read
    EXPECT_EQ(link.GetState(), LinkState::SelfTest);
    EXPECT_GT(Logged('R').size(), kMaxReceivedBytes);
    EXPECT_LE(link.GetReceivedSize(), kMaxReceivedBytes);
    // The same Update also counts the reply's bytes that were not reported.
    EXPECT_EQ(CountOf<DeviceStalled>(AdvanceAndUpdate(SerialPort::kStallMarginMs + 1)), 1u);
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
}

}  // namespace
