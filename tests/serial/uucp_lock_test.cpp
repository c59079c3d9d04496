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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "serial/port_open_problem.h"
#include "serial/serial_events.h"
#include "serial/serial_port.h"
#include "support/event_recorder.h"
#include "support/holding_program.h"
#include "support/own_lock_directory.h"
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
        UseOwnLockDirectory();
        std::error_code ignored;
        std::filesystem::remove_all(ownDir, ignored);
        std::filesystem::remove_all(otherDir, ignored);
    }
    void PlantLock(const std::string& directory, int pid) {
        std::ofstream(directory + "/" + name)
            << std::string(10 - std::to_string(pid).size(), ' ') << pid << "\n";
    }
    // Opens port 1; returns whether it opened.
    bool Open() { return port.Open(1); }

    PseudoTerminal pty;
    SerialPort port;
    std::string ownDir;
    std::string otherDir;
    std::string name;
};

// The tests' ports keep their lock files in the run's own folder: the machine's lock
// directories, where other programs' lock files are (one may name this pseudo-terminal's
// number for a process of its own), are neither read nor written.
TEST(TestLockDirectory, APortOpenedInATestLocksItInAFolderOfTheTestsOwn) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    SetPortCandidates({pty.SlavePath()});
    const std::string name = "LCK.." + pty.SlavePath().substr(pty.SlavePath().rfind('/') + 1);
    SerialPort port;
    ASSERT_TRUE(port.Open(1));
    const auto namesUs = [](const std::string& path) {
        return Exists(path) && std::atoi(ReadFile(path).c_str()) == getpid();
    };
    EXPECT_FALSE(namesUs("/var/lock/" + name));
    EXPECT_FALSE(namesUs("/run/lock/" + name));
    EXPECT_TRUE(namesUs(OwnLockDirectory() + "/" + name));
    port.Close();
}

TEST_F(UucpLockTest, APortWhoseLockNamesALiveProcessIsNeitherFoundNorOpened) {
    PlantLock(otherDir, 1);  // init lives as long as the system
    EXPECT_EQ(UucpLockHolder(pty.SlavePath()), 1);
    EXPECT_FALSE(Open());
    EventRecorder<SerialEvent> told;
    EXPECT_TRUE(EnumerateComPorts().empty());
    const std::vector<PortNotUsable> refused = told.All<PortNotUsable>();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].problem.failure, PortOpenFailure::InUse);
    // The lock file names its holder.
    EXPECT_EQ(refused[0].problem.holderPid, 1);
    const std::string said = DescribeOpenProblem(refused[0].problem);
    EXPECT_EQ(said.substr(said.size() - 9), ", pid 1).") << said;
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
    EventRecorder<SerialEvent> told;
    ASSERT_TRUE(Open());
    const std::vector<LockFileUnwritable> said = told.All<LockFileUnwritable>();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].directories,
              (std::vector<std::string>{ownDir + "/missing", otherDir + "/missing"}));
    told.Clear();
    port.Close();
    ASSERT_TRUE(Open());
    EXPECT_EQ(told.Count<LockFileUnwritable>(), 0u);
}

TEST_F(UucpLockTest, APortAnotherProgramHoldsExclusivelyIsRefusedEvenToRoot) {
    {
        HoldingProgram holder(pty.SlavePath(), false);
        ASSERT_TRUE(holder.holding);
        EXPECT_FALSE(Open());
    }
    // The flag it left behind holds nothing once it is gone (an unprivileged open the kernel
    // refuses by the flag itself, until it is cleared).
    if (geteuid() != 0) {
        ASSERT_EQ(ioctl(pty.SlaveFd(), TIOCNXCL), 0);
    }
    EXPECT_TRUE(Open());
}

}  // namespace
