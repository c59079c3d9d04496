/*
 * Decides what an HTTP request to the panel gets, without touching a socket. Handle passes the
 * request to Begin, which checks the host, the token or session, the method and the origin, and
 * then lets Authorised pick the answer by path. Reads are answered from the state last published
 * or from the saved texts, while commands are queued on the bridge for the application's loop. The
 * token, the rules and the sessions are shared under one mutex; the traffic log is the one answer
 * that has to be waited for, and that happens after the mutex is released.
 */
#include "web/web_handlers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <optional>

#include "keyboard/fm77av_keys.h"
#include "keyboard/text_to_type.h"
#include "web_assets.h"

namespace {

// The browser keyboard's live keys: a WebSocket, a change like any other.
constexpr const char* kLiveKeysPath = "/api/keys";

bool SameLetters(const std::string& a, const std::string& b) {
    // The casts matter: tolower is undefined for a negative char, which is what a byte above 0x7F
    // can be.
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

// 202 and not 200, because the command is merely queued: its effect shows later, in the state.
WebResponse Accepted() {
    return Json(202, "{\"ok\":true}");
}

// Null means the parameter was not given, which differs from one given without a value. The
// pointer leads into the request and is good for as long as the request is.
const std::string* Parameter(const WebRequest& request, const char* name) {
    const auto found = request.query.find(name);
    return found != request.query.end() ? &found->second : nullptr;
}

// A missing value and an unknown word both give nullopt, so the caller can refuse them instead of
// taking them for off.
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
    // For the header "a=1; b=2" and the name b, the first pass covers "a=1" and finds another
    // name. The second starts behind the semicolon, skips the blank, matches b and returns "2".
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
        // A piece without an equals sign makes find run on into the next cookie or to npos. Both
        // lie at or past the end of this piece, so it is passed over.
        if (equals < end && header.compare(first, equals - first, name) == 0) {
            return header.substr(equals + 1, end - equals - 1);
        }
        start = end + 1;
    }
    return "";
}

// The source decides how the value is checked, which refusal a wrong one gets and whether a
// request may come without an Origin.
enum class TokenSource { None, Bearer, Cookie };

struct GivenToken {
    TokenSource source = TokenSource::None;
    std::string value;
};

// An Authorization header takes precedence, and the cookie is then not looked at. With another
// scheme, or with nothing after "Bearer ", the result is a Bearer token with an empty value, which
// is a wrong token and not a missing one. A cookie with an empty value counts as none.
GivenToken TokenOf(const WebRequest& request, const std::string& cookieName) {
    if (const std::string* authorization = FindHeader(request, "Authorization")) {
        const std::string scheme = "Bearer ";
        if (authorization->size() > scheme.size() &&
            SameLetters(authorization->substr(0, scheme.size()), scheme)) {
            return {TokenSource::Bearer, authorization->substr(scheme.size())};
        }
        return {TokenSource::Bearer, ""};
    }
    if (const std::string* cookie = FindHeader(request, "Cookie")) {
        std::string value = CookieValue(*cookie, cookieName);
        if (!value.empty()) {
            return {TokenSource::Cookie, std::move(value)};
        }
    }
    return {};
}

// Needed wherever text from a request goes into Refusal's markup, as the host name does in
// UnknownHost.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A browser asking for a page gets a page it can show, sized for a phone; a script gets JSON.
bool WantsPage(const WebRequest& request) {
    // The panel's own address gets a page whatever the Accept header says; for other paths, that
    // header has to name text/html.
    if (request.method == "GET" && request.path == "/") {
        return true;
    }
    const std::string* accept = FindHeader(request, "Accept");
    return accept != nullptr && accept->find("text/html") != std::string::npos;
}

