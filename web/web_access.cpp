/*
 * Decides who may use the web panel and keeps what that needs in the state directory: the login
 * token, the panel's address and the open sessions. A login is checked by TokenMatches and slowed
 * by WrongTokenLimit; WebSessions then hands out a random value that stands for the token in later
 * requests. HostAllowed and OriginAllowed judge the names a browser sends with a request. The
 * three files are replaced in the same way: written whole under a ".new" name, then renamed, so a
 * reader finds the old content or the new.
 */
#include "web/web_access.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "private_directories.h"

namespace {

// In hexadecimal digits of 4 bits each, so 256 bits. Session values have the same length and form.
constexpr size_t kTokenLength = 64;

// Unset and empty variables read alike.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Lower case only, as RandomHex64 makes them: the same digits in capitals are no token.
bool IsToken(const std::string& text) {
    if (text.size() != kTokenLength) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Reads errno, so it must be called before any cleanup that could change it.
std::string Failed(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

// Makes the path from the top down: for /a/b/c it tries /a, /a/b and /a/b/c. The search starts at
// 1 to step over the root's slash. Directories already there keep their mode. On false errno tells
// why, and callers put it in their messages.
bool MakePrivateDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

std::string StateDirectory() {
    std::string systemd = Environment("STATE_DIRECTORY");
    if (!systemd.empty()) {
        // The variable may list several directories parted by colons; the first is taken.
        return systemd.substr(0, systemd.find(':'));
    }
    const std::string xdg = Environment("XDG_STATE_HOME");
    // A relative path would depend on where the program was started, so it is passed over and HOME
    // is tried.
    if (!xdg.empty() && xdg[0] == '/') {
        return xdg + "/fm77av-keyboard";
    }
    const std::string home = Environment("HOME");
    if (!home.empty() && home[0] == '/') {
        return home + "/.local/state/fm77av-keyboard";
    }
    // LoadOrMakeWebToken turns this into its error.
    return "";
}

std::string RandomHex64() {
    std::random_device random;  // the system's source of randomness
    static const char kDigits[] = "0123456789abcdef";
    std::string value;
    while (value.size() < kTokenLength) {
        const unsigned word = random();
        // Each 32-bit word gives 8 digits, the lowest 4 bits first, so 8 words make the 64.
        for (int shift = 0; shift < 32 && value.size() < kTokenLength; shift += 4) {
            value += kDigits[(word >> shift) & 0xF];
        }
    }
    return value;
}

namespace {

// A new token in place of whatever is at `path`, in one step (a reader sees the old file or
// the new one, never half of it).
WebToken WriteNewToken(const std::string& path) {
    WebToken result;
    const std::string token = RandomHex64();
    const std::string next = path + ".new";
    unlink(next.c_str());
    // After the unlink, O_EXCL makes sure that the file is a new one with mode 0600, not one
    // already there with other rights or a link leading elsewhere.
    const int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.error = Failed("Cannot create", next);
        return result;
    }
    const std::string line = token + "\n";
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close comes first so that it runs whether or not the write succeeded. On failure the file at
    // `path` is untouched and the token stays empty, which is how callers tell.
    if (close(fd) != 0 || !written || rename(next.c_str(), path.c_str()) != 0) {
        result.error = Failed("Cannot write", path);
        unlink(next.c_str());
        return result;
    }
    result.token = token;
    return result;
}

// Adds the notice only when a token was made; otherwise the error from WriteNewToken goes through
// as it is.
WebToken Replaced(const std::string& path, const std::string& why) {
    WebToken result = WriteNewToken(path);
    if (!result.token.empty()) {
        result.replaced = "The web panel's token file " + path + " " + why +
                          ": a new token is made (browsers log in again)";
    }
    return result;
}

}  // namespace

// Ends in one of three ways: a token, a token with a `replaced` notice, or an error. A missing
// file is the normal first start and gets a token without a notice; a link or something that is no
// regular file is left for the user to remove.
WebToken LoadOrMakeWebToken(const std::string& directory) {
    WebToken result;
    if (directory.empty() || directory[0] != '/') {
        result.error = "No state directory for the web panel's token (set XDG_STATE_HOME or HOME)";
        return result;
    }
    if (!MakePrivateDirectories(directory)) {
        result.error = Failed("Cannot make the directory", directory);
        return result;
    }
    const std::string path = directory + "/web-token";
    // Without blocking: a FIFO or a device at that name must not hold up the start.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return WriteNewToken(path);
        }
        // What O_NOFOLLOW reports for a symbolic link.
        if (errno == ELOOP) {
            result.error = "The web panel's token file " + path +
                           " is a symbolic link, not a file: remove it and a new token is made";
            return result;
        }
        // Replacing a file needs rights on its directory, not on the file, so this can work where
        // reading did not.
        return Replaced(path, std::string("could not be read (") + std::strerror(errno) + ")");
    }
    struct stat info {};
    // Asks about the open descriptor rather than the path, so the file checked is the file read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        result.error = "The web panel's token file " + path +
                       " is not a regular file: remove it and a new token is made";
        return result;
    }
    // Room for the 64 digits, the newline and one byte more. That last byte shows a file that is
    // too long: its text is still over 64 after one newline is dropped, and IsToken refuses it.
    char text[kTokenLength + 2] = {};
    size_t got = 0;
    for (ssize_t n; got < sizeof text && (n = read(fd, text + got, sizeof text - got)) > 0;) {
        got += static_cast<size_t>(n);
    }
    // Nobody else may read it, whoever made it.
    if ((info.st_mode & 077) != 0) {
        fchmod(fd, 0600);
    }
    close(fd);
    std::string token(text, got);
    // The newline is optional, so a token written by hand without one is good too.
    if (!token.empty() && token.back() == '\n') {
        token.pop_back();
    }
    if (!IsToken(token)) {
        return Replaced(path, got == 0 ? "was empty"
                                       : "held no token (64 digits and letters a to f on a "
                                         "line of their own)");
    }
    result.token = token;
    return result;
}
// Reports no failure: the panel works without this file, and an earlier address stays in place if
// the new one cannot be written.
void WriteWebAddress(const std::string& directory, const std::string& address) {
    const std::string path = directory + "/web-address";
    const std::string next = path + ".new";
    unlink(next.c_str());
    const int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const std::string line = address + "\n";
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (close(fd) != 0 || !written || rename(next.c_str(), path.c_str()) != 0) {
        unlink(next.c_str());
    }
}

