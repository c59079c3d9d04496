// --type handed to a running headless instance: the real program started with --headless and
// no display against the simulated transceiver, then --type run as a second program that finds
// it on its socket. What the FM77AV gets, the client's output and statuses, and the instance
// still running after clients that stop, crowd in or send rubbish.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "e2e_session.h"
#include "support/child_process.h"

namespace {

// Each test gets its own device, runtime folder and headless instance, so nothing typed or refused
// in one test shows in another. Clients are separate processes started with the same Environment()
// as the instance: the shared RUNTIME_DIRECTORY is what leads them to its socket, as they are
// given no device.
class TypeServiceE2e : public testing::Test {
  protected:
    void SetUp() override {
        // A socket's address is short: the runtime folder sits in /tmp, not the scratch folder.
        char folder[] = "/tmp/fm77av-e2e-XXXXXX";
        // mkdtemp puts the name it made into the array itself, so the array must be writable and
        // is copied to runtime only afterwards.
        ASSERT_NE(mkdtemp(folder), nullptr);
        runtime = folder;
        device = StartSimulatedTransceiver({});
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(instance.Start(Command({"--headless", device->path}), Environment()));
        // Waiting here keeps a client from starting before the port is up. The socket line below
        // is looked for without a wait, so the instance must print it before it says it is ready.
        ASSERT_NE(instance.WaitForOutput("Ready on port 1", 20000), std::string::npos)
            << instance.Output();
        ASSERT_NE(instance.Output().find("Texts to type are taken on " + runtime +
                                         "/fm77av-keyboard.sock\n"),
                  std::string::npos)
            << instance.Output();
    }
    void TearDown() override {
        // Googletest runs this even when SetUp failed, so the instance may never have started. A
        // running one is stopped and waited for before its folder is deleted, as its socket lies
        // there.
        if (instance.Running()) {
            instance.Signal(SIGTERM);
            int status = -1;
            EXPECT_TRUE(instance.WaitForExit(10000, status));
        }
        std::filesystem::remove_all(runtime);
    }

