/*
 * Drives an IrLink over a pseudo-terminal on a clock that moves only when told to, and collects
 * the events it tells meanwhile. SetUp fixes the clock and offers the terminal as the single port
 * candidate; BringUpTo and BringToReady then call OpenLink themselves, so a test starts with one
 * of the three.
 */
#include "link_fixture.h"

#include "clock/clock.h"
#include "serial/serial_port.h"
#include "support/ready_link.h"

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> CodePacket(const std::string& pattern) {
    std::vector<uint8_t> packet = PackCode(pattern);
    // The 0x81 goes ahead of the packed bits, so a 30-character pattern, four bytes packed, makes
    // a packet of five.
    packet.insert(packet.begin(), 0x81);
    return packet;
}

LinkEvents LinkEventsOf(const std::function<void()>& action) {
    return EventsOf<LinkEvent>(action);
}

LinkEvent Sent(const std::vector<uint8_t>& bytes) {
    return CommandSent{bytes, bytes.size()};
}

LinkEvent Received(const std::string& text) {
    return BytesReceived{Bytes(text)};
}

void LinkTest::SetUp() {
    TwSetDrivenClock(1000000000);
    ASSERT_TRUE(pty.IsOpen());
    SetPortCandidates({pty.SlavePath()});
}

void LinkTest::TearDown() {
    TwUseRealClock();
}

LinkEvents LinkTest::OpenLink() {
    bool opened = false;
    const LinkEvents told = LinkEventsOf([&] {
        opened = link.Open(1);
        FinishOpeningPort(link);
    });
    // ASSERT_TRUE needs a function returning void, so a failed open is noted here and the events
    // are still returned.
    EXPECT_TRUE(opened);
    return told;
}

LinkEvents LinkTest::AdvanceAndUpdate(int64_t ms) {
    TwAdvanceDrivenClockMs(ms);
    return LinkEventsOf([&] { link.Update(); });
}

void LinkTest::DeviceSends(const std::string& text) {
    ASSERT_TRUE(pty.Write(text));
}

void LinkTest::ExpectDeviceReceived(const std::vector<uint8_t>& expected) {
    EXPECT_EQ(pty.Read(expected.size()), expected);
}

std::vector<uint8_t> LinkTest::Logged(uint8_t tag) const {
    const std::vector<uint8_t> log = link.GetTrafficLog();
    std::vector<uint8_t> values;
    // The log alternates tag and value, so the step is 2; testing i + 1 keeps log[i + 1] in range.
    for (size_t i = 0; i + 1 < log.size(); i += 2) {
        if (log[i] == tag) {
            values.push_back(log[i + 1]);
        }
    }
    return values;
}

void LinkTest::BringUpTo(LinkState target, const DeviceAnswers& answers) {
    OpenLink();
    const bool reached = DriveBringUp(link, pty, target, answers);
    ASSERT_TRUE(reached);
}

LinkEvents LinkTest::BringToReady(const std::string& version, const std::string& samplerVersion) {
    OpenLink();
    bool ready = false;
    const LinkEvents told = LinkEventsOf([&] {
        ready = DriveBringUp(link, pty, LinkState::Ready, {version, samplerVersion});
    });
    EXPECT_TRUE(ready);
    // Reading the bring-up's bytes here leaves a later ExpectDeviceReceived with just what the
    // test itself sends.
    ExpectDeviceReceived(BringUpBytes(link.IsCodeDevice()));
    return told;
}
