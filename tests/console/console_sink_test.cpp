// The console's lines for each event of every layer, the application's too, letter for letter:
// users and scripts compare them across versions, so a reworded line is a fault. Traffic lines
// give way to -q; the rest never does.
#include "app/console_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "program/front_end_console_lines.h"

namespace {

// One row of the table: an event to tell and the exact text it must leave on standard output,
// first with the console loud and then under -q. Rows are filled by position, and since the last
// two fields have the same type, swapping them still compiles and only shows as a failing
// comparison. A new kind of event needs a row here to have its wording pinned.
struct SinkCase {
    // Printed with a failed comparison to tell which row it was. The name "Heartbeat" is also
    // looked up by the table test on Windows, so renaming that row would silently skip the extra
    // check there.
    const char* name;
    // Tells the event when called, not when the table is built. The table test calls it twice for
    // each row, once loud and once quiet, so it has to give the same event each time.
    std::function<void()> emit;
    // The whole output, line ends included and nothing trimmed; one event may print several lines,
    // as PortFound does. An empty string means that the event prints nothing. The pointer owns
    // nothing, so what it points to must live as long as the table: a literal, or a string at
    // namespace scope such as kThirteenCounts.
    const char* shown;       // the console's text
    // In this table it is either the same text as `shown`, for a line that -q must not hide, or
    // empty, for a traffic line that it does hide.
    const char* shownQuiet;  // under -q
};

// A pulse train of thirteen counts of 588 and the terminator: the counts wrap after twelve.
PulseTrainBuilt ThirteenCounts() {
    // Only the encoded bytes and the verbose flag are filled in. The lists of durations and of
    // counts before encoding stay empty, yet verbose output still ends a line for each of them,
    // which is why the expected text starts with two bare line ends.
    PulseTrainBuilt built;
    // Thirteen is one more than a row holds, so the second row gets the last count and the
    // terminator: fourteen printed values, split as twelve and two.
    for (int i = 0; i < 13; ++i) {
        // The high byte goes first: 0x02 * 256 + 0x4C = 512 + 76 = 588. Turning the pair round
        // would give 0x4C02, or 19458, and both the rows and the total would no longer match.
        built.train.push_back(0x02);
        built.train.push_back(0x4C);
    }
    // The two bytes read as one value, 65535. It is printed in the row like a count but left out
    // of the total: 13 * 588 = 7644, whereas adding it would give 73179.
    built.train.push_back(0xFF);
    built.train.push_back(0xFF);
    // Without this flag the listing is not printed at all: the TrainQuiet row, whose flag is false
    // and which has no adjustment, expects no output even when the console is loud.
    built.verbose = true;
    return built;
}

// Builds the problem inside a single expression, so that a row of the table can hold it. The
// expected lines come from these two values alone: InUse with "COM7" reads "COM7 is in use by
// another program.", and NoSuchDevice with a path holding the byte 0x07 shows that byte as the
// four characters \x07.
PortOpenProblem Problem(PortOpenFailure failure, const std::string& path) {
    PortOpenProblem problem;
    problem.failure = failure;
    problem.path = path;
    return problem;
}

// Makes the `emit` function of a row. The event's family is named by the caller, because it picks
// the channel that is told and cannot be deduced; the alternative's own type is deduced from the
// argument. Emits<SerialEvent>(SpeedSet{380000}) therefore gives a function that tells the serial
// channel of a speed of 380000.
template <typename Event, typename Alternative>
std::function<void()> Emits(Alternative alternative) {
    // The event is captured by value, because the parameter is gone once this function returns,
    // while the row runs much later. A capture by reference would dangle. The lambda does not
    // change its copy, so a second call tells the same event again. As std::function must be able
    // to copy what it holds, the events used here have to be copyable.
    return [alternative] { EmitEvent<Event>(alternative); };
}

// One full row of the verbose listing, built by a lambda that is called on the spot so that the
// result can be const. It has to stay above kThirteenCounts, and that one above kCases: objects at
// namespace scope in one source file are initialized from top to bottom, and each of these reads
// the one before it.
const std::string kTwelveCounts = [] {
    std::string counts;
    for (int i = 0; i < 12; ++i) {
        // Each value is set to the right in five columns and followed by a blank: two blanks, 588
        // and one more blank make six characters, so twelve of them make a row of 72. The
        // terminator 65535 fills its five columns, which is why only one blank stands before it in
        // the second row.
        counts += "  588 ";
    }
    return counts;
}();
// Read from the left: two empty lines for the empty lists, the full row of twelve, its line end,
// the thirteenth count with the terminator, and the sum of the counts. The row for this train
// keeps only a pointer into this string, so the string must not become a temporary or a local.
const std::string kThirteenCounts = "\n\n" + kTwelveCounts + "\n  588 65535 \n7644 counts\n";

// clang-format off
const SinkCase kCases[] = {
    // The serial port.
    {"CandidatesCut", Emits<SerialEvent>(PortCandidatesCut{31}),
     "Only the first 31 serial devices are used.\n", "Only the first 31 serial devices are used.\n"},
    {"Testing", Emits<SerialEvent>(PortTesting{"/dev/ttyUSB0"}),
     "Testing /dev/ttyUSB0\n", "Testing /dev/ttyUSB0\n"},
    {"TestingEscaped", Emits<SerialEvent>(PortTesting{"/dev/tty\x1b[2J\x07"}),
     "Testing /dev/tty\\x1b[2J\\x07\n", "Testing /dev/tty\\x1b[2J\\x07\n"},
    {"NotUsable", Emits<SerialEvent>(PortNotUsable{Problem(PortOpenFailure::NoSuchDevice, "/dev/no\x07")}),
     "/dev/no\\x07 does not exist.\n", "/dev/no\\x07 does not exist.\n"},
    {"InUse", Emits<SerialEvent>(PortNotUsable{Problem(PortOpenFailure::InUse, "COM7")}),
     "COM7 is in use by another program.\n", "COM7 is in use by another program.\n"},
    {"Found", Emits<SerialEvent>(PortFound{1, "/dev/ttyUSB0", ""}),
     "Found Port 1.\nPort 1 is /dev/ttyUSB0\n", "Found Port 1.\nPort 1 is /dev/ttyUSB0\n"},
    {"FoundDescribed", Emits<SerialEvent>(PortFound{12, "\\\\.\\COM12", "\\Device\\USBSER000"}),
     "Found Port 12.\nPort 12 is \\\\.\\COM12 (\\Device\\USBSER000)\n",
     "Found Port 12.\nPort 12 is \\\\.\\COM12 (\\Device\\USBSER000)\n"},
    {"FoundEscaped", Emits<SerialEvent>(PortFound{2, "/dev/a\x1b", "FT232R\x9b"}),
     "Found Port 2.\nPort 2 is /dev/a\\x1b (FT232R\\x9b)\n",
     "Found Port 2.\nPort 2 is /dev/a\\x1b (FT232R\\x9b)\n"},
    {"Defaults", Emits<SerialEvent>(PortDefaults{8, StopBitsSetting::One, ParitySetting::None, 115200}),
     "Default Bits/Byte=8\nDefault StopBits=1\nDefault Parity=None\nDefault Baud Rate=115200\n",
     ""},
    {"DefaultsEven", Emits<SerialEvent>(PortDefaults{7, StopBitsSetting::OneAndHalf, ParitySetting::Even, 9600}),
     "Default Bits/Byte=7\nDefault StopBits=1.5\nDefault Parity=2\nDefault Baud Rate=9600\n",
     ""},
    {"DefaultsOddNoStopBits", Emits<SerialEvent>(PortDefaults{8, StopBitsSetting::Unknown, ParitySetting::Odd, 0}),
     "Default Bits/Byte=8\nDefault Parity=Odd\nDefault Baud Rate=0\n",
     ""},
    {"DefaultsMark", Emits<SerialEvent>(PortDefaults{8, StopBitsSetting::Two, ParitySetting::Mark, 38400}),
     "Default Bits/Byte=8\nDefault StopBits=2\nDefault Parity=Mark\nDefault Baud Rate=38400\n",
     ""},
    {"DefaultsSpaceNoParity", Emits<SerialEvent>(PortDefaults{8, StopBitsSetting::Two, ParitySetting::Space, 1}),
     "Default Bits/Byte=8\nDefault StopBits=2\nDefault Parity=Space\nDefault Baud Rate=1\n",
     ""},
    {"DefaultsUnknownParity", Emits<SerialEvent>(PortDefaults{8, StopBitsSetting::One, ParitySetting::Unknown, 2}),
     "Default Bits/Byte=8\nDefault StopBits=1\nDefault Baud Rate=2\n",
     ""},
    {"Fallback", Emits<SerialEvent>(SpeedFallbackStarted{}),
     "Set up for polling-mode.  I need to be fast!\n", ""},
    {"Refused", Emits<SerialEvent>(SpeedRefused{921600}),
     "Failed to set 921600 bits-per-second.\n", ""},
    {"SpeedSet", Emits<SerialEvent>(SpeedSet{380000}),
     "Speed set to 380000 bits-per-second.\n", ""},
    {"NoModemLines", Emits<SerialEvent>(NoModemLines{"COM9"}),
     "COM9 has no modem lines: DTR and RTS are not pulsed.\n",
     "COM9 has no modem lines: DTR and RTS are not pulsed.\n"},
    {"LockUnwritable", Emits<SerialEvent>(LockFileUnwritable{{"/var/lock", "/run/\x1b"}}),
     "No lock file can be written in /var/lock or /run/\\x1b; serial ports are used without one.\n",
     "No lock file can be written in /var/lock or /run/\\x1b; serial ports are used without one.\n"},
    {"LowLatency", Emits<SerialEvent>(LowLatencyOn{"/dev/ttyUSB0"}),
     "Low-latency mode on\n", "Low-latency mode on\n"},
    {"LatencyHighLinux", Emits<SerialEvent>(AdapterLatencyHigh{"/dev/ttyUSB\x1b", 16, LatencyTimerFix::UdevRule}),
     "The adapter of /dev/ttyUSB\\x1b holds received bytes for 16 ms (its latency timer), so each key waits that long for its confirmation. Only root can lower it; the fix, a udev rule (see 70-fm77av-transceiver.rules): ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"\n",
     "The adapter of /dev/ttyUSB\\x1b holds received bytes for 16 ms (its latency timer), so each key waits that long for its confirmation. Only root can lower it; the fix, a udev rule (see 70-fm77av-transceiver.rules): ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"\n"},
    {"LatencyHighWindows", Emits<SerialEvent>(AdapterLatencyHigh{"COM3", 16, LatencyTimerFix::DeviceManager}),
     "The adapter of COM3 holds received bytes for 16 ms (its latency timer), so each key waits that long for its confirmation. The fix: Device Manager, the port's Properties, Port Settings, Advanced, Latency Timer (msec) 1.\n",
     "The adapter of COM3 holds received bytes for 16 ms (its latency timer), so each key waits that long for its confirmation. The fix: Device Manager, the port's Properties, Port Settings, Advanced, Latency Timer (msec) 1.\n"},

    // The link.
    {"Flushed", Emits<LinkEvent>(StaleBytesFlushed{4}),
     "Flushed 4 bytes readings.\n", ""},
    {"Sent", Emits<LinkEvent>(CommandSent{{0, 0, 0, 0, 0}, 5}), "Sent 5 bytes\n", ""},
    {"SentShort", Emits<LinkEvent>(CommandSent{{}, 5}), "Sent 0 bytes\n", ""},
    {"Dollar", Emits<LinkEvent>(DollarRefused{{0x03, 0x24}}),
     "Danger! '$' detected!  Not going to send it!\n",
     "Danger! '$' detected!  Not going to send it!\n"},
    {"Received", Emits<LinkEvent>(BytesReceived{{'O', 'K'}}), "4f(79)'O'4b(75)'K'\n", ""},
    // DEL is no printable character: it shows escaped; from 0x80 on no character shows.
    {"ReceivedEdges", Emits<LinkEvent>(BytesReceived{{0x1F, 0x20, 0x7F, 0x80, 0xFF}}),
     "1f(31)20(32)' '7f(127)'\\x7f'80(128)ff(255)\n", ""},
    {"NotReported", Emits<LinkEvent>(BytesNotReported{5000}),
     "Too much traffic from the transceiver: 5000 bytes not shown.\n",
     "Too much traffic from the transceiver: 5000 bytes not shown.\n"},
    {"NotReportedOne", Emits<LinkEvent>(BytesNotReported{1}),
     "Too much traffic from the transceiver: 1 byte not shown.\n",
     "Too much traffic from the transceiver: 1 byte not shown.\n"},
    {"RawSampling", Emits<LinkEvent>(RawSamplingModeEntered{}),
     "Raw Sampling Mode\n", "Raw Sampling Mode\n"},
    {"Transmitting", Emits<LinkEvent>(TransmissionStarted{4}), "Start Transmitting\n", ""},
    {"NotConfirmed", Emits<LinkEvent>(CodeNotConfirmed{50}),
     "The transceiver did not confirm a code within 50 ms; going on without its confirmation.\n",
     "The transceiver did not confirm a code within 50 ms; going on without its confirmation.\n"},
    {"MoreNotConfirmed", Emits<LinkEvent>(MoreCodesNotConfirmed{11}),
     "The transceiver did not confirm 11 more code(s).\n",
     "The transceiver did not confirm 11 more code(s).\n"},
    {"ClosingGivenUp", Emits<LinkEvent>(ClosingGivenUp{}),
     "The transceiver did not answer the closing exchange; closing anyway.\n",
     "The transceiver did not answer the closing exchange; closing anyway.\n"},
    {"Lost", Emits<LinkEvent>(DeviceLost{"/dev/tty\x1b", "it hung up"}),
     "Lost the transceiver on /dev/tty\\x1b: it hung up.\n",
     "Lost the transceiver on /dev/tty\\x1b: it hung up.\n"},
    {"Stalled", Emits<LinkEvent>(DeviceStalled{"/dev/tty\x1b"}),
     "The transceiver on /dev/tty\\x1b stopped taking bytes.\n",
     "The transceiver on /dev/tty\\x1b stopped taking bytes.\n"},
    {"Undefined", Emits<LinkEvent>(UndefinedState{7}), "Undefined state.\n", "Undefined state.\n"},
    {"TrainQuiet", Emits<LinkEvent>(PulseTrainBuilt{{200.0, 1000.0}, {1176, 4706}, {false, false},
                                                    {0x04, 0x98, 0xFF, 0xFF}, false}),
     "", ""},
    {"TrainAdjusted", Emits<LinkEvent>(PulseTrainBuilt{{7100.0, 7200.0, 7300.0}, {0xA323, 589, 589},
                                                       {true, false, false}, {}, false}),
     "Adjust for '$'!\n", ""},
    {"TrainVerbose", Emits<LinkEvent>(PulseTrainBuilt{{200.0, 300.0, 400.0, 600.0}, {1176, 588, 588, 1177},
                                                      {false, false, false, false},
                                                      {0x04, 0x98, 0x02, 0x4C, 0x02, 0x4C, 0xFF, 0xFF}, true}),
     "200.000000 300.000000 400.000000 600.000000 \n"
     "1176 588 588 1177 \n"
     " 1176   588   588 65535 \n"
     "2352 counts\n", ""},
    // An adjustment is said where it happened, amid the counts.
    {"TrainVerboseAdjusted", Emits<LinkEvent>(PulseTrainBuilt{{1.0}, {10, 35}, {false, true},
                                                              {0x00, 0x0A, 0xFF, 0xFF}, true}),
     "1.000000 \n10 Adjust for '$'!\n35 \n   10 65535 \n10 counts\n", ""},
    {"TrainWraps", Emits<LinkEvent>(ThirteenCounts()), kThirteenCounts.c_str(), ""},

    // The keyboard emulation.
    {"Translateing", Emits<KeyboardEvent>(CharacterTranslated{'q'}), "Translateing: q\n", ""},
    {"TranslateingEscaped", Emits<KeyboardEvent>(CharacterTranslated{0x1B}),
     "Translateing: \\x1b\n", ""},
    {"TranslateingHigh", Emits<KeyboardEvent>(CharacterTranslated{0x9B}), "Translateing: \\x9b\n", ""},
    {"CannotTypeMissing",
     Emits<KeyboardEvent>(FileCannotBeTyped{"/tmp/a\x1b.txt", TypingFileProblem::SystemError, ENOENT}),
     "Cannot type /tmp/a\\x1b.txt: No such file or directory\n",
     "Cannot type /tmp/a\\x1b.txt: No such file or directory\n"},
    {"CannotTypeFifo",
     Emits<KeyboardEvent>(FileCannotBeTyped{"/tmp/fifo", TypingFileProblem::NotARegularFile, 0}),
     "Cannot type /tmp/fifo: not a regular file\n", "Cannot type /tmp/fifo: not a regular file\n"},
    {"CannotTypeLarge",
     Emits<KeyboardEvent>(FileCannotBeTyped{"big.txt", TypingFileProblem::TooLarge, 0}),
     "Cannot type big.txt: the file is too large to type\n",
     "Cannot type big.txt: the file is too large to type\n"},

    // The window's platform layer.
    {"GlFormat", Emits<WindowEvent>(WindowEvents::GlFormatChosen{24, 8}),
     "Depth Bits:   24\nStencil Bits: 8\n", "Depth Bits:   24\nStencil Bits: 8\n"},
    {"ChooserMissing", Emits<WindowEvent>(WindowEvents::FileChooserMissing{}),
     "No file chooser found: install zenity (sudo apt-get install zenity).\n",
     "No file chooser found: install zenity (sudo apt-get install zenity).\n"},
    {"ChooserNotStarted", Emits<WindowEvent>(WindowEvents::FileChooserNotStarted{"Too many open files"}),
     "Could not start the file chooser: Too many open files\n",
     "Could not start the file chooser: Too many open files\n"},
    {"ChooserFailed", Emits<WindowEvent>(WindowEvents::FileChooserFailed{"zenity", 5}),
     "The file chooser zenity failed (status 5).\n", "The file chooser zenity failed (status 5).\n"},
    {"ChooserDialogFailed", Emits<WindowEvent>(WindowEvents::FileChooserDialogFailed{0x3003}),
     "The file chooser failed (error 0x3003).\n", "The file chooser failed (error 0x3003).\n"},

    // The application.
    {"ReadyOnPort", Emits<AppEvent>(AppEvents::ReadyOnPort{3, "/dev/ttyUSB0"}),
     "Ready on port 3 (/dev/ttyUSB0).\n", "Ready on port 3 (/dev/ttyUSB0).\n"},
    {"ReadyOnPortEscaped", Emits<AppEvent>(AppEvents::ReadyOnPort{1, "/dev/tty\x1b[2J"}),
     "Ready on port 1 (/dev/tty\\x1b[2J).\n", "Ready on port 1 (/dev/tty\\x1b[2J).\n"},
    {"TryingPort", Emits<AppEvent>(AppEvents::TryingPort{2, "/dev/ttyS1"}),
     "Trying port 2 (/dev/ttyS1).\n", "Trying port 2 (/dev/ttyS1).\n"},
    {"LostDevice", Emits<AppEvent>(AppEvents::LostDevice{3, "/dev/ttyUSB0"}),
     "Lost the device on port 3 (/dev/ttyUSB0).\n", "Lost the device on port 3 (/dev/ttyUSB0).\n"},
    {"NoTransceiverAnswered", Emits<AppEvent>(AppEvents::NoTransceiverAnswered{1, "/dev/ttyS0"}),
     "No transceiver answered on port 1 (/dev/ttyS0).\n",
     "No transceiver answered on port 1 (/dev/ttyS0).\n"},
    {"NoTransceiverAnsweredTheVersion",
     Emits<AppEvent>(AppEvents::NoTransceiverAnswered{1, "/dev/ttyS0",
                                                     AppEvents::UnansweredStep::VersionQuery}),
     "The transceiver on port 1 (/dev/ttyS0) answered the reset but not the version query.\n",
     "The transceiver on port 1 (/dev/ttyS0) answered the reset but not the version query.\n"},
    {"NoTransceiverAnsweredTheSamplerCommand",
     Emits<AppEvent>(AppEvents::NoTransceiverAnswered{1, "/dev/ttyS0",
                                                     AppEvents::UnansweredStep::SamplerCommand}),
     "The transceiver on port 1 (/dev/ttyS0) answered the reset and the version but not the "
     "sampler command.\n",
     "The transceiver on port 1 (/dev/ttyS0) answered the reset and the version but not the "
     "sampler command.\n"},
    {"DeviceFailedStartingUp", Emits<AppEvent>(AppEvents::DeviceFailedStartingUp{1, "/dev/ttyS0"}),
     "The device on port 1 (/dev/ttyS0) failed while starting up.\n",
     "The device on port 1 (/dev/ttyS0) failed while starting up.\n"},
    {"PortNotOpened", Emits<AppEvent>(AppEvents::PortNotOpened{4, "/dev/ttyS3", ""}),
     "Could not set up port 4 (/dev/ttyS3) as a serial port.\n",
     "Could not set up port 4 (/dev/ttyS3) as a serial port.\n"},
    {"PortNotOpenedWhy",
     Emits<AppEvent>(AppEvents::PortNotOpened{4, "/dev/ttyS3", "Cannot open /dev/ttyS3: no permission."}),
     "Cannot open /dev/ttyS3: no permission.\n", "Cannot open /dev/ttyS3: no permission.\n"},
    {"NoPortOpened", Emits<AppEvent>(AppEvents::NoPortOpened{}),
     "No serial port could be opened: there is no transceiver to connect to.\n",
     "No serial port could be opened: there is no transceiver to connect to.\n"},
    {"Waiting", Emits<AppEvent>(AppEvents::WaitingForDevice{{"/dev/ttyUSB1", "/dev/a\x1b"}}),
     "Waiting for /dev/ttyUSB1 or /dev/a\\x1b to appear.\n",
     "Waiting for /dev/ttyUSB1 or /dev/a\\x1b to appear.\n"},
    {"Appeared", Emits<AppEvent>(AppEvents::DeviceAppeared{"/dev/ttyUSB1"}),
     "/dev/ttyUSB1 is there now: connecting.\n", "/dev/ttyUSB1 is there now: connecting.\n"},
    {"WaitingForAdapter", Emits<AppEvent>(AppEvents::WaitingForAdapter{}),
     "Waiting for a USB serial adapter.\n", "Waiting for a USB serial adapter.\n"},
    {"WaitingForFreePort", Emits<AppEvent>(AppEvents::WaitingForFreePort{"/dev/ttyUSB0", "minicom", 1234}),
     "/dev/ttyUSB0 is in use by minicom (pid 1234); trying again.\n",
     "/dev/ttyUSB0 is in use by minicom (pid 1234); trying again.\n"},
    {"WaitingForFreePortNoHolder", Emits<AppEvent>(AppEvents::WaitingForFreePort{"/dev/a\x1b", "", 0}),
     "/dev/a\\x1b is in use by another program; trying again.\n",
     "/dev/a\\x1b is in use by another program; trying again.\n"},
    {"LiveInputDropped", Emits<AppEvent>(AppEvents::LiveInputDropped{256}),
     "Keys are coming faster than the FM77AV takes them: with 256 key events waiting, the keys beyond are dropped until they are out.\n",
     "Keys are coming faster than the FM77AV takes them: with 256 key events waiting, the keys beyond are dropped until they are out.\n"},
    {"WaitingTextReplaced", Emits<AppEvent>(AppEvents::WaitingTextReplaced{}),
     "A text waiting to be typed was replaced by a newer one.\n",
     "A text waiting to be typed was replaced by a newer one.\n"},
    {"PortFreeAgain", Emits<AppEvent>(AppEvents::PortFreeAgain{"/dev/ttyUSB0"}),
     "/dev/ttyUSB0 is free now: connecting.\n", "/dev/ttyUSB0 is free now: connecting.\n"},
    {"DeviceBack", Emits<AppEvent>(AppEvents::DeviceBack{"/dev/ttyUSB1"}),
     "The transceiver is back on /dev/ttyUSB1: connecting again.\n",
     "The transceiver is back on /dev/ttyUSB1: connecting again.\n"},
    {"TypingStopped", Emits<AppEvent>(AppEvents::TypingStopped{}),
     "Automatic typing stopped.\n", "Automatic typing stopped.\n"},
    {"TypingStoppedByLostDevice", Emits<AppEvent>(AppEvents::TypingStoppedByLostDevice{3, 10}),
     "Automatic typing stopped: the transceiver was lost after 3 of 10 characters.\n",
     "Automatic typing stopped: the transceiver was lost after 3 of 10 characters.\n"},
    {"TypingRefusedNotReady", Emits<AppEvent>(AppEvents::TypingRefusedNotReady{}),
     "Not typing: the transceiver is not Ready.\n", "Not typing: the transceiver is not Ready.\n"},
    {"NothingToPaste", Emits<AppEvent>(AppEvents::NothingToPaste{}),
     "Nothing to paste: the clipboard holds no text.\n",
     "Nothing to paste: the clipboard holds no text.\n"},
    // What cannot be typed: the count, the first with its line, and what becomes of them.
    {"UntypableNone", Emits<AppEvent>(AppEvents::UntypableText{{0, 0, 0}, false}), "", ""},
    {"UntypableOne", Emits<AppEvent>(AppEvents::UntypableText{{1, U'\u6F22', 1}, false}),
     "1 character cannot be typed: U+6F22 on line 1; it is skipped.\n",
     "1 character cannot be typed: U+6F22 on line 1; it is skipped.\n"},
    {"UntypableOneBlank", Emits<AppEvent>(AppEvents::UntypableText{{1, U'\u6F22', 2}, true}),
     "1 character cannot be typed: U+6F22 on line 2; it becomes a blank.\n",
     "1 character cannot be typed: U+6F22 on line 2; it becomes a blank.\n"},
    {"UntypableBlanks", Emits<AppEvent>(AppEvents::UntypableText{{3, U'\u00E9', 12}, true}),
     "3 characters cannot be typed, the first U+00E9 on line 12; they become blanks.\n",
     "3 characters cannot be typed, the first U+00E9 on line 12; they become blanks.\n"},
    {"UntypableBeyondTheBmp", Emits<AppEvent>(AppEvents::UntypableText{{2, U'\U0001F600', 2}, false}),
     "2 characters cannot be typed, the first U+1F600 on line 2; they are skipped.\n",
     "2 characters cannot be typed, the first U+1F600 on line 2; they are skipped.\n"},
    {"DirectoryNotRestored",
     Emits<AppEvent>(AppEvents::DirectoryNotRestored{"/home/a\x1b[2J", "No such file or directory"}),
     "Cannot return to the directory /home/a\\x1b[2J: No such file or directory\n",
     "Cannot return to the directory /home/a\\x1b[2J: No such file or directory\n"},
    {"TrafficLogNotCreated", Emits<AppEvent>(AppEvents::TrafficLogNotCreated{"/opt/fm77av/comlog.bin"}),
     "Cannot create /opt/fm77av/comlog.bin\n", "Cannot create /opt/fm77av/comlog.bin\n"},
    {"TrafficLogNotWritten", Emits<AppEvent>(AppEvents::TrafficLogNotWritten{"/tmp/comlog.bin"}),
     "Could not write the whole traffic log to /tmp/comlog.bin\n",
     "Could not write the whole traffic log to /tmp/comlog.bin\n"},
    {"TrafficLogSaved", Emits<AppEvent>(AppEvents::TrafficLogSaved{"/tmp/comlog.bin"}),
     "Saved traffic log to /tmp/comlog.bin\n", "Saved traffic log to /tmp/comlog.bin\n"},
    {"TrafficLogSavedEscaped", Emits<AppEvent>(AppEvents::TrafficLogSaved{"/tmp/\n/comlog.bin"}),
     "Saved traffic log to /tmp/\\x0a/comlog.bin\n", "Saved traffic log to /tmp/\\x0a/comlog.bin\n"},
    {"SendTimesNotCreated", Emits<AppEvent>(AppEvents::SendTimesNotCreated{"/no/such\x1b/times"}),
     "Cannot create /no/such\\x1b/times\n", "Cannot create /no/such\\x1b/times\n"},
    // The web panel's address and login link stay under -q: a headless box shows nothing else.
    {"WebPanelServing", Emits<AppEvent>(AppEvents::WebPanelServing{"http://127.0.0.1:8077/", "http://127.0.0.1:8077/?token=00ff", ""}),
     "Web panel on http://127.0.0.1:8077/ (log in with http://127.0.0.1:8077/?token=00ff)\n",
     "Web panel on http://127.0.0.1:8077/ (log in with http://127.0.0.1:8077/?token=00ff)\n"},
    // Off a terminal, no secret: where the link is instead, after why the token is new.
    {"WebPanelServingToAJournal", Emits<AppEvent>(AppEvents::WebPanelServing{"http://127.0.0.1:8077/", "", "The web panel's token file /s/web-token was empty: a new token is made"}),
     "The web panel's token file /s/web-token was empty: a new token is made\nWeb panel on http://127.0.0.1:8077/ (the login link: fm77av-keyboard --web-login)\n",
     "The web panel's token file /s/web-token was empty: a new token is made\nWeb panel on http://127.0.0.1:8077/ (the login link: fm77av-keyboard --web-login)\n"},
    {"WebPanelNotStarted", Emits<AppEvent>(AppEvents::WebPanelNotStarted{"cannot listen on 127.0.0.1:80"}),
     "Cannot serve the web panel: cannot listen on 127.0.0.1:80\n",
     "Cannot serve the web panel: cannot listen on 127.0.0.1:80\n"},
    {"RealTimeScheduling", Emits<AppEvent>(AppEvents::RealTimeScheduling{"Real-time scheduling: on (SCHED_FIFO, priority 1)."}),
     "Real-time scheduling: on (SCHED_FIFO, priority 1).\n",
     "Real-time scheduling: on (SCHED_FIFO, priority 1).\n"},
    // Of the application's lines only the heartbeat gives way to -q.
#ifdef _WIN32
    // On Windows the dots continue one line (the next line begins with its line end).
    {"Heartbeat", Emits<AppEvent>(AppEvents::Heartbeat{}), ".", ""},
#else
    {"Heartbeat", Emits<AppEvent>(AppEvents::Heartbeat{}), ".\n", ""},
#endif
    // The panel's status and a reset are not the console's.
    {"TrafficLogStatus", Emits<AppEvent>(AppEvents::TrafficLogStatus{"Saved comlog.bin", false}), "", ""},
    {"EmulationReset", Emits<AppEvent>(AppEvents::EmulationReset{}), "", ""},

    // The kernel keyboards' front end.
    {"KeyboardOpened", Emits<HeadlessEvent>(HeadlessEvents::KeyboardOpened{"/dev/input/event3", "AT Translated Set 2 keyboard"}),
     "Keyboard: /dev/input/event3 (AT Translated Set 2 keyboard)\n", "Keyboard: /dev/input/event3 (AT Translated Set 2 keyboard)\n"},
    {"KeyboardOpenedNoName", Emits<HeadlessEvent>(HeadlessEvents::KeyboardOpened{"/tmp/k\x1b", ""}),
     "Keyboard: /tmp/k\\x1b\n", "Keyboard: /tmp/k\\x1b\n"},
    {"KeyboardNotOpened", Emits<HeadlessEvent>(HeadlessEvents::KeyboardNotOpened{"/dev/input/by-id/kbd", "No such file or directory"}),
     "Keyboard /dev/input/by-id/kbd not opened: No such file or directory\n", "Keyboard /dev/input/by-id/kbd not opened: No such file or directory\n"},
    {"KeyboardLost", Emits<HeadlessEvent>(HeadlessEvents::KeyboardLost{"/dev/input/event3"}),
     "Keyboard /dev/input/event3 lost: its keys are released\n", "Keyboard /dev/input/event3 lost: its keys are released\n"},
    {"KeyboardRefused", Emits<HeadlessEvent>(HeadlessEvents::KeyboardRefused{"/tmp/kbd", "its records are not this system's 16-byte input events (24-byte ones, from a 64-bit system?)"}),
     "Keyboard /tmp/kbd refused: its records are not this system's 16-byte input events (24-byte ones, from a 64-bit system?); its keys are released\n",
     "Keyboard /tmp/kbd refused: its records are not this system's 16-byte input events (24-byte ones, from a 64-bit system?); its keys are released\n"},
    {"KeyboardNotGrabbed", Emits<HeadlessEvent>(HeadlessEvents::KeyboardNotGrabbed{"/dev/input/event3", "Device or resource busy"}),
     "Keyboard /dev/input/event3 not grabbed (the console takes its keys too): Device or resource busy\n",
     "Keyboard /dev/input/event3 not grabbed (the console takes its keys too): Device or resource busy\n"},
    {"NoKeyboardYet", Emits<HeadlessEvent>(HeadlessEvents::NoKeyboardYet{}),
     "No keyboard found: waiting for one to be plugged in\n", "No keyboard found: waiting for one to be plugged in\n"},
    {"HotplugNotFollowed", Emits<HeadlessEvent>(HeadlessEvents::HotplugNotFollowed{}),
     "Keyboards plugged in from now on are not seen: udev's monitor did not start\n",
     "Keyboards plugged in from now on are not seen: udev's monitor did not start\n"},
    {"LayoutChosen", Emits<HeadlessEvent>(HeadlessEvents::LayoutChosen{"de", "nodeadkeys", "--layout"}),
     "Keyboard layout: de:nodeadkeys (from --layout)\n", "Keyboard layout: de:nodeadkeys (from --layout)\n"},
    {"LayoutNotFound", Emits<HeadlessEvent>(HeadlessEvents::LayoutNotFound{"xx", ""}),
     "Keyboard layout xx not found in the system's keymaps: using us\n", "Keyboard layout xx not found in the system's keymaps: using us\n"},
    {"ChordMode", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::Rkana}), "Mode: RKANA\n", "Mode: RKANA\n"},
    {"ChordPause", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::Pause, true}), "PAUSE: on\n", "PAUSE: on\n"},
    {"ChordAutoFire", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::AutoFire, false}), "AUTO-FIRE: off\n", "AUTO-FIRE: off\n"},
    {"ChordArrows", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::Arrows, false, 2}), "ARROW: 12346789\n", "ARROW: 12346789\n"},
    {"ChordZxc", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::ZxcSpaces, true}), "L-M-R SPACE: on\n", "L-M-R SPACE: on\n"},
    {"ChordCaps", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::Caps, true}), "CAPS pressed: CAPS lock on\n", "CAPS pressed: CAPS lock on\n"},
    {"ChordKana", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::Kana, false}), "KANA pressed: LOCK OFF\n", "KANA pressed: LOCK OFF\n"},
    {"ChordStopNothing", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::StopTyping, false}), "Nothing is being typed\n", "Nothing is being typed\n"},
    {"ChordGrab", Emits<HeadlessEvent>(HeadlessEvents::ChordTaken{HeadlessEvents::Chord::Grab, false}),
     "Keyboards let go: the console takes their keys too\n", "Keyboards let go: the console takes their keys too\n"},
    {"NoSuchChord", Emits<HeadlessEvent>(HeadlessEvents::NoSuchChord{"Q"}), "Scroll Lock+Q: no command (see --help)\n", "Scroll Lock+Q: no command (see --help)\n"},

    // Typing handed to a running headless instance, at the instance.
    {"TypeSocketListening", Emits<TypeServiceEvent>(TypeServiceEvents::Listening{"/run/fm77av-keyboard/fm77av-keyboard.sock"}),
     "Texts to type are taken on /run/fm77av-keyboard/fm77av-keyboard.sock\n", "Texts to type are taken on /run/fm77av-keyboard/fm77av-keyboard.sock\n"},
    {"TypeSocketNotListening", Emits<TypeServiceEvent>(TypeServiceEvents::NotListening{"/run/u\x1b/s", "Permission denied"}),
     "Cannot take texts to type on /run/u\\x1b/s: Permission denied\n", "Cannot take texts to type on /run/u\\x1b/s: Permission denied\n"},
    {"ClientTyping", Emits<TypeServiceEvent>(TypeServiceEvents::ClientTyping{120}),
     "Typing 120 characters for a client\n", "Typing 120 characters for a client\n"},
    {"ClientTyped", Emits<TypeServiceEvent>(TypeServiceEvents::ClientEnded{TypeOutcome::Typed, 120, 120}),
     "Typed 120 characters for a client\n", "Typed 120 characters for a client\n"},
    {"ClientFailed", Emits<TypeServiceEvent>(TypeServiceEvents::ClientEnded{TypeOutcome::DeviceFailed, 7, 120}),
     "Typing for a client failed at character 7 of 120\n", "Typing for a client failed at character 7 of 120\n"},
    {"ClientStopped", Emits<TypeServiceEvent>(TypeServiceEvents::ClientEnded{TypeOutcome::StoppedByClient, 9, 120}),
     "Typing for a client stopped at character 9 of 120\n", "Typing for a client stopped at character 9 of 120\n"},
    {"ClientReplaced", Emits<TypeServiceEvent>(TypeServiceEvents::ClientEnded{TypeOutcome::Replaced, 9, 120}),
     "Typing for a client replaced at character 9 of 120\n", "Typing for a client replaced at character 9 of 120\n"},
    {"ClientRefused", Emits<TypeServiceEvent>(TypeServiceEvents::ClientRefused{"Another client\x07 is typing."}),
     "Refused a client: Another client\\x07 is typing.\n", "Refused a client: Another client\\x07 is typing.\n"},
};
// clang-format on