std::string ReadWebAddress(const std::string& directory) {
    const std::string path = directory + "/web-address";
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return "";
    }
    struct stat info {};
    char text[512] = {};
    const ssize_t got =
        fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? read(fd, text, sizeof text - 1) : -1;
    close(fd);
    std::string address(text, got > 0 ? static_cast<size_t>(got) : 0);
    address = address.substr(0, address.find('\n'));
    return address.rfind("http://", 0) == 0 ? address : "";
}

// Goes through the whole token whatever was given and gathers the differences with OR, so the time
// taken does not tell how many leading characters were right. An empty token matches nothing;
// otherwise an empty `given` would pass for it.
bool TokenMatches(const std::string& given, const std::string& token) {
    if (token.empty()) {
        return false;
    }
    // A wrong length is a difference from the start, so the right token with more after it fails
    // although the loop finds all of its characters equal.
    unsigned difference = given.size() == token.size() ? 0u : 1u;
    for (size_t i = 0; i < token.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(g ^ token[i]);
    }
    return difference == 0;
}

// One IPv6 client commonly has a whole /64 network to pick addresses from, so its last 8 bytes are
// cleared and the network is counted as one. IPv4 addresses come back as they are, also when
// written as mapped IPv6: there the cleared bytes would hold the IPv4 address, and all such
// clients would share one tally.
std::string WrongTokenLimit::Key(const std::string& address) {
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1 || IN6_IS_ADDR_V4MAPPED(&v6)) {
        return address;
    }
    for (int i = 8; i < 16; ++i) {
        v6.s6_addr[i] = 0;
    }
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

// Looks the string up as given, so Blocked and Count must get the same form of an address.
bool WrongTokenLimit::Blocked(const std::string& address, int64_t nowMs) const {
    const auto found = tallies.find(address);
    return found != tallies.end() && nowMs < found->second.blockedUntilMs;
}

