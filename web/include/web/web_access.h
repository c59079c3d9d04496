// Who may use the web panel: the access token kept in the state directory, its check, and the
// bound on wrong tokens.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Where the program keeps its state: $STATE_DIRECTORY under systemd (the first, when it names
// several), else $XDG_STATE_HOME/fm77av-keyboard, else ~/.local/state/fm77av-keyboard. Empty
// when none can be named.
std::string StateDirectory();

struct WebToken {
    std::string token;     // 64 hex digits; empty when it could not be had
    std::string error;     // why not, as one line
    std::string replaced;  // a file that held no token was replaced by a new one: why, as a line
};

// The token in `directory`/web-token, made at random and written there (mode 0600, the
// directory made with 0700 where missing) on first use, and in place of a file that holds no
// well-formed token. Something there that is not a regular file (a FIFO, a device) is refused
// without being opened for long: the token is empty then, with the error said.
WebToken LoadOrMakeWebToken(const std::string& directory);

// The page's address ("http://box:8077/"), kept beside the token for --web-login, and read back
// ("" when there is none).
void WriteWebAddress(const std::string& directory, const std::string& address);
std::string ReadWebAddress(const std::string& directory);

// Whether `given` is `token`, in a time that tells nothing of where they differ.
bool TokenMatches(const std::string& given, const std::string& token);

// A random value of 64 hex digits (tokens and sessions), from the system's source.
std::string RandomHex64();

// Wrong tokens, counted per client address: at most kAllowed in any kWindowMs; past that the
// address's wrong tokens are answered "too many" until the window has passed. A right token is
// never refused for them, from that address or any other.
class WrongTokenLimit {
  public:
    static constexpr int kAllowed = 10;
    static constexpr int64_t kWindowMs = 10000;
    // Addresses remembered at once: past it the ones whose window has passed are forgotten,
    // and if none has, the oldest.
    static constexpr size_t kMaxAddresses = 4096;

    bool Blocked(const std::string& address, int64_t nowMs) const;
    void Count(const std::string& address, int64_t nowMs);
    // What an address is counted as: itself, or for IPv6 its /64 (one machine's share of
    // addresses; an IPv4 one written as IPv6 stays whole).
    static std::string Key(const std::string& address);

  private:
    struct Tally {
        int64_t windowStartMs = 0;
        int count = 0;
        int64_t blockedUntilMs = 0;
    };
    std::map<std::string, Tally> tallies;
};

// The browsers' sessions: the login link's cookie holds one of these, never the token. Each is
// forgotten after kUnusedMs unused. Times are the wall clock's milliseconds, so that sessions
// kept in a file (mode 0600, beside the token) outlive a restart of the program.
class WebSessions {
  public:
    static constexpr int64_t kUnusedMs = 30LL * 24 * 60 * 60 * 1000;
    // Sessions at once: past it the one unused longest goes.
    static constexpr size_t kMaxSessions = 64;

    // Kept in `path` from now on, read from it first unless `tokenPath` changed after it was
    // written (a new token ends every session).
    void KeepIn(const std::string& path, const std::string& tokenPath, int64_t nowMs);
    std::string Open(int64_t nowMs);
    // Whether `value` is a live session (its last use is now then).
    bool Use(const std::string& value, int64_t nowMs);
    void RevokeAll();

  private:
    void Save();

    struct Session {
        std::string value;
        int64_t lastUseMs;
        int64_t savedUseMs;
    };
    std::vector<Session> sessions;
    std::string file;
};

// Where requests may come from: the names in the Host header the box answers to (against DNS
// rebinding) and the origins that may make changes.
struct WebAccessRules {
    int port = 0;                      // the cookie's name carries it: one per port
    std::vector<std::string> hosts;    // --web-host: names beyond its own
    std::vector<std::string> origins;  // --web-origin: a TLS proxy's, say
};

// Whether a Host header names this box: an address written out, localhost, the machine's own
// name, or one of `rules`' names (a missing header: HTTP/1.0 scripts).
bool HostAllowed(const std::string* host, const WebAccessRules& rules);
// Whether a change may come from `origin`: the page's own (http:// and the Host) or one of
// `rules`' origins.
bool OriginAllowed(const std::string& origin, const std::string* host, const WebAccessRules& rules);
