// The web panel's requests without the transport: who may ask, where a change may come from,
// what each path queues for the loop, and the limits.
#include "web/web_handlers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_environment.h"

namespace {

// Builds requests in memory, hands them to the handlers and checks the status, headers and body
// that come back, with no socket involved. The fixture publishes a ready state to a bridge shared
// with the handlers; an accepted change lands in that bridge's queue, which a test then empties to
// see what the loop would get. Time is a plain number passed in with each request, so limits and
// expiry are tested without waiting. Helpers start from a bare GET and add a token, a session
// cookie or a query value. The page's changes log in first and reuse that session.
const std::string kToken(64, 'a');
// The port has to agree with the 8077 in the fixture's access rules and in the session cookie's
// name, or requests would be refused for reasons a test does not mean to check.
const std::string kHost = "127.0.0.1:8077";
const std::string kOrigin = "http://127.0.0.1:8077";

// Carries a Host header but no credentials, so on its own it gets 401. The helpers below take such
// a request by value and return the changed copy, which lets them be nested and leaves the
// caller's request as it was.
WebRequest Get(const std::string& path) {
    WebRequest request;
    request.method = "GET";
    request.path = path;
    request.headers = {{"Host", kHost}};
    return request;
}

WebRequest WithBearer(WebRequest request, const std::string& token = kToken) {
    request.headers.emplace_back("Authorization", "Bearer " + token);
    return request;
}

// Puts an unrelated cookie first, so the session has to be found in a list and not just at the
// start of the header.
WebRequest WithCookie(WebRequest request, const std::string& session) {
    request.headers.emplace_back("Cookie", "other=1; fm77av_session_8077=" + session);
    return request;
}

// The session a login's Set-Cookie carries ("" when none).
std::string SessionOf(const WebResponse& response) {
    // The name takes 20 characters, so with a 64-character session the semicolon stands at 84 and
    // the length comes to 84 - 20 = 64. Without a semicolon the length is huge and substr stops at
    // the end of the value.
    for (const auto& [key, value] : response.headers) {
        const std::string name = "fm77av_session_8077=";
        if (key == "Set-Cookie" && value.rfind(name, 0) == 0) {
            return value.substr(name.size(), value.find(';') - name.size());
        }
    }
    return "";
}

WebRequest WithQuery(WebRequest request, const std::string& name, const std::string& value) {
    request.query.emplace(name, value);
    return request;
}

// Points into the response, so the response must be a named variable that outlives the pointer.
// Names are compared with case, and the first match wins; callers assert that it is not null
// before reading through it.
const std::string* Header(const WebResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

class WebHandlersTest : public testing::Test {
  protected:
    // Typing is answered 409 while the keyboard is not ready, so each test starts from a published
    // state that takes keys.
    void SetUp() override {
        WebState ready;
        ready.status = "Ready";
        ready.takesKeys = true;
        bridge.Publish(ready);
    }
    WebResponse Handle(const WebRequest& request) { return handlers.Handle(request, nowMs); }
    // Logs in as the link does and returns the new session without storing it. Only FromPage fills
    // the session member.
    std::string LogIn() {
        WebRequest link = Get("/");
        link.query.emplace("token", kToken);
        return SessionOf(Handle(link));
    }
    // A change as the page's script sends it: the session's cookie and the page's origin.
    WebRequest FromPage(const std::string& path, std::string body = "") {
        // One login serves the whole test. A session made here is stamped with the nowMs of the
        // first call, not of the later ones.
        if (session.empty()) {
            session = LogIn();
        }
        WebRequest request = WithCookie(Get(path), session);
        request.method = "POST";
        // Origin must stay the last header: tests make their variants by changing or removing
        // headers.back().
        request.headers.emplace_back("Origin", kOrigin);
        request.body = std::move(body);
        return request;
    }
    // Takes the calls out of the queue, so a second look finds only what was queued since.
    std::vector<WebCall> Calls() { return bridge.TakeCalls(); }
    AppCommand OnlyCommand() {
        std::vector<WebCall> calls = Calls();
        EXPECT_EQ(calls.size(), 1u);
        // EXPECT_EQ does not stop the test, so a missing or different call still needs a value to
        // return. No test expects Quit, so a caller's own check fails as well instead of std::get
        // throwing here.
        if (calls.empty() || !std::holds_alternative<AppCommand>(calls[0])) {
            return Commands::Quit{};
        }
        return std::get<AppCommand>(calls[0]);
    }

    // Must be declared before the handlers: members are initialised in the order of declaration,
    // and the handlers are built from the bridge.
    WebBridge bridge;
    // The zero wait matters for the log download, which needs an answer from a loop that does not
    // run here; a longer one would hold up that test.
    WebHandlers handlers{bridge, kToken, std::chrono::milliseconds(0),
                         WebAccessRules{8077, {}, {}}};
    // The handlers' clock in milliseconds, which moves only when a test adds to it. Requests sent
    // without such a step happen at the same instant.
    int64_t nowMs = 1'000'000;
    std::string session;
};

TEST_F(WebHandlersTest, EveryRequestNeedsTheToken) {
    for (const char* path : {"/", "/panel.js", "/api/state", "/api/events", "/api/comlog.bin"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Handle(Get(path)).status, 401);
        // The first wrong token has the right length and wrong letters. The next is 63 letters
        // that all match, so a comparison that stops at the end of the shorter text would let it
        // in.
        EXPECT_EQ(Handle(WithBearer(Get(path), std::string(64, 'b'))).status, 401);
        EXPECT_EQ(Handle(WithBearer(Get(path), kToken.substr(1))).status, 401);
    }
    EXPECT_EQ(Handle(WithBearer(Get("/api/state"))).status, 200);
    const std::string live = LogIn();
    EXPECT_EQ(Handle(WithCookie(Get("/api/state"), live)).status, 200);
    // The token itself is no session; a cookie of the same name's ending is not ours, nor is
    // the same session under another port's name.
    EXPECT_EQ(Handle(WithCookie(Get("/api/state"), kToken)).status, 401);
    // Our cookie's name begins at the second character here, so a plain search of the header for
    // the name would accept a live session under a foreign name.
    WebRequest lookalike = Get("/api/state");
    lookalike.headers.emplace_back("Cookie", "xfm77av_session_8077=" + live);
    EXPECT_EQ(Handle(lookalike).status, 401);
    // Browsers do not keep cookies apart by port, so two panels on one host get each other's
    // cookies. The port in the name tells them apart.
    WebRequest otherPort = Get("/api/state");
    otherPort.headers.emplace_back("Cookie", "fm77av_session_8078=" + live);
    EXPECT_EQ(Handle(otherPort).status, 401);
    // Nothing reached the loop.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(WebHandlersTest, TheLoginLinkSetsASessionCookieAndLeavesTheAddressBar) {
    WebRequest link = Get("/");
    link.query.emplace("token", kToken);
    const WebResponse login = Handle(link);
    // A 303 makes the browser fetch Location with a new GET, so the page is shown under an address
    // without the token.
    EXPECT_EQ(login.status, 303);
    ASSERT_NE(Header(login, "Location"), nullptr);
    EXPECT_EQ(*Header(login, "Location"), "/");
    const std::string* cookie = Header(login, "Set-Cookie");
    ASSERT_NE(cookie, nullptr);
    // The cookie must hold a session of its own, not the token, which would otherwise be stored in
    // each browser that logs in.
    EXPECT_EQ(cookie->find(kToken), std::string::npos) << *cookie;
    EXPECT_EQ(SessionOf(login).size(), 64u);
    EXPECT_NE(cookie->find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie->find("; SameSite=Lax"), std::string::npos);
    // 30 days of 86,400 seconds are 2,592,000 seconds.
    EXPECT_NE(cookie->find("; Max-Age=2592000"), std::string::npos);
    // Each login its own session.
    EXPECT_NE(LogIn(), SessionOf(login));

    // A wrong link's page says where the right one is, in a page sized for a phone.
    link.query.find("token")->second = "wrong";
    const WebResponse wrong = Handle(link);
    EXPECT_EQ(wrong.status, 401);
    EXPECT_NE(wrong.body.find("name=viewport"), std::string::npos);
    EXPECT_NE(wrong.body.find("fm77av-keyboard --web-login"), std::string::npos);
    // The link logs in at the page only, not anywhere a token in the address would do.
    EXPECT_EQ(Handle(WithQuery(Get("/api/state"), "token", kToken)).status, 401);
}

// Wrong tokens count against the address that sent them, never against the right token.
TEST_F(WebHandlersTest, WrongTokensSlowTheirOwnAddressDownAndLockNobodyOut) {
    // Sets the address that wrong tokens are counted against; the other tests leave it unset.
    const auto from = [](WebRequest request, const char* address) {
        request.peer = address;
        return request;
    };
    // Made before the guesses, to show that a session already in use outlasts them.
    const std::string live = LogIn();
    // The steps run in the order they are listed and each builds on the counts left by those
    // before it, so moving one can change the status another gets.
    struct Step {
        const char* what;
        WebRequest request;
        int status;
    };
    std::vector<Step> steps;
    // With a limit of 10, for example, these would be guesses 1 to 10. Guess 11 is still answered
    // 401, and guess 12 is the first to get 429.
    for (int i = 0; i < WrongTokenLimit::kAllowed; ++i) {
        steps.push_back({"a guess", from(WithBearer(Get("/api/state"), "guess"), "10.0.0.9"), 401});
    }
    // The login page's own failures are not counted: eleven image loads from another site's
    // page lock nobody out.
    for (int i = 0; i < 11; ++i) {
        steps.push_back(
            {"a wrong login link", from(WithQuery(Get("/"), "token", "x"), "10.0.0.5"), 401});
    }
    const std::vector<Step> after = {
        {"the guesser, once too often", from(WithBearer(Get("/api/state"), "guess"), "10.0.0.9"),
         401},
        {"the guesser, now slowed", from(WithBearer(Get("/api/state"), "guess"), "10.0.0.9"), 429},
        {"the right token from the guesser's address",
         from(WithBearer(Get("/api/state")), "10.0.0.9"), 200},
        {"the right token from elsewhere", from(WithBearer(Get("/api/state")), "10.0.0.5"), 200},
        {"the session from the image loads' address",
         from(WithCookie(Get("/api/state"), live), "10.0.0.5"), 200},
        {"the login link itself", from(WithQuery(Get("/"), "token", kToken), "10.0.0.9"), 303},
        {"a wrong one from another address", from(WithBearer(Get("/api/state"), "g"), "10.0.0.7"),
         401},
    };
    steps.insert(steps.end(), after.begin(), after.end());
    for (const Step& step : steps) {
        EXPECT_EQ(Handle(step.request).status, step.status) << step.what;
    }
    // The clock has not moved since the steps, so this guess is still inside the window and shows
    // the header a slowed client gets.
    const WebResponse limited = Handle(from(WithBearer(Get("/api/state"), "guess"), "10.0.0.9"));
    ASSERT_NE(Header(limited, "Retry-After"), nullptr);
    // A full window later the same address gets the plain 401 again: the slowing ends by itself.
    nowMs += WrongTokenLimit::kWindowMs;
    EXPECT_EQ(Handle(from(WithBearer(Get("/api/state"), "guess"), "10.0.0.9")).status, 401);
}

// Sessions end after 30 days unused, or all at once when the token file changes.
TEST_F(WebHandlersTest, SessionsExpireUnusedAndEndWithTheTokenFile) {
    const std::string directory = TestScratchDir();
    // Creates the token file in the scratch directory, so the handlers below start with the token
    // that the file holds.
    const WebToken made = LoadOrMakeWebToken(directory);
    WebHandlers watched(bridge, made.token, std::chrono::milliseconds(0),
                        WebAccessRules{8077, {}, {}});
    // The fixture's own handlers watch no file, which is why this test builds a second set.
    watched.WatchTokenFile(directory);
    // Reads the token at each call, so the same lambda logs in with the new one after the file has
    // changed.
    const auto logIn = [&] {
        WebRequest link = Get("/");
        link.query.emplace("token", watched.Token());
        return SessionOf(watched.Handle(link, nowMs));
    };
    const auto state = [&](const std::string& value) {
        return watched.Handle(WithCookie(Get("/api/state"), value), nowMs).status;
    };
    const std::string used = logIn();
    const std::string unused = logIn();
    // Both sessions were made at the same instant. One millisecond before the limit the used one
    // is asked for, which starts its time again; one millisecond later the other has been unused
    // for exactly kUnusedMs and is refused, so the limit itself already counts as expired.
    nowMs += WebSessions::kUnusedMs - 1;
    EXPECT_EQ(state(used), 200);
    nowMs += 1;
    EXPECT_EQ(state(unused), 401);
    EXPECT_EQ(state(used), 200);

    // The README's way to a new token: remove the file. The new token holds at once and the
    // old sessions end; the page's answer says what happened.
    unlink((directory + "/web-token").c_str());
    // The request after this step is the one that meets the missing file. The token is compared
    // only after it, and the file is read back to show that a new one was written with the token
    // now in force.
    nowMs += 1000;
    const WebResponse ended = watched.Handle(WithCookie(Get("/api/state"), used), nowMs);
    EXPECT_EQ(ended.status, 401);
    EXPECT_NE(ended.body.find("The box's access token changed: open the new login link"),
              std::string::npos)
        << ended.body;
    EXPECT_NE(watched.Token(), made.token);
    EXPECT_EQ(LoadOrMakeWebToken(directory).token, watched.Token());
    EXPECT_EQ(state(logIn()), 200);
}

// The Host header must name this box (against DNS rebinding); more names with --web-host, and
// a TLS proxy's origin with --web-origin.
TEST_F(WebHandlersTest, OnlyTheBoxsOwnNamesAreServed) {
    WebHandlers proxied(bridge, kToken, std::chrono::milliseconds(0),
                        WebAccessRules{8077, {"fm77av.lan"}, {"https://keys.example.org"}});
    // Replaces a header that is there and adds one that is not. Get has already set Host, and
    // appending would leave two of them, with the outcome depending on which is read.
    const auto with = [](WebRequest request, const std::string& name, const std::string& value) {
        for (auto& [key, old] : request.headers) {
            if (key == name) {
                old = value;
                return request;
            }
        }
        request.headers.emplace_back(name, value);
        return request;
    };
    // Carries the right token, so a 403 among the cases comes from the origin alone: a Bearer
    // header does not excuse a wrong Origin.
    WebRequest change = WithBearer(Get("/api/stop"));
    change.method = "POST";
    struct Case {
        const char* what;
        WebRequest request;
        int status;
    };
    // Host names match in any case, and the proxy's name is accepted without a port. The origin
    // must match in scheme too: https for the proxy's name is accepted, while http with port 81 is
    // not. A name that merely starts with an address is still a name and gets 421.
    const std::vector<Case> cases = {
        {"an address", with(WithBearer(Get("/api/state")), "Host", "192.168.1.20:8077"), 200},
        {"an IPv6 address", with(WithBearer(Get("/api/state")), "Host", "[::1]:8077"), 200},
        {"localhost", with(WithBearer(Get("/api/state")), "Host", "LOCALHOST:8077"), 200},
        {"a --web-host", with(WithBearer(Get("/api/state")), "Host", "fm77av.lan:8077"), 200},
        {"the proxy's name", with(WithBearer(Get("/api/state")), "Host", "keys.example.org"), 200},
        {"a rebinding name", with(WithBearer(Get("/api/state")), "Host", "evil.example:8077"), 421},
        {"a name ending like an address",
         with(WithBearer(Get("/")), "Host", "1.2.3.4.evil.example"), 421},
        {"a change from the proxy's page",
         with(with(change, "Host", "keys.example.org"), "Origin", "https://keys.example.org"), 202},
        {"a change from the plain page",
         with(with(change, "Host", "fm77av.lan:8077"), "Origin", "http://fm77av.lan:8077"), 202},
        {"a change from the proxy's name over plain HTTP",
         with(with(change, "Host", "keys.example.org"), "Origin", "http://keys.example.org:81"),
         403},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proxied.Handle(c.request, nowMs).status, c.status) << c.what;
    }
    const WebResponse refused =
        proxied.Handle(with(WithBearer(Get("/")), "Host", "evil.example:8077"), nowMs);
    // The page suggests the option with the name alone, the port cut off, so it can be copied as
    // it stands.
    EXPECT_NE(refused.body.find("--web-host evil.example"), std::string::npos) << refused.body;
    EXPECT_NE(refused.body.find("name=viewport"), std::string::npos);
    Calls();
}

TEST_F(WebHandlersTest, ChangesArePostsFromThePagesOwnOrigin) {
    struct Case {
        const char* what;
        WebRequest request;
        int status;
    };
    // Each variant is a request the page could send with only its Origin changed, so the cookie
    // stays valid and the refusal can come from nothing else.
    WebRequest elsewhere = FromPage("/api/stop");
    elsewhere.headers.back().second = "http://attacker.example";
    WebRequest noOrigin = FromPage("/api/stop");
    // Takes off the Origin and leaves the cookie. A browser adds cookies by itself, so a cookie
    // alone does not show which page asked.
    noOrigin.headers.pop_back();
    WebRequest nullOrigin = FromPage("/api/stop");
    nullOrigin.headers.back().second = "null";
    WebRequest otherPort = FromPage("/api/stop");
    otherPort.headers.back().second = "http://127.0.0.1:8078";
    // No Origin here either, yet it is accepted: a browser does not add a Bearer token by itself,
    // so whoever sent it knew the token.
    WebRequest script = WithBearer(Get("/api/stop"));
    script.method = "POST";
    WebRequest get = WithBearer(Get("/api/stop"));
    WebRequest postState = FromPage("/api/state");
    const std::vector<Case> cases = {
        {"the page", FromPage("/api/stop"), 202},
        {"another site's page", elsewhere, 403},
        {"another port's page", otherPort, 403},
        {"a sandboxed page", nullOrigin, 403},
        {"the cookie without an origin", noOrigin, 403},
        {"a script with the Bearer header", script, 202},
        {"a GET", get, 405},
        {"a POST to a reading", postState, 405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Handle(c.request).status, c.status);
    }
    // One from the page and one from the script. The refused requests left nothing behind.
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(WebHandlersTest, EachControlQueuesThePanelsCommand) {
    using namespace Commands;
    struct Case {
        WebRequest request;
        AppCommand command;
    };
    // Modes are accepted in upper and lower case, and switches as 1, 0, true and on. The whole
    // table is built before the first request is handled, and its FromPage calls share one login.
    const std::vector<Case> cases = {
        {FromPage("/api/stop"), StopTyping{}},
        {FromPage("/api/secret"), SecretMessage{}},
        {WithQuery(FromPage("/api/mode"), "mode", "DIRECT"), SetMode{TranslationMode::Direct}},
        {WithQuery(FromPage("/api/mode"), "mode", "rkana"), SetMode{TranslationMode::Rkana}},
        {WithQuery(FromPage("/api/mode"), "mode", "TRANSLATION"),
         SetMode{TranslationMode::Translation}},
        {WithQuery(FromPage("/api/pause"), "on", "1"), SetPaused{true}},
        {WithQuery(FromPage("/api/autostop"), "on", "true"), SetAutoStop{true}},
        {WithQuery(FromPage("/api/autofire"), "on", "0"), SetAutoFire{false}},
        {WithQuery(FromPage("/api/lmrspace"), "on", "on"), SetZxcSpaces{true}},
        {WithQuery(FromPage("/api/arrows"), "keys", "2468"), SetArrows{ArrowChoice::NumPad2468}},
        {WithQuery(FromPage("/api/arrows"), "keys", "12346789"),
         SetArrows{ArrowChoice::NumPad12346789}},
        {WithQuery(FromPage("/api/key"), "name", "CAPS"), StrokeKey{Fm77av::CAPS}},
        {WithQuery(FromPage("/api/key"), "name", "KANA"), StrokeKey{Fm77av::KANA}},
        {WithQuery(FromPage("/api/port"), "number", "3"), ChoosePort{3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.path);
        ASSERT_EQ(Handle(c.request).status, 202);
        // Empties the queue too, so each case finds only its own command.
        const AppCommand got = OnlyCommand();
        // Has to stop the test on a mismatch, since std::get below throws when the two hold
        // different commands. For commands without a field, such as StopTyping, this is the whole
        // comparison.
        ASSERT_EQ(got.index(), c.command.index());
        // The commands' one field each, compared by what they print as.
        std::visit(
            [&](const auto& expected) {
                using C = std::decay_t<decltype(expected)>;
                // The visit picks the type from the expected command and reads the same type from
                // the queued one.
                const C& actual = std::get<C>(got);
                // The branches are chosen at compile time because the commands name their fields
                // differently; an ordinary if would not compile for a command that lacks the
                // field. The last branch covers the on/off commands by the field they share. A new
                // command with a field of another name would need its own branch, or its value
                // would go unchecked.
                if constexpr (std::is_same_v<C, SetMode>) {
                    EXPECT_EQ(actual.mode, expected.mode);
                } else if constexpr (std::is_same_v<C, SetArrows>) {
                    EXPECT_EQ(actual.arrows, expected.arrows);
                } else if constexpr (std::is_same_v<C, StrokeKey>) {
                    EXPECT_EQ(actual.key, expected.key);
                } else if constexpr (std::is_same_v<C, ChoosePort>) {
                    EXPECT_EQ(actual.port, expected.port);
                } else if constexpr (requires { expected.on; }) {
                    EXPECT_EQ(actual.on, expected.on);
                }
            },
            c.command);
    }
}

TEST_F(WebHandlersTest, BadValuesAndUnknownPathsQueueNothing) {
    // These requests all have valid credentials, so the status speaks for the value or the path.
    // 99999999999 does not fit a 32-bit int, whose largest value is 2147483647, and must be
    // refused, not cut down to some port. An empty text to type is a bad request as well.
    const std::vector<std::pair<WebRequest, int>> cases = {
        {FromPage("/api/mode"), 400},
        {WithQuery(FromPage("/api/mode"), "mode", "KANJI"), 400},
        {WithQuery(FromPage("/api/pause"), "on", "maybe"), 400},
        {FromPage("/api/pause"), 400},
        {WithQuery(FromPage("/api/arrows"), "keys", "1379"), 400},
        {WithQuery(FromPage("/api/key"), "name", "RETURN"), 400},
        {WithQuery(FromPage("/api/port"), "number", "-1"), 400},
        {WithQuery(FromPage("/api/port"), "number", "99999999999"), 400},
        {FromPage("/api/shell"), 404},
        {FromPage("/api/type"), 400},
        {WithBearer(Get("/etc/passwd")), 404},
        {WithBearer(Get("/../web/page/index.html")), 404},
    };
    for (const auto& [request, status] : cases) {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(Handle(request).status, status);
    }
    // Nothing empties the queue inside the loop, so one check at the end covers all the cases.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(WebHandlersTest, TypingTakesTheBodyAsAFileWithTheBasicLineDelay) {
    ASSERT_EQ(Handle(WithQuery(FromPage("/api/type", "10 PRINT\n20 END\n"), "basic", "1")).status,
              202);
    AppCommand command = OnlyCommand();
    ASSERT_TRUE(std::holds_alternative<Commands::TypeText>(command));
    EXPECT_EQ(std::get<Commands::TypeText>(command).lineDelayMs, kBasicLineDelayMs);
    EXPECT_EQ(std::get<Commands::TypeText>(command).text.text, U"10 PRINT\n20 END\n");

    // Shift-JIS half-width kana, as an uploaded file may hold them.
    ASSERT_EQ(Handle(FromPage("/api/type", "\xb1\xb2")).status, 202);
    // The bytes b1 and b2 cannot start a character in UTF-8, so the body has to be read as
    // Shift-JIS, where they are the half-width kana U+FF71 and U+FF72. Without the basic parameter
    // there is no delay between lines.
    command = OnlyCommand();
    ASSERT_TRUE(std::holds_alternative<Commands::TypeText>(command));
    EXPECT_EQ(std::get<Commands::TypeText>(command).lineDelayMs, 0);
    EXPECT_EQ(std::get<Commands::TypeText>(command).text.text, U"\uff71\uff72");
}

TEST_F(WebHandlersTest, TypingIsRefusedBeyondOneMebibyteAndBeforeReady) {
    // The limit is inclusive: exactly kMaxTextBytes is typed and one byte more gets 413.
    EXPECT_EQ(Handle(FromPage("/api/type", std::string(WebHandlers::kMaxTextBytes, 'A'))).status,
              202);
    // Also empties the queue, so that the last check shows that neither refused text was queued.
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(
        Handle(FromPage("/api/type", std::string(WebHandlers::kMaxTextBytes + 1, 'A'))).status,
        413);
    // Replaces the ready state from SetUp. The same session and a text that is otherwise fine now
    // get 409.
    WebState starting;
    starting.status = "Handshake";
    bridge.Publish(starting);
    EXPECT_EQ(Handle(FromPage("/api/type", "A")).status, 409);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(WebHandlersTest, TooManyHeaderLinesAreRefused) {
    WebRequest request = WithBearer(Get("/api/state"));
    // Stops at kMaxHeaders + 1 lines, Host and Authorization included, which is the smallest
    // number that is refused. The right token does not help.
    while (request.headers.size() <= WebHandlers::kMaxHeaders) {
        request.headers.emplace_back("X-Filler", "1");
    }
    EXPECT_EQ(Handle(request).status, 431);
}

TEST_F(WebHandlersTest, AFullQueueIsBusyNotLost) {
    // Nobody takes the calls during this loop, so the queue fills to its limit.
    for (size_t i = 0; i < WebBridge::kMaxQueuedCalls; ++i) {
        ASSERT_EQ(Handle(FromPage("/api/secret")).status, 202);
    }
    EXPECT_EQ(Handle(FromPage("/api/secret")).status, 503);
    // The refused call is not among those taken. Taking them makes room, and the next request is
    // accepted again.
    EXPECT_EQ(Calls().size(), WebBridge::kMaxQueuedCalls);
    EXPECT_EQ(Handle(FromPage("/api/secret")).status, 202);
}

TEST_F(WebHandlersTest, TheLogDownloadIsTheLoopsAnswerOrBusy) {
    // No loop answers here: the wait gives up at once.
    EXPECT_EQ(Handle(WithBearer(Get("/api/comlog.bin"))).status, 503);
    // The call stays queued after the request has got its 503, so the loop may come to it when
    // nobody is waiting any more.
    std::vector<WebCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<WebCalls::ReadTrafficLog>(calls[0]));
}

TEST_F(WebHandlersTest, ThePageItsScriptAndStyleAreCompiledIn) {
    const WebResponse page = Handle(WithBearer(Get("/")));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("/panel.js"), std::string::npos);
    EXPECT_EQ(Handle(WithBearer(Get("/panel.js"))).contentType, "text/javascript; charset=utf-8");
    EXPECT_EQ(Handle(WithBearer(Get("/panel.css"))).contentType, "text/css; charset=utf-8");
    // The handler only marks the response as a stream and returns, so the test does not block on
    // it.
    EXPECT_TRUE(Handle(WithBearer(Get("/api/events"))).eventStream);
}

TEST(WebStateJson, EscapesWhatCameFromOutside) {
    // The input is a"b\c: the quote and the backslash each get a backslash in front, and the whole
    // is put in quotes.
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // Control characters become four lower-case hex digits, DEL (7f) included, although JSON
    // itself allows that one unescaped.
    EXPECT_EQ(JsonString("\n\x1b\x7f"), "\"\\u000a\\u001b\\u007f\"");
    // Neither byte can occur in UTF-8, and each gets its own replacement character, so a device
    // path with odd bytes still makes valid JSON.
    EXPECT_EQ(JsonString("/dev/\xff\xfe"), "\"/dev/\\ufffd\\ufffd\"");
    // U+2028 counts as a line end in older JavaScript and is escaped, while ordinary text such as
    // the katakana passes through as UTF-8.
    EXPECT_EQ(JsonString("\xe2\x80\xa8 \xe3\x82\xab"), "\"\\u2028 \xe3\x82\xab\"");
    WebState state;
    state.devicePath = "/dev/\"tty\"";
    state.typed = 3;
    const std::string json = WebStateJson(state);
    EXPECT_NE(json.find("\"device\":\"/dev/\\\"tty\\\"\""), std::string::npos) << json;
    // The comma belongs to the check: without it, 30 or 35 would match too.
    EXPECT_NE(json.find("\"typed\":3,"), std::string::npos) << json;
    // A line break ends a field in an event stream, so JSON on a single line fits in one data
    // field.
    EXPECT_EQ(json.find('\n'), std::string::npos);
}

}  // namespace