    // The program with no display to reach, as over SSH.
    static std::vector<std::string> Command(const std::vector<std::string>& arguments) {
        // XDG_RUNTIME_DIR is taken out so that the runtime folder of whoever runs the tests plays
        // no part. The "--" ends env's own options, and what follows is the program and its
        // arguments.
        std::vector<std::string> argv = {
            "env", "-u",         "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR",
            "--",  EMULATOR_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    std::vector<std::string> Environment() const { return {"RUNTIME_DIRECTORY=" + runtime}; }
    std::string File(const std::string& name, const std::string& bytes) const {
        const std::string path = TestScratchDir() + "/" + name;
        // Binary mode keeps CR LF as written. The unnamed stream closes at the end of this
        // statement, so the file is complete before a client is given its path.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::vector<std::string> Heard(size_t from = 0) { return device->KeyEventsAfter(from); }
    // Looks at the key events since the device started, so in a test with several clients a key
    // left down by an earlier one is found too.
    void ExpectNothingHeld() {
        std::vector<std::string> releasedUnpressed;
        EXPECT_TRUE(KeysLeftHeld(Heard(), &releasedUnpressed).empty())
            << testing::PrintToString(KeysLeftHeld(Heard()));
        EXPECT_TRUE(releasedUnpressed.empty()) << testing::PrintToString(releasedUnpressed);
    }

    std::string runtime;
    std::unique_ptr<SimulatedTransceiver> device;
    ChildProcess instance;
};

TEST_F(TypeServiceE2e, TypeFindsTheRunningInstanceWhichTypesTheText) {
    const std::string file = File("listing.bas", "AB\r\nc\n");
    ChildProcess client;
    ASSERT_TRUE(client.Start(Command({"--type", file, "--basic"}), Environment()));
    int status = -1;
    ASSERT_TRUE(client.WaitForExit(30000, status));
    EXPECT_EQ(status, 0) << client.Output() << client.ErrorOutput();
    EXPECT_EQ(Heard(),
              StrokeEvents({StrokeEvents("A", true), StrokeEvents("B", true),
                            StrokeEvents("RETURN"), StrokeEvents("C"), StrokeEvents("RETURN")}));
    // --type's own progress; the instance kept the port, so nothing of opening one.
    const std::string console = client.Output();
    EXPECT_NE(console.find("Line 2 of 2, 6 of 6 characters"), std::string::npos) << console;
    EXPECT_NE(console.find("Typed 6 characters, 2 lines, in "), std::string::npos) << console;
    EXPECT_EQ(console.find("Testing "), std::string::npos) << console;
    EXPECT_NE(instance.Output().find("Typed 6 characters for a client\n"), std::string::npos)
        << instance.Output();

    // Standard input, as `ssh box fm77av-keyboard --type - < listing.bas` gives it.
    const size_t before = device->process.Output().size();
    std::string piped;
    const std::string pipeline = "printf 'xy' | " + ShellCommandFor(EMULATOR_PATH) + " --type -";
    status = RunCommand({"env", "-u", "DISPLAY", "-u", "XDG_RUNTIME_DIR", "sh", "-c", pipeline},
                        30000, &piped, Environment());
    EXPECT_EQ(status, 0) << piped;
    EXPECT_EQ(device->WaitForKeyEvents(4, 5000, before),
              StrokeEvents({StrokeEvents("X"), StrokeEvents("Y")}));
    EXPECT_TRUE(instance.Running());
    ExpectNothingHeld();
}

TEST_F(TypeServiceE2e, CtrlCAtTheClientStopsTheTypingInOrder) {
    const std::string file = File("long.txt", std::string(400, 'x') + "\n");
    ChildProcess client;
    ASSERT_TRUE(client.Start(Command({"--type", file}), Environment()));
    // Six events are three strokes of 400, so the signal arrives with most of the text still to
    // type.
    ASSERT_EQ(device->WaitForKeyEvents(6, 10000).size(), 6u);
    client.Signal(SIGINT);
    int status = -1;
    ASSERT_TRUE(client.WaitForExit(15000, status));
    EXPECT_EQ(status, 130) << client.Output();
    EXPECT_NE(client.Output().find("Typing stopped at line 1 of 1.\n"), std::string::npos)
        << client.Output();
    // Every key let go, far short of the text; the instance goes on, its keys quiet.
    ExpectNothingHeld();
    // Counted once the client has exited and compared again after the instance reports the stop:
    // equal counts mean no key was typed in between.
    const size_t heard = Heard().size();
    EXPECT_LT(heard, 400u * 2);
    ASSERT_NE(instance.WaitForOutput("Typing for a client stopped at character ", 5000),
              std::string::npos);
    EXPECT_TRUE(instance.Running());
    EXPECT_EQ(Heard().size(), heard);

    // SIGTERM stops it the same way; the status is the shell's for it, 128 and 15.
    ChildProcess terminated;
    ASSERT_TRUE(terminated.Start(Command({"--type", file}), Environment()));
    // The offset skips what the first client typed; without it the six events would be found at
    // once and the signal could come before this client types anything.
    ASSERT_EQ(device->WaitForKeyEvents(6, 10000, device->process.Output().size()).size(), 6u);
    terminated.Signal(SIGTERM);
    ASSERT_TRUE(terminated.WaitForExit(15000, status));
    EXPECT_EQ(status, 143) << terminated.Output();
    ExpectNothingHeld();
}

TEST_F(TypeServiceE2e, ASecondClientIsRefusedWhileTheFirstTypes) {
    const std::string file = File("long.txt", std::string(60, 'x'));
    ChildProcess first;
    ASSERT_TRUE(first.Start(Command({"--type", file}), Environment()));
    // A key from the first client proves that the instance is busy with it before the second one
    // asks.
    ASSERT_EQ(device->WaitForKeyEvents(2, 10000).size(), 2u);
    ChildProcess second;
    ASSERT_TRUE(second.Start(Command({"--type", file}), Environment()));
    int status = -1;
    ASSERT_TRUE(second.WaitForExit(10000, status));
    EXPECT_EQ(status, 1);
    // An error of --type: on standard error, after the program's name.
    EXPECT_EQ(second.ErrorOutput(),
              "fm77av-keyboard: Another client is typing at the running instance; try again "
              "when it is done.\n");
    EXPECT_EQ(second.Output(), "");
    ASSERT_TRUE(first.WaitForExit(30000, status));
    EXPECT_EQ(status, 0) << first.Output();
    // 60 characters make 120 events. More would mean that the second client's text got through,
    // fewer that its request disturbed the first.
    EXPECT_EQ(Heard().size(), 60u * 2);
}

// A user the socket refuses (not in the service's group) is told so on standard error, after the
// program's name, as every error of --type; nothing is typed.
TEST_F(TypeServiceE2e, AClientTheSocketRefusesIsToldOnStandardError) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the client as another user";
    }
    std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const std::vector<std::string> command = Command({"--type", File("ok.txt", "ok")});
    argv.insert(argv.end(), command.begin(), command.end());
    ChildProcess client;
    ASSERT_TRUE(client.Start(argv, Environment()));
    int status = -1;
    ASSERT_TRUE(client.WaitForExit(30000, status));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(client.Output(), "");
    EXPECT_EQ(client.ErrorOutput(), "fm77av-keyboard: Cannot reach the running instance at " +
                                        runtime + "/fm77av-keyboard.sock: Permission denied.\n");
    EXPECT_TRUE(Heard().empty());
}

// The instance stopping (SIGTERM) ends a client's typing: it is told so, with status 1.
TEST_F(TypeServiceE2e, AClientWhoseTypingTheInstanceStopsEndsWithStatusOne) {
    std::string text;
    for (int line = 0; line < 40; ++line) {
        text += "ab\n";
    }
    ChildProcess client;
    ASSERT_TRUE(client.Start(Command({"--type", File("long.txt", text)}), Environment()));
    ASSERT_EQ(device->WaitForKeyEvents(6, 10000).size(), 6u);
    instance.Signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(client.WaitForExit(15000, status));
    EXPECT_EQ(status, 1) << client.Output();
    const std::string said = client.ErrorOutput();
    EXPECT_EQ(said.rfind("fm77av-keyboard: Typing stopped at line ", 0), 0u) << said;
    EXPECT_NE(said.find(" of 40 by the running instance.\n"), std::string::npos) << said;
    EXPECT_EQ(client.Output().find("Typed"), std::string::npos) << client.Output();
    ASSERT_TRUE(instance.WaitForExit(10000, status));
    ExpectNothingHeld();
}

// A text posted to the web panel while a client's text is typed takes its place: the client is
// told how far it got and by what, with status 1, and the web's text is typed.
TEST(TypeThroughTheInstance, AClientReplacedByAWebTextIsToldSo) {
    char folder[] = "/tmp/fm77av-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string runtime = folder;
    // A port free a moment ago, for the web panel.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    close(probe);

    std::unique_ptr<SimulatedTransceiver> device = StartSimulatedTransceiver({});
    ASSERT_NE(device, nullptr);
    const std::vector<std::string> environment = {"RUNTIME_DIRECTORY=" + runtime,
                                                  "STATE_DIRECTORY=" + runtime};
    const std::vector<std::string> without = {
        "env", "-u",         "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR",
        "--",  EMULATOR_PATH};
    std::vector<std::string> argv = without;
    argv.insert(argv.end(), {"--headless", "--web", "127.0.0.1:" + port, device->path});
    ChildProcess instance;
    ASSERT_TRUE(instance.Start(argv, environment));
    ASSERT_NE(instance.WaitForOutput("Ready on port 1", 20000), std::string::npos)
        << instance.Output();
    // The token is never printed to a pipe: it is read where the box keeps it.
    std::string token;
    std::getline(std::ifstream(runtime + "/web-token"), token);
    ASSERT_EQ(token.size(), 64u) << instance.Output();

    std::string text;
    for (int line = 0; line < 40; ++line) {
        text += "ab\n";
    }
    const std::string file = TestScratchDir() + "/long.txt";
    std::ofstream(file, std::ios::binary) << text;
    argv = without;
    argv.insert(argv.end(), {"--type", file});
    ChildProcess client;
    ASSERT_TRUE(client.Start(argv, environment));
    ASSERT_EQ(device->WaitForKeyEvents(6, 10000).size(), 6u);
    std::string answer;
    EXPECT_EQ(RunCommand({"curl", "-s", "-X", "POST", "-H", "Authorization: Bearer " + token,
                          "--data-binary", "xy", "http://127.0.0.1:" + port + "/api/type"},
                         10000, &answer),
              0)
        << answer;
    int status = -1;
    ASSERT_TRUE(client.WaitForExit(15000, status));
    EXPECT_EQ(status, 1) << client.Output();
    const std::string said = client.ErrorOutput();
    EXPECT_EQ(said.rfind("fm77av-keyboard: Typing replaced at line ", 0), 0u) << said;
    EXPECT_NE(said.find(" of 40 by a text from the web panel.\n"), std::string::npos) << said;
    // The web's text follows what the client's got.
    ASSERT_NE(device->process.WaitForOutput("release Y\n", 10000), std::string::npos);
    const std::vector<std::string> heard = device->KeyEventsAfter();
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(heard.end() - 4, heard.end()),
              StrokeEvents({StrokeEvents("X"), StrokeEvents("Y")}));
    instance.Signal(SIGTERM);
    ASSERT_TRUE(instance.WaitForExit(10000, status));
    std::filesystem::remove_all(runtime);
}

// The instance's socket spoken to directly: what comes back to `bytes`.
std::string AnswerTo(const std::string& socketPath, const std::vector<uint8_t>& bytes) {
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(connection);
        return "(no connection)";
    }
    // With MSG_NOSIGNAL, an instance that has already closed the connection causes an error here
    // instead of a SIGPIPE that would end the test program.
    send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // The ten seconds apply to each recv, not to the whole answer. On a timeout recv returns -1,
    // the loop ends, and what has arrived so far is returned.
    timeval timeout = {10, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    char chunk[2048];
    for (ssize_t count; (count = recv(connection, chunk, sizeof chunk, 0)) > 0;) {
        answer.append(chunk, static_cast<size_t>(count));
    }
    close(connection);
    return answer;
}

TEST_F(TypeServiceE2e, OversizeAndMalformedRequestsAreRefusedAndTheInstanceGoesOn) {
    const std::string socketPath = runtime + "/fm77av-keyboard.sock";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    // The first request ends in four 0xff bytes, 4294967295 as a number, and the refusal names one
    // less. No text follows them, so the instance must refuse on the announced length alone
    // instead of waiting for the rest.
    const Case cases[] = {
        {"a text of 4 GB",
         {'F', '7', 1, 1, 0xff, 0xff, 0xff, 0xff},
         "a text of 4294967294 bytes, more than the 16777216 that can be typed"},
        {"a web browser",
         {'G', 'E', 'T', ' ', '/', '\r', '\n'},
         "not a message of fm77av-keyboard's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = AnswerTo(socketPath, c.bytes);
        EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
        EXPECT_TRUE(instance.Running());
    }
    EXPECT_NE(instance.Output().find("Refused a client: The running instance refused a text of "),
              std::string::npos)
        << instance.Output();
    // An ordinary client must still be served afterwards. Its O and K have to be the only strokes
    // since the device started, which also shows that the refused requests typed nothing.
    ChildProcess client;
    ASSERT_TRUE(client.Start(Command({"--type", File("ok.txt", "ok")}), Environment()));
    int status = -1;
    ASSERT_TRUE(client.WaitForExit(30000, status));
    EXPECT_EQ(status, 0) << client.Output();
    EXPECT_EQ(Heard(), StrokeEvents({StrokeEvents("O"), StrokeEvents("K")}));
}

}  // namespace

namespace {

// Reads what is there within `timeoutMs`; the bytes read, 0 when nothing came.
size_t ReadWithin(int socket, int timeoutMs) {
    pollfd watched = {socket, POLLIN, 0};
    if (poll(&watched, 1, timeoutMs) <= 0) {
        return 0;
    }
    char chunk[4096];
    const ssize_t count = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
    return count > 0 ? static_cast<size_t>(count) : 0;
}

// An instance that takes the request and never answers, not even the stop the first Ctrl+C
// asks for: the second Ctrl+C still ends the client at once.
TEST(TypeClientE2e, ASecondCtrlCEndsTheClientAtOnceWhenTheInstanceDoesNotAnswer) {
    char folder[] = "/tmp/fm77av-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string runtime = folder;
    const std::string path = runtime + "/fm77av-keyboard.sock";
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 1), 0);
    const std::string file = TestScratchDir() + "/silent.txt";
    std::ofstream(file) << "abc\n";

