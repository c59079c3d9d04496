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

// Plays scripted PC keys and characters into the program and compares the FM77AV events that come
// out. The setters here are the options of table rows: for each row Check starts a fresh
// application, sets the mode, applies the setter, plays the input and reads the queue and the held
// keys. With the link disconnected nothing leaves the queue, so it shows a row's whole history.
// The auto-fire test connects a device instead and gathers the events as they are queued.
void NumPad2468(KeyboardTranslator& translator) {
    translator.SetArrowChoice(ArrowChoice::NumPad2468);
}
void NumPad2468AutoStop(KeyboardTranslator& translator) {
    NumPad2468(translator);
    // With this on, letting the last arrow go is followed by a tap of the pad's 5.
    translator.SetAutoStop(true);
}
void NumPad12346789(KeyboardTranslator& translator) {
    // Two arrows held together become one diagonal digit, left and up giving 7, where the 2468
    // choice gives the separate digits 4 and 8.
    translator.SetArrowChoice(ArrowChoice::NumPad12346789);
}
void NumPad12346789AutoStop(KeyboardTranslator& translator) {
    NumPad12346789(translator);
    translator.SetAutoStop(true);
}
void ZxcSpaces(KeyboardTranslator& translator) {
    // In direct mode Z, X and C then stand for the left, middle and right space keys.
    translator.SetZxcSpaces(true);
}

// `count` chords of `modifier` and `key` pressed and let go back to back, with no frame between
// them, then a frame for each key press they queued and one more.
std::vector<InputStep> QuickChords(int modifier, int key, int count) {
    std::vector<InputStep> steps;
    for (int i = 0; i < count; ++i) {
        // All the ups and downs come before the first frame, so by then no key is down any more
        // and the chords can be told only from the presses that were queued.
        steps.insert(steps.end(), {Down(modifier), Down(key), Up(key), Up(modifier)});
    }
    // A chord has two presses, the modifier's and the key's, so 5 chords are followed by 2 * 5 + 1
    // = 11 frames.
    steps.insert(steps.end(), 2 * count + 1, FRAME);
    return steps;
}

// Each row: name, mode, options;
//           input;
//           queued events (+press, -release), held keys, romaji (not looked at here).
// clang-format off
TEST_F(Translation, TranslationMode) {
    // This mode types whole strokes instead of following the PC key: in the ctrl+HOME row neither
    // key is let go, yet both releases are queued and nothing is held. ESC is the exception, as
    // BREAK stays down until ESC goes up. In the quick row each PF1 keeps a shift of its own, with
    // no chord lost or merged.
    Check({
        {"shift+F1", kTranslationMode, {},
         {Down(TWKEY_LEFT_SHIFT), FRAME, Down(TWKEY_F1), FRAME, Up(TWKEY_F1),
          Up(TWKEY_LEFT_SHIFT), FRAME},
         {+LEFT_SHIFT, +PF1, -PF1, -LEFT_SHIFT}, {}, nullptr},
        {"five quick shift+F1, let go before a frame takes them", kTranslationMode, {},
         QuickChords(TWKEY_LEFT_SHIFT, TWKEY_F1, 5),
         {+LEFT_SHIFT, +PF1, -PF1, -LEFT_SHIFT, +LEFT_SHIFT, +PF1, -PF1, -LEFT_SHIFT,
          +LEFT_SHIFT, +PF1, -PF1, -LEFT_SHIFT, +LEFT_SHIFT, +PF1, -PF1, -LEFT_SHIFT,
          +LEFT_SHIFT, +PF1, -PF1, -LEFT_SHIFT}, {}, nullptr},
        {"ctrl+HOME", kTranslationMode, {},
         {Down(TWKEY_LEFT_CTRL), FRAME, Down(TWKEY_HOME), FRAME},
         {+CTRL, +HOME, -HOME, -CTRL}, {}, nullptr},
        {"the arrows stay cursor keys whatever the arrow choice", kTranslationMode, NumPad2468,
         {Down(TWKEY_LEFT), FRAME, Up(TWKEY_LEFT), FRAME},
         {+LEFT, -LEFT}, {}, nullptr},
        {"Enter types RETURN once", kTranslationMode, {},
         {Down(TWKEY_ENTER), FRAME, Up(TWKEY_ENTER), FRAME},
         {+RETURN, -RETURN}, {}, nullptr},
        {"the Tab key types TAB once, through its character", kTranslationMode, {},
         {Down(TWKEY_TAB), FRAME, Up(TWKEY_TAB), FRAME},
         {+TAB, -TAB}, {}, nullptr},
        {"ESC held is one BREAK press", kTranslationMode, {},
         {Down(TWKEY_ESC), FRAME, FRAME, FRAME},
         {+BREAK}, {BREAK}, nullptr},
        {"ESC let go releases BREAK", kTranslationMode, {},
         {Down(TWKEY_ESC), FRAME, FRAME, Up(TWKEY_ESC), FRAME, FRAME},
         {+BREAK, -BREAK}, {}, nullptr},
        {"no mode translates nothing", kNoMode, {},
         {Down(TWKEY_F1), FRAME, Char('a'), FRAME, Down(TWKEY_ESC), FRAME, Down(TWKEY_A), FRAME},
         {}, {}, nullptr},
    });
}

