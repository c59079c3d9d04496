// Arbitrary requests as bytes off a connection, through the web server's own parsing (its
// bounds, the target's decoding) and then the panel's handlers. The first byte chooses what the
// request carries of its own accord (the right Bearer token, a live session's cookie, the page's
// Origin, a link that takes keys); the rest is the request as sent, those header lines put in
// after its first line. Checked: a refusal of the parser is 400, 413 or 431; nothing reaches the
// loop without the token, and only a POST from the page's own origin or with the Bearer header
// changes anything; every answer is a known status with a well-formed body.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"
#include "web/web_handlers.h"
#include "web_server.h"

namespace {

const std::string kToken(64, '5');
const std::string kHost = "127.0.0.1:8077";

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool Carries(const WebRequest& request, const std::string& text) {
    for (const auto& [name, value] : request.headers) {
        if (value.find(text) != std::string::npos) {
            return true;
        }
    }
    for (const auto& [name, value] : request.query) {
        if (value.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t flags = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    WebBridge bridge;
    if (flags & 8) {
        WebState ready;
        ready.status = "Ready";
        ready.takesKeys = true;
        bridge.Publish(ready);
    }
    WebHandlers handlers(bridge, kToken, std::chrono::milliseconds(0),
                         WebAccessRules{8077, {}, {}});
    std::string extra = "Host: " + kHost + "\r\n";
    if (flags & 1) {
        extra += "Authorization: Bearer " + kToken + "\r\n";
    }
    if (flags & 2) {
        WebRequest login;
        login.method = "GET";
        login.path = "/";
        login.query.emplace("token", kToken);
        login.headers.emplace_back("Host", kHost);
        const WebResponse loggedIn = handlers.Handle(login, 1000);
        for (const auto& [name, value] : loggedIn.headers) {
            if (name == "Set-Cookie") {
                extra += "Cookie: " + value.substr(0, value.find(';')) + "\r\n";
            }
        }
    }
    if (flags & 4) {
        extra += "Origin: http://" + kHost + "\r\n";
    }
    const size_t firstLine = bytes.find('\n');
    bytes.insert(firstLine == std::string::npos ? bytes.size() : firstLine + 1, extra);

    const ParsedWebRequest parsed = ParseWebRequest(bytes);
    if (parsed.refusal != 0) {
        if (parsed.refusal != 400 && parsed.refusal != 413 && parsed.refusal != 431) {
            Fail("a refusal of the parser that is not 400, 413 or 431");
        }
        return 0;
    }
    if (!parsed.complete) {
        return 0;
    }
    const WebRequest& request = parsed.request;
    const WebResponse response = handlers.Handle(request, 2000);
    const std::vector<WebCall> calls = bridge.TakeCalls();

    static const int kStatuses[] = {101, 200, 202, 303, 400, 401, 403, 404,
                                    426, 405, 409, 413, 429, 431, 503};
    bool known = false;
    for (const int status : kStatuses) {
        known = known || response.status == status;
    }
    if (!known) {
        Fail("an unknown status");
    }
    const bool tokenGiven = Carries(request, kToken) || (flags & 2) != 0;
    if (!tokenGiven && (response.status == 101 || response.status == 200 ||
                        response.status == 202 || !calls.empty())) {
        Fail("served without the token");
    }
    bool changes = false;
    for (const WebCall& call : calls) {
        changes = changes || std::holds_alternative<AppCommand>(call);
    }
    if (changes) {
        if (request.method != "POST" || response.status != 202) {
            Fail("a change that was not an accepted POST");
        }
        const std::string* origin = FindHeader(request, "Origin");
        if (origin != nullptr ? *origin != "http://" + kHost : !(flags & 1)) {
            Fail("a change from another origin");
        }
    }
    if (calls.size() > 1) {
        Fail("one request, more than one call");
    }
    if (response.contentType == "application/json") {
        std::u32string decoded;
        if (!DecodeUtf8(response.body, decoded) || response.body.empty() ||
            response.body.front() != '{' || response.body.back() != '\n') {
            Fail("a JSON answer that is not one object on one line of UTF-8");
        }
        for (size_t i = 0; i + 1 < response.body.size(); ++i) {
            if (static_cast<unsigned char>(response.body[i]) < 0x20) {
                Fail("a control character in a JSON answer");
            }
        }
    }
    return 0;
}
