// The web panel on a real socket of the loopback: the start's console line, the transport's
// bounds, the event stream, the live keys' WebSocket, slow clients, and a port already taken.
#include "web_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/event_recorder.h"
#include "support/test_environment.h"
#include "web/web_access.h"
#include "web/web_front_end.h"
#include "web/web_handlers.h"
#include "web_test_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock, so a change of the system's time during a test cannot
// bend the limits checked with it.
int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Port 0 lets the system pick a free port, so the tests can run beside other programs. The real
// number is known from Port() once Start has returned.
WebPanelOptions Options(int port, const std::string& stateDirectory) {
    WebPanelOptions options;
    options.port = port;
    options.stateDirectory = stateDirectory;
    return options;
}

// The server is real but no app loop runs: the test plays the loop's part, publishing states on
// the bridge and taking the calls that requests leave there. Requests go through Ask, or through a
// TestConnection where the timing or the raw bytes matter.
class WebServerTest : public testing::Test {
  protected:
    void SetUp() override {
        scratch = TestScratchDir();
        web = std::make_unique<WebFrontEnd>(Options(0, scratch));
        ASSERT_TRUE(web->Start());
        port = web->Port();
        // Both header lines end in CRLF, so tests can join them with others as they are. They are
        // built after Start because the token and the port are not known before.
        bearer = "Authorization: Bearer " + web->Token() + "\r\n";
        origin = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
    }

    // One request on a connection of its own.
    HttpAnswer Ask(const std::string& method, const std::string& target,
                   const std::string& headers = "", const std::string& body = "") {
        TestConnection connection(port);
        connection.Send(HttpRequest(method, target, port, headers, body));
        return connection.Read();
    }

    // A browser's login: the session cookie the link sets, as a header line to send back.
    std::string SessionCookie() {
        const HttpAnswer login = Ask("GET", "/?token=" + web->Token());
        // The cookie's attributes start at the first semicolon. A browser sends back just the name
        // and value before it, so the rest is cut off.
        const std::string set = login.Header("Set-Cookie");
        return "Cookie: " + set.substr(0, set.find(';')) + "\r\n";
    }

    // Returns when count calls are in or the time is up. The result can be shorter than count, and
    // also longer, since TakeCalls hands over whatever is waiting; callers check the size.
    std::vector<WebCall> CallsWithin(size_t count, int timeoutMs = 5000) {
        std::vector<WebCall> calls;
        const Clock::time_point start = Clock::now();
        while (calls.size() < count && MsSince(start) < timeoutMs) {
            pollfd wake{web->Bridge().WakeHandle(), POLLIN, 0};
            // Waits at most 50 ms at a time, so the time limit is looked at again even when
            // nothing wakes the handle.
            poll(&wake, 1, 50);
            for (WebCall& call : web->Bridge().TakeCalls()) {
                calls.push_back(std::move(call));
            }
        }
        return calls;
    }

    // Built with the fixture, before SetUp starts the server, so the event of that first start is
    // already recorded when a test begins.
    EventRecorder<AppEvent> events;
    std::string scratch;
    std::unique_ptr<WebFrontEnd> web;
    int port = 0;
    std::string bearer;
    std::string origin;
};

