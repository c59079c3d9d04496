// Key codes going out through the link: code packets with their confirmations, pulse trains,
// the "$" guard, and a device that stops taking bytes or hangs up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "clock/clock.h"
#include "clock/loop_timer.h"
#include "link_fixture.h"

namespace {

TEST_F(LinkTest, CodeDeviceConfirmsEachCodeAndAStagedCodeGoesOutOnTheFirstC) {
    BringToReady("A277", "S77");
    EXPECT_TRUE(link.CanTakeKeyCode());
    EXPECT_EQ(LinkEventsOf([&] { link.SendKeyCode(kPatternA); }),
              LinkEvents{Sent(CodePacket(kPatternA))});
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);
    EXPECT_EQ(link.GetPendingSize(), 0u);
    ExpectDeviceReceived(CodePacket(kPatternA));

    // A second code handed over while waiting is staged; a third is not taken.
    EXPECT_TRUE(link.CanTakeKeyCode());
    EXPECT_EQ(LinkEventsOf([&] { link.SendKeyCode(kPatternB); }), LinkEvents{});
    EXPECT_EQ(link.GetPendingSize(), 4u);
    EXPECT_FALSE(link.CanTakeKeyCode());
    link.SendKeyCode(kPatternA);
    AdvanceAndUpdate(kConfirmationWaitMs);  // its bound is not yet past
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);

    const size_t receivedBefore = Logged('R').size();
    DeviceSends("xCC");
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(CodePacket(kPatternB))});
    ExpectDeviceReceived(CodePacket(kPatternB));
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_EQ(link.GetPendingSize(), 0u);
    EXPECT_EQ(Logged('R').size(), receivedBefore);  // confirmations are not recorded
    EXPECT_TRUE(pty.Read(0, 50).empty());
}

TEST_F(LinkTest, PulseDeviceGetsTheTrainOfTheSamplerFormOnTheNextUpdateAndNeverADollar) {
    BringToReady("V123", "S01");
    // "11" and 28 "0": sampler form "1100" and 36 "0", a run of 2 slots and the terminator.
    const std::string twoOnes = "11" + std::string(28, '0');
    const LinkEvents started = LinkEventsOf([&] { link.SendKeyCode(twoOnes); });
    ASSERT_EQ(started.size(), 2u);
    const auto* built = std::get_if<PulseTrainBuilt>(&started[0]);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->train, (std::vector<uint8_t>{0x04, 0x98, 0xFF, 0xFF}));
    EXPECT_FALSE(built->verbose);
    EXPECT_EQ(started[1], LinkEvent(TransmissionStarted{4}));
    EXPECT_EQ(link.GetState(), LinkState::TransmittingPulses);
    EXPECT_FALSE(link.CanTakeKeyCode());
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent({0x03, 0x04, 0x98, 0xFF, 0xFF})});
    ExpectDeviceReceived({0x03, 0x04, 0x98, 0xFF, 0xFF});
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_EQ(link.GetPendingSize(), 4u);  // a sent train stays staged

    // 12 "1" widen to 16 slots, a count with the high byte 0x24: the packet is refused.
    const size_t sentBefore = Logged('S').size();
    const std::string twelveOnes = std::string(12, '1') + std::string(18, '0');
    const LinkEvents startedAgain = LinkEventsOf([&] { link.SendKeyCode(twelveOnes); });
    EXPECT_EQ(CountOf<TransmissionStarted>(startedAgain), 1u);
    const LinkEvents refused = AdvanceAndUpdate(0);
    ASSERT_EQ(refused.size(), 1u);
    const auto* packet = std::get_if<DollarRefused>(&refused[0]);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->packet.front(), 0x03);
    EXPECT_NE(std::find(packet->packet.begin(), packet->packet.end(), 0x24), packet->packet.end());
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_EQ(Logged('S').size(), sentBefore);
}

TEST_F(LinkTest, TheSendObserverIsToldOfEachCommandWrittenAndOfNoRefusedOne) {
    std::vector<std::vector<uint8_t>> told;
    link.SetSendObserver(
        [&](const uint8_t* bytes, int64_t count) { told.emplace_back(bytes, bytes + count); });
    BringToReady("V123", "S01");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), (std::vector<uint8_t>{0, 0, 0, 0, 0}));  // the bring-up's too
    told.clear();

    link.SendKeyCode("11" + std::string(28, '0'));
    AdvanceAndUpdate(0);
    link.SendKeyCode(std::string(12, '1') + std::string(18, '0'));  // refused by the "$" guard
    AdvanceAndUpdate(0);
    EXPECT_EQ(told, (std::vector<std::vector<uint8_t>>{{0x03, 0x04, 0x98, 0xFF, 0xFF}}));
}

int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A device that stops reading: every Update returns at once, what it does not take waits in the
// port's queue, and the first packet's deadline (its time on the wire plus the margin) ends the
// link in DeviceIoError, telling it once with the device's path.
class StalledDeviceTest : public LinkTest {
  protected:
    void ExpectStallReportedWhenDue(size_t sentBefore, int64_t wallStart) {
        EXPECT_TRUE(link.GetWaitSource().writable) << "the loop must wake for room";
        const int64_t due = LoopTimer::Earliest();
        TwSetDrivenClock(due - 1);
        EXPECT_EQ(CountOf<DeviceStalled>(LinkEventsOf([&] { link.Update(); })), 0u)
            << "a tick early";
        TwSetDrivenClock(due);
        EXPECT_EQ(LinkEventsOf([&] { link.Update(); }), LinkEvents{DeviceStalled{pty.SlavePath()}});
        EXPECT_LT(WallMs() - wallStart, 500) << "an Update waited for the device";
        EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
        EXPECT_EQ(link.GetCondition(), LinkCondition::PacketSendFailure);
        EXPECT_TRUE(link.IsDeviceGone());
        // Only what the system took is recorded as sent.
        EXPECT_EQ(Logged('S').size(), sentBefore);
        EXPECT_FALSE(link.GetWaitSource().writable);
        EXPECT_EQ(LoopTimer::Earliest(), 0);
    }
};

TEST_F(StalledDeviceTest, DuringTheBringUp) {
    OpenLink();
    AdvanceAndUpdate(0);
    ExpectDeviceReceived({0, 0, 0, 0, 0});
    pty.FillSlaveOutput();
    const int64_t wallStart = WallMs();
    AdvanceAndUpdate(301);
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(Bytes("R"))});  // taken: queued
    EXPECT_EQ(link.GetState(), LinkState::Handshake);
    ExpectStallReportedWhenDue(5, wallStart);
}

TEST_F(StalledDeviceTest, WhilePulseTrainsAreSent) {
    BringToReady("V123", "S01");
    const size_t sentBefore = Logged('S').size();
    pty.FillSlaveOutput();
    const int64_t wallStart = WallMs();
    for (int key = 0; key < 20; ++key) {
        LinkEventsOf([&] { link.SendKeyCode(key % 2 ? kPatternA : kPatternB); });
        EXPECT_EQ(CountOf<CommandSent>(AdvanceAndUpdate(10)), 1u) << "key " << key;
    }
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    ExpectStallReportedWhenDue(sentBefore, wallStart);
}

}  // namespace