// `html` is markup already; `text` is what a script is told.
WebResponse Refusal(const WebRequest& request, int status, const std::string& title,
                    const std::string& html, const std::string& text) {
    if (!WantsPage(request)) {
        return Error(status, text);
    }
    WebResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    // The title and the html go in as they are, so a caller has to escape whatever it took from
    // the request.
    response.body =
        "<!doctype html><html lang=en><meta charset=utf-8>"
        "<meta name=viewport content=\"width=device-width, initial-scale=1\">"
        "<title>FM77AV Keyboard: " +
        title +
        "</title>"
        "<style>body{font:17px/1.5 system-ui,sans-serif;max-width:34em;margin:2em auto;"
        "padding:0 1em;color:#222;background:#fafafa}h1{font-size:1.3em}"
        "code{background:#e8e8e8;padding:0 .25em;border-radius:3px}</style>"
        "<h1>" +
        title + "</h1><p>" + html + "</p></html>\n";
    // The page's own style, inline, and nothing else.
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'none'; style-src 'unsafe-inline'; "
                                  "frame-ancestors 'none'");
    return response;
}

constexpr const char* kWhereTheLinkIs =
    "On the box, <code>fm77av-keyboard --web-login</code> prints the login link, with a QR code "
    "for a phone.";

WebResponse NotLoggedIn(const WebRequest& request) {
    return Refusal(request, 401, "Log in first",
                   std::string("Open the login link. ") + kWhereTheLinkIs,
                   "A valid token is needed (Authorization: Bearer TOKEN)");
}

// A session or a login link from before the token changed: the page says so, once.
WebResponse TokenChanged(const WebRequest& request) {
    return Refusal(
        request, 401, "The access token changed",
        std::string("The box's access token changed: open the new login link. ") + kWhereTheLinkIs,
        "The box's access token changed: open the new login link");
}

WebResponse TooManyWrongTokens(const WebRequest& request) {
    // The page's text and the Retry-After header share this number, whole seconds taken from the
    // limit's window: 60000 ms would give 60.
    const std::string seconds = std::to_string(WrongTokenLimit::kWindowMs / 1000);
    WebResponse response = Refusal(request, 429, "Too many wrong tokens",
                                   "Too many wrong tokens came from this address: try again in " +
                                       seconds + " s with the right login link. " + kWhereTheLinkIs,
                                   "Too many wrong tokens: try again later");
    response.headers.emplace_back("Retry-After", seconds);
    return response;
}

WebResponse NotFromThePage(const WebRequest& request) {
    return Refusal(request, 403, "Refused",
                   "Changes come from this panel's own page only. Open the panel and use its "
                   "controls.",
                   "Changes come from this panel's own page only");
}

WebResponse UnknownHost(const WebRequest& request, const std::string& host) {
    // Cut first and escaped second: the other way round, the cut could fall inside an entity such
    // as &amp; and leave half of it.
    const std::string name = HtmlEscaped(host.substr(0, 200));
    return Refusal(request, 421, "Not this box's name",
                   "This box does not answer to the name <code>" + name +
                       "</code>. Use its address, or start it with <code>--web-host " + name +
                       "</code> to answer to that name too.",
                   "This box does not answer to that name (--web-host NAME adds one)");
}

// Whatever lies under /api/ is a change unless it is named here, so a new path needs POST and the
// panel's own origin until it is added. /api/texts is a read, while /api/texts/save is a change;
// /panel.js is outside /api/ and is a read.
bool IsChange(const std::string& path) {
    return path != "/api/state" && path != "/api/events" && path != "/api/comlog.bin" &&
           path != "/api/texts" && path.rfind("/api/", 0) == 0;
}

}  // namespace

// Header names are compared without regard to case, and the first match wins when a header comes
// twice. The pointer leads into the request.
const std::string* FindHeader(const WebRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
        if (SameLetters(key, name)) {
            return &value;
        }
    }
    return nullptr;
}

// One server-sent event: a data line, ended by an empty line. A raw line break inside the JSON
// would cut the event short.
std::string WebEventText(const WebState& state) {
    return "data: " + WebStateJson(state) + "\n\n";
}

// The bridge is kept by reference and has to outlive the handlers. The wait is the longest that
// Handle holds a request for the traffic log.
WebHandlers::WebHandlers(WebBridge& theBridge, std::string theToken, std::chrono::milliseconds wait,
                         WebAccessRules theRules)
    : bridge(theBridge), logWait(wait), token(std::move(theToken)), rules(std::move(theRules)) {}