// The secret is on the console only when asked for (a terminal); the page's address always.
TEST_F(WebServerTest, SaysWhereItIsAndTheLoginLinkOnlyOnATerminal) {
    const auto serving = events.All<AppEvents::WebPanelServing>();
    ASSERT_EQ(serving.size(), 1u);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(serving[0].address, base);
    EXPECT_EQ(serving[0].loginLink, "");
    EXPECT_EQ(ReadWebAddress(scratch), base);
    // A directory of its own keeps the second panel's token and address apart from those of the
    // fixture's panel.
    WebPanelOptions onATerminal = Options(0, scratch + "/tty");
    onATerminal.loginLinkOnConsole = true;
    WebFrontEnd second(onATerminal);
    ASSERT_TRUE(second.Start());
    const std::string secondBase = "http://127.0.0.1:" + std::to_string(second.Port()) + "/";
    // Entry 0 is the fixture's own start, so the second panel's event is entry 1.
    EXPECT_EQ(events.All<AppEvents::WebPanelServing>().at(1).loginLink,
              secondBase + "?token=" + second.Token());

    // The login link gives a page that loads with the session's cookie alone, named for the
    // port.
    const HttpAnswer login = Ask("GET", "/?token=" + web->Token());
    EXPECT_EQ(login.status, 303);
    // Browsers do not keep cookies apart by port, so the port in the name stops two panels on one
    // host from overwriting each other's session.
    EXPECT_EQ(login.Header("Set-Cookie").rfind("fm77av_session_" + std::to_string(port) + "=", 0),
              0u);
    // Neither the token in the address nor an Authorization header is sent, so the cookie alone
    // has to open the page.
    const HttpAnswer page = Ask("GET", "/", SessionCookie());
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("X-Frame-Options"), "DENY");
    EXPECT_NE(page.body.find("<html"), std::string::npos);
}

TEST_F(WebServerTest, TooLongATextIsRefusedWith413AndTheServerGoesOn) {
    EXPECT_EQ(Ask("GET", "/api/state").status, 401);

    // 2 MiB, twice the bound the answer names.
    const HttpAnswer big = Ask("POST", "/api/type", bearer, std::string(2 * 1024 * 1024, 'A'));
    EXPECT_EQ(big.status, 413);
    EXPECT_NE(big.body.find("1 MiB"), std::string::npos) << big.body;
    // The refused text must not reach the loop in part either.
    EXPECT_TRUE(web->Bridge().TakeCalls().empty());

    EXPECT_EQ(Ask("GET", "/api/state", bearer).status, 200);
}

// Each bound the transport keeps, said as what it is, on a connection that then ends.
TEST_F(WebServerTest, TheTransportsBoundsAreSaid) {
    // Written out by hand so the requests can be malformed. The text stops before the blank line,
    // and each case adds its own headers and the end of the head.
    const std::string type = "POST /api/type HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer;
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* says;
    } cases[] = {
        {"a body announced past 1 MiB, answered before it is sent",
         type + "Expect: 100-continue\r\nContent-Length: 2097152\r\n\r\n", 413, "1 MiB"},
        {"two Content-Length", type + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nA", 400,
         "could not be read"},
        {"a header past 16 KiB", type + "X-Filler: " + std::string(20000, 'x') + "\r\n\r\n", 431,
         "16 KiB"},
        {"not HTTP", "HELLO\r\n\r\n", 400, "could not be read"},
    };
    for (const Case& c : cases) {
        TestConnection connection(port);
        connection.Send(c.request);
        // The first case never sends the 2097152 bytes (2 MiB) it announces, so an answer within
        // the 2 seconds has to come from the headers alone.
        const HttpAnswer answer = connection.Read(2000);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_NE(answer.body.find(c.says), std::string::npos) << c.what << ": " << answer.body;
        // After such a request the server cannot tell where the next one would begin, so the
        // connection must not be kept for another.
        EXPECT_EQ(answer.Header("Connection"), "close") << c.what;
    }
    EXPECT_TRUE(web->Bridge().TakeCalls().empty());
}

