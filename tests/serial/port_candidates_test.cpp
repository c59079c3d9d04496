// Port numbers over device paths given by the user.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "serial/port_open_problem.h"
#include "serial/serial_events.h"
#include "serial/serial_port.h"
#include "serial/system_serial_devices.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"
#include "support/test_environment.h"

namespace {

// What the port search told, event by event, in a few words each.
std::vector<std::string> SearchOf(const std::function<void()>& action) {
    std::vector<std::string> said;
    for (const SerialEvent& event : EventsOf<SerialEvent>(action)) {
        if (const auto* testing = std::get_if<PortTesting>(&event)) {
            said.push_back("testing " + testing->path);
        } else if (const auto* found = std::get_if<PortFound>(&event)) {
            said.push_back("found " + std::to_string(found->portNumber) + " " + found->path +
                           (found->description.empty() ? "" : " (" + found->description + ")"));
        } else if (const auto* refused = std::get_if<PortNotUsable>(&event)) {
            said.push_back("refused " + DescribeOpenProblem(refused->problem));
        } else {
            said.push_back("other");
        }
    }
    return said;
}

TEST(PortCandidates, NumbersFollowTheGivenPathsAndOnlyFreeDevicesAreFound) {
    PseudoTerminal first;
    PseudoTerminal held;
    PseudoTerminal last;
    const std::string fileName = TestScratchDir() + "/not-a-serial-device";
    const int fileFd = open(fileName.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fileFd, 0);
    SetPortCandidates({first.SlavePath(), "/dev/this-device-does-not-exist", held.SlavePath(),
                       fileName, last.SlavePath()});
    EXPECT_EQ(PortDevicePath(1), first.SlavePath());
    EXPECT_EQ(PortDevicePath(5), last.SlavePath());
    EXPECT_EQ(PortDevicePath(0), "");
    EXPECT_EQ(PortDevicePath(6), "");

    SerialPort other;  // another program's hold on port 3
    ASSERT_TRUE(other.Open(3));

    std::vector<int> found;
    EXPECT_EQ(SearchOf([&] { found = EnumerateComPorts(); }),
              (std::vector<std::string>{
                  "testing " + first.SlavePath(),
                  "found 1 " + first.SlavePath(),
                  "testing /dev/this-device-does-not-exist",
                  "refused /dev/this-device-does-not-exist does not exist.",
                  "testing " + held.SlavePath(),
                  "refused " + held.SlavePath() + " is in use by another program.",
                  "testing " + fileName,
                  "refused " + fileName + " is not a serial device.",
                  "testing " + last.SlavePath(),
                  "found 5 " + last.SlavePath(),
              }));
    EXPECT_EQ(found, (std::vector<int>{1, 5}));
    // The reasons stay for the panel, also from a later failed open.
    EXPECT_EQ(LastOpenProblem(1).failure, PortOpenFailure::None);
    EXPECT_EQ(LastOpenProblem(2).failure, PortOpenFailure::NoSuchDevice);
    EXPECT_EQ(LastOpenProblem(4).failure, PortOpenFailure::NotASerialDevice);
    SerialPort port;
    EXPECT_FALSE(port.Open(3));
    EXPECT_EQ(LastOpenProblem(3).failure, PortOpenFailure::InUse);
    EXPECT_EQ(LastOpenProblem(3).path, held.SlavePath());
    close(fileFd);
}

// A path from outside (an argument, a link's name) is told as it is: showing it is the sink's
// business (the console escapes it).
TEST(PortCandidates, PathsAreToldAsTheyAre) {
    PseudoTerminal device;
    const std::string scratch = TestScratchDir();
    const std::string link = scratch + "/tty\x1b[2J\x07";
    std::filesystem::create_symlink(device.SlavePath(), link);
    SetPortCandidates({"/dev/no-such\x1b]0;title\x07", link});

    std::vector<int> found;
    EXPECT_EQ(SearchOf([&] { found = EnumerateComPorts(); }),
              (std::vector<std::string>{
                  "testing /dev/no-such\x1b]0;title\x07",
                  "refused /dev/no-such\x1b]0;title\x07 does not exist.",
                  "testing " + link,
                  "found 2 " + link,
              }));
    EXPECT_EQ(found, (std::vector<int>{2}));
}

TEST(PortCandidates, AtMost31AreNumbered) {
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back("/dev/none" + std::to_string(i));
    }
    EXPECT_EQ(EventsOf<SerialEvent>([&] { SetPortCandidates(paths); }),
              std::vector<SerialEvent>{PortCandidatesCut{31}});
    EXPECT_EQ(PortDevicePath(31), "/dev/none30");
    EXPECT_EQ(PortDevicePath(32), "");
}

