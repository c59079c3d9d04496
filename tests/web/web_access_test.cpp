// The web panel's token: made once, kept for this user alone, read back the same; where it is
// kept; and the bound on wrong guesses.
#include "web/web_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "support/test_environment.h"

namespace {

// Keeps only the nine permission bits, so a result compares directly with 0600u or 0700u without
// the file type. If stat fails, the expectation records it and the zeroed struct yields 0, so the
// caller's comparison runs on.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(WebToken, IsMadeOnceForThisUserAloneAndKept) {
    const std::string directory = TestScratchDir() + "/state/fm77av-keyboard";
    const WebToken made = LoadOrMakeWebToken(directory);
    // Fatal, since without a token the checks below have nothing to look at.
    ASSERT_EQ(made.error, "");
    EXPECT_EQ(made.token.size(), 64u);
    EXPECT_EQ(made.token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ModeOf(directory + "/web-token"), 0600u);
    EXPECT_EQ(ModeOf(directory), 0700u);
    // A second call has to read the file back: a freshly made token would differ.
    EXPECT_EQ(LoadOrMakeWebToken(directory).token, made.token);
    // Another directory, another token.
    EXPECT_NE(LoadOrMakeWebToken(TestScratchDir() + "/other").token, made.token);
}

TEST(WebToken, AFileOthersCouldReadIsMadePrivate) {
    const std::string directory = TestScratchDir();
    const std::string path = directory + "/web-token";
    std::ofstream(path) << std::string(64, '7') << "\n";
    // Set explicitly, because the mode the stream creates the file with depends on the umask.
    chmod(path.c_str(), 0644);
    // The 64 sevens are well formed, so the token survives and only the file's mode is tightened.
    EXPECT_EQ(LoadOrMakeWebToken(directory).token, std::string(64, '7'));
    EXPECT_EQ(ModeOf(path), 0600u);
}

// Whatever is at the token's name: a well-formed token is kept, anything else in a regular file
// is replaced with a line why, and what is not a regular file is refused at once (a FIFO with
// no writer must not hold up the start) while the rest of the program goes on.
TEST(WebToken, EachKindOfTokenFileIsKeptReplacedOrRefused) {
    const std::string good(64, '3');
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        // The prefix picks the branch in the loop below; the rest must follow the path and a space
        // in the message.
        const char* outcome;  // "kept", "replaced: <why>", "refused: <why>"
    };
    // The returned maker runs after this call has ended, so it holds its own copies of content and
    // mode. The chmod comes after the write, as mode 0 would otherwise stop a user other than root
    // from opening the file.
    const auto file = [](std::string content, mode_t mode = 0600) {
        return [content, mode](const std::string& path) {
            std::ofstream(path) << content;
            chmod(path.c_str(), mode);
        };
    };
    const Case cases[] = {
        {"a token and its newline", file(good + "\n"), "kept"},
        {"a token without a newline", file(good), "kept"},
        {"empty", file(""), "replaced: was empty"},
        {"short", file(good.substr(1) + "\n"), "replaced: held no token"},
        {"upper case", file(std::string(64, 'A') + "\n"), "replaced: held no token"},
        {"CRLF", file(good + "\r\n"), "replaced: held no token"},
        {"a second line", file(good + "\n" + good + "\n"), "replaced: held no token"},
        {"unreadable", file(good + "\n", 0), "replaced: could not be read"},
        {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); },
         "refused: is not a regular file"},
        {"a directory", [](const std::string& path) { mkdir(path.c_str(), 0700); },
         "refused: is not a regular file"},
        {"a symbolic link",
         [](const std::string& path) { EXPECT_EQ(symlink("/etc/hostname", path.c_str()), 0); },
         "refused: is a symbolic link"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory for each case, so that no case finds the token file of the one before.
        const std::string directory = TestScratchDir() + "/case" + std::to_string(++number);
        mkdir(directory.c_str(), 0700);
        const std::string path = directory + "/web-token";
        c.make(path);
        const WebToken loaded = LoadOrMakeWebToken(directory);
        const std::string outcome = c.outcome;
        if (outcome == "kept") {
            EXPECT_EQ(loaded.token, good);
            EXPECT_EQ(loaded.replaced, "");
        } else if (outcome.rfind("replaced: ", 0) == 0) {
            if (geteuid() == 0 && std::string(c.what) == "unreadable") {
                continue;  // root reads it all the same
            }
            EXPECT_EQ(loaded.token.size(), 64u);
            EXPECT_NE(loaded.token, good);
            // The prefix "replaced: " is 10 characters long, so "replaced: was empty" looks for
            // the path followed by " was empty".
            EXPECT_NE(loaded.replaced.find(path + " " + outcome.substr(10)), std::string::npos)
                << loaded.replaced;
            // Loading again gives the same token only if the replacement reached the file.
            EXPECT_EQ(LoadOrMakeWebToken(directory).token, loaded.token);
            EXPECT_EQ(ModeOf(path), 0600u);
        } else {
            EXPECT_EQ(loaded.token, "");
            EXPECT_NE(loaded.error.find(path + " " + outcome.substr(9)), std::string::npos)
                << loaded.error;
        }
    }
    EXPECT_EQ(LoadOrMakeWebToken("").token, "");
    // Directories cannot be created under /proc, even by root, so this failure does not depend on
    // who runs the test.
    EXPECT_NE(LoadOrMakeWebToken("/proc/no-such/dir").error, "");
}