TEST_F(WebServerTest, AContinuedUploadWithinTheBoundIsTyped) {
    WebState ready;
    // The server judges a text by the state last published. With no loop to do it, the test
    // publishes one that takes keys before it posts.
    ready.takesKeys = true;
    web->Bridge().Publish(ready);
    TestConnection connection(port);
    connection.Send("POST /api/type HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer +
                    "Expect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    // The 100 is an interim answer: the client holds its body back until it has come, and the
    // final 202 follows on the same connection.
    EXPECT_EQ(connection.Read().status, 100);
    connection.Send("ABC");
    EXPECT_EQ(connection.Read().status, 202);
    // Taken without waiting: the call must be on the bridge by the time the 202 can be read.
    EXPECT_EQ(web->Bridge().TakeCalls().size(), 1u);
}

// What curl --data-binary, the man page's example and Python's urllib send: the body is the
// text, whatever the Content-Type says.
TEST_F(WebServerTest, ALongListingIsTypedWhateverItsContentType) {
    WebState ready;
    ready.takesKeys = true;
    web->Bridge().Publish(ready);
    std::string listing;
    // Stops at the first line that brings the listing to 100 KiB, well under the 1 MiB bound.
    for (int line = 10; listing.size() < 100 * 1024; line += 10) {
        // The =, &, + and %20 are what form decoding would change. Turning %20 into a space, for
        // one, would cost two bytes a line and show in the size compared below.
        listing += std::to_string(line) + " PRINT \"A=B&C+D%20\"\n";
    }
    for (const char* type :
         {"application/x-www-form-urlencoded", "text/plain", "application/octet-stream", ""}) {
        // The empty type stands for a request with no Content-Type line at all.
        const std::string header = *type != 0 ? "Content-Type: " + std::string(type) + "\r\n" : "";
        EXPECT_EQ(Ask("POST", "/api/type", bearer + header, listing).status, 202) << type;
        const std::vector<WebCall> calls = web->Bridge().TakeCalls();
        ASSERT_EQ(calls.size(), 1u) << type;
        // std::get throws when the call holds another alternative, so a wrong kind of call fails
        // the test here.
        const auto& typed = std::get<Commands::TypeText>(std::get<AppCommand>(calls[0]));
        EXPECT_EQ(typed.text.text.size(), listing.size()) << type;
    }
}

TEST_F(WebServerTest, AnUploadCutShortTypesNothing) {
    WebState ready;
    ready.takesKeys = true;
    web->Bridge().Publish(ready);
    // The head promises 1000 bytes. The first connection sends 500 of them and the second all
    // 1000, so the body's length is the one difference between the two.
    const std::string head = "POST /api/type HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer +
                             "Connection: close\r\nContent-Length: 1000\r\n\r\n";
    {
        TestConnection connection(port);
        connection.Send(head + std::string(500, 'A'));
        connection.HangUp();
        // Waits for the server to end the connection, so the check for no calls comes after the
        // server has dealt with the cut upload and not before.
        EXPECT_TRUE(connection.ClosedWithin(2000));
    }
    EXPECT_TRUE(web->Bridge().TakeCalls().empty());
    // The whole of it is typed, hung up after or not.
    {
        TestConnection connection(port);
        connection.Send(head + std::string(1000, 'A'));
        connection.HangUp();
        EXPECT_EQ(connection.Read().status, 202);
    }
    EXPECT_EQ(CallsWithin(1).size(), 1u);
}

TEST_F(WebServerTest, TooManyHeaderLinesAre431) {
    std::string headers = bearer;
    // kMaxHeaders filler lines on top of the Authorization line put the request past the bound by
    // at least one.
    for (size_t i = 0; i < WebHandlers::kMaxHeaders; ++i) {
        headers += "X-Filler: " + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(Ask("GET", "/api/state", headers).status, 431);
}

TEST_F(WebServerTest, ACommandWakesTheLoop) {
    EXPECT_EQ(Ask("POST", "/api/secret", bearer).status, 202);
    pollfd wake{web->Bridge().WakeHandle(), POLLIN, 0};
    // With a timeout of 0 the poll does not wait: the handle must already be readable when the
    // answer has come.
    EXPECT_EQ(poll(&wake, 1, 0), 1);
    const std::vector<WebCall> calls = web->Bridge().TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Commands::SecretMessage>(std::get<AppCommand>(calls[0])));
}

// The traffic log's download waits for the loop's turn without holding up anyone else.
TEST_F(WebServerTest, TheLogDownloadWaitsForTheLoopAlone) {
    TestConnection download(port);
    download.Send(HttpRequest("GET", "/api/comlog.bin", port, bearer));
    // Once this call is here the download has reached the loop's side, and it stays unanswered
    // until the test sets the reply.
    const std::vector<WebCall> calls = CallsWithin(1);
    ASSERT_EQ(calls.size(), 1u);
    // Asked while the download still hangs, so a server that handled one request at a time would
    // get stuck here.
    EXPECT_EQ(Ask("GET", "/api/state", bearer).status, 200);
    // This is the loop's part: giving the reply its value releases the waiting download with these
    // two bytes as its body.
    std::get<WebCalls::ReadTrafficLog>(calls[0]).reply->set_value({0x01, 0x02});
    const HttpAnswer answer = download.Read();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, std::string("\x01\x02"));
}

