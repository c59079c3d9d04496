// Each queued key press carries the modifiers held when it happened, whatever is held when it
// is read.
#include <gtest/gtest.h>

#include <vector>

#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

struct Press {
    int key;
    bool shift, ctrl, alt;
    bool operator==(const Press&) const = default;
};

std::vector<Press> DrainPresses() {
    std::vector<Press> presses;
    for (TwKeyPress p = TwReadKeyPress(); p.key != TWKEY_NULL; p = TwReadKeyPress()) {
        presses.push_back({p.key, p.shift, p.ctrl, p.alt});
    }
    return presses;
}

TEST(KeyPressModifiers, RecordedWhenTheKeyWentDown) {
    TwHeadlessResetAll();
    TwOpenWindow(0, 0, 640, 480, true);
    // A quick chord: everything is let go again before anything is read.
    TwHeadlessKeyDown(TWKEY_RIGHT_SHIFT);
    TwHeadlessKeyDown(TWKEY_F1);
    TwHeadlessKeyUp(TWKEY_F1);
    TwHeadlessKeyUp(TWKEY_RIGHT_SHIFT);
    TwHeadlessKeyDown(TWKEY_LEFT_CTRL);
    TwHeadlessKeyDown(TWKEY_ESC);
    TwHeadlessKeyUp(TWKEY_ESC);
    TwHeadlessKeyUp(TWKEY_LEFT_CTRL);
    TwHeadlessKeyDown(TWKEY_F2);
    TwHeadlessKeyUp(TWKEY_F2);
    TwHeadlessKeyDown(TWKEY_RIGHT_ALT);
    TwHeadlessKeyDown(TWKEY_F3);
    TwHeadlessKeyUp(TWKEY_F3);
    TwHeadlessKeyUp(TWKEY_RIGHT_ALT);
    TwPollEvents();
    const std::vector<Press> expected = {
        {TWKEY_SHIFT, true, false, false}, {TWKEY_F1, true, false, false},
        {TWKEY_CTRL, false, true, false},  {TWKEY_ESC, false, true, false},
        {TWKEY_F2, false, false, false},   {TWKEY_ALT, false, false, true},
        {TWKEY_F3, false, false, true},
    };
    EXPECT_EQ(DrainPresses(), expected);
    TwHeadlessResetAll();
}

}  // namespace
