// The web panel's API as a script uses it, on the box: --headless --web on a port of the
// system's choosing, against the simulated transceiver, over a real socket of the loopback.
// It runs on every target (a cross build's under qemu-user), where the browser's tests cannot.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_session.h"
#include "support/child_process.h"
#include "support/simulated_transceiver.h"

namespace {

struct Reply {
    int status = 0;
    std::string body;
};

// One HTTP/1.1 request with `Connection: close`, read to the end.
Reply Request(int port, const std::string& method, const std::string& target,
              const std::string& token, const std::string& body = "") {
    Reply reply;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return reply;
    }
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                "Authorization: Bearer " + token + "\r\n" +
                                "Content-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return reply;
    }
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    if (answer.rfind("HTTP/1.1 ", 0) == 0) {
        reply.status = std::stoi(answer.substr(9, 3));
    }
    const size_t bodyAt = answer.find("\r\n\r\n");
    if (bodyAt != std::string::npos) {
        reply.body = answer.substr(bodyAt + 4);
    }
    return reply;
}

// A port of the loopback nobody listens on now, as the system picks one.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

TEST(WebApi, AScriptReadsTheStateAndTypesAndAWrongTokenIsRefused) {
    auto device = StartSimulatedTransceiver();
    ASSERT_NE(device, nullptr);
    const std::string scratch = TestScratchDir();
    const std::string keyboard = scratch + "/keyboard";
    unlink(keyboard.c_str());
    ASSERT_EQ(mkfifo(keyboard.c_str(), 0600), 0);
    std::filesystem::create_directories(scratch + "/state");
    char runtime[] = "/tmp/fm77av-web-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    const int port = FreePort();
    ASSERT_GT(port, 0);
    ChildProcess program;
    ASSERT_TRUE(program.Start(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "--", EMULATOR_PATH, "--headless",
         "--keyboard", keyboard, "--web", "127.0.0.1:" + std::to_string(port), device->path},
        {"RUNTIME_DIRECTORY=" + std::string(runtime), "STATE_DIRECTORY=" + scratch + "/state"}));
    // Real time: the program's start-up, slow under qemu on a busy machine.
    ASSERT_NE(program.WaitForOutput("Ready on port", 60000), std::string::npos) << program.Output();
    // The start line names the page; the token, never printed to a pipe, is read where the box
    // keeps it.
    const std::string& console = program.Output();
    ASSERT_NE(console.find("Web panel on http://127.0.0.1:" + std::to_string(port) + "/"),
              std::string::npos)
        << console;
    std::string token;
    std::getline(std::ifstream(scratch + "/state/web-token"), token);
    ASSERT_EQ(token.size(), 64u) << console;

    const Reply state = Request(port, "GET", "/api/state", token);
    EXPECT_EQ(state.status, 200);
    EXPECT_NE(state.body.find("\"status\":\"Ready\""), std::string::npos) << state.body;
    EXPECT_EQ(Request(port, "POST", "/api/type", token, "ab").status, 202);
    EXPECT_EQ(device->WaitForKeyEvents(4, 30000),
              StrokeEvents({StrokeEvents("A"), StrokeEvents("B")}));
    EXPECT_EQ(Request(port, "GET", "/api/state", token + "x").status, 401);

    program.Signal(SIGTERM);
    int status = -1;
    EXPECT_TRUE(program.WaitForExit(30000, status));
    EXPECT_EQ(status, 0) << program.Output();
    std::filesystem::remove_all(runtime);
}

}  // namespace