TEST_F(WebServerTest, TheEventStreamSendsEachNewState) {
    WebState state;
    state.status = "Handshake";
    // Published before the stream is opened, so a new stream has to begin with the state as it
    // stands and not wait for the next change.
    web->Bridge().Publish(state);
    TestConnection stream(port);
    stream.Send(HttpRequest("GET", "/api/events", port, bearer));
    std::string received;
    // The stream arrives in pieces of any size, so the text is looked for in all that has come so
    // far. An empty piece ends the test, or the loop would spin on a dead stream.
    while (received.find("Handshake") == std::string::npos) {
        const std::string more = stream.ReadSome();
        ASSERT_FALSE(more.empty()) << received;
        received += more;
    }
    EXPECT_NE(received.find("text/event-stream"), std::string::npos) << received;
    state.status = "Ready";
    web->Bridge().Publish(state);
    while (received.find("\"status\":\"Ready\"") == std::string::npos) {
        const std::string more = stream.ReadSome();
        ASSERT_FALSE(more.empty()) << received;
        received += more;
    }
    // Checked at the end on the whole text: the first state came as an event of its own, with the
    // data: prefix, and not just somewhere in the bytes.
    EXPECT_NE(received.find("data: {\"status\":\"Handshake\""), std::string::npos) << received;
}

// A closed stream gives its place back at once: the fifth page after four closed ones is
// served, while a fifth beside four open ones is refused.
TEST_F(WebServerTest, AClosedEventStreamFreesItsPlaceAtOnce) {
    // Leaves the answer unread, because the callers read it differently: a served stream has no
    // end, so ReadSome takes its beginning, while a refusal is a whole answer for Read.
    const auto open = [&] {
        auto stream = std::make_unique<TestConnection>(port);
        stream->Send(HttpRequest("GET", "/api/events", port, bearer));
        return stream;
    };
    for (int round = 0; round < 3; ++round) {
        // Lives for one round: its end closes all four streams, and the next round asks for four
        // places straight away.
        std::vector<std::unique_ptr<TestConnection>> streams;
        for (int i = 0; i < 4; ++i) {
            streams.push_back(open());
            // Reading the 200 makes sure this stream holds its place before the next one asks;
            // otherwise the fifth could get in ahead of it.
            EXPECT_NE(streams.back()->ReadSome().find("200 OK"), std::string::npos);
        }
        auto fifth = open();
        EXPECT_EQ(fifth->Read().status, 503);
    }
    const Clock::time_point start = Clock::now();
    // Comes right after the last round's streams were closed, so a place freed late would show as
    // a 503 or as time lost.
    auto fifth = open();
    EXPECT_NE(fifth->ReadSome().find("200 OK"), std::string::npos);
    EXPECT_LT(MsSince(start), 1000);
}

// Header and body leave together (or without waiting for an ACK): kept-alive requests do not
// each wait out a delayed ACK.
TEST_F(WebServerTest, KeptAliveRequestsAreAnsweredWithoutDelay) {
    TestConnection connection(port);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 20; ++i) {
        connection.Send(HttpRequest("GET", "/api/state", port, bearer));
        ASSERT_EQ(connection.Read().status, 200) << i;
    }
    // With a delayed ACK in each, 20 take 800 ms or more.
    EXPECT_LT(MsSince(start), 400);
}