TEST(WebToken, StateDirectoryFollowsSystemdThenXdgThenHome) {
    struct Case {
        const char* stateDirectory;
        const char* xdgStateHome;
        const char* home;
        const char* expected;
    };
    // The first variable that is usable wins. STATE_DIRECTORY is taken as it stands, up to the
    // first colon if it lists several; the other two get a subdirectory of their own. A relative
    // XDG_STATE_HOME is passed over in favour of HOME, and with nothing set the result is empty.
    const Case cases[] = {
        {"/var/lib/fm77av", "/x", "/h", "/var/lib/fm77av"},
        {"/var/lib/a:/var/lib/b", "/x", "/h", "/var/lib/a"},
        {nullptr, "/x", "/h", "/x/fm77av-keyboard"},
        {nullptr, "relative", "/h", "/h/.local/state/fm77av-keyboard"},
        {nullptr, nullptr, "/h", "/h/.local/state/fm77av-keyboard"},
        {nullptr, nullptr, nullptr, ""},
    };
    // A null value removes the variable, which is not the same as setting it to an empty string.
    const auto set = [](const char* name, const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    const char* oldHome = std::getenv("HOME");
    // Copied, because the pointer from getenv may not outlive the changes to HOME in the loop.
    const std::string home = oldHome != nullptr ? oldHome : "";
    for (const Case& c : cases) {
        set("STATE_DIRECTORY", c.stateDirectory);
        set("XDG_STATE_HOME", c.xdgStateHome);
        set("HOME", c.home);
        EXPECT_EQ(StateDirectory(), c.expected);
    }
    unsetenv("STATE_DIRECTORY");
    unsetenv("XDG_STATE_HOME");
    set("HOME", oldHome != nullptr ? home.c_str() : nullptr);
}

TEST(WebToken, MatchesOnlyTheWholeToken) {
    const std::string token(64, 'c');
    EXPECT_TRUE(TokenMatches(token, token));
    EXPECT_FALSE(TokenMatches(token + "c", token));
    EXPECT_FALSE(TokenMatches(token.substr(0, 63), token));
    EXPECT_FALSE(TokenMatches("", token));
    // An empty expected token matches nothing, not even itself. LoadOrMakeWebToken leaves the
    // token empty when it fails, and a request without one must not pass then.
    EXPECT_FALSE(TokenMatches("", ""));
    std::string last = token;
    // Differs in the last character alone, so a comparison of anything less than the full length
    // would be caught.
    last.back() = 'd';
    EXPECT_FALSE(TokenMatches(last, token));
}

TEST(WrongTokenLimit, BlocksAnAddressAfterItsAllowanceUntilAWindowHasPassed) {
    WrongTokenLimit limit;
    // The caller passes the time in, so the test moves through whole windows without sleeping.
    int64_t now = 50'000;
    for (int i = 0; i < WrongTokenLimit::kAllowed; ++i) {
        limit.Count("10.0.0.1", now);
        EXPECT_FALSE(limit.Blocked("10.0.0.1", now));
    }
    // Spread over more than a window, as many again are allowed.
    now += WrongTokenLimit::kWindowMs;
    // The first batch is now exactly one window old and no longer counts; otherwise the first of
    // these would already block.
    for (int i = 0; i < WrongTokenLimit::kAllowed; ++i) {
        limit.Count("10.0.0.1", now);
    }
    EXPECT_FALSE(limit.Blocked("10.0.0.1", now));
    // One more than the allowance within a window, which is what blocks.
    limit.Count("10.0.0.1", now + 1);
    EXPECT_TRUE(limit.Blocked("10.0.0.1", now + 1));
    EXPECT_FALSE(limit.Blocked("10.0.0.2", now + 1));
    // The guesses made at now are a full window old here, but the block holds until a window after
    // the one at now + 1, hence its end one millisecond later.
    EXPECT_TRUE(limit.Blocked("10.0.0.1", now + WrongTokenLimit::kWindowMs));
    EXPECT_FALSE(limit.Blocked("10.0.0.1", now + 1 + WrongTokenLimit::kWindowMs));
}

// Addresses that share their first four groups share one key, so changing the lower half gains no
// new allowance. An IPv4-mapped address stays whole: its first 64 bits are all zero, and cutting
// it there would put every IPv4 client under one key.
TEST(WrongTokenLimit, CountsAnIpv6MachineByItsSlash64) {
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"192.168.1.20", "192.168.1.20"},
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:bbbb:cccc:dddd:eeee", "2001:db8:1:2::/64"},
        {"::ffff:192.168.1.20", "::ffff:192.168.1.20"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrongTokenLimit::Key(c.address), c.key) << c.address;
    }
}

// A flood of addresses cannot grow it without bound, nor free a blocked address early while
// others' windows have passed.
TEST(WrongTokenLimit, RemembersABoundedNumberOfAddresses) {
    WrongTokenLimit limit;
    // The <= makes one count more than the allowance, so the address is blocked from 1000 on.
    for (int i = 0; i <= WrongTokenLimit::kAllowed; ++i) {
        limit.Count("blocked", 1000);
    }
    // Three times as many addresses as are remembered, each counted once, so room must be found
    // while the block still has 2 ms to run.
    for (size_t i = 0; i < 3 * WrongTokenLimit::kMaxAddresses; ++i) {
        limit.Count("a" + std::to_string(i), 1000 + WrongTokenLimit::kWindowMs - 2);
    }
    // The last millisecond of the block: an entry dropped to make room would read as not blocked.
    EXPECT_TRUE(limit.Blocked("blocked", 1000 + WrongTokenLimit::kWindowMs - 1));
}

}  // namespace
