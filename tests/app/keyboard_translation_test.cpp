// PC keys and characters to FM77AV key events in each translation mode, with the panel's key
// options, through the headless backend.
#include <functional>
#include <string>
#include <vector>

#include "keyboard_app_fixture.h"
#include "support/ready_link.h"

namespace {

using namespace Fm77av;

using Translation = TranslationTest;

void NumPad2468(KeyboardEmulatorApp& app) {
    app.directKeyMap.SetArrowsToNumPad2468();
    app.eightWayArrows = false;
}
void NumPad2468AutoStop(KeyboardEmulatorApp& app) {
    NumPad2468(app);
    app.autoStop = true;
}
void NumPad12346789(KeyboardEmulatorApp& app) {
    app.directKeyMap.ClearArrows();
    app.eightWayArrows = true;
}
void NumPad12346789AutoStop(KeyboardEmulatorApp& app) {
    NumPad12346789(app);
    app.autoStop = true;
}
void ZxcSpaces(KeyboardEmulatorApp& app) {
    app.directKeyMap.SetZxcSpaces(true);
}

// Each row: name, mode, options;
//           input;
//           queued events (+press, -release), held keys, romaji (not looked at here).
// clang-format off
TEST_F(Translation, TranslationMode) {
    Check({
        {"shift+F1", 1, {},
         {Down(TWKEY_LEFT_SHIFT), FRAME, Down(TWKEY_F1), FRAME, Up(TWKEY_F1),
          Up(TWKEY_LEFT_SHIFT), FRAME},
         {+LEFT_SHIFT, +PF1, -PF1, -LEFT_SHIFT}, {}, nullptr},
        {"ctrl+HOME", 1, {},
         {Down(TWKEY_LEFT_CTRL), FRAME, Down(TWKEY_HOME), FRAME},
         {+CTRL, +HOME, -HOME, -CTRL}, {}, nullptr},
        {"the arrows stay cursor keys whatever the arrow choice", 1, NumPad2468,
         {Down(TWKEY_LEFT), FRAME, Up(TWKEY_LEFT), FRAME},
         {+LEFT, -LEFT}, {}, nullptr},
        {"Enter types RETURN once", 1, {},
         {Down(TWKEY_ENTER), FRAME, Up(TWKEY_ENTER), FRAME},
         {+RETURN, -RETURN}, {}, nullptr},
        {"the Tab key types TAB once, through its character", 1, {},
         {Down(TWKEY_TAB), FRAME, Up(TWKEY_TAB), FRAME},
         {+TAB, -TAB}, {}, nullptr},
        {"ESC held is one BREAK press", 1, {},
         {Down(TWKEY_ESC), FRAME, FRAME, FRAME},
         {+BREAK}, {BREAK}, nullptr},
        {"ESC let go releases BREAK", 1, {},
         {Down(TWKEY_ESC), FRAME, FRAME, Up(TWKEY_ESC), FRAME, FRAME},
         {+BREAK, -BREAK}, {}, nullptr},
        {"no mode translates nothing", 4, {},
         {Down(TWKEY_F1), FRAME, Char('a'), FRAME, Down(TWKEY_ESC), FRAME, Down(TWKEY_A), FRAME},
         {}, {}, nullptr},
    });
}

TEST_F(Translation, DirectMode) {
    Check({
        {"A held is one press", 2, {},
         {Down(TWKEY_A), FRAME, FRAME, FRAME},
         {+A}, {A}, nullptr},
        {"A let go is one release", 2, {},
         {Down(TWKEY_A), FRAME, FRAME, Up(TWKEY_A), FRAME, FRAME},
         {+A, -A}, {}, nullptr},
        {"left shift then A", 2, {},
         {Down(TWKEY_LEFT_SHIFT), FRAME, Down(TWKEY_A), FRAME},
         {+LEFT_SHIFT, +A}, {LEFT_SHIFT, A}, nullptr},
        {"letting A go leaves the shift held", 2, {},
         {Down(TWKEY_LEFT_SHIFT), FRAME, Down(TWKEY_A), FRAME, Up(TWKEY_A), FRAME},
         {+LEFT_SHIFT, +A, -A}, {LEFT_SHIFT}, nullptr},
        {"keys of one frame go in ascending code order", 2, {},
         {Down(TWKEY_B), Down(TWKEY_A), Down(TWKEY_ESC), FRAME},
         {+BREAK, +A, +B}, {BREAK, A, B}, nullptr},
        {"characters type nothing; F1 is PF1 through the map", 2, {},
         {Char('a'), FRAME, Down(TWKEY_F1), FRAME, Up(TWKEY_F1), FRAME},
         {+PF1, -PF1}, {}, nullptr},
        {"L-M-R SPACE", 2, ZxcSpaces,
         {Down(TWKEY_Z), Down(TWKEY_X), Down(TWKEY_C), FRAME},
         {+LEFT_SPACE, +MID_SPACE, +RIGHT_SPACE}, {LEFT_SPACE, MID_SPACE, RIGHT_SPACE}, nullptr},
        {"2468 with AUTO-STOP: up let go types the pad's 5", 2, NumPad2468AutoStop,
         {Down(TWKEY_UP), FRAME, Up(TWKEY_UP), FRAME},
         {+NUM_8, -NUM_8, +NUM_5, -NUM_5}, {}, nullptr},
        {"2468 with AUTO-STOP: sliding from up to up-and-left types no 5", 2, NumPad2468AutoStop,
         {Down(TWKEY_UP), FRAME, Down(TWKEY_LEFT), FRAME, Up(TWKEY_UP), FRAME},
         {+NUM_8, +NUM_4, -NUM_8}, {NUM_4}, nullptr},
        {"12346789: left and up is the pad's 7", 2, NumPad12346789,
         {Down(TWKEY_LEFT), Down(TWKEY_UP), FRAME},
         {+NUM_7}, {NUM_7}, nullptr},
        {"12346789: letting up go presses 4 before releasing 7", 2, NumPad12346789,
         {Down(TWKEY_LEFT), Down(TWKEY_UP), FRAME, Up(TWKEY_UP), FRAME},
         {+NUM_7, +NUM_4, -NUM_7}, {NUM_4}, nullptr},
        {"12346789: right and down is the pad's 3", 2, NumPad12346789,
         {Down(TWKEY_RIGHT), Down(TWKEY_DOWN), FRAME},
         {+NUM_3}, {NUM_3}, nullptr},
        {"12346789 with AUTO-STOP: the arrows count", 2, NumPad12346789AutoStop,
         {Down(TWKEY_DOWN), FRAME, Up(TWKEY_DOWN), FRAME},
         {+NUM_2, -NUM_2, +NUM_5, -NUM_5}, {}, nullptr},
        {"12346789 with AUTO-STOP: the pad's direction digits are ignored", 2,
         NumPad12346789AutoStop,
         {Down(TWKEY_TEN8), FRAME, Up(TWKEY_TEN8), FRAME, Down(TWKEY_TEN1), FRAME,
          Up(TWKEY_TEN1), FRAME},
         {}, {}, nullptr},
        {"12346789: the pad's 5 still counts", 2, NumPad12346789,
         {Down(TWKEY_TEN5), FRAME},
         {+NUM_5}, {NUM_5}, nullptr},
        {"AUTO-STOP acts in TRANSLATION mode too", 1, NumPad2468AutoStop,
         {Down(TWKEY_UP), FRAME, Up(TWKEY_UP), FRAME},
         {+UP, -UP, +NUM_5, -NUM_5}, {}, nullptr},
    });
}
// clang-format on

TEST_F(Translation, PauseFreezesTheKeyboardAndThePanelKeys) {
    app->translationMode = 2;
    Run({Down(TWKEY_A), FRAME});
    ASSERT_EQ(Events(), (std::vector<int>{+A}));
    app->paused = true;
    Run({Up(TWKEY_A), FRAME, Down(TWKEY_B), FRAME, Char('a'), FRAME});
    app->translationMode = 1;
    Run({Down(TWKEY_F1), FRAME, Up(TWKEY_F1), Char('a'), FRAME, Down(TWKEY_ESC), FRAME});
    app->TypeKeyFromPanel(CAPS, false, false, false);
    app->TypeKeyFromPanel(KANA, false, false, false);
    app->TypeSecretMessage();
    EXPECT_EQ(Events(), (std::vector<int>{+A}));
    EXPECT_EQ(Held(), (std::vector<Fm77avKey>{A}));

    // The key states from before the pause are compared against once it ends.
    app->paused = false;
    app->translationMode = 2;
    Run({Up(TWKEY_ESC), FRAME});
    EXPECT_EQ(Events(), (std::vector<int>{+A, -A, +B}));
}

TEST_F(Translation, AutomaticTypingGoesOnWhilePaused) {
    app->paused = true;
    testing::internal::CaptureStdout();
    app->StartTypingText({'x'}, 0);
    TwAdvanceDrivenClockMs(50);
    app->TypingStep();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Events(), (std::vector<int>{+X, -X}));
}

