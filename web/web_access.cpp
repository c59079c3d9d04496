/*
 * Finds the state directory, keeps the web panel's access token there, and judges tokens that are
 * given. LoadOrMakeWebToken reads the token file, or makes the directories and a random token when
 * the file is missing; its result carries either a token or an error. TokenMatches compares a
 * given token with that one. WrongTokenLimit holds only counts and times, takes the clock from its
 * caller, and relies on Count being called for each wrong token.
 */
#include "web/web_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr size_t kTokenLength = 64;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Upper-case digits are refused, as RandomToken writes lower-case ones only.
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

// Each missing directory of `path`, for this user alone.
bool MakeDirectories(const std::string& path) {
    // The search starts at 1 to pass over the root's slash. "/a/b" makes "/a", then "/a/b": with
    // no slash left, substr takes the whole path and the loop ends. A directory that already
    // exists is no failure.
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

std::string RandomToken() {
    std::random_device random;  // the system's source of randomness
    static const char kDigits[] = "0123456789abcdef";
    std::string token;
    while (token.size() < kTokenLength) {
        // The low 32 bits of each word give eight digits, so eight words fill the 64.
        const unsigned word = random();
        for (int shift = 0; shift < 32 && token.size() < kTokenLength; shift += 4) {
            token += kDigits[(word >> shift) & 0xF];
        }
    }
    return token;
}

std::string Failed(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string StateDirectory() {
    std::string systemd = Environment("STATE_DIRECTORY");
    if (!systemd.empty()) {
        return systemd.substr(0, systemd.find(':'));
    }
    const std::string xdg = Environment("XDG_STATE_HOME");
    // A relative path is passed over here and the home directory is tried instead.
    if (!xdg.empty() && xdg[0] == '/') {
        return xdg + "/fm77av-keyboard";
    }
    const std::string home = Environment("HOME");
    if (!home.empty() && home[0] == '/') {
        return home + "/.local/state/fm77av-keyboard";
    }
    return "";
}

WebToken LoadOrMakeWebToken(const std::string& directory) {
    WebToken result;
    if (directory.empty() || directory[0] != '/') {
        result.error = "No state directory for the web panel's token (set XDG_STATE_HOME or HOME)";
        return result;
    }
    if (!MakeDirectories(directory)) {
        result.error = Failed("Cannot make the directory", directory);
        return result;
    }
    const std::string path = directory + "/web-token";
    // A link in the file's place makes this open fail with an error other than ENOENT, so it is
    // reported below and not followed.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        // Room for the token, its newline and one byte more. A longer file fills all 66 bytes,
        // keeps at least 65 after the newline is dropped, and so fails the length check.
        char text[kTokenLength + 2] = {};
        const ssize_t got =
            fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? read(fd, text, sizeof text) : -1;
        // Nobody else may read it, whoever made it.
        if (got >= 0 && (info.st_mode & 077) != 0) {
            fchmod(fd, 0600);
        }
        close(fd);
        std::string token(text, got > 0 ? static_cast<size_t>(got) : 0);
        if (!token.empty() && token.back() == '\n') {
            token.pop_back();
        }
        if (!IsToken(token)) {
            result.error = "The web panel's token file " + path +
                           " holds no token: remove it and a new one is made";
            return result;
        }
        result.token = token;
        return result;
    }
    // Only a missing file leads to a new token. One that exists but cannot be opened is reported,
    // so links already handed out are not made void by a replacement.
    if (errno != ENOENT) {
        result.error = Failed("Cannot read", path);
        return result;
    }
    const std::string token = RandomToken();
    // O_EXCL makes this fail if the file has appeared since the first open, so a token written
    // meanwhile by another instance is not overwritten.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.error = Failed("Cannot create", path);
        return result;
    }
    const std::string line = token + "\n";
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close comes first in the test so that the descriptor is released even after a failed write.
    // The partial file is then removed, or the next start would find it and refuse it as holding
    // no token.
    if (close(fd) != 0 || !written) {
        result.error = Failed("Cannot write", path);
        unlink(path.c_str());
        return result;
    }
    result.token = token;
    return result;
}

bool TokenMatches(const std::string& given, const std::string& token) {
    if (token.empty()) {
        return false;
    }
    // Differences are gathered and judged only after the loop, which runs the token's full length
    // whatever was given. Leaving at the first mismatch would make the time depend on its place.
    // Missing characters count as zero bytes, and a wrong length alone is enough to fail.
    unsigned difference = given.size() == token.size() ? 0u : 1u;
    for (size_t i = 0; i < token.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(g ^ token[i]);
    }
    return difference == 0;
}

bool WrongTokenLimit::Blocked(int64_t nowMs) const {
    return nowMs < blockedUntilMs;
}

void WrongTokenLimit::Count(int64_t nowMs) {
    if (nowMs - windowStartMs >= kWindowMs) {
        windowStartMs = nowMs;
        count = 0;
    }
    // With a window begun at 0, the eleventh wrong token at 4000 ms blocks until 14000 ms; the
    // first ten only count.
    if (++count > kAllowed) {
        blockedUntilMs = nowMs + kWindowMs;
    }
}