// To be called once the real port is known, since both the access rules and the session cookie's
// name depend on it.
void WebHandlers::SetPort(int port) {
    const std::lock_guard<std::mutex> lock(accessMutex);
    rules.port = port;
}

// Browsers do not keep cookies apart by port, so the port is part of the name: two panels on one
// host would otherwise overwrite each other's session.
std::string WebHandlers::CookieName() const {
    const std::lock_guard<std::mutex> lock(accessMutex);
    return "fm77av_session_" + std::to_string(rules.port);
}

// Returns a copy made under the lock, because CheckTokenFile can replace the token at any request.
std::string WebHandlers::Token() const {
    const std::lock_guard<std::mutex> lock(accessMutex);
    return token;
}

namespace {

// The system clock and not a steady one, as its values still compare after a restart.
int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Device, inode, size and modification time tell whether the file was replaced or rewritten
// without reading it. lstat looks at a symbolic link itself and not at its target. A missing file
// gives an empty string, so a removal shows as a change too.
std::string FileIdentity(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return "";
    }
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
           std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

}  // namespace

// Notes how the file looks now, as the measure for later checks. Until this is called the
// directory is empty and CheckTokenFile does nothing, so the token given at construction stays.
void WebHandlers::WatchTokenFile(const std::string& directory) {
    const std::lock_guard<std::mutex> lock(accessMutex);
    tokenDirectory = directory;
    tokenFileIdentity = FileIdentity(directory + "/web-token");
    sessions.KeepIn(directory + "/web-sessions", directory + "/web-token", WallClockMs());
}

// At most once a second: a token file changed or removed since it was read makes the token
// anew, and every session ends with the old token.
void WebHandlers::CheckTokenFile(int64_t nowMs) {
    // The caller holds accessMutex. A last check at 0 means there was none yet; after one at 5000,
    // a call at 5999 returns here and one at 6000 looks at the file again.
    if (tokenDirectory.empty() || (tokenCheckedMs != 0 && nowMs - tokenCheckedMs < 1000)) {
        return;
    }
    tokenCheckedMs = nowMs;
    const std::string path = tokenDirectory + "/web-token";
    if (FileIdentity(path) == tokenFileIdentity) {
        return;
    }
    const WebToken loaded = LoadOrMakeWebToken(tokenDirectory);
    // Taken anew after loading, because loading may itself have written the file, and the next
    // check would then take that for another change.
    tokenFileIdentity = FileIdentity(path);
    // A file that was touched but holds the same token leaves the sessions alone.
    if (loaded.token != token) {
        token = loaded.token;  // empty when there is none to be had: nobody is let in
        sessions.RevokeAll();
        // Whoever remembered the earlier number can tell from it that what was let in under the
        // old token has to end.
        ++tokenGeneration;
    }
}

// Looks at the file itself, so a connection that stays open and asks now and then learns of a new
// token even when no other request comes in.
uint64_t WebHandlers::TokenGeneration(int64_t nowMs) {
    const std::lock_guard<std::mutex> lock(accessMutex);
    CheckTokenFile(nowMs);
    return tokenGeneration;
}