class ConsoleSinkTest : public testing::Test {
  protected:
    // With the front ends' lines, as the program follows them.
    void SetUp() override { FollowFrontEndLines(sink); }
    // Quiet is a setting of the whole process, not of the sink, and the table test ends with it
    // switched on. Left that way it would reach the tests that run after it: the order test, for
    // one, expects four lines that -q hides. Doing it here rather than at the end of a test body
    // also covers a test that leaves early.
    void TearDown() override { SetConsoleQuiet(false); }

    // Returns just what one call of `emit` put on standard output. This relies on the sink writing
    // before the telling of the event returns; text written later would miss the capture and turn
    // up in the next one or on the terminal.
    std::string ShownOf(const std::function<void()>& emit) {
        // Googletest allows one capture of standard output at a time, so `emit` must not start its
        // own, and each start needs the matching GetCapturedStdout, which ends the capture as well
        // as returning the text.
        testing::internal::CaptureStdout();
        emit();
        return testing::internal::GetCapturedStdout();
    }
    // Listens for as long as the fixture lives. Googletest makes a new fixture for each test, so
    // no test inherits a line left open by another. Within one test the same sink sees all the
    // events, and on Windows that matters: after a heartbeat's dot it still has a line to end.
    ConsoleSink sink;
};

// Runs each row twice against the same sink and compares the output in full. Because the rows
// share the sink, what one row leaves behind can reach the next, so the order of the table is part
// of the test wherever a line is left open.
TEST_F(ConsoleSinkTest, EachEventPrintsItsLineTrafficOnlyWhenNotQuiet) {
    for (const SinkCase& c : kCases) {
        // Needed in each round and not just before the loop, since the previous round ended with
        // quiet on. Without it all rows after the first would be compared with their loud text
        // while traffic is hidden.
        SetConsoleQuiet(false);
        // The captured text is a std::string, so the comparison is by content and not by address.
        // It is exact: a missing line end at the close, or one blank too many, fails the row.
        EXPECT_EQ(ShownOf(c.emit), c.shown) << c.name;
        SetConsoleQuiet(true);
        // The same event is told again, so the two texts differ only through the setting. For
        // SpeedSet{380000} the first call gives its line and this one gives nothing; for
        // PortTesting both give the same line.
        EXPECT_EQ(ShownOf(c.emit), c.shownQuiet) << c.name << " under -q";
#ifdef _WIN32
        // On Windows the loud heartbeat above left a dot without a line end, and the quiet one
        // printed nothing, so the line is still open here. The name is wrapped in a std::string
        // because comparing two character pointers would compare addresses.
        if (std::string(c.name) == "Heartbeat") {
            SetConsoleQuiet(false);
            // Closes the open line and checks how that is done: the next event's text starts with
            // the missing line end, giving "." and then "\nTrying port 1 (COM1).\n". Without this
            // step that line end would come before the next row that prints something, and that
            // row would fail although its own wording is right.
            EXPECT_EQ(ShownOf(Emits<AppEvent>(AppEvents::TryingPort{1, "COM1"})),
                      "\nTrying port 1 (COM1).\n");
        }
#endif
    }
}

