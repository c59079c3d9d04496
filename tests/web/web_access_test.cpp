// The web panel's token: made once, kept for this user alone, read back the same; where it is
// kept; and the bound on wrong guesses.
#include "web/web_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/test_environment.h"

namespace {

// The mask keeps the nine permission bits and drops the file type, so one helper serves both the
// file and its directory. If stat fails, the test is marked failed and the zeroed struct gives
// mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(WebToken, IsMadeOnceForThisUserAloneAndKept) {
    const std::string directory = TestScratchDir() + "/state/fm77av-keyboard";
    const WebToken made = LoadOrMakeWebToken(directory);
    ASSERT_EQ(made.error, "");
    EXPECT_EQ(made.token.size(), 64u);
    EXPECT_EQ(made.token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ModeOf(directory + "/web-token"), 0600u);
    EXPECT_EQ(ModeOf(directory), 0700u);
    // The second call has to find the file of the first: a token made afresh would differ.
    EXPECT_EQ(LoadOrMakeWebToken(directory).token, made.token);
    // Another directory, another token.
    EXPECT_NE(LoadOrMakeWebToken(TestScratchDir() + "/other").token, made.token);
}

TEST(WebToken, AFileOthersCouldReadIsMadePrivate) {
    const std::string directory = TestScratchDir();
    const std::string path = directory + "/web-token";
    // The file holds 65 bytes and the token is 64, so the line end must be stripped on reading.
    std::ofstream(path) << std::string(64, '7') << "\n";
    // The mode is set outright because what ofstream creates depends on the umask of whoever runs
    // the tests.
    chmod(path.c_str(), 0644);
    EXPECT_EQ(LoadOrMakeWebToken(directory).token, std::string(64, '7'));
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(WebToken, AFileWithoutATokenIsSaidNotReplaced) {
    const std::string directory = TestScratchDir();
    std::ofstream(directory + "/web-token") << "not a token\n";
    const WebToken loaded = LoadOrMakeWebToken(directory);
    EXPECT_EQ(loaded.token, "");
    EXPECT_NE(loaded.error.find(directory + "/web-token holds no token"), std::string::npos)
        << loaded.error;
    EXPECT_EQ(LoadOrMakeWebToken("").token, "");
    // No directory can be made under /proc, not even by root, so this fails whoever runs the test.
    EXPECT_NE(LoadOrMakeWebToken("/proc/no-such/dir").error, "");
}

TEST(WebToken, StateDirectoryFollowsSystemdThenXdgThenHome) {
    struct Case {
        const char* stateDirectory;
        const char* xdgStateHome;
        const char* home;
        const char* expected;
    };
    // The systemd value is used as it stands, up to the first colon when it lists several; the
    // other two get a subdirectory appended. A relative XDG path is passed over for HOME, and with
    // nothing set the result is empty.
    const Case cases[] = {
        {"/var/lib/fm77av", "/x", "/h", "/var/lib/fm77av"},
        {"/var/lib/a:/var/lib/b", "/x", "/h", "/var/lib/a"},
        {nullptr, "/x", "/h", "/x/fm77av-keyboard"},
        {nullptr, "relative", "/h", "/h/.local/state/fm77av-keyboard"},
        {nullptr, nullptr, "/h", "/h/.local/state/fm77av-keyboard"},
        {nullptr, nullptr, nullptr, ""},
    };
    const auto set = [](const char* name, const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    const char* oldHome = std::getenv("HOME");
    // The text is copied because the pointer from getenv may no longer hold once setenv changes
    // the variable.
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
    // A token that could not be loaded is empty, and an empty guess must not match it.
    EXPECT_FALSE(TokenMatches("", ""));
    std::string last = token;
    // Only the 64th character differs, so a comparison that stopped early would accept it.
    last.back() = 'd';
    EXPECT_FALSE(TokenMatches(last, token));
}

TEST(WrongTokenLimit, BlocksAfterTheAllowanceUntilAWindowHasPassed) {
    WrongTokenLimit limit;
    int64_t now = 50'000;
    for (int i = 0; i < WrongTokenLimit::kAllowed; ++i) {
        limit.Count(now);
        EXPECT_FALSE(limit.Blocked(now));
    }
    // Spread over more than a window, as many again are allowed.
    now += WrongTokenLimit::kWindowMs;
    // The first lot was counted exactly one window ago and weighs no more, so these bring the
    // count to kAllowed again, not to twice that.
    for (int i = 0; i < WrongTokenLimit::kAllowed; ++i) {
        limit.Count(now);
    }
    EXPECT_FALSE(limit.Blocked(now));
    limit.Count(now + 1);
    EXPECT_TRUE(limit.Blocked(now + 1));
    // The block runs from the count that crossed the allowance, at now + 1: one millisecond short
    // of a full window it still holds, and at the full window it is over.
    EXPECT_TRUE(limit.Blocked(now + WrongTokenLimit::kWindowMs));
    EXPECT_FALSE(limit.Blocked(now + 1 + WrongTokenLimit::kWindowMs));
}

}  // namespace
