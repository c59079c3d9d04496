// SerialPort over a pseudo-terminal that starts with the kernel's cooked defaults, so the raw
// mode seen here is the port's own doing.
#include "serial/serial_port.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "serial/serial_events.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"

namespace {

std::vector<uint8_t> AllByteValues() {
    std::vector<uint8_t> bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

// The line as a device would have it before we open it.
void SetLine(int fd, speed_t speed, bool twoStopBits) {
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    cfsetspeed(&settings, speed);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    settings.c_cflag |= twoStopBits ? CSTOPB : 0;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
}

class SerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.IsOpen());
        SetPortCandidates({pty.SlavePath()});
    }
    bool OpenQuietly() { return port.Open(1); }

    PseudoTerminal pty{false};
    SerialPort port;
};

TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWaysAndNothingIsEchoed) {
    ASSERT_TRUE(OpenQuietly());
    const std::vector<uint8_t> bytes = AllByteValues();

    ASSERT_TRUE(pty.Write(bytes));
    EXPECT_EQ(port.Read(), bytes);

    EXPECT_EQ(port.Write(static_cast<int64_t>(bytes.size()), bytes.data()), 256);
    port.Flush();
    // Ask for one byte more than was written: an echo of the device's bytes (or a CR/LF
    // translation) would show up as extra or changed bytes.
    EXPECT_EQ(pty.Read(bytes.size() + 1, 200), bytes);
}

struct LineCase {
    speed_t speed;
    bool twoStopBits;
    PortDefaults defaults;
};

using SerialEvents = std::vector<SerialEvent>;

// A pseudo-terminal holds speed and stop bits but always has 8 data bits and no parity, so
// only those two vary here.
TEST_F(SerialPortTest, TellsTheSettingsTheDeviceHadThenTheSpeedItGot) {
    const LineCase cases[] = {
        {B115200, false, {8, StopBitsSetting::One, ParitySetting::None, 115200}},
        {B9600, true, {8, StopBitsSetting::Two, ParitySetting::None, 9600}},
    };
    port.SetBaudRate(380000);
    for (const LineCase& line : cases) {
        SCOPED_TRACE(line.defaults.baudRate);
        port.Close();
        SetLine(pty.SlaveFd(), line.speed, line.twoStopBits);
        bool opened = false;
        EXPECT_EQ(EventsOf<SerialEvent>([&] { opened = port.Open(1); }),
                  (SerialEvents{line.defaults, SpeedSet{380000}}));
        ASSERT_TRUE(opened);

        // Raw mode is made; the stop bits are kept as they were.
        termios now{};
        ASSERT_EQ(tcgetattr(pty.SlaveFd(), &now), 0);
        EXPECT_EQ(now.c_cflag & CSTOPB, line.twoStopBits ? static_cast<tcflag_t>(CSTOPB) : 0u);
        EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(now.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
        EXPECT_EQ(now.c_oflag & OPOST, 0u);
    }
}

TEST_F(SerialPortTest, WithoutARequestedSpeedTheListIsTriedAndTheLastTakenStays) {
    port.SetBaudRate(0);
    SetLine(pty.SlaveFd(), B38400, false);
    bool opened = false;
    // A pseudo-terminal takes every speed, so none is refused.
    EXPECT_EQ(EventsOf<SerialEvent>([&] { opened = port.Open(1); }),
              (SerialEvents{PortDefaults{8, StopBitsSetting::One, ParitySetting::None, 38400},
                            SpeedFallbackStarted{}, SpeedSet{1600000}}));
    EXPECT_TRUE(opened);
}

TEST_F(SerialPortTest, ReadTakesEverythingWaitingInPiecesWithoutWaiting) {
    ASSERT_TRUE(OpenQuietly());
    EXPECT_TRUE(port.Read().empty());
    std::vector<uint8_t> bytes(600);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_TRUE(pty.Write(bytes));
    EXPECT_EQ(port.Read(), bytes);
    EXPECT_TRUE(port.Read().empty());
}

TEST_F(SerialPortTest, ASecondOpeningOfAPortInUseFailsUntilItIsClosed) {
    ASSERT_TRUE(OpenQuietly());
    SerialPort second;
    EXPECT_EQ(EventsOf<SerialEvent>([&] { EXPECT_FALSE(second.Open(1)); }), SerialEvents{});
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.PortNumber(), -1);

    port.Close();
    EXPECT_EQ(port.PortNumber(), -1);
    EXPECT_TRUE(second.Open(1));
    EXPECT_EQ(second.PortNumber(), 1);
}

TEST_F(SerialPortTest, AWriteTheOtherSideDoesNotTakeReturnsShortWithinItsBound) {
    ASSERT_TRUE(OpenQuietly());
    pty.FillSlaveOutput();
    const uint8_t byte = 'R';
    EXPECT_EQ(port.Write(1, &byte), 0);
    port.Flush();  // must come back although nothing moves
}

// A slow line gets a second per byte: three bytes wait three seconds for room, so a line that
// moves again after one and a half takes them all.
TEST_F(SerialPortTest, AWriteWaitsASecondPerByteForTheLineToMove) {
    ASSERT_TRUE(OpenQuietly());
    pty.FillSlaveOutput();
    std::thread device([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        pty.Read(1, 100);  // the device reads: the line has room again
    });
    const uint8_t bytes[3] = {'A', 'B', 'C'};
    EXPECT_EQ(port.Write(3, bytes), 3);
    device.join();
}

TEST_F(SerialPortTest, AfterAHangUpReadsGiveNothingAndWritesAreShort) {
    ASSERT_TRUE(OpenQuietly());
    pty.CloseMaster();
    const uint8_t bytes[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(port.Write(5, bytes), 0);
    EXPECT_TRUE(port.Read().empty());
    port.Flush();
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPortTest, AHangUpIsReportedByReadsAndByALookAtTheLine) {
    ASSERT_TRUE(OpenQuietly());
    EXPECT_FALSE(port.CheckLine());
    EXPECT_TRUE(port.Read().empty());
    EXPECT_EQ(port.Failure(), "");  // a quiet line is no failure
    EXPECT_EQ(port.DevicePath(), pty.SlavePath());

    pty.CloseMaster();
    EXPECT_TRUE(port.Read().empty());
    EXPECT_NE(port.Failure(), "");
    EXPECT_TRUE(port.CheckLine());
    port.Close();
    EXPECT_EQ(port.Failure(), "");
}

TEST(SerialPortClosed, DoesNothingAndAPortNumberWithoutDeviceDoesNotOpen) {
    SetPortCandidates({"/dev/this-device-does-not-exist"});
    SerialPort port;
    EXPECT_EQ(EventsOf<SerialEvent>([&] {
                  EXPECT_FALSE(port.Open(1));
                  EXPECT_FALSE(port.Open(2));
                  EXPECT_FALSE(port.Open(0));
              }),
              std::vector<SerialEvent>{});
    EXPECT_EQ(port.PortNumber(), -1);
    EXPECT_FALSE(port.IsOpen());
    const uint8_t byte = 0;
    EXPECT_EQ(port.Write(1, &byte), 0);
    EXPECT_TRUE(port.Read().empty());
    port.Flush();
}

}  // namespace