// One console for all layers: the lines come in the order the events were told.
TEST_F(ConsoleSinkTest, LinesOfAllLayersKeepTheirOrder) {
    // All six events are told within one capture, as separate captures could not show their order.
    // The families are interleaved, with serial events first and last and link events on both
    // sides of a keyboard event, so a sink that gathered its lines by family would fail.
    EXPECT_EQ(ShownOf([] {
                  EmitEvent<SerialEvent>(SpeedSet{380000});
                  // Zero is not a special case: a flush that found nothing still prints its line,
                  // with the number 0.
                  EmitEvent<LinkEvent>(StaleBytesFlushed{0});
                  EmitEvent<KeyboardEvent>(CharacterTranslated{'a'});
                  // The number printed is that of the bytes listed, here five, and not the second
                  // value: the SentShort row gives an empty list with the same 5 and expects "Sent
                  // 0 bytes".
                  EmitEvent<LinkEvent>(CommandSent{{0x81, 1, 2, 3, 4}, 5});
                  EmitEvent<AppEvent>(AppEvents::TryingPort{1, "COM1"});
                  EmitEvent<SerialEvent>(PortTesting{"COM1"});
              }),
              "Speed set to 380000 bits-per-second.\nFlushed 0 bytes readings.\n"
              "Translateing: a\nSent 5 bytes\nTrying port 1 (COM1).\nTesting COM1\n");
}