// 100 header drippers and 100 idle kept-alive connections: the owner is still answered, and
// Stop returns at once.
TEST_F(WebServerTest, SlowAndIdleConnectionsCostTheOwnerNothing) {
    // Filled in pairs: even places hold a connection whose headers never end, odd places one that
    // has had its answer and stays open.
    std::vector<std::unique_ptr<TestConnection>> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<TestConnection>(port));
        slow.back()->Send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        slow.push_back(std::make_unique<TestConnection>(port));
        slow.back()->Send(HttpRequest("GET", "/", port));
        // The answer is read to its end so that this connection is truly idle, waiting for a next
        // request.
        slow.back()->Read();
    }
    int64_t slowest = 0;
    TestConnection owner(port);
    for (int i = 0; i < 20; ++i) {
        // Steps by two to reach the drippers alone. One more header line each round keeps them
        // busy without finishing the request.
        for (size_t k = 0; k < slow.size(); k += 2) {
            slow[k]->Send("X-Drip: " + std::to_string(i) + "\r\n");
        }
        const Clock::time_point asked = Clock::now();
        owner.Send(HttpRequest("GET", "/api/state", port, bearer));
        ASSERT_EQ(owner.Read().status, 200) << i;
        // The worst single answer is kept, since a total over 20 could hide one that was held up.
        slowest = std::max(slowest, MsSince(asked));
    }
    EXPECT_LT(slowest, 250);
    const Clock::time_point stopping = Clock::now();
    web->Stop();
    EXPECT_LT(MsSince(stopping), 1000);
    // A request still unfinished must not outlive the stop: its client sees the connection closed.
    EXPECT_TRUE(slow[0]->ClosedWithin(1000));
}

// Started and stopped 2,000 times with clients arriving all the while (dripping, asking, holding
// a stream): every Stop returns, and each start serves.
TEST_F(WebServerTest, StartedAndStoppedUnderLoadItNeverHangs) {
    // The fixture's server makes way, but its token stays in scratch. The servers below use the
    // same directory, so the bearer line made in SetUp is good for them too.
    web->Stop();
    // The port the clients aim at, with 0 for no server at the moment. It is atomic because the
    // main thread writes it while three clients read it.
    std::atomic<int> current{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < 3; ++i) {
        clients.emplace_back([&, i] {
            while (!done) {
                const int at = current;
                if (at == 0) {
                    std::this_thread::yield();
                    continue;
                }
                TestConnection connection(at);
                // The first client leaves out the blank line that ends a request, so the server is
                // stopped with a half-read head. The second asks for a plain answer and the third
                // for a stream that stays open.
                connection.Send(i == 0   ? std::string("GET /api/state HTTP/1.1\r\nHost: x\r\n")
                                : i == 1 ? HttpRequest("GET", "/api/state", at, bearer)
                                         : HttpRequest("GET", "/api/events", at, bearer));
                connection.ReadSome(5);
            }
        });
    }
    int64_t slowest = 0;
    for (int round = 0; round < 2000; ++round) {
        WebFrontEnd server(Options(0, scratch));
        ASSERT_TRUE(server.Start()) << round;
        current = server.Port();
        if (round % 100 == 0) {
            // Ask connects to the fixture's port, so that is pointed at this round's server. One
            // round in 100 is asked, 20 in all.
            port = server.Port();
            ASSERT_EQ(Ask("GET", "/api/state", bearer).status, 200) << round;
        }
        const Clock::time_point stopping = Clock::now();
        // Cleared before the stop so clients turn to waiting. Those that read the port just
        // earlier still arrive during the stop, which is the case under test.
        current = 0;
        server.Stop();
        slowest = std::max(slowest, MsSince(stopping));
    }
    // Has to come before the joins: the clients loop until they see it.
    done = true;
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_LT(slowest, 1000);
}