TEST_F(Translation, PanelKeysAndTheSecretMessage) {
    app->TypeKeyFromPanel(CAPS, false, false, false);
    app->TypeKeyFromPanel(KANA, false, false, false);
    EXPECT_EQ(Events(), (std::vector<int>{+CAPS, -CAPS, +KANA, -KANA}));

    app->keyScheduler.Reset();
    app->TypeSecretMessage();
    EXPECT_EQ(Events(),
              (std::vector<int>{-LEFT_SHIFT, +CTRL, +GRAPH, +F, -F, +M, -M, +KEY_7, -KEY_7, +KEY_7,
                                -KEY_7, +A, -A, +V, -V, -GRAPH, -CTRL, +RETURN, -RETURN}));
    EXPECT_TRUE(Held().empty());
}

// AUTO-FIRE needs the queue to drain, so this link is ready, on a pulse device.
TEST_F(Translation, AutoFireInDirectModeHitsAHeldKeyAgainAndAgain) {
    PseudoTerminal device;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(BringLinkToReady(app->link, device, TestDevice::Pulse));
    app->translationMode = 2;
    app->autoFire = true;

    std::vector<int> queued;  // every event in the order it was queued
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const size_t before = app->keyScheduler.PendingEventCount();
            TwPollEvents();
            app->ProcessUserInput();
            const auto& queue = app->keyScheduler.QueuedEvents();
            for (size_t k = before; k < queue.size(); ++k) {
                queued.push_back(queue[k].press ? queue[k].code : -queue[k].code);
            }
            app->RunTimedTasks();  // sends at most one event
            device.Read(0, 0);
            TwAdvanceDrivenClockMs(10);
        }
    };
    TwHeadlessKeyDown(TWKEY_A);
    frames(12);
    ASSERT_GE(queued.size(), 8u);
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i], i % 2 == 0 ? +A : -A) << "event " << i;
    }
    TwHeadlessKeyUp(TWKEY_A);
    frames(1);
    EXPECT_EQ(queued.back(), -A);
    const size_t afterRelease = queued.size();
    frames(10);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(queued.size(), afterRelease);
    EXPECT_EQ(app->keyScheduler.PendingEventCount(), 0u);
    EXPECT_TRUE(Held().empty());
}

}  // namespace
