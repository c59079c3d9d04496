// The translation alone, fed key presses with their modifiers and snapshots of the key states,
// as the application hands them over: no window is involved.
#include "keyboard/keyboard_translator.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "clock/clock.h"

namespace {

using namespace Fm77av;

class KeyboardTranslatorTest : public testing::Test {
  protected:
    void SetUp() override { TwSetDrivenClock(1'000'000'000); }
    void TearDown() override { TwUseRealClock(); }

    // +k is a press of k, -k a release.
    std::vector<int> Events() const {
        std::vector<int> events;
        for (const KeyEvent& event : scheduler.QueuedEvents()) {
            events.push_back(event.press ? event.code : -event.code);
        }
        return events;
    }
    static PcKeyStates Down(std::initializer_list<int> keys) {
        PcKeyStates states{};
        for (int key : keys) {
            states[key] = true;
        }
        return states;
    }

    KeyScheduler scheduler;
    KeyboardTranslator translator{scheduler};
};

TEST_F(KeyboardTranslatorTest, AKeyTakesTheModifiersItCameWith) {
    // Shift was already let go when the frame looked at the states: the press keeps it.
    translator.OnKey(TWKEY_F1, KeyModifiers{true, false, false});
    translator.UpdateKeyStates(Down({}));
    translator.OnKey(TWKEY_HOME, KeyModifiers{false, true, false});
    EXPECT_EQ(Events(),
              (std::vector<int>{+LEFT_SHIFT, +PF1, -PF1, -LEFT_SHIFT, +CTRL, +HOME, -HOME, -CTRL}));
}

TEST_F(KeyboardTranslatorTest, DirectModeFollowsTheSnapshots) {
    translator.SetMode(TranslationMode::Direct);
    translator.UpdateKeyStates(Down({TWKEY_LEFT_SHIFT}));
    translator.UpdateKeyStates(Down({TWKEY_LEFT_SHIFT, TWKEY_A}));
    translator.UpdateKeyStates(Down({TWKEY_A}));
    translator.UpdateKeyStates(Down({}));
    EXPECT_EQ(Events(), (std::vector<int>{+LEFT_SHIFT, +A, -LEFT_SHIFT, -A}));
}

TEST_F(KeyboardTranslatorTest, EightWayArrowsAndAutoStop) {
    translator.SetMode(TranslationMode::Direct);
    translator.SetArrowChoice(ArrowChoice::NumPad12346789);
    translator.SetAutoStop(true);
    translator.UpdateKeyStates(Down({TWKEY_LEFT, TWKEY_UP}));
    translator.UpdateKeyStates(Down({}));
    EXPECT_EQ(Events(), (std::vector<int>{+NUM_7, -NUM_7, +NUM_5, -NUM_5}));
}

TEST_F(KeyboardTranslatorTest, RomajiAndResetStartOver) {
    translator.SetMode(TranslationMode::Rkana);
    translator.OnCharacter('k');
    EXPECT_EQ(translator.RomajiText(), "k");
    translator.OnCharacter('a');
    EXPECT_EQ(translator.RomajiText(), "");
    EXPECT_EQ(Events(), (std::vector<int>{+T, -T}));

    translator.OnCharacter('s');
    translator.SetPaused(true);
    translator.SetArrowChoice(ArrowChoice::NumPad2468);
    translator.Reset();
    EXPECT_EQ(translator.Mode(), TranslationMode::Translation);
    EXPECT_FALSE(translator.Paused());
    EXPECT_EQ(translator.Arrows(), ArrowChoice::CursorKeys);
    EXPECT_EQ(translator.KeyMap().Get(TWKEY_UP), UP);
    EXPECT_EQ(translator.RomajiText(), "");
}

// A new connection starts from nothing held: the keys still down on the PC go down again after
// the releases, modifiers before the keys they modify, the held ones in the order they were
// first pressed, and the key that was repeating last, so that the repeat stays with it.
TEST_F(KeyboardTranslatorTest, KeysStillHeldAfterAResetGoDownAgainInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> looks;  // the PC keys held, look by look, before the reset
        std::vector<int> afterReset;          // what the new connection's queue holds
    };
    const std::vector<Case> cases = {
        {"Shift, then A",
         {{TWKEY_LEFT_SHIFT}, {TWKEY_LEFT_SHIFT, TWKEY_A}},
         {-A, -LEFT_SHIFT, +LEFT_SHIFT, +A}},
        {"A, then Shift: Shift was repeating and stays last",
         {{TWKEY_A}, {TWKEY_A, TWKEY_LEFT_SHIFT}},
         {-LEFT_SHIFT, -A, +A, +LEFT_SHIFT}},
        {"Z, then X, then Ctrl, then Shift: Ctrl first, Shift repeating last",
         {{TWKEY_Z},
          {TWKEY_Z, TWKEY_X},
          {TWKEY_Z, TWKEY_X, TWKEY_LEFT_CTRL},
          {TWKEY_Z, TWKEY_X, TWKEY_LEFT_CTRL, TWKEY_LEFT_SHIFT}},
         {-LEFT_SHIFT, -CTRL, -X, -Z, +CTRL, +Z, +X, +LEFT_SHIFT}},
        {"Shift and A together", {{TWKEY_A, TWKEY_LEFT_SHIFT}}, {-A, -LEFT_SHIFT, +LEFT_SHIFT, +A}},
    };
    for (const Case& c : cases) {
        scheduler.Reset();
        translator.Reset();
        translator.SetMode(TranslationMode::Direct);
        PcKeyStates held{};
        for (const std::vector<int>& look : c.looks) {
            held = PcKeyStates{};
            for (int key : look) {
                held[key] = true;
            }
            translator.UpdateKeyStates(held);
        }
        const std::vector<Fm77avKey> repeating = {scheduler.HeldKeys().back()};
        scheduler.ResetReleasingKeysLeftDown();
        translator.Reset();
        translator.SetMode(TranslationMode::Direct);
        translator.UpdateKeyStates(held);
        EXPECT_EQ(Events(), c.afterReset) << c.name;
        ASSERT_FALSE(scheduler.HeldKeys().empty()) << c.name;
        EXPECT_EQ(std::vector<Fm77avKey>{scheduler.HeldKeys().back()}, repeating) << c.name;
    }
}

// The PC's kana key is the FM77AV's KANA in every mode, and the lock follows it.
TEST_F(KeyboardTranslatorTest, ThePcKanaKeyTurnsTheKanaLock) {
    translator.OnKey(TWKEY_KANA, KeyModifiers{});
    EXPECT_EQ(Events(), (std::vector<int>{+KANA, -KANA}));
    EXPECT_TRUE(scheduler.KanaLockOn());

    translator.SetMode(TranslationMode::Direct);
    translator.UpdateKeyStates(Down({TWKEY_KANA}));
    translator.UpdateKeyStates(Down({}));
    EXPECT_EQ(Events(), (std::vector<int>{+KANA, -KANA, +KANA, -KANA}));
    EXPECT_FALSE(scheduler.KanaLockOn());
}

}  // namespace
