// What the open changes on the device (the line settings, the driver's low-latency flag and the
// adapter's latency timer) is put back at the close. The line settings are checked on a real
// pseudo-terminal; the latency, which only USB serial chips have, through the calls' seam with a
// pretend adapter that behaves as the drivers do.
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <termios.h>

#include <string>
#include <vector>

#include "clock/clock.h"
#include "low_latency.h"
#include "serial/adapter_latency.h"
#include "serial/serial_events.h"
#include "serial/serial_port.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"

namespace {

// An adapter as the port's calls see it. ftdi_sio reports and uses a 1 ms timer while the
// low-latency flag is set, and its own timer value otherwise.
struct PretendAdapter {
    bool hasFlags = true;
    bool flagsWritable = true;
    bool keepsFlag = true;        // false: takes the request and ignores the flag (CDC-ACM)
    bool flagLowersTimer = true;  // ftdi_sio
    bool hasTimer = true;
    bool timerWritable = false;  // only root may write the sysfs file
    bool hungUp = false;         // every call refused
    int flags = 0x1000;          // some unrelated flag that must survive
    int timerMs = 16;
    int writes = 0;

    int Timer() const { return flagLowersTimer && (flags & ASYNC_LOW_LATENCY) ? 1 : timerMs; }
};

PretendAdapter adapter;

const LowLatencyCalls kPretendCalls = {
    [](int, int& flags) {
        flags = adapter.flags;
        return adapter.hasFlags && !adapter.hungUp;
    },
    [](int, int flags) {
        if (!adapter.hasFlags || !adapter.flagsWritable || adapter.hungUp) {
            return false;
        }
        ++adapter.writes;
        adapter.flags = adapter.keepsFlag ? flags : (flags & ~ASYNC_LOW_LATENCY);
        return true;
    },
    [](const std::string&, int& milliseconds) {
        milliseconds = adapter.Timer();
        return adapter.hasTimer && !adapter.hungUp;
    },
    [](const std::string&, int milliseconds) {
        if (!adapter.hasTimer || !adapter.timerWritable || adapter.hungUp) {
            return false;
        }
        ++adapter.writes;
        adapter.timerMs = milliseconds;
        return true;
    },
};

using SerialEvents = std::vector<SerialEvent>;

// The latency's events among those of an open.
SerialEvents LatencyEvents(const SerialEvents& events) {
    SerialEvents found;
    for (const SerialEvent& event : events) {
        if (std::holds_alternative<LowLatencyOn>(event) ||
            std::holds_alternative<AdapterLatencyHigh>(event)) {
            found.push_back(event);
        }
    }
    return found;
}

class PortSettingsRestoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TwSetDrivenClock(1000000000);
        SetControlLinePulseMs(0);
        ASSERT_TRUE(pty.IsOpen());
        SetPortCandidates({pty.SlavePath()});
        port.SetBaudRate(380000);
    }
    void TearDown() override {
        port.Close();
        SetLowLatencyCalls(nullptr);
        SetControlLinePulseMs(200);
        TwUseRealClock();
    }

    PseudoTerminal pty{false};
    SerialPort port;
};

TEST_F(PortSettingsRestoreTest, ACanonicalLineAt9600IsCanonicalAt9600AgainAfterTheClose) {
    termios before{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &before), 0);
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST;
    cfsetspeed(&before, B9600);
    ASSERT_EQ(tcsetattr(pty.SlaveFd(), TCSANOW, &before), 0);

    ASSERT_TRUE(port.Open(1));
    termios open{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &open), 0);
    ASSERT_EQ(open.c_lflag & ICANON, 0u);  // the open made it raw, as it must

    port.Close();
    termios after{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&after), static_cast<speed_t>(B9600));
}

TEST_F(PortSettingsRestoreTest, APseudoTerminalRefusesLowLatencyWithoutAWordOrAnError) {
    SerialEvents events;
    bool opened = false;
    events = EventsOf<SerialEvent>([&] { opened = port.Open(1); });
    EXPECT_TRUE(opened);
    EXPECT_EQ(LatencyEvents(events), SerialEvents{});
    EXPECT_EQ(port.Failure(), "");
    EXPECT_EQ(AdapterLatencyTimerMs(pty.SlavePath()), -1);
    EXPECT_EQ(EventsOf<SerialEvent>([&] { port.Close(); }), SerialEvents{});
}

