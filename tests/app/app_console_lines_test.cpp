// The application's events as the console shows them: the texts users and scripts compare
// across versions, letter for letter, with outside bytes escaped.
#include "app/app_console_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_events.h"

namespace {

using namespace AppEvents;

// Turns sample application events into console text and compares whole lines. AppConsoleLine
// returns the line with its closing newline, or an empty string for an event that prints nothing,
// as the traffic log's status and the emulation reset do here. Event fields can carry control
// characters, so the second test expects these as visible text. IsAppTrafficLine sorts events by
// kind, with the heartbeat as the one positive case here.
TEST(AppConsoleLines, EveryEventKeepsItsText) {
    struct Case {
        AppEvent event;
        std::string line;
    };
    // PortNotOpened has two rows because its last field decides the wording: when empty, the
    // general sentence with port number and path is used; a reason given there replaces that
    // sentence and gets a newline added. UntypableText brings its own newline and gets no second
    // one.
    const std::vector<Case> cases = {
        {ReadyOnPort{3, "/dev/ttyUSB0"}, "Ready on port 3 (/dev/ttyUSB0).\n"},
        {TryingPort{2, "/dev/ttyS1"}, "Trying port 2 (/dev/ttyS1).\n"},
        {LostDevice{3, "/dev/ttyUSB0"}, "Lost the device on port 3 (/dev/ttyUSB0).\n"},
        {NoTransceiverAnswered{1, "/dev/ttyS0"},
         "No transceiver answered on port 1 (/dev/ttyS0).\n"},
        {DeviceFailedStartingUp{1, "/dev/ttyS0"},
         "The device on port 1 (/dev/ttyS0) failed while starting up.\n"},
        {PortNotOpened{4, "/dev/ttyS3", ""},
         "Could not set up port 4 (/dev/ttyS3) as a serial port.\n"},
        {PortNotOpened{4, "/dev/ttyS3", "Cannot open /dev/ttyS3: no permission."},
         "Cannot open /dev/ttyS3: no permission.\n"},
        {NoPortOpened{},
         "No serial port could be opened: there is no transceiver to connect to.\n"},
        {DeviceBack{"/dev/ttyUSB1"},
         "The transceiver is back on /dev/ttyUSB1: connecting again.\n"},
        {TypingStopped{}, "Automatic typing stopped.\n"},
        {TypingStoppedByLostDevice{3, 10},
         "Automatic typing stopped: the transceiver was lost after 3 of 10 characters.\n"},
        {TypingRefusedNotReady{}, "Not typing: the transceiver is not Ready.\n"},
        {NothingToPaste{}, "Nothing to paste: the clipboard holds no text.\n"},
        {UntypableText{"1 character cannot be typed: U+6F22 on line 1; it is skipped.\n"},
         "1 character cannot be typed: U+6F22 on line 1; it is skipped.\n"},
        {DirectoryNotRestored{"/home/a", "No such file or directory"},
         "Cannot return to the directory /home/a: No such file or directory\n"},
        {TrafficLogNotCreated{"/opt/fm77av/comlog.bin"}, "Cannot create /opt/fm77av/comlog.bin\n"},
        {TrafficLogNotWritten{"/tmp/comlog.bin"},
         "Could not write the whole traffic log to /tmp/comlog.bin\n"},
        {TrafficLogSaved{"/tmp/comlog.bin"}, "Saved traffic log to /tmp/comlog.bin\n"},
        {Heartbeat{}, ".\n"},
        {TrafficLogStatus{"Saved comlog.bin", false}, ""},
        {EmulationReset{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppConsoleLine(c.event), c.line) << c.line;
    }
}

TEST(AppConsoleLines, PathsFromOutsideAreEscaped) {
    // The hex escape in the input ends at the bracket, so the path holds the single byte 0x1b and
    // then [2J. That byte comes out as the four characters \x1b.
    EXPECT_EQ(AppConsoleLine(ReadyOnPort{1, "/dev/tty\x1b[2J"}),
              "Ready on port 1 (/dev/tty\\x1b[2J).\n");
    // The newline inside the path becomes \x0a while the one ending the line stays real, so one
    // event cannot print two lines.
    EXPECT_EQ(AppConsoleLine(TrafficLogSaved{"/tmp/\n/comlog.bin"}),
              "Saved traffic log to /tmp/\\x0a/comlog.bin\n");
}

TEST(AppConsoleLines, OnlyTheHeartbeatIsATrafficLine) {
    EXPECT_TRUE(IsAppTrafficLine(Heartbeat{}));
    EXPECT_FALSE(IsAppTrafficLine(ReadyOnPort{1, "/dev/ttyS0"}));
    EXPECT_FALSE(IsAppTrafficLine(TypingStopped{}));
}

}  // namespace
