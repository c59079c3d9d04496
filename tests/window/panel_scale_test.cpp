// Positions in a window that a window manager resized, back in the pixels of the panel that is
// stretched over it.
#include <gtest/gtest.h>

#include "tw_internal.h"

namespace {

TEST(WindowToPanel, FollowsTheStretchOfTheDrawing) {
    struct Case {
        int position, windowSize, panelSize, panel;
    };
    const Case cases[] = {
        {72, 640, 640, 72},     // the size it was opened with: unchanged
        {112, 1000, 640, 71},   // CAPS's centre (72) drawn at 112.5 in a 1000 wide window
        {999, 1000, 640, 639},  // the last pixel is the panel's last
        {47, 300, 480, 75},     // a smaller window
        {-10, 1280, 640, -5},   // outside the window, left of it
        {-1, 1280, 640, -1},   {100, 0, 640, 100},  // a size not known (yet)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwWindowToPanel(c.position, c.windowSize, c.panelSize), c.panel)
            << c.position << " in " << c.windowSize;
    }
}

}  // namespace