void WrongTokenLimit::Count(const std::string& address, int64_t nowMs) {
    // Room is made only when the table is full and the address is new to it.
    if (tallies.size() >= kMaxAddresses && tallies.find(address) == tallies.end()) {
        // The ones whose window has passed go; failing that the oldest not blocked, so that a
        // flood of addresses frees no blocked one early.
        auto oldest = tallies.end();
        for (auto it = tallies.begin(); it != tallies.end();) {
            const Tally& tally = it->second;
            // Both must be over: a block set late in a window outlasts that window.
            if (nowMs - tally.windowStartMs >= kWindowMs && nowMs >= tally.blockedUntilMs) {
                it = tallies.erase(it);
                continue;
            }
            const bool blocked = nowMs < tally.blockedUntilMs;
            // false sorts before true, so any tally that is not blocked goes before a blocked one,
            // and among equals the earlier window goes first. Expired tallies are erased before
            // this point, so `oldest` never refers to one.
            if (oldest == tallies.end() || std::make_pair(blocked, tally.windowStartMs) <
                                               std::make_pair(nowMs < oldest->second.blockedUntilMs,
                                                              oldest->second.windowStartMs)) {
                oldest = it;
            }
            ++it;
        }
        // Erasing the expired ones may have made room already. If every tally is blocked, the
        // oldest of those goes, which keeps the table within its limit.
        if (tallies.size() >= kMaxAddresses && oldest != tallies.end()) {
            tallies.erase(oldest);
        }
    }
    Tally& tally = tallies[address];
    if (nowMs - tally.windowStartMs >= kWindowMs) {
        tally.windowStartMs = nowMs;
        tally.count = 0;
    }
    // The first kAllowed wrong tokens in a window pass; the next one blocks the address for
    // kWindowMs from now, and each one counted after it within the window moves the end further
    // on.
    if (++tally.count > kAllowed) {
        tally.blockedUntilMs = nowMs + kWindowMs;
    }
}

// Takes up the sessions of an earlier run. `path` is remembered before anything can fail, so later
// saves go there even when there is no file yet.
void WebSessions::KeepIn(const std::string& path, const std::string& tokenPath, int64_t nowMs) {
    file = path;
    sessions.clear();
    struct stat kept {};
    struct stat token {};
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    std::string text;
    // Sessions older than the token file are not read: once the token has been replaced, logins
    // made with the old one end. Equal times count as good, down to the nanosecond. The size limit
    // keeps a strange file out of memory.
    if (fstat(fd, &kept) == 0 && S_ISREG(kept.st_mode) && kept.st_size < 64 * 1024 &&
        stat(tokenPath.c_str(), &token) == 0 &&
        std::make_pair(kept.st_mtim.tv_sec, kept.st_mtim.tv_nsec) >=
            std::make_pair(token.st_mtim.tv_sec, token.st_mtim.tv_nsec)) {
        char buffer[4096];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    // "VALUE LASTUSEMS" a line each; anything else is dropped.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t space = line.find(' ');
        const std::string value = line.substr(0, space);
        // Takes 1 to 18 digits after the space. An int64_t holds every 18-digit number, so stoll
        // cannot throw.
        if (space != std::string::npos && IsToken(value) && sessions.size() < kMaxSessions &&
            line.find_first_not_of("0123456789", space + 1) == std::string::npos &&
            line.size() > space + 1 && line.size() - space - 1 < 19) {
            const int64_t lastUse = std::stoll(line.substr(space + 1));
            // The file's time fills both fields, as it is the last use and also what the file
            // holds.
            if (nowMs - lastUse < kUnusedMs) {
                sessions.push_back({value, lastUse, lastUse});
            }
        }
    }
}

void WebSessions::Save() {
    // Without KeepIn the sessions live in memory only.
    if (file.empty()) {
        return;
    }
    std::string text;
    for (Session& session : sessions) {
        text += session.value + " " + std::to_string(session.lastUseMs) + "\n";
        // Use measures from this when it decides whether to write again.
        session.savedUseMs = session.lastUseMs;
    }
    const std::string next = file + ".new";
    unlink(next.c_str());
    const int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) != 0 || !written || rename(next.c_str(), file.c_str()) != 0) {
        unlink(next.c_str());
    }
}

void WebSessions::RevokeAll() {
    sessions.clear();
    // Writes the empty list too, or the next start would bring the old sessions back.
    Save();
}

