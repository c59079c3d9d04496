// The SDL backend in a real process: without a display it fails with the framework's fatal
// error; on an Xvfb display it opens the window with a working immediate-mode GL context, and
// takes a key as SDL makes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "keycodes/tw_keys.h"
#include "support/child_process.h"
#include "support/test_environment.h"
#include "support/x11_display.h"

namespace {

constexpr int kTimeoutMs = 60000;  // a bound for a stuck child, not a speed requirement

TEST(SdlBackendTest, NoDisplayIsTheWindowErrorNotACrash) {
    // With no driver named, SDL's invisible fallback drivers must not count as a display; a
    // machine with a KMS device has a real one, though.
    const bool kmsDevice = access("/dev/dri", F_OK) == 0;
    for (const char* driver : {"SDL_VIDEODRIVER=x11", "SDL_VIDEODRIVER="}) {
        SCOPED_TRACE(driver);
        if (kmsDevice && std::string(driver) == "SDL_VIDEODRIVER=") {
            continue;
        }
        ChildProcess probe;
        ASSERT_TRUE(probe.Start({TW_SDL_PROBE}, {"DISPLAY=", "WAYLAND_DISPLAY=", driver}));
        int status = -1;
        ASSERT_TRUE(probe.WaitForExit(kTimeoutMs, status));
        EXPECT_EQ(status, 1);
        EXPECT_NE(probe.ErrorOutput().find("Error! Could not open a window.\n"), std::string::npos)
            << probe.ErrorOutput();
        EXPECT_EQ(probe.Output(), "");
    }
}

TEST(SdlBackendTest, OnXvfbTheWindowOpensWithImmediateModeGl) {
    if (!ProgramAvailable("Xvfb")) {
        SKIP_OR_FAIL_IN_CI("Xvfb is not installed");
    }
    XvfbDisplay display;
    ASSERT_TRUE(display.Started());
    ChildProcess probe;
    ASSERT_TRUE(probe.Start({TW_SDL_PROBE}, {display.EnvEntry(), "SDL_VIDEODRIVER=x11"}));
    int status = -1;
    ASSERT_TRUE(probe.WaitForExit(kTimeoutMs, status));
    const std::string& out = probe.Output();
    EXPECT_EQ(status, 0) << probe.ErrorOutput();
    EXPECT_EQ(out.rfind("Depth Bits:   ", 0), 0u) << out;
    EXPECT_NE(out.find("\nStencil Bits: "), std::string::npos) << out;
    EXPECT_NE(out.find("\nexposure 1 0\nsize 640 480\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\ninside 255 0 0\noutside 255 255 255\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nadvance 64\ndone\n"), std::string::npos) << out;
}

// SDL sends a key's text right after the key, and the handler hears of both inside the pump:
// the release, read with the press, is taken after it.
TEST(SdlBackendTest, AKeyAndItsTextAreHeardOfBeforeTheRestOfThePump) {
    if (!ProgramAvailable("Xvfb") || !ProgramAvailable("xdotool")) {
        SKIP_OR_FAIL_IN_CI("Xvfb or xdotool is not installed");
    }
    XvfbDisplay display;
    ASSERT_TRUE(display.Started());
    ChildProcess probe;
    ASSERT_TRUE(probe.Start({TW_SDL_PROBE, "keys"}, {display.EnvEntry(), "SDL_VIDEODRIVER=x11"}));
    ASSERT_NE(probe.WaitForOutput("ready\n", kTimeoutMs), std::string::npos) << probe.ErrorOutput();
    const unsigned long window = display.FindWindow("Main Window", kTimeoutMs);
    ASSERT_NE(window, 0u);
    const std::string id = std::to_string(window);
    ASSERT_EQ(RunCommand({"xdotool", "windowfocus", "--sync", id}, kTimeoutMs, nullptr,
                         {display.EnvEntry()}),
              0);
    // Press and release at once, so that both wait for the same pump.
    ASSERT_EQ(RunCommand({"xdotool", "key", "--delay", "0", "a"}, kTimeoutMs, nullptr,
                         {display.EnvEntry()}),
              0);
    int status = -1;
    ASSERT_TRUE(probe.WaitForExit(kTimeoutMs, status));
    EXPECT_EQ(status, 0) << probe.ErrorOutput();
    EXPECT_NE(probe.Output().find("heard key " + std::to_string(TWKEY_A) +
                                  " char 97 held 1 in SDL's pump 1\n" + "after the pump: held 0\n"),
              std::string::npos)
        << probe.Output();
}

}  // namespace
