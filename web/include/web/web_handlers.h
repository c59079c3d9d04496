// The web panel's requests, apart from HTTP's transport: who may ask (the token by cookie,
// Bearer header or login link; the Origin of a change), what each path does, and the answers.
// The server's threads call Handle; everything it asks of the application goes through the
// bridge as the panel's own commands.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "web/saved_texts.h"
#include "web/web_access.h"
#include "web/web_bridge.h"

struct WebRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> query;  // the URL's parameters, decoded
    // Names as they came; looked up without regard to case.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer;      // the client's address, as the transport saw it
    bool upgrade = false;  // the request asks for a WebSocket (Upgrade: websocket)
};

struct WebResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // An authorised GET /api/events: the transport streams the state from here on.
    bool eventStream = false;
    // An authorised WebSocket upgrade of /api/keys: the transport accepts it.
    bool webSocket = false;
    // A download of the traffic log waiting for the loop's answer: the transport waits for it
    // (at most `logWait`) without blocking, then answers with TrafficLogAnswer.
    std::shared_ptr<std::future<std::vector<uint8_t>>> trafficLog;
};

class WebHandlers {
  public:
    // The most text one request may type, and the most header lines a request may have.
    static constexpr size_t kMaxTextBytes = 1024 * 1024;
    static constexpr size_t kMaxHeaders = 64;

    // `logWait`: how long a download of the traffic log waits for the loop's answer.
    WebHandlers(WebBridge& bridge, std::string token,
                std::chrono::milliseconds logWait = std::chrono::milliseconds(3000),
                WebAccessRules rules = {});

    // Before serving: the port (the cookie's name has it), and the directory whose token file
    // is watched (a change, a removal: the new token holds, every session ends).
    void SetPort(int port);
    void WatchTokenFile(const std::string& directory);
    // The session cookie's name: one per port, as browsers send a host's cookies to every port.
    std::string CookieName() const;
    std::string Token() const;
    // Looks at the token file (at most once a second) and counts each change of the token:
    // the transport ends the open streams and pages of a count gone by.
    uint64_t TokenGeneration(int64_t nowMs);

    // Safe to call from several threads at once. Waits for the loop's answer to a download.
    WebResponse Handle(const WebRequest& request, int64_t nowMs);
    // The same without waiting: a download comes back with `trafficLog` set.
    WebResponse Begin(const WebRequest& request, int64_t nowMs);
    std::chrono::milliseconds LogWait() const { return logWait; }
    // Where the kept texts are (none until given); set before serving.
    void UseSavedTexts(SavedTexts* texts) { savedTexts = texts; }

  private:
    WebResponse Authorised(const WebRequest& request);
    WebResponse Command(const WebRequest& request, AppCommand command);
    WebResponse TypeBytes(const WebRequest& request, const std::string& bytes);
    // GET /api/texts, and the changes under it: save, type, rename, delete.
    WebResponse SavedTextRequest(const WebRequest& request);
    void CheckTokenFile(int64_t nowMs);

    WebBridge& bridge;
    const std::chrono::milliseconds logWait;
    mutable std::mutex accessMutex;
    std::string token;
    WebAccessRules rules;
    WebSessions sessions;
    WrongTokenLimit wrongTokens;
    SavedTexts* savedTexts = nullptr;
    // The watched token file, and what it was when last read.
    std::string tokenDirectory;
    std::string tokenFileIdentity;
    int64_t tokenCheckedMs = 0;
    uint64_t tokenGeneration = 0;
};

// The answer to a download once the loop's answer is there (or `ready` is false: it never came).
WebResponse TrafficLogAnswer(std::future<std::vector<uint8_t>>& answer, bool ready);

// The event stream's text for one state ("data: {...}\n\n").
std::string WebEventText(const WebState& state);

// A header's value by name, any case; nullptr when missing.
const std::string* FindHeader(const WebRequest& request, const std::string& name);
