// fm77av-keyboard --type against the simulated transceiver, with no display at all: what the
// FM77AV gets, the closing exchange, standard input, interrupts, refused texts and devices.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

#include "e2e_session.h"
#include "support/child_process.h"

namespace {

// The program with no display to reach, as over SSH.
std::vector<std::string> TypeCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"env", "-u",         "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                     "--",  EMULATOR_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::string WriteFile(const std::string& directory, const std::string& name,
                      const std::string& bytes) {
    const std::string path = directory + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Every key pressed is released again, and nothing is released that was not pressed.
void ExpectNothingHeld(const std::vector<std::string>& events) {
    std::vector<std::string> releasedUnpressed;
    EXPECT_TRUE(KeysLeftHeld(events, &releasedUnpressed).empty())
        << "still held: " << testing::PrintToString(KeysLeftHeld(events));
    EXPECT_TRUE(releasedUnpressed.empty())
        << "released without a press: " << testing::PrintToString(releasedUnpressed);
}

struct DeviceKind {
    const char* name;
    std::vector<std::string> switches;
};

const DeviceKind kKinds[] = {{"code device", {}}, {"pulse device", {"--pulse"}}};

TEST(TypeCommand, TypesTheFileWithTheLineDelayThenClosesInOrder) {
    const std::string scratch = TestScratchDir();
    const std::string file = WriteFile(scratch, "listing.bas", "AB\r\nC\\\\\\PF1\n");
    for (const DeviceKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto device = StartSimulatedTransceiver(kind.switches);
        ASSERT_NE(device, nullptr);
        ChildProcess program;
        const std::string sendTimes = scratch + "/send-times-" + std::string(kind.name) + ".txt";
        ASSERT_TRUE(program.Start(TypeCommand({"--type", file, "--basic", device->path}),
                                  {"FM77AV_SEND_TIMES=" + sendTimes}));
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(30000, status)) << program.Output();
        EXPECT_EQ(status, 0) << program.Output() << program.ErrorOutput();

        ASSERT_NE(device->process.WaitForOutput("line closed by the emulator", 5000),
                  std::string::npos);
        const std::string heard = device->process.Output();
        const std::vector<std::string> expected = {"press LEFT_SHIFT", "press A",
                                                   "release A",        "release LEFT_SHIFT",
                                                   "press LEFT_SHIFT", "press B",
                                                   "release B",        "release LEFT_SHIFT",
                                                   "press RETURN",     "release RETURN",
                                                   "press LEFT_SHIFT", "press C",
                                                   "release C",        "release LEFT_SHIFT",
                                                   "press PF1",        "release PF1",
                                                   "press RETURN",     "release RETURN"};
        EXPECT_EQ(KeyEvents(heard), expected);
        // The closing exchange comes after the last key.
        EXPECT_GT(heard.find("closing exchange answered"), heard.rfind("release RETURN")) << heard;
        // The line delay holds the line after a line end back by 500 ms more than a step: timed
        // by the program's own send times, as the simulator may read the line late under load.
        const std::vector<double> sent = KeySendTimes(sendTimes);
        ASSERT_EQ(sent.size(), expected.size());
        EXPECT_GE(sent[10] - sent[9], 500.0);  // from "release RETURN" to the next line

        // The typed characters and the per-key lines are not on the console; the progress is.
        const std::string console = program.Output();
        EXPECT_EQ(console.find("Translateing"), std::string::npos) << console;
        EXPECT_EQ(console.find("Sent 5 bytes"), std::string::npos) << console;
        EXPECT_NE(console.find("Raw Sampling Mode\n"), std::string::npos) << console;
        EXPECT_NE(console.find("Line 2 of 2, 12 of 12 characters"), std::string::npos) << console;
        EXPECT_NE(console.find("Typed 12 characters, 2 lines, in "), std::string::npos) << console;
    }
}

// When each key event arrived, in milliseconds, from a simulator's time-stamped output.
std::vector<double> KeyEventStamps(const std::string& output) {
    std::vector<double> stamps;
    size_t at = 0;
    while ((at = output.find('@', at)) != std::string::npos) {
        const size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at);
        if (line.find(" press ") != std::string::npos ||
            line.find(" release ") != std::string::npos) {
            stamps.push_back(std::atof(line.c_str() + 1));
        }
        at = end;
    }
    return stamps;
}

