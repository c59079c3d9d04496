#include "web/web_handlers.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <optional>

#include "keyboard/fm77av_keys.h"
#include "keyboard/text_to_type.h"
#include "web_assets.h"

namespace {

constexpr const char* kCookieName = "fm77av_token";

bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

WebResponse Json(int status, std::string body) {
    WebResponse response;
    response.status = status;
    response.body = std::move(body) + "\n";
    return response;
}

WebResponse Error(int status, const std::string& text) {
    return Json(status, "{\"error\":" + JsonString(text) + "}");
}

WebResponse Accepted() {
    return Json(202, "{\"ok\":true}");
}

const std::string* Parameter(const WebRequest& request, const char* name) {
    const auto found = request.query.find(name);
    return found != request.query.end() ? &found->second : nullptr;
}

std::optional<bool> OnOff(const WebRequest& request) {
    const std::string* value = Parameter(request, "on");
    if (value == nullptr) {
        return std::nullopt;
    }
    for (const char* yes : {"1", "true", "on"}) {
        if (SameLetters(*value, yes)) {
            return true;
        }
    }
    for (const char* no : {"0", "false", "off"}) {
        if (SameLetters(*value, no)) {
            return false;
        }
    }
    return std::nullopt;
}

// The value of the cookie `name` in a Cookie header ("a=1; fm77av_token=...").
std::string CookieValue(const std::string& header, const std::string& name) {
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos) {
            end = header.size();
        }
        size_t first = start;
        while (first < end && header[first] == ' ') {
            ++first;
        }
        const size_t equals = header.find('=', first);
        if (equals < end && header.compare(first, equals - first, name) == 0) {
            return header.substr(equals + 1, end - equals - 1);
        }
        start = end + 1;
    }
    return "";
}

enum class TokenSource { None, Bearer, Cookie };

struct GivenToken {
    TokenSource source = TokenSource::None;
    std::string value;
};

GivenToken TokenOf(const WebRequest& request) {
    if (const std::string* authorization = FindHeader(request, "Authorization")) {
        const std::string scheme = "Bearer ";
        if (authorization->size() > scheme.size() &&
            SameLetters(authorization->substr(0, scheme.size()), scheme)) {
            return {TokenSource::Bearer, authorization->substr(scheme.size())};
        }
        return {TokenSource::Bearer, ""};
    }
    if (const std::string* cookie = FindHeader(request, "Cookie")) {
        std::string value = CookieValue(*cookie, kCookieName);
        if (!value.empty()) {
            return {TokenSource::Cookie, std::move(value)};
        }
    }
    return {};
}

WebResponse NotLoggedIn(const WebRequest& request) {
    if (request.path == "/" && request.method == "GET") {
        WebResponse response;
        response.status = 401;
        response.contentType = "text/html; charset=utf-8";
        response.body =
            "<!doctype html><meta charset=utf-8><title>FM77AV Keyboard</title>"
            "<p>Open the login link that fm77av-keyboard printed at start "
            "(http://HOST:PORT/?token=...).</p>\n";
        return response;
    }
    return Error(401, "A valid token is needed (Authorization: Bearer TOKEN)");
}

WebResponse TooManyWrongTokens() {
    WebResponse response = Error(429, "Too many wrong tokens: try again later");
    response.headers.emplace_back("Retry-After", std::to_string(WrongTokenLimit::kWindowMs / 1000));
    return response;
}

bool IsChange(const std::string& path) {
    return path != "/api/state" && path != "/api/events" && path != "/api/comlog.bin" &&
           path.rfind("/api/", 0) == 0;
}

}  // namespace

const std::string* FindHeader(const WebRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
        if (SameLetters(key, name)) {
            return &value;
        }
    }
    return nullptr;
}

std::string WebEventText(const WebState& state) {
    return "data: " + WebStateJson(state) + "\n\n";
}