TEST_F(WebServerTest, APortInUseIsSaidAndNotServed) {
    // Asks for the very port the fixture's server is listening on.
    WebFrontEnd second(Options(port, scratch));
    EXPECT_FALSE(second.Start());
    const auto failed = events.All<AppEvents::WebPanelNotStarted>();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].reason.find(std::to_string(port)), std::string::npos);
    EXPECT_NE(failed[0].reason.find("in use"), std::string::npos) << failed[0].reason;
}

// The token renewed while the program runs (its file removed): the open stream and page end
// at once, so that each page asks again and hears that its session is gone.
TEST_F(WebServerTest, ARenewedTokenEndsTheOpenStreamsAndSessions) {
    // The stream and the page are both opened with this cookie, so both hang on the session that
    // the renewal ends.
    const std::string cookie = SessionCookie();
    TestConnection stream(port);
    stream.Send(HttpRequest("GET", "/api/events", port, cookie));
    EXPECT_NE(stream.ReadSome().find("200 OK"), std::string::npos);
    TestConnection page(port);
    ASSERT_EQ(page.Upgrade("/api/keys", cookie + origin).status, 101);
    // Removing the file is all the test does. Nothing is called on the front end, so the server
    // must notice by itself within the 3 seconds allowed below.
    ASSERT_EQ(unlink((scratch + "/web-token").c_str()), 0);
    EXPECT_TRUE(stream.ClosedWithin(3000));
    EXPECT_TRUE(page.ClosedWithin(3000));
    const std::vector<WebCall> calls = CallsWithin(1);
    ASSERT_EQ(calls.size(), 1u);
    // The live keys' page reports its going to the loop, so its held keys can be let go. The event
    // stream is no such page and leaves no call.
    EXPECT_TRUE(std::holds_alternative<WebCalls::PageGone>(calls[0]));
    const HttpAnswer refused = Ask("GET", "/api/state", cookie);
    // The old cookie is refused, with words that tell a changed token from a missing login.
    EXPECT_EQ(refused.status, 401);
    EXPECT_NE(refused.body.find("access token changed"), std::string::npos) << refused.body;
    EXPECT_NE(LoadOrMakeWebToken(scratch).token, web->Token());
}

// A FIFO at the token's name (nobody writing to it) neither blocks the start nor stops the
// program: the panel stays off, and says why.
TEST_F(WebServerTest, AFifoAtTheTokensNameLeavesThePanelOffWithoutBlocking) {
    const std::string directory = scratch + "/fifo";
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    // Opening a FIFO to read normally blocks until someone opens it to write, and nobody does
    // here, so a plain open would hang the start.
    ASSERT_EQ(mkfifo((directory + "/web-token").c_str(), 0600), 0);
    WebFrontEnd off(Options(0, directory));
    // True although nothing is served: a panel left off for its token is no reason to end the
    // program. A port in use gives false, so Serving() has to be asked to know whether the panel
    // is on.
    EXPECT_TRUE(off.Start());
    EXPECT_FALSE(off.Serving());
    const auto said = events.All<AppEvents::WebPanelNotStarted>();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].reason.find("is not a regular file"), std::string::npos) << said[0].reason;
}