// A USB serial adapter that holds its received bytes for 16 ms (an FTDI chip's latency timer)
// makes each confirmation that late: every code waits for the one before to be confirmed, so
// nothing is lost, reordered or sent without its confirmation.
TEST(TypeCommand, ConfirmationsHeldBackByTheAdapterSlowTheTypingAndLoseNothing) {
    const std::string file = WriteFile(TestScratchDir(), "slow.txt", "Ab1Ab1");
    auto device = StartSimulatedTransceiver({"--confirm-delay", "16", "--timestamps"});
    ASSERT_NE(device, nullptr);
    ChildProcess program;
    ASSERT_TRUE(program.Start(TypeCommand({"--type", file, device->path})));
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(30000, status)) << program.Output();
    EXPECT_EQ(status, 0) << program.Output() << program.ErrorOutput();
    ASSERT_NE(device->process.WaitForOutput("closing exchange answered", 5000), std::string::npos);

    const std::string heard = device->process.Output();
    std::vector<std::string> expected = StrokeEvents("A", true);
    for (const char* key : {"B", "NUM_1"}) {
        const std::vector<std::string> stroke = StrokeEvents(key);
        expected.insert(expected.end(), stroke.begin(), stroke.end());
    }
    const std::vector<std::string> firstHalf = expected;
    expected.insert(expected.end(), firstHalf.begin(), firstHalf.end());
    EXPECT_EQ(KeyEvents(heard), expected);
    ExpectNothingHeld(KeyEvents(heard));

    // Each code came only after the one before it was confirmed, 16 ms after it arrived.
    const std::vector<double> stamps = KeyEventStamps(heard);
    ASSERT_EQ(stamps.size(), expected.size()) << heard;
    for (size_t i = 1; i < stamps.size(); ++i) {
        EXPECT_GE(stamps[i] - stamps[i - 1], 15.9) << "event " << i << "\n" << heard;
    }
    EXPECT_EQ(program.Output().find("did not confirm"), std::string::npos) << program.Output();
}

TEST(TypeCommand, TypesStandardInputAndEchoesWithVerbose) {
    auto device = StartSimulatedTransceiver({});
    ASSERT_NE(device, nullptr);
    std::string console;
    const std::string pipeline =
        "printf 'a\\nb' | " + std::string(EMULATOR_PATH) + " --type - -v " + device->path;
    const int status = RunCommand(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "sh", "-c", pipeline}, 30000, &console);
    EXPECT_EQ(status, 0) << console;
    ASSERT_NE(device->process.WaitForOutput("closing exchange answered", 5000), std::string::npos);
    EXPECT_EQ(KeyEvents(device->process.Output()),
              (std::vector<std::string>{"press A", "release A", "press RETURN", "release RETURN",
                                        "press B", "release B"}));
    // -v: every character typed is said, as the panel's typing says it.
    EXPECT_NE(console.find("Translateing: a\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Translateing: b\n"), std::string::npos) << console;
}

TEST(TypeCommand, AnInterruptStopsTheTypingWithNothingHeldAndClosesInOrder) {
    const std::string file = WriteFile(TestScratchDir(), "long.txt", std::string(400, 'X') + "\n");
    // The shell's convention for the exit status: 128 and the signal's number.
    for (const auto& [signalNumber, exitStatus] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(signalNumber);
        auto device = StartSimulatedTransceiver({});
        ASSERT_NE(device, nullptr);
        ChildProcess program;
        ASSERT_TRUE(program.Start(TypeCommand({"--type", file, device->path})));
        ASSERT_NE(device->process.WaitForOutput("press X\n", 10000), std::string::npos);
        ASSERT_NE(device->process.WaitForOutput("press X\n", 10000,
                                                device->process.Output().find("press X") + 1),
                  std::string::npos);
        program.Signal(signalNumber);
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(15000, status));
        EXPECT_EQ(status, exitStatus) << program.Output();
        ASSERT_NE(device->process.WaitForOutput("closing exchange answered", 5000),
                  std::string::npos)
            << device->process.Output();
        const std::vector<std::string> events = KeyEvents(device->process.Output());
        ExpectNothingHeld(events);
        EXPECT_LT(events.size(), 400u * 2);  // stopped in the middle
        EXPECT_NE(program.Output().find("Typing stopped at line 1 of 1."), std::string::npos)
            << program.Output();
    }
}

