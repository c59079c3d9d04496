// The program's modes without a window: --decode of a log it saved, --list, -h.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "e2e_session.h"
#include "support/pseudo_terminal.h"

namespace {

// Runs the program to its end; its exit status, with standard output in `output`.
int RunProgram(const std::vector<std::string>& arguments, std::string& output) {
    std::vector<std::string> argv = {EMULATOR_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, 20000, &output);
}

struct DeviceKind {
    std::vector<std::string> switches;
    std::string version;
    std::string form;  // how a key event shows
};

TEST(DecodeLog, ALogSavedAfterTypingAHoldsThePressAndReleaseOfA) {
    const DeviceKind kinds[] = {{{}, "version \"A277\"", ""},
                                {{"--pulse"}, "version \"V123\"", " (pulse train)"}};
    for (const DeviceKind& kind : kinds) {
        SCOPED_TRACE(kind.version);
        E2eSession session;
        REQUIRE_DISPLAY(session);
        SimulatedTransceiver* device = session.StartReady(kind.switches);
        ASSERT_NE(device, nullptr) << session.emulator.Output();
        ASSERT_TRUE(session.Xdotool({"key", "a"}));
        ASSERT_NE(device->process.WaitForOutput("release A\n", 5000), std::string::npos);
        ASSERT_TRUE(session.Click(panel::kSaveLog));
        ASSERT_NE(session.WaitForConsole("Saved traffic log to"), std::string::npos);

        // Decoded without a display: the program is run with the test's own environment.
        std::string output;
        EXPECT_EQ(RunProgram({"--decode", session.scratch + "/comlog.bin"}, output), 0);
        const size_t press = output.find("  sent      press A" + kind.form + "\n");
        const size_t release = output.find("  sent      release A" + kind.form + "\n");
        EXPECT_NE(press, std::string::npos) << output;
        EXPECT_NE(release, std::string::npos) << output;
        EXPECT_LT(press, release) << output;
        EXPECT_NE(output.find("  received  reply \"OK\"\n"), std::string::npos) << output;
        EXPECT_NE(output.find("  received  " + kind.version + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("not a "), std::string::npos) << output;
    }
}

TEST(DecodeLog, AFileThatCannotBeReadIsRefusedWithTheReason) {
    char directory[] = "/tmp/fm77av-decode-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string missing = std::string(directory) + "/comlog.bin";
    struct Refusal {
        std::vector<std::string> arguments;
        std::string reason;
    };
    const Refusal refusals[] = {
        {{"--decode", missing}, "Cannot decode " + missing + ": No such file or directory.\n"},
        {{"--decode", directory},
         "Cannot decode " + std::string(directory) + ": it is a directory.\n"},
        {{"--decode"}, "fm77av-keyboard: --decode needs a FILE (see --help)\n"},
        // A path from outside reaches the terminal escaped, not as an escape sequence.
        {{"--decode", std::string(directory) + "/\x1b[2J"},
         "Cannot decode " + std::string(directory) + "/\\x1b[2J: No such file or directory.\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.arguments.back());
        ChildProcess program;
        std::vector<std::string> argv = {EMULATOR_PATH};
        argv.insert(argv.end(), refusal.arguments.begin(), refusal.arguments.end());
        ASSERT_TRUE(program.Start(argv));
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(20000, status));
        EXPECT_EQ(status, 2);
        EXPECT_EQ(program.Output(), "");
        EXPECT_EQ(program.ErrorOutput(), refusal.reason);
    }
    rmdir(directory);
}

// A name in Japanese is opened by its own name, and shown as it is: the terminal takes UTF-8.
TEST(DecodeLog, AFileNamedOutsideAsciiIsReadAndShownByItsOwnName) {
    char directory[] = "/tmp/fm77av-decode-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/\xe3\x83\xad\xe3\x82\xb0.bin";
    std::ofstream(path, std::ios::binary) << std::string("S\x00", 2);
    std::string output;
    EXPECT_EQ(RunProgram({"--decode", path}, output), 0) << output;
    EXPECT_NE(output.find("/\xe3\x83\xad\xe3\x82\xb0.bin: 1 records\n"), std::string::npos)
        << output;
    std::remove(path.c_str());
    rmdir(directory);
}

TEST(CommandLine, ListNumbersTheGivenDevicesAndSaysWhichCannotBeOpened) {
    PseudoTerminal pty;
    std::string output;
    EXPECT_EQ(RunProgram({"--list", "/dev/no-such-serial-device", pty.SlavePath(), "/dev/\x1b[31m"},
                         output),
              0);
    EXPECT_EQ(output,
              "Serial devices, numbered as on the panel (the highest number is tried first):\n"
              "  1  /dev/no-such-serial-device\n"
              "     /dev/no-such-serial-device does not exist.\n"
              "  2  " +
                  pty.SlavePath() +
                  "\n"
                  // A path from outside is shown escaped.
                  "  3  /dev/\\x1b[31m\n"
                  "     /dev/\\x1b[31m does not exist.\n");
}

TEST(CommandLine, ShortHelpIsTheHelp) {
    std::string shortHelp, longHelp;
    EXPECT_EQ(RunProgram({"-h"}, shortHelp), 0);
    EXPECT_EQ(RunProgram({"--help"}, longHelp), 0);
    EXPECT_EQ(shortHelp, longHelp);
    for (const char* mentioned : {"--decode FILE", "--decode comlog.bin", "--list"}) {
        EXPECT_NE(longHelp.find(mentioned), std::string::npos) << mentioned;
    }
}

}  // namespace
