// Live typing from the X keyboard reaches the transceiver as FM77AV strokes.
#include <chrono>
#include <thread>

#include "e2e_session.h"

namespace {

std::vector<std::string> Stroke(const std::string& key, bool shift = false) {
    if (shift) {
        return {"press LEFT_SHIFT", "press " + key, "release " + key, "release LEFT_SHIFT"};
    }
    return {"press " + key, "release " + key};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<std::string> WaitForEvents(SimulatedTransceiver& device, size_t count, int timeoutMs) {
    std::vector<std::string> events;
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        events = KeyEvents(device.process.Output());
        if (events.size() >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return events;
}

}  // namespace

TEST(LiveTyping, TranslationModeTypesTheCharacterTableStrokes) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "30", "Hello, World!"}));

    std::vector<std::string> expected;
    Append(expected, Stroke("H", true));
    Append(expected, Stroke("E"));
    Append(expected, Stroke("L"));
    Append(expected, Stroke("L"));
    Append(expected, Stroke("O"));
    Append(expected, Stroke("NUM_COMMA"));
    Append(expected, Stroke("MID_SPACE"));
    Append(expected, Stroke("W", true));
    Append(expected, Stroke("O"));
    Append(expected, Stroke("R"));
    Append(expected, Stroke("L"));
    Append(expected, Stroke("D"));
    Append(expected, Stroke("1", true));
    EXPECT_EQ(WaitForEvents(*device, expected.size(), 10000), expected);
}

TEST(LiveTyping, HeldEscapeIsOneBreakPressRepeatedThenOneRelease) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Xdotool({"keydown", "Escape", "sleep", "0.6", "keyup", "Escape"}));
    ASSERT_NE(device->process.WaitForOutput("release BREAK\n", 5000), std::string::npos);

    std::vector<std::string> events = KeyEvents(device->process.Output());
    ASSERT_GE(events.size(), 3u);
    // Every event but the last is the press of BREAK (the first one and its repeats).
    EXPECT_EQ(events.back(), "release BREAK");
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i], "press BREAK") << i;
    }
    // Repeats come 18 ms or more apart: in 0.6 s at most 600 / 18 of them.
    EXPECT_LE(events.size(), 600u / 18 + 2);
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