TEST_F(Translation, DirectMode) {
    // Here the queue follows the PC keys, so a key still down at the end of a row is in the held
    // list. Sliding from up to left with 2468 gives +8, +4, -8 and no 5, because an arrow is still
    // down when up is let go. With 12346789, going from 7 to 4 presses the new digit before
    // releasing the old, so the pad is never without a direction. The last row shows that
    // TRANSLATION keeps the cursor key but still taps the 5.
    Check({
        {"A held is one press", kDirectMode, {},
         {Down(TWKEY_A), FRAME, FRAME, FRAME},
         {+A}, {A}, nullptr},
        {"A let go is one release", kDirectMode, {},
         {Down(TWKEY_A), FRAME, FRAME, Up(TWKEY_A), FRAME, FRAME},
         {+A, -A}, {}, nullptr},
        {"left shift then A", kDirectMode, {},
         {Down(TWKEY_LEFT_SHIFT), FRAME, Down(TWKEY_A), FRAME},
         {+LEFT_SHIFT, +A}, {LEFT_SHIFT, A}, nullptr},
        {"letting A go leaves the shift held", kDirectMode, {},
         {Down(TWKEY_LEFT_SHIFT), FRAME, Down(TWKEY_A), FRAME, Up(TWKEY_A), FRAME},
         {+LEFT_SHIFT, +A, -A}, {LEFT_SHIFT}, nullptr},
        {"keys of one frame go in ascending code order", kDirectMode, {},
         {Down(TWKEY_B), Down(TWKEY_A), Down(TWKEY_ESC), FRAME},
         {+BREAK, +A, +B}, {BREAK, A, B}, nullptr},
        {"characters type nothing; F1 is PF1 through the map", kDirectMode, {},
         {Char('a'), FRAME, Down(TWKEY_F1), FRAME, Up(TWKEY_F1), FRAME},
         {+PF1, -PF1}, {}, nullptr},
        {"L-M-R SPACE", kDirectMode, ZxcSpaces,
         {Down(TWKEY_Z), Down(TWKEY_X), Down(TWKEY_C), FRAME},
         {+LEFT_SPACE, +MID_SPACE, +RIGHT_SPACE}, {LEFT_SPACE, MID_SPACE, RIGHT_SPACE}, nullptr},
        {"2468 with AUTO-STOP: up let go types the pad's 5", kDirectMode, NumPad2468AutoStop,
         {Down(TWKEY_UP), FRAME, Up(TWKEY_UP), FRAME},
         {+NUM_8, -NUM_8, +NUM_5, -NUM_5}, {}, nullptr},
        {"2468 with AUTO-STOP: sliding from up to up-and-left types no 5", kDirectMode,
         NumPad2468AutoStop,
         {Down(TWKEY_UP), FRAME, Down(TWKEY_LEFT), FRAME, Up(TWKEY_UP), FRAME},
         {+NUM_8, +NUM_4, -NUM_8}, {NUM_4}, nullptr},
        {"12346789: left and up is the pad's 7", kDirectMode, NumPad12346789,
         {Down(TWKEY_LEFT), Down(TWKEY_UP), FRAME},
         {+NUM_7}, {NUM_7}, nullptr},
        {"12346789: letting up go presses 4 before releasing 7", kDirectMode, NumPad12346789,
         {Down(TWKEY_LEFT), Down(TWKEY_UP), FRAME, Up(TWKEY_UP), FRAME},
         {+NUM_7, +NUM_4, -NUM_7}, {NUM_4}, nullptr},
        {"12346789: right and down is the pad's 3", kDirectMode, NumPad12346789,
         {Down(TWKEY_RIGHT), Down(TWKEY_DOWN), FRAME},
         {+NUM_3}, {NUM_3}, nullptr},
        {"12346789 with AUTO-STOP: the arrows count", kDirectMode, NumPad12346789AutoStop,
         {Down(TWKEY_DOWN), FRAME, Up(TWKEY_DOWN), FRAME},
         {+NUM_2, -NUM_2, +NUM_5, -NUM_5}, {}, nullptr},
        {"12346789 with AUTO-STOP: the pad's direction digits are ignored", kDirectMode,
         NumPad12346789AutoStop,
         {Down(TWKEY_TEN8), FRAME, Up(TWKEY_TEN8), FRAME, Down(TWKEY_TEN1), FRAME,
          Up(TWKEY_TEN1), FRAME},
         {}, {}, nullptr},
        {"12346789: the pad's 5 still counts", kDirectMode, NumPad12346789,
         {Down(TWKEY_TEN5), FRAME},
         {+NUM_5}, {NUM_5}, nullptr},
        {"AUTO-STOP acts in TRANSLATION mode too", kTranslationMode, NumPad2468AutoStop,
         {Down(TWKEY_UP), FRAME, Up(TWKEY_UP), FRAME},
         {+UP, -UP, +NUM_5, -NUM_5}, {}, nullptr},
    });
}
// clang-format on