WebHandlers::WebHandlers(WebBridge& theBridge, std::string theToken, std::chrono::milliseconds wait)
    : bridge(theBridge), token(std::move(theToken)), logWait(wait) {}

WebResponse WebHandlers::Handle(const WebRequest& request, int64_t nowMs) {
    if (request.headers.size() > kMaxHeaders) {
        return Error(431, "Too many header lines");
    }
    const bool login = request.method == "GET" && request.path == "/" &&
                       request.query.find("token") != request.query.end();
    const GivenToken given =
        login ? GivenToken{TokenSource::Cookie, request.query.find("token")->second}
              : TokenOf(request);
    if (given.source == TokenSource::None) {
        return NotLoggedIn(request);
    }
    {
        const std::lock_guard<std::mutex> lock(limitMutex);
        if (wrongTokens.Blocked(nowMs)) {
            return TooManyWrongTokens();
        }
        if (!TokenMatches(given.value, token)) {
            wrongTokens.Count(nowMs);
            return NotLoggedIn(request);
        }
    }
    if (login) {
        // The token leaves the address bar; the browser keeps it where no script can read it.
        WebResponse response;
        response.status = 303;
        response.contentType = "text/plain";
        response.headers.emplace_back("Location", "/");
        response.headers.emplace_back("Set-Cookie",
                                      std::string(kCookieName) + "=" + token +
                                          "; Path=/; HttpOnly; SameSite=Strict; Max-Age=31536000");
        return response;
    }
    if (IsChange(request.path)) {
        if (request.method != "POST") {
            WebResponse response = Error(405, "Use POST");
            response.headers.emplace_back("Allow", "POST");
            return response;
        }
        // A browser names the page a request came from; another site's page may not change
        // anything here. Without an Origin only a Bearer token (no browser adds one) will do.
        const std::string* origin = FindHeader(request, "Origin");
        const std::string* host = FindHeader(request, "Host");
        if (origin != nullptr ? (host == nullptr || *origin != "http://" + *host)
                              : given.source != TokenSource::Bearer) {
            return Error(403, "Changes come from this panel's own page only");
        }
    } else if (request.method != "GET" && request.method != "HEAD") {
        WebResponse response = Error(405, "Use GET");
        response.headers.emplace_back("Allow", "GET");
        return response;
    }
    return Authorised(request);
}

WebResponse WebHandlers::Command(const WebRequest&, AppCommand command) {
    if (!bridge.Post(std::move(command))) {
        return Error(503, "The program is busy: try again");
    }
    return Accepted();
}