// The live keys: each text frame reaches the loop as it came, in order, and the loop hears
// once that the page is gone, however it ended.
TEST_F(WebServerTest, LiveKeyFramesReachTheLoopInOrderThenThePageIsGone) {
    const std::string cookie = SessionCookie();
    TestConnection first(port);
    ASSERT_EQ(first.Upgrade("/api/keys", cookie + origin).status, 101);
    TestConnection second(port);
    ASSERT_EQ(second.Upgrade("/api/keys", cookie + origin).status, 101);
    // The last frame is 4002 bytes, spaces included, which is near the bound but within it, and it
    // must come through untrimmed.
    const std::vector<std::string> frames = {"{\"t\":\"down\",\"code\":\"KeyA\"}",
                                             "{\"t\":\"up\",\"code\":\"KeyA\"}", "{\"t\":\"beat\"}",
                                             std::string(4000, ' ') + "{}"};
    for (const std::string& frame : frames) {
        ASSERT_TRUE(first.SendFrame(1, frame));
    }
    // A bare {} marks the second page. The first page's long frame ends in the same two characters
    // but is not equal to them, so the loop below can tell the pages apart.
    ASSERT_TRUE(second.SendFrame(1, "{}"));
    std::vector<WebCall> calls = CallsWithin(frames.size() + 1);
    ASSERT_EQ(calls.size(), frames.size() + 1);
    uint64_t firstPage = 0;
    std::vector<std::string> firstFrames;
    uint64_t secondPage = 0;
    // Frames of one page keep their order, but the two connections may mix in any way, so the
    // calls are sorted by page before they are compared.
    for (const WebCall& call : calls) {
        const auto& input = std::get<WebCalls::PageInput>(call);
        EXPECT_EQ(input.readAt, 0) << "no read time unless asked";
        if (input.frame == "{}") {
            secondPage = input.page;
        } else {
            firstPage = input.page;
            firstFrames.push_back(input.frame);
        }
    }
    EXPECT_EQ(firstFrames, frames);
    EXPECT_NE(firstPage, secondPage);

    // Opcode 8 is a close frame, and its two bytes are the code 0x03E8, or 1000, a normal close.
    first.SendFrame(8, std::string("\x03\xe8", 2));
    calls = CallsWithin(1, 1000);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::get<WebCalls::PageGone>(calls[0]).page, firstPage);
    // A page dropped without a word is gone too, and the stop ends the rest.
    TestConnection third(port);
    ASSERT_EQ(third.Upgrade("/api/keys", cookie + origin).status, 101);
    // Ends the connection with no close frame, so the server learns of it from the socket alone.
    third.HangUp();
    calls = CallsWithin(1, 1000);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<WebCalls::PageGone>(calls[0]));
    web->Stop();
    // Read without waiting: Stop must have put the last open page's PageGone on the bridge before
    // it returned.
    calls = web->Bridge().TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::get<WebCalls::PageGone>(calls[0]).page, secondPage);
}

// Asked for the benchmark's record, the server stamps each frame as its thread reads it, and
// the frame still comes as it was sent.
TEST_F(WebServerTest, AStampedFrameCarriesWhenItWasReadAndComesAsItWasSent) {
    // Needs a server of its own, since frameTimesPath is not set for the fixture's and frames
    // there carry a read time of 0.
    WebPanelOptions options = Options(0, scratch + "/stamped");
    options.frameTimesPath = scratch + "/frame-times";
    WebFrontEnd stamped(options);
    ASSERT_TRUE(stamped.Start());
    TestConnection page(stamped.Port());
    ASSERT_EQ(page.Upgrade("/api/keys", "Authorization: Bearer " + stamped.Token() + "\r\n").status,
              101);
    // readAt counts steps of 100 ns on the steady clock, so the nanoseconds are divided by 100;
    // one millisecond is 10,000 steps.
    const auto ticks = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                   .count() /
               100;
    };
    const std::string frame = "{\"type\":\"keydown\",\"code\":\"KeyA\",\"key\":\"a\"}";
    const int64_t before = ticks();
    ASSERT_TRUE(page.SendFrame(1, frame));
    pollfd wake{stamped.Bridge().WakeHandle(), POLLIN, 0};
    ASSERT_EQ(poll(&wake, 1, 5000), 1);
    // Taken after the wake, when the frame has certainly been read, so the stamp must lie between
    // before and after.
    const int64_t after = ticks();
    const std::vector<WebCall> calls = stamped.Bridge().TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    const auto& input = std::get<WebCalls::PageInput>(calls[0]);
    EXPECT_EQ(input.frame, frame);
    EXPECT_GE(input.readAt, before);
    EXPECT_LE(input.readAt, after);
}

