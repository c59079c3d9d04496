#include "link_fixture.h"

#include "clock/clock.h"
#include "serial/serial_port.h"

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> CodePacket(const std::string& pattern) {
    std::vector<uint8_t> packet = PackCode(pattern);
    packet.insert(packet.begin(), 0x81);
    return packet;
}

std::string ConsoleOf(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

void LinkTest::SetUp() {
    TwSetDrivenClock(1000000000);
    ASSERT_TRUE(pty.IsOpen());
    SetPortCandidates({pty.SlavePath()});
}

void LinkTest::TearDown() {
    TwUseRealClock();
}

std::string LinkTest::OpenLink() {
    bool opened = false;
    const std::string console = ConsoleOf([&] { opened = link.Open(1); });
    EXPECT_TRUE(opened) << console;
    return console;
}

std::string LinkTest::AdvanceAndUpdate(int64_t ms) {
    TwAdvanceDrivenClockMs(ms);
    return ConsoleOf([&] { link.Update(); });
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
    for (size_t i = 0; i + 1 < log.size(); i += 2) {
        if (log[i] == tag) {
            values.push_back(log[i + 1]);
        }
    }
    return values;
}

void LinkTest::BringUpTo(LinkState target, const DeviceAnswers& answers) {
    OpenLink();
    std::string console;
    const bool reached = DriveBringUp(link, pty, target, answers,
                                      [&] { console += ConsoleOf([&] { link.Update(); }); });
    ASSERT_TRUE(reached) << console;
}

std::string LinkTest::BringToReady(const std::string& version, const std::string& samplerVersion) {
    OpenLink();
    std::string console;
    const bool ready = DriveBringUp(link, pty, LinkState::Ready, {version, samplerVersion},
                                    [&] { console += ConsoleOf([&] { link.Update(); }); });
    EXPECT_TRUE(ready) << console;
    ExpectDeviceReceived(BringUpBytes(link.IsCodeDevice()));
    return console;
}
