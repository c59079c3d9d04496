// The web panel on a real socket of the loopback, through cpp-httplib's own client: the start's
// console line, the transport's limits, the event stream, and a port already taken.
#include "web_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/event_recorder.h"
#include "support/test_environment.h"
#include "web/web_front_end.h"
#include "web/web_handlers.h"

namespace {

// `text` sent as it is on a connection of its own, the sending side then closed when
// `hangUp`; what came back before the server closed (or 5 s passed).
std::string RawExchange(int port, const std::string& text, bool hangUp = false) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        if (hangUp) {
            shutdown(fd, SHUT_WR);
        }
        char buffer[4096];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            answer.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return answer;
}

class WebServerTest : public testing::Test {
  protected:
    void SetUp() override {
        web = std::make_unique<WebFrontEnd>(WebPanelOptions{"127.0.0.1", 0, TestScratchDir()});
        ASSERT_TRUE(web->Start());
        client = std::make_unique<httplib::Client>("127.0.0.1", web->Port());
        client->set_read_timeout(10, 0);
        bearer = {{"Authorization", "Bearer " + web->Token()}};
    }

    EventRecorder<AppEvent> events;
    std::unique_ptr<WebFrontEnd> web;
    std::unique_ptr<httplib::Client> client;
    httplib::Headers bearer;
};

TEST_F(WebServerTest, SaysWhereItIsWithTheLoginLink) {
    const auto serving = events.All<AppEvents::WebPanelServing>();
    ASSERT_EQ(serving.size(), 1u);
    const std::string base = "http://127.0.0.1:" + std::to_string(web->Port()) + "/";
    EXPECT_EQ(serving[0].address, base);
    EXPECT_EQ(serving[0].loginLink, base + "?token=" + web->Token());

    // The login link gives a page that loads with the cookie alone.
    auto login = client->Get("/?token=" + web->Token());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 303);
    auto page = client->Get("/", {{"Cookie", "fm77av_token=" + web->Token()}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
}

TEST_F(WebServerTest, TooLongATextIsRefusedWith413AndTheServerGoesOn) {
    auto refused = client->Get("/api/state");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);

    const std::string twoMebibytes(2 * 1024 * 1024, 'A');
    auto big = client->Post("/api/type", bearer, twoMebibytes, "text/plain");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_NE(big->body.find("1 MiB"), std::string::npos) << big->body;
    EXPECT_TRUE(web->Bridge().TakeCalls().empty());

    httplib::Client again("127.0.0.1", web->Port());
    auto state = again.Get("/api/state", bearer);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
}

TEST_F(WebServerTest, AnUploadCutShortTypesNothing) {
    WebState ready;
    ready.takesKeys = true;
    web->Bridge().Publish(ready);
    const std::string head =
        "POST /api/type HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + web->Token() +
        "\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n";
    RawExchange(web->Port(), head + std::string(500, 'A'), true);
    EXPECT_TRUE(web->Bridge().TakeCalls().empty());
    // The whole of it is typed, hung up after or not.
    RawExchange(web->Port(), head + std::string(1000, 'A'), true);
    EXPECT_EQ(web->Bridge().TakeCalls().size(), 1u);
    const std::string answer = RawExchange(web->Port(), head + std::string(1000, 'A'));
    EXPECT_EQ(answer.rfind("HTTP/1.1 202", 0), 0u) << answer;
    EXPECT_EQ(web->Bridge().TakeCalls().size(), 1u);
}

TEST_F(WebServerTest, TooManyHeaderLinesAre431) {
    std::string request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                          web->Token() + "\r\nConnection: close\r\n";
    for (size_t i = 0; i < WebHandlers::kMaxHeaders; ++i) {
        request += "X-Filler: " + std::to_string(i) + "\r\n";
    }
    const std::string answer = RawExchange(web->Port(), request + "\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u) << answer;
}

TEST_F(WebServerTest, ACommandWakesTheLoop) {
    auto posted = client->Post("/api/secret", bearer, "", "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 202);
    pollfd wake{web->Bridge().WakeHandle(), POLLIN, 0};
    EXPECT_EQ(poll(&wake, 1, 0), 1);
    const std::vector<WebCall> calls = web->Bridge().TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Commands::SecretMessage>(std::get<AppCommand>(calls[0])));
}

TEST_F(WebServerTest, TheEventStreamSendsEachNewState) {
    WebState state;
    state.status = "Handshake";
    web->Bridge().Publish(state);
    std::string received;
    std::thread loop;
    auto stream = client->Get("/api/events", bearer, [&](const char* data, size_t length) {
        received.append(data, length);
        if (received.find("Handshake") != std::string::npos && !loop.joinable()) {
            loop = std::thread([this, state]() mutable {
                state.status = "Ready";
                web->Bridge().Publish(state);
            });
        }
        return received.find("\"status\":\"Ready\"") == std::string::npos;
    });
    if (loop.joinable()) {
        loop.join();
    }
    EXPECT_NE(received.find("data: {\"status\":\"Handshake\""), std::string::npos) << received;
    EXPECT_NE(received.find("data: {\"status\":\"Ready\""), std::string::npos) << received;
}

TEST_F(WebServerTest, APortInUseIsSaidAndNotServed) {
    WebFrontEnd second(WebPanelOptions{"127.0.0.1", web->Port(), TestScratchDir()});
    EXPECT_FALSE(second.Start());
    const auto failed = events.All<AppEvents::WebPanelNotStarted>();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].reason, "cannot listen on 127.0.0.1:" + std::to_string(web->Port()) +
                                    ": the port is in use by another program");
}

// What a failed bind says names the fix where there is one; the errno is never dropped.
TEST(ListenFailure, EachReasonHasItsWords) {
    struct Case {
        std::string address;
        int port;
        int error;
        std::string text;
    };
    const Case cases[] = {
        {"0.0.0.0", 80, EACCES,
         "cannot listen on 0.0.0.0:80: permission denied: ports below 1024 need root; use 8077"},
        {"0.0.0.0", 8077, EACCES, "cannot listen on 0.0.0.0:8077: permission denied"},
        {"0.0.0.0", 8077, EADDRINUSE,
         "cannot listen on 0.0.0.0:8077: the port is in use by another program"},
        {"192.0.2.1", 8077, EADDRNOTAVAIL, "cannot listen on 192.0.2.1:8077: no such address here"},
        {"no.such.host", 8077, kNoSuchAddress,
         "cannot listen on no.such.host:8077: no such address here"},
        {"::1", 8077, EMFILE, "cannot listen on ::1:8077: Too many open files"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListenFailureText(c.address, c.port, c.error), c.text);
    }
}

}  // namespace
