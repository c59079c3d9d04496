// Key codes going out through the link: code packets with their confirmations, pulse trains,
// the "$" guard, and a device that stops taking bytes or hangs up.
#include <gtest/gtest.h>

#include <algorithm>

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

TEST_F(LinkTest, ADeviceThatStopsReadingEndsInAPacketSendFailure) {
    OpenLink();
    AdvanceAndUpdate(0);
    ExpectDeviceReceived({0, 0, 0, 0, 0});
    pty.FillSlaveOutput();
    DeviceSends("OK");
    AdvanceAndUpdate(301);
    // After its bound of 1 s for the byte.
    EXPECT_EQ(AdvanceAndUpdate(0), (LinkEvents{CommandSent{{}, 1}}));
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::PacketSendFailure);
    EXPECT_EQ(Logged('S'), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
    // The failed "R" does not end the Update: what the device said is still read and recorded,
    // and its "OK" no longer moves the link.
    EXPECT_EQ(Logged('R'), Bytes("OK"));
}

}  // namespace
