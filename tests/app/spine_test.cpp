// The application's spine with no transceiver: the heartbeat, the quit rule and the redraw rule.
#include <gtest/gtest.h>

#include "app/keyboard_emulator_app.h"
#include "serial/serial_port.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

class Spine : public testing::Test {
protected:
    void SetUp() override {
        TwHeadlessResetAll();
        TwSetDrivenClock(1'000'000'000);
        TwOpenWindow(0, 0, 640, 480, true);
        SetPortCandidates({"/dev/fm77av-no-such-device"});
        app = std::make_unique<KeyboardEmulatorApp>();
    }
    void TearDown() override { TwUseRealClock(); }

    std::string HeartbeatsWithin(int64_t ms) {
        testing::internal::CaptureStdout();
        TwAdvanceDrivenClockMs(ms);
        app->RunTimedTasks();
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<KeyboardEmulatorApp> app;
};

TEST_F(Spine, HeartbeatNeedsMoreThanASecond) {
    EXPECT_EQ(HeartbeatsWithin(1000), "");
    EXPECT_EQ(HeartbeatsWithin(1), ".\n");
    EXPECT_EQ(HeartbeatsWithin(1000), "");
    EXPECT_EQ(HeartbeatsWithin(5), ".\n");
}

TEST_F(Spine, WithoutADeviceEveryQuitRequestEndsAtOnce) {
    testing::internal::CaptureStdout();
    app->StartConnection();
    app->MakePanel();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->link.GetState(), LinkState::DeviceIoError);
    EXPECT_FALSE(KeyboardEmulatorApp::OnCloseWindow(app.get()));
    EXPECT_TRUE(app->QuitRequested());
}

TEST_F(Spine, CloseRequestFromTheWindowGoesThroughTheQuitRule) {
    testing::internal::CaptureStdout();
    app->StartConnection();
    app->MakePanel();
    TwSetCloseWindowHandler(KeyboardEmulatorApp::OnCloseWindow, app.get());
    TwHeadlessRequestClose();
    TwPollEvents();
    app->RunFrame();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(app->QuitRequested());
}

TEST_F(Spine, QuietFramesDrawNothingAndAnExposureDrawsOnce) {
    testing::internal::CaptureStdout();
    app->StartConnection();
    app->MakePanel();
    app->RunFrame();  // the first frame draws the new panel
    EXPECT_FALSE(app->panel.needsRedraw);
    TwCheckExposure();
    app->RunFrame();
    EXPECT_FALSE(app->panel.needsRedraw);
    EXPECT_EQ(TwCheckExposure(), 0);
    TwHeadlessExpose();
    TwPollEvents();
    app->RunFrame();  // consumes the exposure
    EXPECT_EQ(TwCheckExposure(), 0);
    testing::internal::GetCapturedStdout();
}

}  // namespace
