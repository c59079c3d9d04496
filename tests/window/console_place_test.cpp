// Where the Windows console goes beside the panel: always inside the work area.
#include <gtest/gtest.h>

#include "tw_console_place.h"

TEST(ConsolePlace, BesideThePanelWhenItFitsElseOverItsLowerEdgeButOnTheScreen) {
    // The panel's outer frame at the origin (656 x 519 with Windows 10's frame), a console of
    // 993 x 519, and work areas with a 40 px taskbar at the bottom.
    const TwScreenRect panel{0, 0, 656, 519};
    const struct {
        const char* label;
        TwScreenRect console;
        TwScreenRect work;
        int x, y;
    } cases[] = {
        {"wide screen: to the right", {0, 0, 993, 519}, {0, 0, 1920, 1040}, 656, 0},
        // 1024 x 768: below the panel would leave 270 px off the screen's edge.
        {"1024 x 768: up from the taskbar", {0, 0, 993, 519}, {0, 0, 1024, 728}, 0, 209},
        {"tall screen: just below", {0, 0, 993, 300}, {0, 0, 1024, 1240}, 0, 519},
        {"taller than the screen: at its top", {0, 0, 993, 900}, {0, 0, 1024, 728}, 0, 0},
        {"wider than the screen: at its left", {0, 0, 1200, 300}, {0, 0, 1024, 728}, 0, 428},
        {"taskbar on top", {0, 0, 400, 600}, {0, 40, 1920, 640}, 656, 40},
    };
    for (const auto& c : cases) {
        int x = -1;
        int y = -1;
        TwPlaceConsole(panel, c.console, c.work, x, y);
        EXPECT_EQ(x, c.x) << c.label;
        EXPECT_EQ(y, c.y) << c.label;
        EXPECT_GE(y, c.work.top) << c.label;
        EXPECT_GE(x, c.work.left) << c.label;
    }
}
