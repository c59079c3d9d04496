#include "link_fixture.h"

#include "clock/clock.h"
#include "serial/serial_port.h"
#include "support/ready_link.h"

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
    const std::string console = ConsoleOf([&] {
        opened = link.Open(1);
        FinishOpeningPort(link);
    });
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

std::string LinkTest::BringToReady(const std::string& version, const std::string& samplerVersion) {
    OpenLink();
    std::string console;
    console += AdvanceAndUpdate(0);    // five zeros
    console += AdvanceAndUpdate(301);  // Handshake
    console += AdvanceAndUpdate(0);    // "R"
    DeviceSends("OK");
    console += AdvanceAndUpdate(1);  // SelfTest
    console += AdvanceAndUpdate(0);  // "V"
    DeviceSends(version);
    console += AdvanceAndUpdate(1);    // EnteringSamplerMode
    console += AdvanceAndUpdate(301);  // "S"
    DeviceSends(samplerVersion);
    console += AdvanceAndUpdate(1);  // FinalConfiguration
    for (int step = 0; step < 5; ++step) {
        console += AdvanceAndUpdate(251);
    }
    console += AdvanceAndUpdate(301);
    EXPECT_EQ(link.GetState(), LinkState::Ready) << console;
    std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 'R', 'V', 'S', 0x05, 0x00};
    if (link.IsCodeDevice()) {
        expected.push_back('$');  // refused by the guard on a pulse device
    }
    expected.push_back('%');
    ExpectDeviceReceived(expected);
    return console;
}