TEST_F(Translation, PauseFreezesTheKeyboardAndThePanelKeys) {
    app->Translator().SetMode(kDirectMode);
    Run({Down(TWKEY_A), FRAME});
    ASSERT_EQ(Events(), (std::vector<int>{+A}));
    app->Translator().SetPaused(true);
    // A goes up and B goes down during the pause, and B is never let go again; both matter after
    // the pause ends.
    Run({Up(TWKEY_A), FRAME, Down(TWKEY_B), FRAME, Char('a'), FRAME});
    // Changing the mode does not end the pause, so keys, characters, panel keys and the message
    // are all tried in this mode as well.
    app->Translator().SetMode(kTranslationMode);
    Run({Down(TWKEY_F1), FRAME, Up(TWKEY_F1), Char('a'), FRAME, Down(TWKEY_ESC), FRAME});
    app->Translator().TypeKeyFromPanel(CAPS, false, false, false);
    app->Translator().TypeKeyFromPanel(KANA, false, false, false);
    app->Translator().TypeSecretMessage();
    EXPECT_EQ(Events(), (std::vector<int>{+A}));
    // A was let go on the PC, but its release has not been queued, so the FM77AV still has it
    // down.
    EXPECT_EQ(Held(), (std::vector<Fm77avKey>{A}));

    // The key states from before the pause are compared against once it ends.
    app->Translator().SetPaused(false);
    app->Translator().SetMode(kDirectMode);
    Run({Up(TWKEY_ESC), FRAME});
    // Against the states from before the pause, A is now up and B down, which gives -A and +B. F1
    // and ESC were pressed and let go in between and leave no trace.
    EXPECT_EQ(Events(), (std::vector<int>{+A, -A, +B}));
}

