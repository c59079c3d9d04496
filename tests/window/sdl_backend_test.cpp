// The SDL backend in a real process: without a display it fails with the framework's fatal
// error; on an Xvfb display it opens the window with a working immediate-mode GL context.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

}  // namespace
