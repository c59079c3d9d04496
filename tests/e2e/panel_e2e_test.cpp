// The control panel under Xvfb: what it shows and what its controls do.
#include "e2e_session.h"
#include "support/traffic_trace.h"

namespace {

using namespace panel;

bool IsWhite(uint32_t pixel) {
    return pixel == 0xFFFFFF;
}

}  // namespace

TEST(Panel, DirectModeHoldsAKeyAsLongAsThePcKey) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Click(kDirect));
    // The DIRECT box fills with blue once the click is taken.
    ASSERT_TRUE(session.WaitForColourAt(kDirect.InsideX(), kDirect.InsideY(), 0x0000FF));
    ASSERT_TRUE(session.Focus());
    size_t mark = device->process.Output().size();
    // Held for 0.4 s of wall time, long enough for repeats of the press.
    ASSERT_TRUE(session.Xdotool({"keydown", "q", "sleep", "0.4", "keyup", "q"}));
    ASSERT_NE(device->process.WaitForOutput("release Q\n", 5000, mark), std::string::npos);
    std::vector<std::string> events = device->KeyEventsAfter(mark);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.back(), "release Q");
    for (size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i], "press Q") << i;
}

TEST(Panel, RkanaComposesKanaAndPauseStopsLiveTyping) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Click(kRkana));
    ASSERT_TRUE(session.WaitForColourAt(kRkana.InsideX(), kRkana.InsideY(), 0x0000FF));
    ASSERT_TRUE(session.Focus());
    size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "40", "kya"}));
    ASSERT_NE(device->process.WaitForOutput("release LEFT_SHIFT\n", 5000, mark), std::string::npos);
    EXPECT_EQ(device->KeyEventsAfter(mark),
              (std::vector<std::string>{"press G", "release G", "press LEFT_SHIFT", "press 7",
                                        "release 7", "release LEFT_SHIFT"}));

    ASSERT_TRUE(session.Click(kPause));
    ASSERT_TRUE(session.WaitForColourAt(kPause.InsideX(), kPause.InsideY(), 0x0000FF));
    ASSERT_TRUE(session.Focus());
    mark = device->process.Output().size();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "40", "ka"}));
    ASSERT_TRUE(session.Click(kCaps));
    // The program takes its input in order: once PAUSE shows off again, the keys and the click
    // before it have been handled, and only the CAPS click after it is sent.
    ASSERT_TRUE(session.Click(kPause));
    ASSERT_TRUE(session.WaitForColourAt(kPause.InsideX(), kPause.InsideY(), 0xFFFFFF));
    ASSERT_TRUE(session.Click(kCaps));
    ASSERT_NE(device->process.WaitForOutput("release CAPS\n", 5000, mark), std::string::npos);
    EXPECT_EQ(device->KeyEventsAfter(mark),
              (std::vector<std::string>{"press CAPS", "release CAPS"}));
}

TEST(Panel, CapsAndKanaButtonsSendOneStrokeEach) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Click(kCaps));
    ASSERT_NE(device->process.WaitForOutput("release CAPS\n", 5000, mark), std::string::npos);
    ASSERT_TRUE(session.Click(kKana));
    ASSERT_NE(device->process.WaitForOutput("release KANA\n", 5000, mark), std::string::npos);
    EXPECT_EQ(
        device->KeyEventsAfter(mark),
        (std::vector<std::string>{"press CAPS", "release CAPS", "press KANA", "release KANA"}));
}

TEST(Panel, PortRowSwitchesPorts) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* one = session.StartTransceiver();
    SimulatedTransceiver* two = session.StartTransceiver();
    SimulatedTransceiver* three = session.StartTransceiver();
    ASSERT_TRUE(one && two && three);
    ASSERT_TRUE(session.StartEmulator({one->path, two->path, three->path}));
    size_t ready = session.WaitForConsole("Raw Sampling Mode\n");
    ASSERT_NE(ready, std::string::npos);
    // The highest port is the first tried; the button of port 1 connects there instead.
    ASSERT_TRUE(session.Click(kFirstPort));
    ASSERT_NE(session.WaitForConsole("Raw Sampling Mode\n", 15000, ready), std::string::npos);
    ASSERT_TRUE(session.Focus());
    ASSERT_TRUE(session.Xdotool({"key", "a"}));
    EXPECT_NE(one->process.WaitForOutput("press A\n", 5000), std::string::npos);
    EXPECT_EQ(three->process.Output().find("press A"), std::string::npos);
}

