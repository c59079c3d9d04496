// The web panel's request handlers fed arbitrary requests (the HTTP parsing itself is
// the transport's). The first byte chooses what the request carries of its own accord (the right
// Bearer token, the login cookie, the page's Origin, a link that takes keys); the rest is the
// method, the path, the query ("a=1&b=2"), header lines and the body, one per line. Checked:
// nothing reaches the loop without the token, and only a POST from the page's own origin or with
// the Bearer header changes anything; every answer is a known status with a well-formed body.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"
#include "web/web_handlers.h"

namespace {

const std::string kToken(64, '5');
const std::string kHost = "127.0.0.1:8077";

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string_view NextLine(std::string_view& rest) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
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
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    WebRequest request;
    request.method = NextLine(rest);
    request.path = NextLine(rest);
    std::string_view query = NextLine(rest);
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view item = query.substr(0, end);
        const size_t equals = item.find('=');
        request.query.emplace(std::string(item.substr(0, equals)),
                              equals == std::string_view::npos
                                  ? std::string()
                                  : std::string(item.substr(equals + 1)));
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    request.headers.emplace_back("Host", kHost);
    if (flags & 1) {
        request.headers.emplace_back("Authorization", "Bearer " + kToken);
    }
    if (flags & 2) {
        request.headers.emplace_back("Cookie", "fm77av_token=" + kToken);
    }
    if (flags & 4) {
        request.headers.emplace_back("Origin", "http://" + kHost);
    }
    for (std::string_view line = NextLine(rest); !line.empty(); line = NextLine(rest)) {
        const size_t colon = line.find(':');
        request.headers.emplace_back(
            std::string(line.substr(0, colon)),
            colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1)));
    }
    request.body = rest;

    WebBridge bridge;
    if (flags & 8) {
        WebState ready;
        ready.status = "Ready";
        ready.takesKeys = true;
        bridge.Publish(ready);
    }
    WebHandlers handlers(bridge, kToken, std::chrono::milliseconds(0));
    const WebResponse response = handlers.Handle(request, 1000);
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
    const bool tokenGiven = Carries(request, kToken);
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
