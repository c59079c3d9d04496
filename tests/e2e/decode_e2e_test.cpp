// The program's modes without a window: --decode of a log it saved, --list, -h.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>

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
        {{"--decode", missing},
         "fm77av-keyboard: Cannot decode " + missing + ": No such file or directory.\n"},
        {{"--decode", directory},
         "fm77av-keyboard: Cannot decode " + std::string(directory) + ": it is a directory.\n"},
        {{"--decode"},
         "fm77av-keyboard: option '--decode' requires an argument\nTry 'fm77av-keyboard --help' "
         "for more information.\n"},
        // A path from outside reaches the terminal escaped, not as an escape sequence.
        {{"--decode", std::string(directory) + "/\x1b[2J"},
         "fm77av-keyboard: Cannot decode " + std::string(directory) +
             "/\\x1b[2J: No such file or directory.\n"},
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

// What a --decode printed, in part, and the most memory it held at once.
struct DecodeRun {
    int status = -1;
    long peakKiB = 0;
    long lines = 0;
    std::string head;  // the first lines' bytes
    std::string tail;  // the last bytes
};

DecodeRun DecodeCountingLines(const std::string& path) {
    DecodeRun run;
    int output[2];
    if (pipe(output) != 0) {
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execl(EMULATOR_PATH, EMULATOR_PATH, "--decode", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
        const std::string_view chunk(buffer, static_cast<size_t>(got));
        for (char c : chunk) {
            run.lines += c == '\n' ? 1 : 0;
        }
        if (run.head.size() < 200) {
            run.head.append(chunk.substr(0, 200 - run.head.size()));
        }
        run.tail = (run.tail + std::string(chunk))
                       .substr(std::max<size_t>(run.tail.size() + chunk.size(), 100) - 100);
    }
    close(output[0]);
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.peakKiB = usage.ru_maxrss;
    }
    return run;
}

// The largest file --decode takes, made to give a line for every one of its 8 Mi records, with a
// reply begun in the first record that waits to the end for its rest: the lines are printed as
// they are decoded, in memory bounded well below that of a small computer.
TEST(DecodeLog, TheLargestLogTakenIsDecodedInBoundedMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own memory is no measure of the program's";
#endif
    constexpr size_t kRecords = 8 * 1024 * 1024;
    const std::string path = TestScratchDir() + "/largest.bin";
    {
        std::string log = "RV";
        log.reserve(2 * kRecords);
        for (size_t i = 1; i < kRecords; ++i) {
            log += "SR";
        }
        std::ofstream(path, std::ios::binary) << log;
    }
    const DecodeRun run = DecodeCountingLines(path);
    EXPECT_EQ(run.status, 0);
    EXPECT_LT(run.peakKiB, 64 * 1024) << "KiB at the most";
    EXPECT_EQ(run.lines, static_cast<long>(kRecords) + 1);
    EXPECT_EQ(run.head.substr(0, run.head.find("     2")), path +
                                                               ": 8388608 records\n"
                                                               "     0  received  56: not a reply\n"
                                                               "     1  sent      reset\n");
    EXPECT_NE(run.tail.find("\n8388607  sent      reset\n"), std::string::npos) << run.tail;
    std::remove(path.c_str());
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
