// Live input queued ahead of the link is bounded: a flood beyond what a person types in a few
// seconds is dropped and said once, and keys held when it began are still let go.
#include <gtest/gtest.h>

#include <map>

#include "keyboard_app_fixture.h"

namespace {

// For each FM77AV key, its presses less its releases in the queue: 0 for every key once the
// queue is out means nothing is left held.
std::map<int, int> HeldOnceSent(const KeyScheduler& scheduler) {
    std::map<int, int> held;
    for (const KeyEvent& event : scheduler.QueuedEvents()) {
        held[static_cast<int>(event.code)] += event.press ? 1 : -1;
    }
    std::erase_if(held, [](const auto& key) { return key.second == 0; });
    return held;
}

TEST_F(KeyboardAppTest, AFloodOfLiveInputIsBoundedSaidOnceAndLeavesNothingHeld) {
    for (const TranslationMode mode : {kTranslationMode, kDirectMode}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TearDown();
        SetUp();
        KeyboardEmulatorApp& live = app->app;
        live.Perform(Commands::SetMode{mode});
        AppEventRecorder told;
        // A held before the flood, then B struck over and over, far faster than it goes out.
        PcKeyStates keys{};
        keys[TWKEY_A] = true;
        live.OnKeyPress(TWKEY_A, {});
        live.OnCharacter('a');
        live.OnKeyStates(keys);
        for (int i = 0; i < 100000; ++i) {
            keys[TWKEY_B] = true;
            live.OnKeyPress(TWKEY_B, {});
            live.OnCharacter('b');
            live.OnKeyStates(keys);
            keys[TWKEY_B] = false;
            live.OnKeyStates(keys);
        }
        const size_t queued = live.Scheduler().PendingEventCount();
        EXPECT_LE(queued, KeyboardEmulatorApp::kMaxQueuedLiveEvents + 4);
        EXPECT_EQ(told.All<AppEvents::LiveInputDropped>(),
                  (std::vector<AppEvents::LiveInputDropped>{{256}}));
        // Over the bound a new key is no press; A let go is still its release.
        keys[TWKEY_C] = true;
        live.OnKeyPress(TWKEY_C, {});
        live.OnCharacter('c');
        live.OnKeyStates(keys);
        keys[TWKEY_A] = false;
        keys[TWKEY_C] = false;
        live.OnKeyStates(keys);
        EXPECT_LE(live.Scheduler().PendingEventCount(), queued + 1);
        EXPECT_EQ(HeldOnceSent(live.Scheduler()), (std::map<int, int>{}));
        EXPECT_EQ(told.All<AppEvents::LiveInputDropped>().size(), 1u);
    }
}

}  // namespace
