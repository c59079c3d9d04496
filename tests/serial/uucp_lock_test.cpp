// Ports marked by other programs' UUCP lock files, and our own lock file, in lock directories
// of the test's own; ports held exclusively by another program (TIOCEXCL).
#include "uucp_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The id of a process that has ended and been reaped.
int EndedProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

class UucpLockTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.IsOpen());
        char first[] = "/tmp/fm77av-lockXXXXXX";
        char second[] = "/tmp/fm77av-lockXXXXXX";
        ASSERT_NE(mkdtemp(first), nullptr);
        ASSERT_NE(mkdtemp(second), nullptr);
        ownDir = first;
        otherDir = second;
        SetUucpLockDirectories({ownDir, otherDir});
        SetPortCandidates({pty.SlavePath()});
        name = "LCK.." + pty.SlavePath().substr(pty.SlavePath().rfind('/') + 1);
    }
    void TearDown() override {
        SetUucpLockDirectories({"/var/lock", "/run/lock"});
        std::system(("rm -rf " + ownDir + " " + otherDir).c_str());
    }
    void PlantLock(const std::string& directory, int pid) {
        std::ofstream(directory + "/" + name)
            << std::string(10 - std::to_string(pid).size(), ' ') << pid << "\n";
    }
    // Opens port 1; returns whether it opened and what it printed.
    bool Open(std::string* console = nullptr) {
        testing::internal::CaptureStdout();
        const bool opened = port.Open(1);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (console != nullptr) {
            *console = printed;
        }
        return opened;
    }

    PseudoTerminal pty;
    SerialPort port;
    std::string ownDir;
    std::string otherDir;
    std::string name;
};

TEST_F(UucpLockTest, APortWhoseLockNamesALiveProcessIsNeitherFoundNorOpened) {
    PlantLock(otherDir, 1);  // init lives as long as the system
    EXPECT_EQ(UucpLockHolder(pty.SlavePath()), 1);
    EXPECT_FALSE(Open());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(EnumerateComPorts().empty());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("is in use by another program"),
              std::string::npos);
    EXPECT_FALSE(Exists(ownDir + "/" + name));
}

TEST_F(UucpLockTest, AStaleLockIsReplacedByOursWhichClosingRemoves) {
    PlantLock(ownDir, EndedProcess());
    EXPECT_EQ(UucpLockHolder(pty.SlavePath()), 0);
    ASSERT_TRUE(Open());
    EXPECT_EQ(std::stoi(ReadFile(ownDir + "/" + name)), getpid());
    EXPECT_EQ(ReadFile(ownDir + "/" + name).size(), 11u);  // ten digits and a line end
    EXPECT_FALSE(Exists(otherDir + "/" + name));
    port.Close();
    EXPECT_FALSE(Exists(ownDir + "/" + name));
}

TEST_F(UucpLockTest, ALinkToTheDeviceSharesItsLock) {
    const std::string link = ownDir + "/by-id-link";
    ASSERT_EQ(symlink(pty.SlavePath().c_str(), link.c_str()), 0);
    SetPortCandidates({link});
    PlantLock(otherDir, 1);
    EXPECT_FALSE(Open());
}

TEST_F(UucpLockTest, LockDirectoriesThatCannotBeWrittenAreSaidOnceAndDoNotStopTheOpen) {
    SetUucpLockDirectories({ownDir + "/missing", otherDir + "/missing"});
    std::string console;
    ASSERT_TRUE(Open(&console));
    EXPECT_NE(console.find("No lock file can be written in " + ownDir + "/missing or " + otherDir +
                           "/missing; serial ports are used without one.\n"),
              std::string::npos)
        << console;
    port.Close();
    ASSERT_TRUE(Open(&console));
    EXPECT_EQ(console.find("No lock file"), std::string::npos);
}

TEST_F(UucpLockTest, APortAnotherProgramHoldsExclusivelyIsRefusedEvenToRoot) {
    ASSERT_EQ(ioctl(pty.SlaveFd(), TIOCEXCL), 0);
    EXPECT_FALSE(Open());
    ASSERT_EQ(ioctl(pty.SlaveFd(), TIOCNXCL), 0);
    EXPECT_TRUE(Open());
}

}  // namespace
