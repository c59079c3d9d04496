// The control panel under Xvfb: what it shows and what its controls do.
#include <fstream>
#include <iterator>

#include "e2e_session.h"

namespace {

// Centres of the controls with one port (the mode row at y 138).
constexpr int kDirect[2] = {338, 154};
constexpr int kRkana[2] = {498, 154};
constexpr int kCaps[2] = {72, 222};
constexpr int kKana[2] = {208, 222};
constexpr int kPause[2] = {64, 256};
constexpr int kSaveLog[2] = {228, 426};

std::vector<std::string> EventsAfter(SimulatedTransceiver& device, size_t mark) {
    return KeyEvents(device.process.Output().substr(mark));
}

bool IsWhite(uint32_t pixel) {
    return pixel == 0xFFFFFF;
}

}  // namespace

TEST(Panel, DirectModeHoldsAKeyAsLongAsThePcKey) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.ClickAt(kDirect[0], kDirect[1]));
    // The DIRECT box fills with blue once the click is taken.
    ASSERT_TRUE(session.WaitForColourAt(262, 142, 0x0000FF));
    ASSERT_TRUE(session.Focus());
    size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Xdotool({"keydown", "q", "sleep", "0.4", "keyup", "q"}));
    ASSERT_NE(device->process.WaitForOutput("release Q\n", 5000, mark), std::string::npos);
    std::vector<std::string> events = EventsAfter(*device, mark);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.back(), "release Q");
    for (size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i], "press Q") << i;
}

TEST(Panel, RkanaComposesKanaAndPauseStopsLiveTyping) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_TRUE(session.ClickAt(kRkana[0], kRkana[1]));
    ASSERT_TRUE(session.WaitForColourAt(432, 142, 0x0000FF));
    ASSERT_TRUE(session.Focus());
    size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "40", "kya"}));
    ASSERT_NE(device->process.WaitForOutput("release LEFT_SHIFT\n", 5000, mark), std::string::npos);
    EXPECT_EQ(EventsAfter(*device, mark),
              (std::vector<std::string>{"press G", "release G", "press LEFT_SHIFT", "press 7",
                                        "release 7", "release LEFT_SHIFT"}));

    ASSERT_TRUE(session.ClickAt(kPause[0], kPause[1]));
    ASSERT_TRUE(session.WaitForColourAt(12, 244, 0x0000FF));
    ASSERT_TRUE(session.Focus());
    mark = device->process.Output().size();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "40", "ka"}));
    ASSERT_TRUE(session.ClickAt(kCaps[0], kCaps[1]));
    // The program takes its input in order: once PAUSE shows off again, the keys and the click
    // before it have been handled, and only the CAPS click after it is sent.
    ASSERT_TRUE(session.ClickAt(kPause[0], kPause[1]));
    ASSERT_TRUE(session.WaitForColourAt(12, 244, 0xFFFFFF));
    ASSERT_TRUE(session.ClickAt(kCaps[0], kCaps[1]));
    ASSERT_NE(device->process.WaitForOutput("release CAPS\n", 5000, mark), std::string::npos);
    EXPECT_EQ(EventsAfter(*device, mark), (std::vector<std::string>{"press CAPS", "release CAPS"}));
}

TEST(Panel, CapsAndKanaButtonsSendOneStrokeEach) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.ClickAt(kCaps[0], kCaps[1]));
    ASSERT_NE(device->process.WaitForOutput("release CAPS\n", 5000, mark), std::string::npos);
    ASSERT_TRUE(session.ClickAt(kKana[0], kKana[1]));
    ASSERT_NE(device->process.WaitForOutput("release KANA\n", 5000, mark), std::string::npos);
    EXPECT_EQ(EventsAfter(*device, mark), (std::vector<std::string>{"press CAPS", "release CAPS",
                                                                    "press KANA", "release KANA"}));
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
    ASSERT_TRUE(session.ClickAt(112, 154));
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
    ASSERT_TRUE(session.ClickAt(kSaveLog[0], kSaveLog[1]));
    ASSERT_NE(session.WaitForConsole("Saved traffic log to "), std::string::npos);
    std::ifstream file(session.scratch + "/comlog.bin", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::vector<unsigned char> log((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(log.size() % 2, 0u);

    // The simulator traces each byte as "rx XX" (from the emulator) and "tx XX" (to it).
    std::string sent, received;
    for (size_t i = 0; i < log.size(); i += 2) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", log[i + 1]);
        if (log[i] == 'S')
            sent += hex;
        if (log[i] == 'R')
            received += hex;
    }
    std::string deviceReceived, deviceSent;
    const std::string& trace = device->process.Output();
    for (size_t at = trace.find("rx "); at != std::string::npos; at = trace.find("rx ", at + 1))
        deviceReceived += trace.substr(at + 3, 2);
    for (size_t at = trace.find("tx "); at != std::string::npos; at = trace.find("tx ", at + 1))
        deviceSent += trace.substr(at + 3, 2);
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
        for (int y = 72; y < 104 && y < now.height; ++y)
            for (int x = 8; x < 408 && x < now.width; ++x) green += now.At(x, y) == 0x008000;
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
    EXPECT_GT(countColour(8, 72, 408, 104, 0x008000), 50);
    // TRANSLATION is checked: filled blue, its label in yellow (the inverse colour).
    EXPECT_GT(countColour(8, 138, 248, 170, 0x0000FF), 240 * 20);
    EXPECT_GT(countColour(8, 138, 248, 170, 0xFFFF00), 50);
    // An unchecked box (DIRECT): blue frame corners, white inside, blue label.
    EXPECT_EQ(shot.At(258, 138), 0x0000FFu);
    EXPECT_EQ(shot.At(418, 170), 0x0000FFu);
    EXPECT_TRUE(IsWhite(shot.At(262, 142)));
    // Nothing is drawn right of the widest row or below the save button.
    EXPECT_EQ(countColour(630, 0, 640, 480, 0xFFFFFF), 10 * 480);
    EXPECT_EQ(countColour(0, 444, 640, 480, 0xFFFFFF), 640 * 36);
}