TEST(TypeCommand, TextsThatCannotBeTypedAreRefusedWithTheReasonBeforeAnyDeviceIsOpened) {
    const std::string directory = TestScratchDir();
    const std::string missing = directory + "/missing.txt";
    const std::string fifo = directory + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Refusal {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    };
    const Refusal refusals[] = {
        {{"--type", missing},
         "",
         "fm77av-keyboard: Cannot type " + missing + ": No such file or directory\n"},
        {{"--type", directory},
         "",
         "fm77av-keyboard: Cannot type " + directory + ": not a regular file\n"},
        {{"--type", fifo}, "", "fm77av-keyboard: Cannot type " + fifo + ": not a regular file\n"},
        {{"--basic", "--type"},
         "",
         "fm77av-keyboard: option '--type' requires an argument\nTry 'fm77av-keyboard --help' for "
         "more information.\n"},
        {{"--basic"}, "", "fm77av-keyboard: --basic and -v go with --type (see --help)\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(testing::PrintToString(refusal.arguments));
        auto device = StartSimulatedTransceiver({});
        ASSERT_NE(device, nullptr);
        // The device before the options, so that a missing FILE stays missing.
        std::vector<std::string> arguments = {device->path};
        arguments.insert(arguments.end(), refusal.arguments.begin(), refusal.arguments.end());
        ChildProcess program;
        ASSERT_TRUE(program.Start(TypeCommand(arguments)));
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(10000, status));
        EXPECT_EQ(status, 2);
        EXPECT_EQ(program.Output(), refusal.out);
        EXPECT_EQ(program.ErrorOutput(), refusal.err);
        EXPECT_EQ(device->process.Output().find("reset"), std::string::npos);
    }
}

// The last line of standard error, with its line end.
std::string LastLine(const std::string& text) {
    const size_t start = text.size() < 2 ? 0 : text.rfind('\n', text.size() - 2);
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Each failure ends with its reason, the last line on standard error after the program's name.
TEST(TypeCommand, ADeviceThatFailsOrNeverAnswersEndsWithStatusOne) {
    const std::string scratch = TestScratchDir();
    const std::string file = WriteFile(scratch, "long.txt", std::string(400, 'X'));
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        std::string said;
    };
    const Case cases[] = {
        {"silent", {"--silent"}, "fm77av-keyboard: No transceiver answered.\n"},
        {"answers the reset only",
         {"--answer-up-to", "reset"},
         "fm77av-keyboard: No transceiver answered the version query.\n"},
        {"answers the reset and the version only",
         {"--answer-up-to", "version"},
         "fm77av-keyboard: No transceiver answered the sampler command.\n"},
        // The bring-up takes 2 s (more under the sanitizers), the text 20 s or more.
        {"hangs up while typing",
         {"--hang-up-after", "8"},
         " of 400 characters: the transceiver failed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = StartSimulatedTransceiver(c.switches);
        ASSERT_NE(device, nullptr);
        ChildProcess program;
        ASSERT_TRUE(program.Start(TypeCommand({"--type", file, device->path})));
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(30000, status)) << program.Output();
        EXPECT_EQ(status, 1) << program.Output();
        const std::string last = LastLine(program.ErrorOutput());
        EXPECT_EQ(last.rfind("fm77av-keyboard: ", 0), 0u) << program.ErrorOutput();
        EXPECT_TRUE(last.ends_with(c.said)) << program.ErrorOutput();
    }
    // Devices that are not there or cannot be used: the reason for the last one tried is the
    // last word, not that no device was found.
    const std::string notSerial = WriteFile(scratch, "plain", "");
    ChildProcess program;
    ASSERT_TRUE(program.Start(TypeCommand({"--type", file, notSerial, scratch + "/ttyNONE"})));
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(30000, status)) << program.Output();
    EXPECT_EQ(status, 1) << program.Output();
    // Looked at in the order given.
    EXPECT_EQ(program.ErrorOutput(),
              "fm77av-keyboard: " + notSerial + " is not a serial device.\n" +
                  "fm77av-keyboard: " + scratch + "/ttyNONE does not exist.\n");
    EXPECT_EQ(program.Output().find("No serial"), std::string::npos) << program.Output();
}

