// The web panel on a real socket of the loopback, through cpp-httplib's own client: the start's
// console line, the transport's limits, the event stream, and a port already taken.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>

#include <string>

#include "support/event_recorder.h"
#include "support/test_environment.h"
#include "web/web_front_end.h"

namespace {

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
    EXPECT_NE(failed[0].reason.find(std::to_string(web->Port())), std::string::npos);
}

}  // namespace
