// Why a device did not open, told apart and put in words; the stable names of a device.
#include "serial/port_open_problem.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "serial/system_serial_devices.h"
#include "support/holding_program.h"
#include "support/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;

struct ScratchDirectory {
    ScratchDirectory() {
        char pattern[] = "/tmp/fm77av-serial-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchDirectory() { fs::remove_all(path); }
    fs::path path;
};

// A group the test may give its own pseudo-terminal, other than dialout, so the hint is seen
// to name the device's group.
bool ChooseGroup(gid_t& gid, std::string& name) {
    if (geteuid() == 0) {
        const group* uucp = getgrnam("uucp");
        if (uucp == nullptr) {
            return false;
        }
        gid = uucp->gr_gid;
    } else {
        gid = getegid();
    }
    const group* entry = getgrgid(gid);
    if (entry == nullptr || gid == 0 || std::string(entry->gr_name) == "dialout") {
        return false;
    }
    name = entry->gr_name;
    return true;
}

struct ProblemCase {
    std::string path;
    int error;
    PortOpenFailure failure;
    std::string line;
};

TEST(PortOpenProblem, EachFailureIsToldApartAndSaidPlainly) {
    ScratchDirectory scratch;
    const std::string file = (scratch.path / "file").string();
    std::ofstream(file) << "text";
    PseudoTerminal pty;
    const std::string& tty = pty.SlavePath();
    const ProblemCase cases[] = {
        {"/dev/no-such-serial-device", ENOENT, PortOpenFailure::NoSuchDevice,
         "/dev/no-such-serial-device does not exist."},
        {scratch.path.string(), EISDIR, PortOpenFailure::IsDirectory,
         scratch.path.string() + " is a directory, not a serial device."},
        {file, ENOTTY, PortOpenFailure::NotASerialDevice, file + " is not a serial device."},
        // A file the user may not write is still no serial device.
        {file, EACCES, PortOpenFailure::NotASerialDevice, file + " is not a serial device."},
        {tty, ENOTTY, PortOpenFailure::NotASerialDevice, tty + " is not a serial device."},
        {tty, EWOULDBLOCK, PortOpenFailure::InUse, tty + " is in use by another program."},
        {tty, EBUSY, PortOpenFailure::InUse, tty + " is in use by another program."},
        {tty, EIO, PortOpenFailure::OtherError, "Cannot open " + tty + ": Input/output error."},
    };
    for (const ProblemCase& problemCase : cases) {
        SCOPED_TRACE(problemCase.line);
        const PortOpenProblem problem = ClassifyOpenFailure(problemCase.path, problemCase.error);
        EXPECT_EQ(problem.failure, problemCase.failure);
        EXPECT_EQ(DescribeOpenProblem(problem), problemCase.line);
    }
    EXPECT_EQ(DescribeOpenProblem(ProbeDevice(tty)), "");
    EXPECT_EQ(ProbeDevice("/dev/no-such-serial-device").failure, PortOpenFailure::NoSuchDevice);
}

// "In use" is decided by who has the device open, not by the exclusive flag alone: a flag left
// by a program that is gone (killed, or its line hung up before it could clear it) does not
// keep the port, and a program that does hold it is named.
TEST(PortInUse, AnExclusiveFlagNobodyHoldsIsTakenAndAHolderIsNamed) {
    PseudoTerminal pty;
    const std::string& tty = pty.SlavePath();
    if (geteuid() == 0) {
        // Set, and never cleared, by a program that ended: our own descriptor does not count.
        ASSERT_EQ(ioctl(pty.SlaveFd(), TIOCEXCL), 0);
        EXPECT_EQ(ProbeDevice(tty).failure, PortOpenFailure::None);
    }
    for (const bool withFlock : {false, true}) {
        SCOPED_TRACE(withFlock ? "flock and TIOCEXCL" : "TIOCEXCL");
        HoldingProgram holder(tty, withFlock);
        ASSERT_TRUE(holder.holding);
        const PortOpenProblem problem = ProbeDevice(tty);
        EXPECT_EQ(problem.failure, PortOpenFailure::InUse);
        EXPECT_EQ(DescribeOpenProblem(problem),
                  tty + " is in use by another program (fm77av-holder, pid " +
                      std::to_string(holder.pid) + ").");
    }
    if (geteuid() != 0) {
        ASSERT_EQ(ioctl(pty.SlaveFd(), TIOCNXCL), 0);  // as the kernel refuses us by it
    }
    EXPECT_EQ(ProbeDevice(tty).failure, PortOpenFailure::None);
}

TEST(PortOpenProblem, ThePermissionHintNamesTheDevicesOwnGroupWhenThatGroupMayOpenIt) {
    gid_t gid = 0;
    std::string name;
    if (!ChooseGroup(gid, name)) {
        GTEST_SKIP() << "no group to give the pseudo-terminal";
    }
    PseudoTerminal pty;
    const std::string& tty = pty.SlavePath();
    ASSERT_EQ(chown(tty.c_str(), static_cast<uid_t>(-1), gid), 0);
    ASSERT_EQ(chmod(tty.c_str(), 0660), 0);
    PortOpenProblem problem = ClassifyOpenFailure(tty, EACCES);
    EXPECT_EQ(problem.failure, PortOpenFailure::NoPermission);
    EXPECT_EQ(DescribeOpenProblem(problem), "No permission to open " + tty + ": join the " + name +
                                                " group (sudo usermod -aG " + name +
                                                " $USER), then log in again.");
    // Open to its owner alone: no group helps.
    ASSERT_EQ(chmod(tty.c_str(), 0600), 0);
    EXPECT_EQ(DescribeOpenProblem(ClassifyOpenFailure(tty, EACCES)),
              "No permission to open " + tty + " (group " + name + "): Permission denied.");
}

TEST(PortOpenProblem, ThePanelWordsForTheReasons) {
    EXPECT_STREQ(OpenFailureWords(PortOpenFailure::NoPermission), "NO PERMISSION");
    EXPECT_STREQ(OpenFailureWords(PortOpenFailure::NotASerialDevice), "NOT A SERIAL DEVICE");
    EXPECT_STREQ(OpenFailureWords(PortOpenFailure::IsDirectory), "NOT A SERIAL DEVICE");
    EXPECT_STREQ(OpenFailureWords(PortOpenFailure::InUse), "PORT IN USE");
    EXPECT_STREQ(OpenFailureWords(PortOpenFailure::None), "");
}

TEST(SerialByIdNames, TheLinksThatLeadToTheDevice) {
    ScratchDirectory byId;
    PseudoTerminal pty;
    fs::create_symlink(pty.SlavePath(), byId.path / "usb-Maker_Adapter_B-if00-port0");
    fs::create_symlink("/dev/null", byId.path / "usb-Other-if00-port0");
    fs::create_symlink(pty.SlavePath(), byId.path / "usb-Maker_Adapter_A-if00-port0");
    fs::create_symlink("/dev/gone", byId.path / "usb-Gone-if00-port0");
    EXPECT_EQ(SerialByIdNames(pty.SlavePath(), byId.path.string()),
              (std::vector<std::string>{(byId.path / "usb-Maker_Adapter_A-if00-port0").string(),
                                        (byId.path / "usb-Maker_Adapter_B-if00-port0").string()}));
    EXPECT_TRUE(SerialByIdNames("/dev/no-such-serial-device", byId.path.string()).empty());
    EXPECT_TRUE(SerialByIdNames(pty.SlavePath(), (byId.path / "missing").string()).empty());
}

}  // namespace