// Without a display the window cannot open: the error on standard error, after the program's
// name, with the modes that need no display.
TEST(TypeCommand, WithoutADisplayTheWindowModePointsAtHeadlessTypeAndList) {
    ChildProcess program;
    ASSERT_TRUE(program.Start(TypeCommand({"-q"}), {"SDL_VIDEODRIVER=x11"}));
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(30000, status)) << program.Output();
    EXPECT_EQ(status, 1);
    EXPECT_NE(program.ErrorOutput().find("fm77av-keyboard: Error! Could not open a window.\n"
                                         "fm77av-keyboard: without a display, use --headless, "
                                         "--type FILE or --list (see --help).\n"),
              std::string::npos)
        << program.ErrorOutput();
    EXPECT_EQ(program.Output(), "");
}

}  // namespace

// A device that answers the reset and the version but never the sampler command is given up on
// like a silent one, and the scan goes on to the next port, whose transceiver types the text.
TEST(TypeCommand, ADeviceThatNeverAnswersTheSamplerCommandIsPassedOver) {
    const std::string file = WriteFile(TestScratchDir(), "ab.txt", "AB");
    auto working = StartSimulatedTransceiver();
    auto stuck = StartSimulatedTransceiver({"--answer-up-to", "version"});
    ASSERT_NE(working, nullptr);
    ASSERT_NE(stuck, nullptr);
    ChildProcess program;
    // The highest port is tried first.
    ASSERT_TRUE(program.Start(TypeCommand({"--type", file, working->path, stuck->path})));
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(20000, status)) << program.Output();
    EXPECT_EQ(status, 0) << program.Output();
    EXPECT_NE(stuck->process.Output().find("sampler mode; not answering"), std::string::npos)
        << stuck->process.Output();
    ASSERT_NE(working->process.WaitForOutput("release B\n", 5000), std::string::npos)
        << working->process.Output() << program.Output();
}

// A run that ended with the port open and never cleared its exclusive flag: killed in the middle
// of its bring-up (SIGKILL: nothing of it is cleaned up), or hung up (its descriptor then reads
// EIO, and clearing the flag through it fails) with the device left in place. The next run
// takes the port all the same, as nobody holds it.
TEST(TypeCommand, ARunThatLeftTheExclusiveFlagDoesNotKeepTheNextFromThePort) {
    const std::string file = WriteFile(TestScratchDir(), "ab.txt", "AB");
    for (const bool hangUp : {false, true}) {
        SCOPED_TRACE(hangUp ? "hung up" : "killed");
        if (hangUp && geteuid() != 0) {
            continue;  // only root may hang up another's line
        }
        auto device = StartSimulatedTransceiver(
            hangUp ? std::vector<std::string>{"--hang-up-keeping-line-after-keys", "2"}
                   : std::vector<std::string>{});
        ASSERT_NE(device, nullptr);
        {
            ChildProcess first;
            ASSERT_TRUE(first.Start(TypeCommand({"--type", file, device->path})));
            ASSERT_NE(device->process.WaitForOutput(
                          hangUp ? "hung up, line kept\n" : "reset answered\n", 10000),
                      std::string::npos)
                << device->process.Output();
            if (!hangUp) {
                first.Signal(SIGKILL);
            }
            int status = -1;
            ASSERT_TRUE(first.WaitForExit(10000, status)) << first.Output();
            EXPECT_NE(status, 0) << first.Output();
        }
        ChildProcess program;
        ASSERT_TRUE(program.Start(TypeCommand({"--type", file, device->path})));
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(20000, status)) << program.Output();
        EXPECT_EQ(status, 0) << program.Output();
        EXPECT_NE(device->process.WaitForOutput("release B\n", 5000), std::string::npos)
            << device->process.Output();
    }
}