// --type's console: the same lines through its own writer, less the per-key lines (unless -v)
// and the window program's own.
TEST(ConsoleSinkOptions, LeaveOutThePerKeyAndTheWindowProgramsLines) {
    // The same eight events for both rounds, so that only the options can change what is written.
    // They mix lines that depend on `perKey`, lines that appear in both rounds and lines that
    // appear in neither.
    const auto emitAll = [] {
        // This event and the next two make up the per-key part: one typed character can bring a
        // translation, a command and a transmission. Their lines are expected only in the round
        // with `perKey` true.
        EmitEvent<KeyboardEvent>(CharacterTranslated{'a'});
        EmitEvent<LinkEvent>(CommandSent{{0x81, 1, 2, 3, 4}, 5});
        EmitEvent<LinkEvent>(TransmissionStarted{4});
        // Expected in both rounds although it is a link event like the two before it: the choice
        // is made by event, not by family.
        EmitEvent<LinkEvent>(RawSamplingModeEntered{});
        // The heartbeat and the lost-device line after it are expected in neither round, so
        // showing the per-key lines must not bring them back. For a typing cut short by a failed
        // transceiver, TypeEndLine has a closing line of its own.
        EmitEvent<AppEvent>(AppEvents::Heartbeat{});
        EmitEvent<AppEvent>(AppEvents::TypingStoppedByLostDevice{1, 2});
        EmitEvent<AppEvent>(AppEvents::TypingStopped{});
        EmitEvent<SerialEvent>(PortTesting{"COM1"});
    };
    // False gives the three lines common to both rounds; true gives those three after the three
    // per-key ones. Two of the eight events stay out each time.
    for (const bool perKey : {false, true}) {
        // Declared outside the sink's block for two reasons: the writer appends through a
        // reference and must never outlive its target, and the text is compared after the sink is
        // gone, so anything written on its way out would be caught too. Being new in each round,
        // it does not carry the first round's lines into the second.
        std::string written;
        {
            // The sink needs a name: a temporary would be destroyed at the end of this statement,
            // before any event is told. The options are filled by position, with the writer last.
            // This test uses no fixture, because the fixture's own sink would print the same
            // events to standard output and break the empty check below.
            const ConsoleSink sink(ConsoleSinkOptions{
                perKey, false, [&](const ConsoleText& shown) { written += shown.text; }});
            // Shows that the writer replaces standard output and is not merely an addition to it:
            // the text has to arrive in `written` while the capture stays empty.
            testing::internal::CaptureStdout();
            emitAll();
            // This call also ends the capture, so it has to stay inside the loop; the second round
            // could not start its own otherwise.
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        }
        // The per-key lines come first because their events were told first, not because they are
        // grouped. The std::string around the choice is required, since two character pointers
        // cannot be added.
        EXPECT_EQ(written,
                  std::string(perKey ? "Translateing: a\nSent 5 bytes\nStart Transmitting\n" : "") +
                      "Raw Sampling Mode\nAutomatic typing stopped.\nTesting COM1\n")
            << perKey;
    }
}

// Checks that the end of a sink's life ends its listening on each channel; a subscription left
// behind would call into a destroyed object. It has no fixture either, because a fixture's sink
// would still be alive and would print these events.
TEST(ConsoleSinkGone, PrintsNothing) {
    { const ConsoleSink sink; }
    // Started only after the sink's block has closed, so the capture holds nothing but what the
    // events below cause.
    testing::internal::CaptureStdout();
    // One event for each of four channels: link, serial, keyboard and application. With a live
    // sink and quiet off each of them prints a line, as their rows in the table show, so an empty
    // capture means that all four subscriptions are gone. An event that prints nothing anyway,
    // such as EmulationReset, would prove nothing here.
    EmitEvent<LinkEvent>(RawSamplingModeEntered{});
    EmitEvent<SerialEvent>(PortTesting{"COM1"});
    EmitEvent<KeyboardEvent>(CharacterTranslated{'a'});
    EmitEvent<AppEvent>(AppEvents::TypingStopped{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
