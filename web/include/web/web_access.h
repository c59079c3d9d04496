// Who may use the web panel: the access token kept in the state directory, its check, and the
// bound on wrong tokens.
#pragma once

#include <cstdint>
#include <string>

// Where the program keeps its state: $STATE_DIRECTORY under systemd (the first, when it names
// several), else $XDG_STATE_HOME/fm77av-keyboard, else ~/.local/state/fm77av-keyboard. Empty
// when none can be named.
std::string StateDirectory();

struct WebToken {
    std::string token;  // 64 hex digits; empty when it could not be had
    std::string error;  // why not, as one line
};

// The token in `directory`/web-token, made at random and written there (mode 0600, the
// directory made with 0700 where missing) on first use.
WebToken LoadOrMakeWebToken(const std::string& directory);

// Whether `given` is `token`, in a time that tells nothing of where they differ.
bool TokenMatches(const std::string& given, const std::string& token);

// Wrong tokens: at most kAllowed in any kWindowMs; past that every request with a token is
// answered "too many" until the window has passed, so guessing takes forever.
class WrongTokenLimit {
  public:
    static constexpr int kAllowed = 10;
    static constexpr int64_t kWindowMs = 10000;

    bool Blocked(int64_t nowMs) const;
    void Count(int64_t nowMs);

  private:
    int64_t windowStartMs = 0;
    int count = 0;
    int64_t blockedUntilMs = 0;
};
