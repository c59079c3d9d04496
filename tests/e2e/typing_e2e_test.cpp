// Live typing from the X keyboard reaches the transceiver as FM77AV strokes.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "e2e_session.h"

TEST(LiveTyping, TranslationModeTypesTheCharacterTableStrokes) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "30", "Hello, World!"}));

    const std::vector<std::string> expected = StrokeEvents(
        {StrokeEvents("H", true), StrokeEvents("E"), StrokeEvents("L"), StrokeEvents("L"),
         StrokeEvents("O"), StrokeEvents("NUM_COMMA"), StrokeEvents("MID_SPACE"),
         StrokeEvents("W", true), StrokeEvents("O"), StrokeEvents("R"), StrokeEvents("L"),
         StrokeEvents("D"), StrokeEvents("1", true)});
    EXPECT_EQ(device->WaitForKeyEvents(expected.size(), 10000), expected);
}

TEST(LiveTyping, HeldEscapeIsOneBreakPressRepeatedThenOneRelease) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    // Held for 0.6 s of xdotool's time: the repeats in that time are what is tested. On a loaded
    // machine the release can reach the program later than that, so the bound below is taken
    // from the whole call's wall time.
    const auto heldFrom = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.Xdotool({"keydown", "Escape", "sleep", "0.6", "keyup", "Escape"}));
    const auto heldMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - heldFrom)
                            .count();
    ASSERT_NE(device->process.WaitForOutput("release BREAK\n", 5000), std::string::npos);

    std::vector<std::string> events = device->KeyEventsAfter();
    ASSERT_GE(events.size(), 3u);
    // Every event but the last is the press of BREAK (the first one and its repeats).
    EXPECT_EQ(events.back(), "release BREAK");
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i], "press BREAK") << i;
    }
    // Repeats come 18 ms or more apart: in 0.6 s at most 600 / 18 of them, and at most one
    // more for each 18 ms the call took beyond that.
    EXPECT_LE(events.size(), static_cast<size_t>(std::max<int64_t>(heldMs, 600)) / 18 + 2)
        << heldMs << " ms";
}

TEST(LiveTyping, ShiftEscapeClosesTheDeviceAndEnds) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    size_t mark = session.emulator.Output().size();
    ASSERT_TRUE(session.Xdotool({"key", "shift+Escape"}));
    EXPECT_EQ(session.ExitStatusWithin(10000), 0);
    EXPECT_NE(session.emulator.Output().find("Sent 5 bytes\n", mark), std::string::npos);
}