// The order matters: the host is checked before anything else is told, the login link before the
// credentials it is there to replace, and origin and method after the token. The mutex is held to
// the end, through Authorised as well, so nothing called from here may lock it again; this is why
// the cookie's name is put together in place and not fetched from CookieName.
WebResponse WebHandlers::Begin(const WebRequest& request, int64_t nowMs) {
    if (request.headers.size() > kMaxHeaders) {
        return Error(431, "Too many header lines");
    }
    const std::string* host = FindHeader(request, "Host");
    const std::lock_guard<std::mutex> lock(accessMutex);
    if (!HostAllowed(host, rules)) {
        // The refusal names the host, so this relies on HostAllowed turning a request down just
        // when it has a Host header.
        return UnknownHost(request, *host);
    }
    CheckTokenFile(nowMs);
    const std::string cookieName = "fm77av_session_" + std::to_string(rules.port);
    const auto link = request.query.find("token");
    if (request.method == "GET" && request.path == "/" && link != request.query.end()) {
        // A login link's failures are not counted: any page elsewhere can make a browser
        // follow one, and its owner must not pay for it.
        if (!TokenMatches(link->second, token)) {
            return TokenChanged(request);
        }
        // The token leaves the address bar; the browser keeps a session of its own, where no
        // script can read it. Lax: a link followed from another site (a mail, a chat) lands
        // logged in, while another site's POSTs stay refused by the Origin rule.
        WebResponse response;
        response.status = 303;
        response.contentType = "text/plain";
        response.headers.emplace_back("Location", "/");
        response.headers.emplace_back("Set-Cookie",
                                      cookieName + "=" + sessions.Open(nowMs) +
                                          "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                                          std::to_string(WebSessions::kUnusedMs / 1000));
        return response;
    }
    const GivenToken given = TokenOf(request, cookieName);
    if (given.source == TokenSource::None) {
        return NotLoggedIn(request);
    }
    // A Bearer value is compared with the token itself, whereas a cookie holds a session's value
    // and is looked up among the open sessions.
    const bool right = given.source == TokenSource::Bearer ? TokenMatches(given.value, token)
                                                           : sessions.Use(given.value, nowMs);
    if (!right) {
        // Counted against the address that sent it; the right token is never refused.
        const std::string address = WrongTokenLimit::Key(request.peer);
        // Blocked is asked before the attempt is counted, so wrong tokens sent during a block do
        // not add to it.
        if (wrongTokens.Blocked(address, nowMs)) {
            return TooManyWrongTokens(request);
        }
        wrongTokens.Count(address, nowMs);
        // A cookie under this name was once given out by a login, so a session that no longer
        // holds is explained by the changed token. A wrong Bearer value gets the plain request to
        // log in.
        return given.source == TokenSource::Cookie ? TokenChanged(request) : NotLoggedIn(request);
    }
    // A browser names the page a request came from; another site's page may not change
    // anything here. Without an Origin only a Bearer token (no browser adds one) will do.
    const auto fromOwnPage = [&] {
        const std::string* origin = FindHeader(request, "Origin");
        return origin != nullptr ? OriginAllowed(*origin, host, rules)
                                 : given.source == TokenSource::Bearer;
    };
    // Handled ahead of IsChange, which would demand POST: a WebSocket handshake is a GET. It can
    // still press keys, so it has to pass the same origin check as a change.
    if (request.path == kLiveKeysPath) {
        if (request.method != "GET") {
            WebResponse response = Error(405, "Use GET");
            response.headers.emplace_back("Allow", "GET");
            return response;
        }
        if (!fromOwnPage()) {
            return NotFromThePage(request);
        }
        // Checked last, so a plain GET that passed everything else is told what is missing: 426
        // with the Upgrade header.
        if (!request.upgrade) {
            WebResponse response = Error(426, "This address takes a WebSocket");
            response.headers.emplace_back("Upgrade", "websocket");
            return response;
        }
        WebResponse response;
        response.status = 101;
        response.contentType.clear();  // the transport's handshake answers it
        response.webSocket = true;
        return response;
    }
    if (IsChange(request.path)) {
        if (request.method != "POST") {
            WebResponse response = Error(405, "Use POST");
            response.headers.emplace_back("Allow", "POST");
            return response;
        }
        if (!fromOwnPage()) {
            return NotFromThePage(request);
        }
    } else if (request.method != "GET" && request.method != "HEAD") {
        WebResponse response = Error(405, "Use GET");
        response.headers.emplace_back("Allow", "GET");
        return response;
    }
    // From here on the request has a valid token and a fitting method, and a change has passed the
    // origin check.
    WebResponse response = Authorised(request);
    // Renewed just when the page itself is loaded with success; the other requests a page makes
    // leave the cookie as it is.
    if (given.source == TokenSource::Cookie && request.path == "/" && response.status == 200) {
        // In use: the browser keeps it another 30 days, as the server does.
        response.headers.emplace_back("Set-Cookie",
                                      cookieName + "=" + given.value +
                                          "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                                          std::to_string(WebSessions::kUnusedMs / 1000));
    }
    return response;
}

// Ready has to be true only for a future that has its result, or get would block. The future can
// be read once. A promise dropped without a value, as when the call is thrown away unanswered,
// makes get throw, and that becomes a 503.
WebResponse TrafficLogAnswer(std::future<std::vector<uint8_t>>& answer, bool ready) {
    if (!ready) {
        return Error(503, "The program did not answer");
    }
    try {
        const std::vector<uint8_t> bytes = answer.get();
        WebResponse response;
        response.contentType = "application/octet-stream";
        response.body.assign(bytes.begin(), bytes.end());
        response.headers.emplace_back("Content-Disposition", "attachment; filename=\"comlog.bin\"");
        return response;
    } catch (const std::exception&) {
        return Error(503, "The program is stopping");
    }
}

// The wait takes place here and not in Begin, so accessMutex is free by then and a slow answer
// from the loop does not hold up other requests.
WebResponse WebHandlers::Handle(const WebRequest& request, int64_t nowMs) {
    WebResponse response = Begin(request, nowMs);
    if (response.trafficLog) {
        std::future<std::vector<uint8_t>>& answer = *response.trafficLog;
        return TrafficLogAnswer(answer, answer.wait_for(logWait) == std::future_status::ready);
    }
    return response;
}

WebResponse WebHandlers::Command(const WebRequest&, AppCommand command) {
    // Post refuses both when the queue is full and when the bridge is closed; the sender gets the
    // same 503 for either.
    if (!bridge.Post(std::move(command))) {
        return Error(503, "The program is busy: try again");
    }
    return Accepted();
}

// Serves uploaded and kept texts alike, so both meet the same limits. The cheap checks come first,
// and the text is converted once nothing speaks against it.
WebResponse WebHandlers::TypeBytes(const WebRequest& request, const std::string& text) {
    if (text.size() > kMaxTextBytes) {
        return Error(413, "At most 1 MiB of text can be typed at once");
    }
    if (text.empty()) {
        return Error(400, "Nothing to type: send the text as the request's body");
    }
    // This is the state as last published, so the link can still change before the loop takes the
    // text.
    if (!bridge.State().second.takesKeys) {
        return Error(409, "The link is not Ready");
    }
    const std::string* basic = Parameter(request, "basic");
    // Anything but 1 or true, and a missing parameter too, means no delay between lines.
    const bool lineDelay = basic != nullptr && (*basic == "1" || SameLetters(*basic, "true"));
    // One text made ready at a time: eight uploads at once must not hold eight texts and their
    // workings side by side.
    static std::mutex preparing;
    std::unique_lock<std::mutex> one(preparing);
    TextToType prepared;
    {
        // The inner block frees this copy of the text before the lock is given up, so the next
        // upload does not make its own beside it.
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        prepared = FileTextToType(bytes);
    }
    one.unlock();
    return Command(request,
                   Commands::TypeText{std::move(prepared), lineDelay ? kBasicLineDelayMs : 0});
}

// The path /api/texts alone lists the texts; the paths below it act on one text and need its name.
// Saving, renaming and deleting are done at once and answer 200, while typing goes through the
// queue and answers 202.
WebResponse WebHandlers::SavedTextRequest(const WebRequest& request) {
    if (savedTexts == nullptr) {
        return Error(404, "No texts are kept here");
    }
    const std::string& path = request.path;
    if (path == "/api/texts") {
        std::string json = "{\"texts\":[";
        for (const SavedTextInfo& text : savedTexts->List()) {
            // The text ends in '[' just before the first entry and in '}' after one, so a comma
            // goes between entries and not ahead of the first.
            if (json.back() != '[') {
                json += ',';
            }
            json += "{\"name\":" + JsonString(text.name) +
                    ",\"bytes\":" + std::to_string(text.bytes) + "}";
        }
        json += "],\"max\":" + std::to_string(SavedTexts::kMaxTexts) + "}";
        return Json(200, json);
    }
    const std::string* name = Parameter(request, "name");
    if (name == nullptr) {
        return Error(400, "name is the kept text's name");
    }
    std::string error;
    if (path == "/api/texts/save") {
        if (request.body.size() > SavedTexts::kMaxBytes) {
            return Error(413, "A kept text is at most 1 MiB");
        }
        if (!savedTexts->Save(*name, request.body, error)) {
            // Save gives one kind of failure, so the name is tested again to tell them apart: 400
            // for a name that can never be used, 409 for a good name whose text could not be kept.
            return Error(SavedTexts::ValidName(*name) ? 409 : 400, error);
        }
        return Json(200, "{\"ok\":true}");
    }
    if (path == "/api/texts/type") {
        std::string bytes;
        if (!savedTexts->Read(*name, bytes, error)) {
            return Error(404, error);
        }
        return TypeBytes(request, bytes);
    }
    if (path == "/api/texts/rename") {
        const std::string* to = Parameter(request, "to");
        if (to == nullptr) {
            return Error(400, "to is the kept text's new name");
        }
        if (!savedTexts->Rename(*name, *to, error)) {
            return Error(409, error);
        }
        return Json(200, "{\"ok\":true}");
    }
    if (path == "/api/texts/delete") {
        if (!savedTexts->Delete(*name, error)) {
            return Error(404, error);
        }
        return Json(200, "{\"ok\":true}");
    }
    return Error(404, "No such page");
}

// Called by Begin with accessMutex held, after the checks. The paths are tried in turn; an unknown
// one under /api/ gets here just with POST, as IsChange counts it as a change and a GET has
// already had its 405.
WebResponse WebHandlers::Authorised(const WebRequest& request) {
    using namespace Commands;
    const std::string& path = request.path;
    // Paths under /api/ are not looked up among the assets, so an asset cannot hide a command.
    if (const WebAsset* asset = path.rfind("/api/", 0) == 0 ? nullptr : FindWebAsset(path)) {
        WebResponse response;
        response.contentType = asset->contentType;
        // The size is passed along because the data is bytes and not a C string: a zero byte in it
        // must not end the body.
        response.body.assign(reinterpret_cast<const char*>(asset->data), asset->size);
        // The browser fetches page and script anew each time, so it does not pair an old script
        // with a program that has changed.
        response.headers.emplace_back("Cache-Control", "no-store");
        return response;
    }
    if (path == "/api/state") {
        return Json(200, WebStateJson(bridge.State().second));
    }
    if (path == "/api/events") {
        WebResponse response;
        response.contentType = "text/event-stream";
        // Marks the answer as a stream and leaves the body empty; the events are not written here.
        response.eventStream = true;
        return response;
    }
    if (path == "/api/comlog.bin") {
        // The promise goes with the call and the future with the response. This function's own
        // reference ends when it returns, so a queued call that is dropped takes the last one
        // along and the waiting side gets an exception, not an endless wait.
        auto reply = std::make_shared<std::promise<std::vector<uint8_t>>>();
        WebResponse response;
        response.trafficLog =
            std::make_shared<std::future<std::vector<uint8_t>>>(reply->get_future());
        if (!bridge.Post(WebCalls::ReadTrafficLog{reply})) {
            return Error(503, "The program is busy: try again");
        }
        return response;
    }
    if (path == "/api/type") {
        return TypeBytes(request, request.body);
    }
    // Both tests are needed: the prefix with its slash does not match the list itself, and leaving
    // the slash out would also catch a path like /api/textsize.
    if (path == "/api/texts" || path.rfind("/api/texts/", 0) == 0) {
        return SavedTextRequest(request);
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
            // A missing parameter matches no row and ends in the same 400 as an unknown word.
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
        // At most four digits and nothing else, so stoi can neither throw nor overflow: the
        // largest value is 9999, and 0007 gives 7. Whether such a port exists is decided when the
        // command is performed.
        if (number != nullptr && !number->empty() && number->size() <= 4 &&
            std::all_of(number->begin(), number->end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            return Command(request, ChoosePort{std::stoi(*number)});
        }
        return Error(400, "number is the port's number as the panel shows it");
    }
    // Switches that differ just in the command they make. The lambdas capture nothing and so
    // convert to plain function pointers; one more switch takes one more row, and its on parameter
    // is checked like the others.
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
