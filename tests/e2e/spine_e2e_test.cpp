// The program's window, drawing, heartbeat and close request, with no transceiver present.
#include <algorithm>
#include <chrono>
#include <set>

#include "e2e_session.h"

namespace {

int CountHeartbeats(const std::string& console) {
    int count = 0;
    for (size_t at = console.find(".\n"); at != std::string::npos;
         at = console.find(".\n", at + 2)) {
        if (at == 0 || console[at - 1] == '\n')
            ++count;
    }
    return count;
}

}  // namespace

TEST(Spine, WindowDrawsBeatsAndEndsOnCloseRequest) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    ASSERT_TRUE(session.StartEmulator({"/dev/fm77av-no-such-device"}));

    WindowGeometry geometry;
    ASSERT_TRUE(session.display.GetGeometry(session.window, geometry));
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 640);
    EXPECT_EQ(geometry.height, 480);

    // Heartbeats come 1001 ms or more apart. Their arrival here may lag by a moment, so a gap
    // well under a second between two of them means they come too often.
    size_t start = session.emulator.Output().size();
    std::vector<int64_t> arrivals;
    const auto begin = std::chrono::steady_clock::now();
    session.emulator.WaitUntil(
        [&] {
            const int beats = CountHeartbeats(session.emulator.Output().substr(start));
            const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - begin)
                                    .count();
            while (arrivals.size() < static_cast<size_t>(beats)) arrivals.push_back(now);
            return arrivals.size() >= 3;
        },
        10000);
    ASSERT_GE(arrivals.size(), 3u) << "fewer than three heartbeats in 10 s";
    EXPECT_GE(arrivals[1] - arrivals[0], 700);
    EXPECT_GE(arrivals[2] - arrivals[1], 700);

    Screenshot shot;
    ASSERT_TRUE(session.Capture(shot));
    std::set<uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
    EXPECT_GT(colours.size(), 2u) << "the panel was not drawn";

    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(10000), 0);
}
