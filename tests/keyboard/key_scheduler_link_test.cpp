// The scheduler handing events to a real link on a pseudo-terminal: what reaches the device,
// the repeat of the last held key and the rules for a link that cannot take a code now.
#include <gtest/gtest.h>

#include <vector>

#include "clock/clock.h"
#include "irlink/ir_link.h"
#include "keyboard/key_scheduler.h"
#include "support/ready_link.h"

namespace {

using namespace Fm77av;
using Bytes = std::vector<uint8_t>;

// Press and release of A as the code device takes them: 0x81 and the pattern's 30 bits, the
// first character in bit 0 of the first byte.
const Bytes kCodePressA = {0x81, 0xD5, 0x56, 0x92, 0x2A};
const Bytes kCodeReleaseA = {0x81, 0xA5, 0x56, 0x92, 0x2A};
// Press of A as the pulse device takes it: 0x03, the run lengths of its 40-slot sampler form
// in device counts, 0xFFFF.
const Bytes kPulsePressA = {0x03, 0x02, 0x4C, 0x02, 0x4C, 0x04, 0x98, 0x02, 0x4D, 0x02, 0x4C,
                            0x04, 0x98, 0x04, 0x99, 0x04, 0x98, 0x04, 0x99, 0x04, 0x98, 0x02,
                            0x4D, 0x02, 0x4C, 0x04, 0x98, 0x04, 0x99, 0x04, 0x98, 0x04, 0x99,
                            0x04, 0x98, 0x04, 0x99, 0x04, 0x98, 0x02, 0x4C, 0x02, 0x4D, 0x04,
                            0x98, 0x02, 0x4C, 0x02, 0x4C, 0x04, 0x99, 0xFF, 0xFF};

class SchedulerOnALink : public testing::Test {
  protected:
    void SetUp() override { TwSetDrivenClock(1'000'000'000); }
    void TearDown() override { TwUseRealClock(); }

    // A pulse packet ends at its 0xFFFF terminator.
    Bytes ReadPulsePacket() {
        Bytes packet;
        while (packet.size() < 3 || packet[packet.size() - 2] != 0xFF || packet.back() != 0xFF) {
            const Bytes more = device.Read(1, 2000);
            if (more.empty()) {
                break;
            }
            packet.insert(packet.end(), more.begin(), more.end());
        }
        return packet;
    }
    // One send step on a pulse device and the Update that writes its packet.
    Bytes SendPulse() {
        scheduler.SendNext(link);
        link.Update();
        return ReadPulsePacket();
    }

    PseudoTerminal device;
    IrLink link;
    KeyScheduler scheduler;
};

TEST_F(SchedulerOnALink, APressOfAOnACodeDeviceIsOneCodePacket) {
    ASSERT_TRUE(BringLinkToReady(link, device, TestDevice::Code));
    scheduler.TypeKey(A, false, false, false);
    TwAdvanceDrivenClockMs(25);
    scheduler.SendNext(link);
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 0);
    EXPECT_EQ(device.Read(5), kCodePressA);
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);
    device.Write("C");
    link.Update();
    scheduler.SendNext(link);
    EXPECT_EQ(device.Read(5), kCodeReleaseA);
}

TEST_F(SchedulerOnALink, APressOfAOnAPulseDeviceIsOnePulseTrain) {
    ASSERT_TRUE(BringLinkToReady(link, device, TestDevice::Pulse));
    scheduler.Press(A);
    scheduler.SendNext(link);
    EXPECT_EQ(link.GetState(), LinkState::TransmittingPulses);
    link.Update();
    EXPECT_EQ(ReadPulsePacket(), kPulsePressA);
    EXPECT_EQ(link.GetState(), LinkState::Ready);
}

TEST_F(SchedulerOnALink, RepeatsTheLastHeldKeyAndHoldsTheQueueWhileTheLinkIsBusy) {
    ASSERT_TRUE(BringLinkToReady(link, device, TestDevice::Pulse));
    scheduler.Press(LEFT_SHIFT);
    scheduler.Press(A);
    scheduler.SendNext(link);
    // Until its next Update the link is transmitting the shift's train and takes nothing.
    ASSERT_EQ(link.GetState(), LinkState::TransmittingPulses);
    TwAdvanceDrivenClockMs(20);
    scheduler.SendNext(link);
    EXPECT_EQ(scheduler.PendingEventCount(), 1u);
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 20);
    link.Update();
    const Bytes shiftPress = ReadPulsePacket();
    EXPECT_EQ(SendPulse(), kPulsePressA);