// The loop's frames for a page reach that page alone, in order; one for a page gone is dropped.
TEST_F(WebServerTest, TheLoopsFramesReachTheirPage) {
    TestConnection first(port);
    // With the token in the Authorization header no Origin is needed, unlike an upgrade that comes
    // with the cookie.
    ASSERT_EQ(first.Upgrade("/api/keys", bearer).status, 101);
    TestConnection second(port);
    ASSERT_EQ(second.Upgrade("/api/keys", bearer).status, 101);
    // The test learns a page's number from the calls it makes, so the page has to send something
    // first.
    first.SendFrame(1, "{}");
    std::vector<WebCall> calls = CallsWithin(1);
    ASSERT_EQ(calls.size(), 1u);
    const uint64_t page = std::get<WebCalls::PageInput>(calls[0]).page;
    // A number no open page has. It is sent ahead of the others, so if it went to the first page
    // it would be read there in place of "one".
    web->Bridge().SendToPage(page + 100, "{\"to\":\"nobody\"}");
    web->Bridge().SendToPage(page, "{\"error\":\"one\"}");
    web->Bridge().SendToPage(page, "{\"error\":\"two\"}");
    std::string payload;
    ASSERT_EQ(first.ReadFrame(payload), 1);
    EXPECT_EQ(payload, "{\"error\":\"one\"}");
    ASSERT_EQ(first.ReadFrame(payload), 1);
    EXPECT_EQ(payload, "{\"error\":\"two\"}");
    // -1 says that no frame came within the 200 ms: the second page must get none of the three.
    EXPECT_EQ(second.ReadFrame(payload, 200), -1);
}

TEST_F(WebServerTest, ALiveKeyFramePastTheBoundClosesThePageWith1009) {
    TestConnection page(port);
    ASSERT_EQ(page.Upgrade("/api/keys", bearer).status, 101);
    // One byte past 4 KiB.
    page.SendFrame(1, std::string(4097, 'x'));
    std::string payload;
    ASSERT_EQ(page.ReadFrame(payload), 8);
    ASSERT_GE(payload.size(), 2u);
    // A close frame's payload starts with its code, high byte first: 0x03 and 0xF1 make 3 * 256 +
    // 241 = 1009, a message too big. The casts keep a signed char from turning 0xF1 negative.
    EXPECT_EQ((static_cast<uint8_t>(payload[0]) << 8) | static_cast<uint8_t>(payload[1]), 1009);
    const std::vector<WebCall> calls = CallsWithin(1);
    ASSERT_EQ(calls.size(), 1u);
    // The page's end is the one thing the loop hears; the frame that was too long is not passed
    // on.
    EXPECT_TRUE(std::holds_alternative<WebCalls::PageGone>(calls[0]));
}

// Refused upgrades get the answers any request gets, and open no page.
TEST_F(WebServerTest, LiveKeysNeedTheTokenAndThePagesOwnOrigin) {
    const std::string cookie = SessionCookie();
    // A browser may send the cookie along whichever site's page asks, so the cookie counts only
    // together with the panel's own Origin.
    struct Case {
        const char* what;
        std::string headers;
        int status;
    } cases[] = {
        {"no token", origin, 401},
        {"another site's page", cookie + "Origin: http://elsewhere.example\r\n", 403},
        {"a cookie without an Origin", cookie, 403},
    };
    for (const Case& c : cases) {
        TestConnection page(port);
        EXPECT_EQ(page.Upgrade("/api/keys", c.headers).status, c.status) << c.what;
    }
    // The token is right but the request is a plain GET, so the answer is 426, Upgrade Required.
    EXPECT_EQ(Ask("GET", "/api/keys", bearer).status, 426);
    // Waits 200 ms so that a late PageInput or PageGone from a refused upgrade would still be
    // caught.
    EXPECT_TRUE(CallsWithin(1, 200).empty());
}

// What a failed bind says names the fix where there is one; the errno is never dropped.
TEST(ListenFailure, EachReasonHasItsWords) {
    struct Case {
        std::string address;
        int port;
        int error;
        std::string text;
    };
    // The same EACCES is worded in two ways: port 80 gets the advice about low ports, 8077 does
    // not. kNoSuchAddress reads like EADDRNOTAVAIL, and EMFILE, which has no words of its own,
    // falls back on the system's text.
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