// Runs `body` in a forked child as an unprivileged user (root, who may open any device, gives
// its rights up there; anyone else is one already). Returns the child's standard output, and
// in `status` its exit status (-1 when it did not end normally).
std::string RunUnprivileged(int (*body)(const std::string&), const std::string& argument,
                            int& status) {
    int output[2];
    if (pipe(output) != 0) {
        status = -1;
        return {};
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
            const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
                _exit(100);
            }
        }
        const int code = body(argument);
        std::fflush(stdout);
        _exit(code);
    }
    close(output[1]);
    std::string text;
    char buffer[1024];
    ssize_t got;
    while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
    int raw = 0;
    status =
        child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return text;
}

// Exits 0 when no port was found and the reason kept for the port is the permission; prints
// the reasons told.
int EnumerateOnly(const std::string& path) {
    SetPortCandidates({path});
    EventRecorder<SerialEvent> told;
    const bool none = EnumerateComPorts().empty();
    for (const PortNotUsable& refused : told.All<PortNotUsable>()) {
        std::printf("%s\n", DescribeOpenProblem(refused.problem).c_str());
    }
    if (!none) {
        return 1;
    }
    return LastOpenProblem(1).failure == PortOpenFailure::NoPermission ? 0 : 2;
}

TEST(PortCandidates, ADeviceWithoutPermissionIsNamedWithTheWayToGetAccess) {
    PseudoTerminal pty;
    ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0), 0);
    int status = -1;
    const std::string output = RunUnprivileged(EnumerateOnly, pty.SlavePath(), status);
    ASSERT_NE(status, 100) << "could not become an unprivileged user";
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("No permission to open " + pty.SlavePath()), std::string::npos) << output;
    // The pseudo-terminal's group may not read it either, so joining the group would not help.
    EXPECT_EQ(output.find("usermod"), std::string::npos) << output;
}

// A /sys/class/tty as a kernel of 6.5 or later lays it out: each tty's device is a serial-core
// port (driver "port") whatever the hardware, so only the UART type tells an empty legacy port.
// The automatic scan takes the USB adapters alone; the on-board UARTs are listed apart.
TEST(SystemSerialDevices, OnlyPresentPortsCountAndOnBoardOnesAreListedApart) {
    namespace fs = std::filesystem;
    const fs::path root = TestScratchDir();
    struct Tty {
        const char* name;
        const char* device;  // below root/devices; empty: virtual
        const char* type;    // empty: no type attribute
    };
    const Tty ttys[] = {
        {"tty1", "", ""},
        {"console", "", ""},
        {"ttyS0", "pnp0/00:00/00:00:0/00:00:0.0", "4"},
        {"ttyS1", "platform/serial8250/serial8250:0/serial8250:0.1", "0"},
        {"ttyS2", "platform/serial8250/serial8250:0/serial8250:0.2", "4"},
        {"ttyS10", "platform/serial8250/serial8250:0/serial8250:0.10", "4"},
        {"ttyS31", "platform/serial8250/serial8250:0/serial8250:0.31", "0"},
        {"ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0", ""},
        {"ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", ""},
        {"ttyAMA0", "platform/fe201000.serial/fe201000.serial:0/fe201000.serial:0.0", "32"},
    };
    for (const Tty& tty : ttys) {
        const fs::path entry = root / "class/tty" / tty.name;
        fs::create_directories(entry);
        if (*tty.device) {
            fs::create_directories(root / "devices" / tty.device);
            fs::create_directory_symlink(root / "devices" / tty.device, entry / "device");
        }
        if (*tty.type) {
            std::ofstream(entry / "type") << tty.type << "\n";
        }
    }
    EXPECT_EQ(ListSystemSerialDevices((root / "class/tty").string()),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0"}));
    EXPECT_EQ(
        ListOnBoardSerialPorts((root / "class/tty").string()),
        (std::vector<std::string>{"/dev/ttyAMA0", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10"}));
    fs::remove_all(root);
}

}  // namespace