    // Nothing queued: the most recently pressed held key is sent again; nothing else changes.
    TwAdvanceDrivenClockMs(20);
    EXPECT_EQ(SendPulse(), kPulsePressA);
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 0);
    EXPECT_EQ(scheduler.PendingEventCount(), 0u);
    EXPECT_EQ(scheduler.HeldKeys(), (std::vector<Fm77avKey>{LEFT_SHIFT, A}));

    // Once A is let go the repeat switches to the shift.
    scheduler.Release(A);
    EXPECT_NE(SendPulse(), kPulsePressA);
    EXPECT_EQ(SendPulse(), shiftPress);
    EXPECT_EQ(SendPulse(), shiftPress);

    // An event for no key is dropped without using up a send slot.
    scheduler.Release(NULL_KEY);
    TwAdvanceDrivenClockMs(20);
    scheduler.SendNext(link);
    EXPECT_EQ(scheduler.PendingEventCount(), 0u);
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 20);
    EXPECT_EQ(link.GetState(), LinkState::Ready);

    // A code without a pattern uses up a send slot, and sends nothing.
    scheduler.Press(101);
    TwAdvanceDrivenClockMs(20);
    scheduler.SendNext(link);
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 0);
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_TRUE(device.Read(0, 0).empty());
}

TEST_F(SchedulerOnALink, ACodeDeviceStagesOneCodeWhileTheLastAwaitsItsConfirmation) {
    ASSERT_TRUE(BringLinkToReady(link, device, TestDevice::Code));
    scheduler.TypeKey(A, false, false, false);
    scheduler.Press(B);
    scheduler.SendNext(link);
    EXPECT_EQ(device.Read(5), kCodePressA);
    ASSERT_EQ(link.GetState(), LinkState::AwaitingConfirmation);

    // Nothing staged yet: the release is staged without waiting for the "C".
    scheduler.SendNext(link);
    EXPECT_EQ(link.GetPendingSize(), 4u);
    EXPECT_EQ(scheduler.PendingEventCount(), 1u);
    // One code staged: the next waits in the queue.
    TwAdvanceDrivenClockMs(20);
    scheduler.SendNext(link);
    EXPECT_EQ(scheduler.PendingEventCount(), 1u);
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 20);
    EXPECT_TRUE(device.Read(0, 0).empty());

    // The "C" sends the staged release; the staging is empty again and B's press is staged.
    device.Write("C");
    link.Update();
    EXPECT_EQ(device.Read(5), kCodeReleaseA);
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);
    EXPECT_EQ(link.GetPendingSize(), 0u);
    scheduler.SendNext(link);
    EXPECT_EQ(scheduler.PendingEventCount(), 0u);
    EXPECT_EQ(link.GetPendingSize(), 4u);
}

// SendWhenDue keeps the pacing: 10 ms between queued events, 18 ms between a held key's
// repeats, counted from the previous send.
TEST_F(SchedulerOnALink, SendWhenDueKeepsTheGapsBetweenEventsAndRepeats) {
    ASSERT_TRUE(BringLinkToReady(link, device, TestDevice::Pulse));
    scheduler.Reset();
    scheduler.Press(A);
    TwAdvanceDrivenClockMs(9);
    scheduler.SendWhenDue(link);
    EXPECT_EQ(scheduler.PendingEventCount(), 1u) << "9 ms after the last send";
    TwAdvanceDrivenClockMs(1);
    scheduler.SendWhenDue(link);
    EXPECT_EQ(scheduler.PendingEventCount(), 0u) << "10 ms after the last send";
    link.Update();
    EXPECT_EQ(ReadPulsePacket(), kPulsePressA);

    EXPECT_EQ(scheduler.NextDueTime(), TwNow() + 18 * kTwTicksPerMs);
    TwAdvanceDrivenClockMs(17);
    scheduler.SendWhenDue(link);
    EXPECT_EQ(link.GetState(), LinkState::Ready) << "no repeat after 17 ms";
    TwAdvanceDrivenClockMs(1);
    scheduler.SendWhenDue(link);
    EXPECT_EQ(link.GetState(), LinkState::TransmittingPulses) << "the repeat after 18 ms";
}

}  // namespace