TEST_F(Translation, AutomaticTypingGoesOnWhilePaused) {
    app->Translator().SetPaused(true);
    app->Typer().Start({'x'}, 0);
    TwAdvanceDrivenClockMs(50);
    app->Typer().Step();
    // The typer does not pass through the paused translator, and a single Step queues both the
    // press and the release.
    EXPECT_EQ(Events(), (std::vector<int>{+X, -X}));
}

TEST_F(Translation, PanelKeysAndTheSecretMessage) {
    app->Translator().TypeKeyFromPanel(CAPS, false, false, false);
    app->Translator().TypeKeyFromPanel(KANA, false, false, false);
    EXPECT_EQ(Events(), (std::vector<int>{+CAPS, -CAPS, +KANA, -KANA}));

    // Empties the queue, so the list below holds the message alone.
    app->Scheduler().Reset();
    app->Translator().TypeSecretMessage();
    // The left shift is released first although nothing here pressed it. CTRL and GRAPH then stay
    // down around F, M, 7, 7, A and V, and go up in reverse order before RETURN.
    EXPECT_EQ(Events(),
              (std::vector<int>{-LEFT_SHIFT, +CTRL, +GRAPH, +F, -F, +M, -M, +KEY_7, -KEY_7, +KEY_7,
                                -KEY_7, +A, -A, +V, -V, -GRAPH, -CTRL, +RETURN, -RETURN}));
    EXPECT_TRUE(Held().empty());
}

// AUTO-FIRE needs the queue to drain, so this link is ready, on a pulse device.
TEST_F(Translation, AutoFireInDirectModeHitsAHeldKeyAgainAndAgain) {
    PseudoTerminal device;
    ASSERT_TRUE(BringLinkToReady(app->Link(), device, TestDevice::Pulse));
    app->Translator().SetMode(kDirectMode);
    app->Translator().SetAutoFire(true);

    std::vector<int> queued;  // every event in the order it was queued
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // New events join the end of the queue, so those from this index on were added by this
            // frame: with 1 pending and 2 added, entries 1 and 2 are copied.
            const size_t before = app->Scheduler().PendingEventCount();
            TwPollEvents();
            app->ProcessUserInput();
            const auto& queue = app->Scheduler().QueuedEvents();
            for (size_t k = before; k < queue.size(); ++k) {
                queued.push_back(queue[k].press ? queue[k].code : -queue[k].code);
            }
            // Has to come after the copying, since sending takes events off the queue and the
            // index would no longer fit.
            app->RunTimedTasks();  // sends at most one event
            // The bytes are thrown away; reading only keeps the pseudo-terminal from filling up.
            device.Read(0, 0);
            TwAdvanceDrivenClockMs(10);
        }
    };
    TwHeadlessKeyDown(TWKEY_A);
    frames(12);
    // Twelve frames of 10 ms have to give at least four full hits; one held press would leave a
    // single event.
    ASSERT_GE(queued.size(), 8u);
    for (size_t i = 0; i < queued.size(); ++i) {
        // Press and release take turns from the first event on, so no hit starts before the one
        // before it has ended.
        EXPECT_EQ(queued[i], i % 2 == 0 ? +A : -A) << "event " << i;
    }
    TwHeadlessKeyUp(TWKEY_A);
    frames(1);
    // Wherever in a hit the key is let go, the last event queued must be a release, or A would
    // stay down.
    EXPECT_EQ(queued.back(), -A);
    const size_t afterRelease = queued.size();
    // Ten more frames let the queue drain and show that firing has stopped: nothing new is queued
    // and no key is held.
    frames(10);
    EXPECT_EQ(queued.size(), afterRelease);
    EXPECT_EQ(app->Scheduler().PendingEventCount(), 0u);
    EXPECT_TRUE(Held().empty());
}

}  // namespace
