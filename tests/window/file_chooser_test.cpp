// The file chooser as a child process, with stand-in zenity and kdialog scripts on PATH that
// record their arguments and give a scripted answer.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/event_recorder.h"
#include "support/test_environment.h"
#include "tw_file_chooser.h"
#include "window/window_events.h"

namespace {

class FileChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = TestScratchDir();
        const char* path = getenv("PATH");
        savedPath = path != nullptr ? path : "";
        setenv("PATH", directory.c_str(), 1);  // only the stand-ins can be found
    }

    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        for (const char* name : {"zenity", "zenity.args", "kdialog", "kdialog.args", "pwned"}) {
            unlink((directory + "/" + name).c_str());
        }
        rmdir(directory.c_str());
    }

    // A stand-in that writes its arguments, NUL-separated, to NAME.args, prints `answer` and
    // ends with `status`.
    void InstallStandIn(const std::string& name, const std::string& answer, int status) {
        const std::string file = directory + "/" + name;
        std::ofstream script(file);
        script << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args\"\nprintf '%s' '" << answer
               << "'\nexit " << status << "\n";
        script.close();
        ASSERT_EQ(chmod(file.c_str(), 0755), 0);
    }

    std::vector<std::string> ArgumentsOf(const std::string& name) {
        std::ifstream file(directory + "/" + name + ".args");
        std::stringstream content;
        content << file.rdbuf();
        std::vector<std::string> arguments;
        std::string argument;
        while (std::getline(content, argument, '\0')) {
            arguments.push_back(argument);
        }
        return arguments;
    }

    std::string directory;
    std::string savedPath;
};

// Opens the chooser and waits, as the loop does, on its wait handle until it has ended; its
// answer, or "not started" / "no end".
std::string ChooseToTheEnd(const char* title, const char* startDirectory, uintptr_t owner) {
    if (!TwStartFileChooser(title, startDirectory, owner)) {
        return "not started";
    }
    std::string path;
    for (int wakes = 0; wakes < 100; ++wakes) {
        if (TwFileChooserEnded(path)) {
            return path;
        }
        pollfd watched{static_cast<int>(TwFileChooserWaitHandle()), POLLIN, 0};
        if (poll(&watched, 1, 10000) <= 0) {
            break;
        }
    }
    TwStopFileChooser();
    return "no end";
}

// A title a shell would run a command from; it must arrive as plain text.
const char kTitle[] = "Select File $(touch pwned) \"x\"";

TEST_F(FileChooserTest, ZenityGetsEachArgumentWholeAndTheAnswerLosesItsNewline) {
    InstallStandIn("zenity", "/home/u/my file.txt\n", 0);
    const std::string start = directory + "/start dir";
    EXPECT_EQ(ChooseToTheEnd(kTitle, start.c_str(), 4660), "/home/u/my file.txt");
    EXPECT_EQ(ArgumentsOf("zenity"),
              (std::vector<std::string>{"--file-selection", std::string("--title=") + kTitle,
                                        "--filename=" + start + "/", "--attach=4660"}));
    EXPECT_NE(access((directory + "/pwned").c_str(), F_OK), 0);
}

TEST_F(FileChooserTest, KdialogServesWhereZenityIsMissing) {
    InstallStandIn("kdialog", "/home/u/a.txt\n", 0);
    EXPECT_EQ(ChooseToTheEnd(kTitle, "/home/u", 0), "/home/u/a.txt");
    EXPECT_EQ(ArgumentsOf("kdialog"),
              (std::vector<std::string>{"--getopenfilename", "/home/u", "--title", kTitle}));
}

TEST_F(FileChooserTest, CancelAndFailureGiveNothing) {
    InstallStandIn("zenity", "", 1);
    EventRecorder<WindowEvent> told;
    EXPECT_EQ(ChooseToTheEnd("Select File", "/tmp", 0), "");
    EXPECT_TRUE(told.Take().empty());  // a cancel is no news
    InstallStandIn("zenity", "half an answer", 5);
    EXPECT_EQ(ChooseToTheEnd("Select File", "/tmp", 0), "");
    const auto failed = told.All<WindowEvents::FileChooserFailed>();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].program, "zenity");
    EXPECT_EQ(failed[0].status, 5);
}

TEST_F(FileChooserTest, NoChooserInstalledIsTold) {
    EventRecorder<WindowEvent> told;
    EXPECT_EQ(ChooseToTheEnd("Select File", "/tmp", 0), "not started");
    EXPECT_EQ(told.Count<WindowEvents::FileChooserMissing>(), 1u);
    EXPECT_EQ(told.Events().size(), 1u);
}

// The chooser runs beside the program: opening it returns at once, nothing wakes the wait while
// the user browses, a second one is refused, and closing it ends the process.
TEST_F(FileChooserTest, AnOpenChooserKeepsNoOneWaitingAndIsClosedOnRequest) {
    const std::string file = directory + "/zenity";
    std::ofstream(file) << "#!/bin/sh\necho $$ > \"$0.pid\"\nexec /bin/sleep 600\n";
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
    ASSERT_TRUE(TwStartFileChooser("Select File", "/tmp", 0));
    EXPECT_TRUE(TwFileChooserRunning());
    EXPECT_FALSE(TwStartFileChooser("Select File", "/tmp", 0));
    pid_t pid = 0;
    for (int tries = 0; tries < 500 && pid == 0; ++tries) {
        std::ifstream(file + ".pid") >> pid;
        pollfd none{-1, 0, 0};
        poll(&none, 0, 10);  // the stand-in writes its number as it starts
    }
    ASSERT_GT(pid, 0);
    pollfd watched{static_cast<int>(TwFileChooserWaitHandle()), POLLIN, 0};
    EXPECT_EQ(poll(&watched, 1, 0), 0);
    std::string path;
    EXPECT_FALSE(TwFileChooserEnded(path));

    TwStopFileChooser();
    EXPECT_FALSE(TwFileChooserRunning());
    EXPECT_EQ(TwFileChooserWaitHandle(), -1);
    EXPECT_NE(kill(pid, 0), 0) << "the chooser is gone";
    EXPECT_FALSE(TwFileChooserEnded(path));
    unlink((file + ".pid").c_str());
}

}  // namespace