WebResponse WebHandlers::Authorised(const WebRequest& request) {
    using namespace Commands;
    const std::string& path = request.path;
    if (const WebAsset* asset = path.rfind("/api/", 0) == 0 ? nullptr : FindWebAsset(path)) {
        WebResponse response;
        response.contentType = asset->contentType;
        response.body.assign(reinterpret_cast<const char*>(asset->data), asset->size);
        response.headers.emplace_back("Cache-Control", "no-store");
        return response;
    }
    if (path == "/api/state") {
        return Json(200, WebStateJson(bridge.State().second));
    }
    if (path == "/api/events") {
        WebResponse response;
        response.contentType = "text/event-stream";
        response.eventStream = true;
        return response;
    }
    if (path == "/api/comlog.bin") {
        auto reply = std::make_shared<std::promise<std::vector<uint8_t>>>();
        std::future<std::vector<uint8_t>> answer = reply->get_future();
        if (!bridge.Post(WebCalls::ReadTrafficLog{reply})) {
            return Error(503, "The program is busy: try again");
        }
        reply.reset();
        if (answer.wait_for(logWait) != std::future_status::ready) {
            return Error(503, "The program did not answer");
        }
        try {
            const std::vector<uint8_t> bytes = answer.get();
            WebResponse response;
            response.contentType = "application/octet-stream";
            response.body.assign(bytes.begin(), bytes.end());
            response.headers.emplace_back("Content-Disposition",
                                          "attachment; filename=\"comlog.bin\"");
            return response;
        } catch (const std::exception&) {
            return Error(503, "The program is stopping");
        }
    }
    if (path == "/api/type") {
        if (request.body.size() > kMaxTextBytes) {
            return Error(413, "At most 1 MiB of text can be typed at once");
        }
        if (request.body.empty()) {
            return Error(400, "Nothing to type: send the text as the request's body");
        }
        if (!bridge.State().second.takesKeys) {
            return Error(409, "The link is not Ready");
        }
        const std::string* basic = Parameter(request, "basic");
        const bool lineDelay = basic != nullptr && (*basic == "1" || SameLetters(*basic, "true"));
        // One text made ready at a time: eight uploads at once must not hold eight texts and
        // their workings side by side.
        static std::mutex preparing;
        std::unique_lock<std::mutex> one(preparing);
        TextToType prepared;
        {
            const std::vector<uint8_t> bytes(request.body.begin(), request.body.end());
            prepared = FileTextToType(bytes);
        }
        one.unlock();
        return Command(request, TypeText{std::move(prepared), lineDelay ? kBasicLineDelayMs : 0});
    }
    if (path == "/api/stop") {
        return Command(request, StopTyping{});
    }
    if (path == "/api/secret") {
        return Command(request, SecretMessage{});
    }
    if (path == "/api/mode") {
        const std::string* mode = Parameter(request, "mode");
        const std::pair<const char*, TranslationMode> modes[] = {
            {"TRANSLATION", TranslationMode::Translation},
            {"DIRECT", TranslationMode::Direct},
            {"RKANA", TranslationMode::Rkana},
        };
        for (const auto& [name, value] : modes) {
            if (mode != nullptr && SameLetters(*mode, name)) {
                return Command(request, SetMode{value});
            }
        }
        return Error(400, "mode is one of TRANSLATION, DIRECT, RKANA");
    }
    if (path == "/api/arrows") {
        const std::string* keys = Parameter(request, "keys");
        const std::pair<const char*, ArrowChoice> choices[] = {
            {"ARROW", ArrowChoice::CursorKeys},
            {"2468", ArrowChoice::NumPad2468},
            {"12346789", ArrowChoice::NumPad12346789},
        };
        for (const auto& [name, value] : choices) {
            if (keys != nullptr && SameLetters(*keys, name)) {
                return Command(request, SetArrows{value});
            }
        }
        return Error(400, "keys is one of ARROW, 2468, 12346789");
    }
    if (path == "/api/key") {
        const std::string* name = Parameter(request, "name");
        if (name != nullptr && SameLetters(*name, "CAPS")) {
            return Command(request, StrokeKey{Fm77av::CAPS});
        }
        if (name != nullptr && SameLetters(*name, "KANA")) {
            return Command(request, StrokeKey{Fm77av::KANA});
        }
        return Error(400, "name is CAPS or KANA");
    }
    if (path == "/api/port") {
        const std::string* number = Parameter(request, "number");
        if (number != nullptr && !number->empty() && number->size() <= 4 &&
            std::all_of(number->begin(), number->end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            return Command(request, ChoosePort{std::stoi(*number)});
        }
        return Error(400, "number is the port's number as the panel shows it");
    }
    const std::pair<const char*, AppCommand (*)(bool)> options[] = {
        {"/api/pause", [](bool on) -> AppCommand { return SetPaused{on}; }},
        {"/api/autostop", [](bool on) -> AppCommand { return SetAutoStop{on}; }},
        {"/api/autofire", [](bool on) -> AppCommand { return SetAutoFire{on}; }},
        {"/api/lmrspace", [](bool on) -> AppCommand { return SetZxcSpaces{on}; }},
    };
    for (const auto& [name, make] : options) {
        if (path == name) {
            const std::optional<bool> on = OnOff(request);
            if (!on) {
                return Error(400, "on is 1 or 0");
            }
            return Command(request, make(*on));
        }
    }
    return Error(404, "No such page");
}
