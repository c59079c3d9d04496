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

#include "clock/clock.h"
#include "clock/loop_timer.h"
#include "serial/serial_events.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"

namespace {

int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

// The port's pulse and deadlines run on the driven clock.
class SerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TwSetDrivenClock(1000000000);
        ASSERT_TRUE(pty.IsOpen());
        SetPortCandidates({pty.SlavePath()});
    }
    void TearDown() override { TwUseRealClock(); }
    // Opens port 1 and lets its control-line pulse pass, as a loop waking when it is due would.
    bool OpenQuietly() {
        const bool opened = port.Open(1);
        for (int step = 0; step < 8 && port.IsOpening(); ++step) {
            TwSetDrivenClock(LoopTimer::Earliest());
            port.Update();
        }
        return opened && !port.IsOpening();
    }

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

// The four steps (DTR off, on, RTS off, on) 200 ms apart, and 200 ms after the last: the open
// itself returns at once, and what is written meanwhile waits for the end of the pulse.
TEST_F(SerialPortTest, OpeningTakesNoTimeAndThePulseStepsFallOnTheirDeadlines) {
    const int64_t wallStart = WallMs();
    const int64_t start = TwNow();
    ASSERT_TRUE(port.Open(1));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.IsOpening());
    const uint8_t bytes[2] = {'O', 'K'};
    EXPECT_EQ(port.Write(2, bytes), 2);
    for (int64_t step = 1; step <= 4; ++step) {
        const int64_t due = start + step * 200 * kTwTicksPerMs;
        EXPECT_EQ(LoopTimer::Earliest(), due) << "step " << step;
        TwSetDrivenClock(due - 1);
        port.Update();
        EXPECT_EQ(LoopTimer::Earliest(), due) << "a tick early, step " << step;
        EXPECT_TRUE(port.IsOpening());
        EXPECT_TRUE(pty.Read(1, 0).empty()) << "written before the pulse was over";
        TwSetDrivenClock(due);
        port.Update();
    }
    EXPECT_FALSE(port.IsOpening());
    EXPECT_EQ(LoopTimer::Earliest(), 0);
    EXPECT_EQ(pty.Read(2), (std::vector<uint8_t>{'O', 'K'}));
    EXPECT_LT(WallMs() - wallStart, 200);
}

// A device that reads nothing more: its bytes wait here, and go out once it reads again.
TEST_F(SerialPortTest, WhatTheDeviceDoesNotTakeWaitsAndGoesOutWhenItReads) {
    ASSERT_TRUE(OpenQuietly());
    pty.FillSlaveOutput();
    const int64_t wallStart = WallMs();
    const uint8_t bytes[3] = {'A', 'B', 'C'};
    EXPECT_EQ(port.Write(3, bytes), 3);
    port.Flush();
    port.Update();
    EXPECT_EQ(port.QueuedOutputBytes(), 3u);
    EXPECT_EQ(port.Failure(), "");
    EXPECT_LT(WallMs() - wallStart, 100) << "the write or the flush waited";

    // The device reads all it was sent; the rest reaches it with the next turns.
    std::vector<uint8_t> received;
    for (int turn = 0; turn < 100 && port.QueuedOutputBytes() > 0; ++turn) {
        const std::vector<uint8_t> got = pty.Read(1, 10);
        received.insert(received.end(), got.begin(), got.end());
        port.Update();
    }
    EXPECT_EQ(port.QueuedOutputBytes(), 0u);
    const std::vector<uint8_t> rest = pty.Read(3, 500);
    received.insert(received.end(), rest.begin(), rest.end());
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(received.end() - 3, received.end()),
              (std::vector<uint8_t>{'A', 'B', 'C'}));
    EXPECT_FALSE(port.HasStalled());
}

// A packet's deadline is its time on the wire (12 bits a byte at the line's speed) plus the
// margin; a tick past it the device counts as stalled, and the port takes nothing more.
TEST_F(SerialPortTest, APacketNotOutByItsDeadlineIsAStall) {
    port.SetBaudRate(380000);
    ASSERT_TRUE(OpenQuietly());
    pty.FillSlaveOutput();
    const std::vector<uint8_t> packet(61, 0x11);
    const int64_t written = TwNow();
    ASSERT_EQ(port.Write(61, packet.data()), 61);
    const int64_t deadline = written + 61 * 12 * 1000 * kTwTicksPerMs / 380000 +
                             SerialPort::kStallMarginMs * kTwTicksPerMs;
    EXPECT_EQ(LoopTimer::Earliest(), deadline + 1);
    TwSetDrivenClock(deadline);
    port.Update();
    EXPECT_FALSE(port.HasStalled());
    TwSetDrivenClock(deadline + 1);
    const int64_t wallStart = WallMs();
    port.Update();
    EXPECT_LT(WallMs() - wallStart, 50);
    EXPECT_TRUE(port.HasStalled());
    EXPECT_EQ(port.Failure(), "it stopped taking bytes");
    EXPECT_EQ(LoopTimer::Earliest(), 0);
    EXPECT_EQ(port.Write(61, packet.data()), 0);
    port.Close();
    EXPECT_FALSE(port.HasStalled());
    EXPECT_EQ(port.Failure(), "");
}

// The queue holds kMaxQueuedOutputBytes; a packet that does not fit is refused whole (no half
// command reaches the device), and that counts as a stall at once.
TEST_F(SerialPortTest, TheQueueIsBoundedAndAPacketBeyondItIsAStall) {
    ASSERT_TRUE(OpenQuietly());
    pty.FillSlaveOutput();
    const std::vector<uint8_t> packet(100, 0x22);
    int taken = 0;
    while (taken < 100 && port.Write(100, packet.data()) == 100) {
        ++taken;
        EXPECT_FALSE(port.HasStalled());
    }
    EXPECT_LE(port.QueuedOutputBytes(), SerialPort::kMaxQueuedOutputBytes);
    EXPECT_GT(port.QueuedOutputBytes() + 100, SerialPort::kMaxQueuedOutputBytes);
    EXPECT_GE(taken, static_cast<int>(SerialPort::kMaxQueuedOutputBytes / 100));
    EXPECT_TRUE(port.HasStalled());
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