    ChildProcess client;
    ASSERT_TRUE(client.Start({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                              "XDG_RUNTIME_DIR", "--", EMULATOR_PATH, "--type", file},
                             {"RUNTIME_DIRECTORY=" + runtime}));
    // The client first looks whether anyone listens (a connection it closes), then connects
    // again with its request.
    int connection = -1;
    for (int attempt = 0; attempt < 2 && connection < 0; ++attempt) {
        pollfd waiting = {listening, POLLIN, 0};
        ASSERT_EQ(poll(&waiting, 1, 10000), 1) << client.Output() << client.ErrorOutput();
        const int accepted = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(accepted, 0);
        if (ReadWithin(accepted, 5000) > 0) {
            connection = accepted;
        } else {
            close(accepted);
        }
    }
    ASSERT_GE(connection, 0) << "no request";

    client.Signal(SIGINT);
    EXPECT_GT(ReadWithin(connection, 5000), 0u) << "no stop asked for";
    int status = -1;
    EXPECT_FALSE(client.WaitForExit(300, status)) << "ended without an answer to its stop";
    client.Signal(SIGINT);
    EXPECT_TRUE(client.WaitForExit(3000, status)) << "a second Ctrl+C did not end it";
    EXPECT_EQ(status, 130) << client.Output() << client.ErrorOutput();

    close(connection);
    close(listening);
    std::filesystem::remove_all(runtime);
}

}  // namespace