struct LatencyCase {
    const char* name;
    PretendAdapter adapter;
    bool told;  // whether the open says anything
    bool lowLatency;
    int timerWhileOpen;
};

PretendAdapter Adapter(void (*change)(PretendAdapter&)) {
    PretendAdapter made;
    change(made);
    return made;
}

const LatencyCase kLatencyCases[] = {
    {"FtdiNotRoot", PretendAdapter{}, true, true, 1},
    {"FtdiAsRoot", Adapter([](PretendAdapter& a) { a.timerWritable = true; }), true, true, 1},
    {"FlagRefusedTimerWritable",
     Adapter([](PretendAdapter& a) { a.flagsWritable = false, a.timerWritable = true; }), true,
     true, 1},
    {"FlagIgnoredTimerStaysHigh",
     Adapter([](PretendAdapter& a) { a.keepsFlag = false, a.flagLowersTimer = false; }), true,
     false, 16},
    {"NoTimerFlagTaken",
     Adapter([](PretendAdapter& a) { a.hasTimer = false, a.flagLowersTimer = false; }), true, true,
     16},
    {"NoTimerFlagIgnored",
     Adapter([](PretendAdapter& a) { a.hasTimer = false, a.keepsFlag = false; }), false, false, 16},
    {"AlreadyLowLatency", Adapter([](PretendAdapter& a) { a.flags |= ASYNC_LOW_LATENCY; }), true,
     true, 1},
};

TEST_F(PortSettingsRestoreTest, TheOpenAsksForLowLatencySaysWhatCameOfItAndTheCloseUndoesIt) {
    SetLowLatencyCalls(&kPretendCalls);
    for (const LatencyCase& c : kLatencyCases) {
        SCOPED_TRACE(c.name);
        adapter = c.adapter;
        const int flagsFound = adapter.flags;
        const int timerFound = adapter.Timer();

        bool opened = false;
        const SerialEvents told =
            LatencyEvents(EventsOf<SerialEvent>([&] { opened = port.Open(1); }));
        ASSERT_TRUE(opened);
        EXPECT_EQ(port.Failure(), "");
        SerialEvents expected;
        if (c.told && c.lowLatency) {
            expected.push_back(LowLatencyOn{pty.SlavePath()});
        } else if (c.told) {
            expected.push_back(AdapterLatencyHigh{pty.SlavePath(), 16, LatencyTimerFix::UdevRule});
        }
        EXPECT_EQ(told, expected);
        EXPECT_EQ(adapter.Timer(), c.timerWhileOpen);
        EXPECT_EQ(AdapterLatencyTimerMs(pty.SlavePath()), adapter.hasTimer ? c.timerWhileOpen : -1);

        const int writesAtOpen = adapter.writes;
        port.Close();
        EXPECT_EQ(adapter.flags, flagsFound);
        EXPECT_EQ(adapter.Timer(), timerFound);
        // Only what the open changed is written back.
        EXPECT_EQ(adapter.writes, 2 * writesAtOpen);
    }
}

TEST_F(PortSettingsRestoreTest, AHungUpLineThatRefusesTheRestoreIsNoErrorAndOpensAgain) {
    SetLowLatencyCalls(&kPretendCalls);
    adapter = PretendAdapter{};
    ASSERT_TRUE(port.Open(1));
    adapter.hungUp = true;
    EXPECT_EQ(EventsOf<SerialEvent>([&] { port.Close(); }), SerialEvents{});
    EXPECT_EQ(port.Failure(), "");
    EXPECT_FALSE(port.IsOpen());

    adapter.hungUp = false;
    adapter.flags &= ~ASYNC_LOW_LATENCY;  // the adapter came back as new
    EXPECT_TRUE(port.Open(1));
    port.Close();
    EXPECT_EQ(adapter.flags & ASYNC_LOW_LATENCY, 0);
}

}  // namespace
