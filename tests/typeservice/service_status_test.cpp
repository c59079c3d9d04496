// What systemd is told: the status line each event of the port scan leaves, and the datagrams
// that reach a notify socket as systemd's own would receive them.
#include "typeservice/service_status.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pairs events with the line expected for them; an empty optional stands for an event that leaves
// the status as it was.
TEST(ServiceStatus, EachEventOfTheConnectionLeavesItsLine) {
    using namespace AppEvents;
    const std::string tty = "/dev/ttyUSB0";
    const std::vector<std::pair<AppEvent, std::optional<std::string>>> cases = {
        {ReadyOnPort{1, tty}, "Ready on /dev/ttyUSB0"},
        {TryingPort{2, tty}, "Trying /dev/ttyUSB0"},
        {LostDevice{1, tty}, "Lost /dev/ttyUSB0, waiting for it to come back"},
        {DeviceBack{tty}, "Connecting to /dev/ttyUSB0 again"},
        {NoTransceiverAnswered{1, tty}, "No transceiver answered on /dev/ttyUSB0"},
        {DeviceFailedStartingUp{1, tty}, "The device at /dev/ttyUSB0 failed starting up"},
        {PortNotOpened{1, tty, "busy"}, "Cannot open /dev/ttyUSB0"},
        {NoPortOpened{}, "No serial device could be opened"},
        {WaitingForAdapter{}, "Waiting for a USB serial adapter"},
        {WaitingForFreePort{tty, "minicom", 1234},
         "/dev/ttyUSB0 is in use by minicom (pid 1234); trying again"},
        {PortFreeAgain{tty}, "Connecting to /dev/ttyUSB0"},
        {Heartbeat{}, std::nullopt},
        {TypingStopped{}, std::nullopt},
    };
    for (const auto& [event, status] : cases) {
        // On a failure the event's index in the variant tells which case it was.
        EXPECT_EQ(ServiceStatusOf(event), status) << event.index();
    }
}

// The test plays systemd: it binds a datagram socket, names it in the environment, lets a
// ServiceStatus live through three events, and then reads what queued up.
TEST(ServiceStatus, SystemdHearsReadyTheStatusesAndStopping) {
    // The scratch folder's path is too long for a socket's address.
    char folder[] = "/tmp/fm77av-notify-XXXXXX";
    // mkdtemp writes the unique name over the X's, so the folder is a writable array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/notify";
    const int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Strictly less, which leaves room for the terminating zero that strcpy adds below.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Set before the ServiceStatus exists, because its first datagram is expected ahead of any
    // event.
    setenv("NOTIFY_SOCKET", path.c_str(), 1);
    {
        // The block bounds its life: the stopping datagram comes from its destruction, as no event
        // asks for it.
        const ServiceStatus status;
        EmitEvent<AppEvent>(AppEvents::TryingPort{1, "/dev/ttyUSB0"});
        // Has no status line, so three events leave two status datagrams between the first and the
        // last.
        EmitEvent<AppEvent>(AppEvents::Heartbeat{});
        EmitEvent<AppEvent>(AppEvents::ReadyOnPort{1, "/dev/ttyUSB0"});
    }
    unsetenv("NOTIFY_SOCKET");
    std::vector<std::string> heard;
    char datagram[512];
    // One recv takes one datagram, so the boundaries between messages are kept. Once the queue is
    // empty the call fails instead of waiting, and the loop ends.
    for (ssize_t count; (count = recv(listener, datagram, sizeof datagram, MSG_DONTWAIT)) > 0;) {
        heard.emplace_back(datagram, static_cast<size_t>(count));
    }
    close(listener);
    unlink(path.c_str());
    rmdir(folder);
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "READY=1\nSTATUS=Looking for the transceiver", "STATUS=Trying /dev/ttyUSB0",
                  "STATUS=Ready on /dev/ttyUSB0", "STOPPING=1\nSTATUS=Stopping"}));
}

}  // namespace