// Drops expired sessions, then the one unused for longest if the list is still full, so a new
// login always finds room and the list stays within kMaxSessions.
std::string WebSessions::Open(int64_t nowMs) {
    std::erase_if(sessions,
                  [&](const Session& session) { return nowMs - session.lastUseMs >= kUnusedMs; });
    if (sessions.size() >= kMaxSessions) {
        sessions.erase(std::min_element(
            sessions.begin(), sessions.end(),
            [](const Session& a, const Session& b) { return a.lastUseMs < b.lastUseMs; }));
    }
    sessions.push_back({RandomHex64(), nowMs, nowMs});
    std::string value = sessions.back().value;
    Save();
    return value;
}

// A use renews the session, so it ends only after kUnusedMs without one. An expired session still
// in the list does not match.
bool WebSessions::Use(const std::string& value, int64_t nowMs) {
    bool found = false;
    bool stale = false;
    // Every session compared, each in constant time: the answer's time tells nothing.
    for (Session& session : sessions) {
        if (TokenMatches(value, session.value) && nowMs - session.lastUseMs < kUnusedMs) {
            session.lastUseMs = nowMs;
            found = true;
            // The file learns of a use now and then, not at every request.
            stale = nowMs - session.savedUseMs >= 60 * 60 * 1000;
        }
    }
    if (stale) {
        Save();
    }
    return found;
}

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values, which a plain char can have, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// "name:port", "[v6]:port", "name": the name alone, in lower case.
std::string HostName(const std::string& host) {
    // An IPv6 address has colons of its own, so the end is sought at the bracket. The brackets
    // stay on, and HostAllowed knows the address by them.
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        return Lower(host.substr(0, close == std::string::npos ? host.size() : close + 1));
    }
    const size_t colon = host.find(':');
    return Lower(host.substr(0, colon));
}

// "https://box.example:8443/" as an origin: "https://box.example:8443".
std::string OriginOf(const std::string& url) {
    std::string origin = Lower(url);
    const size_t scheme = origin.find("://");
    // The search starts behind "://", or the scheme's own slashes would be taken for the path.
    const size_t path = origin.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? origin : origin.substr(0, path);
}

}  // namespace

// Checks the name only, never the port. A request that names no host passes.
bool HostAllowed(const std::string* host, const WebAccessRules& rules) {
    if (host == nullptr) {
        return true;
    }
    const std::string name = HostName(*host);
    // A rebinding attack needs a name of the attacker's: an address written out is this box.
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1 ||
        (name.size() > 2 && name.front() == '[' && name.back() == ']' &&
         inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), &v6) == 1)) {
        return true;
    }
    const std::string localhost = "localhost";
    // Also takes names under localhost: in "a.localhost", 11 long, the compare starts at 11 - 9 -
    // 1 = 1, the dot. The dot is part of the test, so "mylocalhost" does not pass.
    if (name == localhost || (name.size() > localhost.size() + 1 &&
                              name.compare(name.size() - localhost.size() - 1, std::string::npos,
                                           "." + localhost) == 0)) {
        return true;
    }
    // The last byte stays zero, because gethostname need not terminate a name it had to cut.
    char own[256] = {};
    if (gethostname(own, sizeof own - 1) == 0 && own[0] != 0) {
        const std::string full = Lower(own);
        const std::string label = full.substr(0, full.find('.'));
        // A machine called Box.example answers to "box.example", "box" and "box.local".
        if (name == full || name == label || name == label + ".local") {
            return true;
        }
    }
    for (const std::string& allowed : rules.hosts) {
        // A port or capitals in the rule do not matter: both sides go through HostName.
        if (name == HostName(allowed)) {
            return true;
        }
    }
    for (const std::string& origin : rules.origins) {
        const std::string of = OriginOf(origin);
        const size_t scheme = of.find("://");
        if (scheme != std::string::npos && name == HostName(of.substr(scheme + 3))) {
            return true;
        }
    }
    return false;
}

bool OriginAllowed(const std::string& origin, const std::string* host,
                   const WebAccessRules& rules) {
    // The page's own requests: the origin is this host over http, port included. An https origin
    // has to be listed in the rules.
    if (host != nullptr && origin == "http://" + *host) {
        return true;
    }
    for (const std::string& allowed : rules.origins) {
        // Scheme and port count here, unlike in HostAllowed; a path or a closing slash in the rule
        // does not.
        if (Lower(origin) == OriginOf(allowed)) {
            return true;
        }
    }
    return false;
}
