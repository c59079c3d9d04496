// The application's spine with no transceiver: the heartbeat, the quit rule and the redraw rule.
#include <gtest/gtest.h>

#include <vector>

#include "app/app_events.h"
#include "headless_session.h"
#include "keyboard/fm77av_keys.h"
#include "serial/serial_port.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"
#include "test_program.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

class Spine : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        SetPortCandidates({"/dev/fm77av-no-such-device"});
        app = std::make_unique<TestProgram>();
    }
    void TearDown() override { EndHeadlessSession(); }

    size_t HeartbeatsWithin(int64_t ms) {
        return CountOf<AppEvents::Heartbeat>(EventsOf<AppEvent>([&] {
            TwAdvanceDrivenClockMs(ms);
            app->RunTimedTasks();
        }));
    }

    std::unique_ptr<TestProgram> app;
};

TEST_F(Spine, HeartbeatNeedsMoreThanASecond) {
    EXPECT_EQ(HeartbeatsWithin(1000), 0u);
    EXPECT_EQ(HeartbeatsWithin(1), 1u);
    EXPECT_EQ(HeartbeatsWithin(1000), 0u);
    EXPECT_EQ(HeartbeatsWithin(5), 1u);
}

TEST_F(Spine, WithoutADeviceEveryQuitRequestEndsAtOnce) {
    app->Start();
    EXPECT_EQ(app->Link().GetState(), LinkState::DeviceIoError);
    EXPECT_FALSE(WindowFrontEnd::OnCloseWindow(&app->window));
    EXPECT_TRUE(app->QuitRequested());
}

TEST_F(Spine, CloseRequestFromTheWindowGoesThroughTheQuitRule) {
    app->Start();
    TwSetCloseWindowHandler(WindowFrontEnd::OnCloseWindow, &app->window);
    TwHeadlessRequestClose();
    TwPollEvents();
    app->RunFrame();
    EXPECT_TRUE(app->QuitRequested());
}

TEST_F(Spine, QuietFramesDrawNothingAndAnExposureDrawsOnce) {
    app->Start();
    app->RunFrame();  // the first frame draws the new panel
    EXPECT_FALSE(app->Panel().NeedsRedraw());
    // The window's first exposure came in a frame that drew anyway: it is still there.
    EXPECT_EQ(TwCheckExposure(), 1);
    app->RunFrame();
    EXPECT_FALSE(app->Panel().NeedsRedraw());
    EXPECT_EQ(TwCheckExposure(), 0);
    TwHeadlessExpose();
    TwPollEvents();
    app->RunFrame();  // consumes the exposure
    EXPECT_EQ(TwCheckExposure(), 0);
}

// Queued events go out 10 ms or more apart; a held key alone is repeated every 18 ms or more.
TEST_F(Spine, PacingOfTheKeyScheduler) {
    PseudoTerminal device;
    ASSERT_TRUE(BringLinkToReady(app->Link(), device, TestDevice::Pulse));
    app->Scheduler().Reset();
    app->Scheduler().Press(Fm77av::A);
    app->Scheduler().TypeKey(Fm77av::B, false, false, false);
    std::vector<int> sendTimes;
    for (int ms = 1; ms <= 80; ++ms) {
        TwAdvanceDrivenClockMs(1);
        app->RunTimedTasks();
        device.Read(0, 0);
        if (app->Scheduler().MillisecondsSinceLastSend() == 0) {
            sendTimes.push_back(ms);
        }
    }
    EXPECT_EQ(sendTimes, (std::vector<int>{10, 20, 30, 48, 66}));
    EXPECT_EQ(app->Scheduler().PendingEventCount(), 0u);
}

}  // namespace