TEST(Panel, SavedTrafficLogHoldsWhatTheTransceiverSawAndSent) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady({"--trace"});
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.Xdotool({"key", "a"}));
    ASSERT_NE(device->process.WaitForOutput("release A\n", 5000), std::string::npos);
    ASSERT_TRUE(session.Click(kSaveLog));
    ASSERT_NE(session.WaitForConsole("Saved traffic log to "), std::string::npos);
    std::vector<unsigned char> log;
    ASSERT_TRUE(ReadTrafficLog(session.scratch + "/comlog.bin", log));
    ASSERT_EQ(log.size() % 2, 0u);

    // The simulator traces each byte as "rx XX" (from the emulator) and "tx XX" (to it).
    const std::string sent = LoggedHex(log, 'S');
    const std::string received = LoggedHex(log, 'R');
    const std::string& trace = device->process.Output();
    const std::string deviceReceived = TracedHex(trace, "rx");
    const std::string deviceSent = TracedHex(trace, "tx");
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(sent, deviceReceived);
    // The log records what the link read; confirmations awaited after a code ("C") are not
    // recorded, so the device may have sent more, but everything recorded came from it in order.
    EXPECT_EQ(deviceSent.find(received.substr(0, 4)), 0u);
}

TEST(Panel, ScreenshotShowsTheLayoutAndNothingElse) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    Screenshot shot;
    // Drawn once the state line shows "Ready" (green).
    ASSERT_TRUE(session.WaitForScreen([&](const Screenshot& now) {
        int green = 0;
        for (int y = kStatus.y; y < kStatus.Bottom() && y < now.height; ++y)
            for (int x = kStatus.x; x < kStatus.Right() && x < now.width; ++x)
                green += now.At(x, y) == 0x008000;
        shot = now;
        return green > 50;
    }));
    shot.SavePpm(session.scratch + "/../fm77av-panel-last.ppm");

    auto countColour = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += shot.At(x, y) == colour;
        return n;
    };
    // The state line "Ready" in green (0, 128, 0).
    EXPECT_GT(countColour(kStatus.x, kStatus.y, kStatus.Right(), kStatus.Bottom(), 0x008000), 50);
    // TRANSLATION is checked: filled blue, its label in yellow (the inverse colour).
    const PanelRect& checked = kTranslation;
    EXPECT_GT(countColour(checked.x, checked.y, checked.Right(), checked.Bottom(), 0x0000FF),
              240 * 20);
    EXPECT_GT(countColour(checked.x, checked.y, checked.Right(), checked.Bottom(), 0xFFFF00), 50);
    // An unchecked box (DIRECT): blue frame corners, white inside, blue label.
    EXPECT_EQ(shot.At(kDirect.x, kDirect.y), 0x0000FFu);
    EXPECT_EQ(shot.At(kDirect.Right(), kDirect.Bottom()), 0x0000FFu);
    EXPECT_TRUE(IsWhite(shot.At(kDirect.InsideX(), kDirect.InsideY())));
    // Nothing is drawn right of the widest row or below the save button.
    EXPECT_EQ(countColour(630, 0, 640, 480, 0xFFFFFF), 10 * 480);
    EXPECT_EQ(countColour(0, 444, 640, 480, 0xFFFFFF), 640 * 36);
}

// The window sets its icon (the window list and the task bar show it): the program's small
// keyboard, its body dark and its keys light.
TEST(Panel, TheWindowHasItsIcon) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    ASSERT_NE(session.StartReady(), nullptr) << session.emulator.Output();
    const std::vector<uint32_t> icon = session.display.Icon(session.window);
    ASSERT_GE(icon.size(), 2u);
    const uint32_t width = icon[0], height = icon[1];
    ASSERT_EQ(icon.size(), 2 + size_t{width} * height);
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 32u);
    const auto at = [&](uint32_t x, uint32_t y) { return icon[2 + y * width + x]; };
    EXPECT_EQ(at(0, 0) >> 24, 0u) << "the corner is clear";
    EXPECT_EQ(at(5, 14), 0xFF34343Au) << "the keyboard's body";
    EXPECT_EQ(at(2, 15), 0xFFE4E0D4u) << "a key";
}
