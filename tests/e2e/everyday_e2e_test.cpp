// Everyday use under Xvfb: clicks after the window was resized anyway, and stopping a paste.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"
#include "support/clipboard.h"
#include "support/wait_until.h"

namespace {

bool WaitForSize(E2eSession& session, int width, int height) {
    return WaitUntil(
        [&] {
            WindowGeometry geometry;
            return session.display.GetGeometry(session.window, geometry) &&
                   geometry.width == width && geometry.height == height;
        },
        5000);
}

// The rows the drawing covers, its first and last that are not all white; -1 where none is.
std::pair<int, int> DrawnRows(const Screenshot& shot) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.At(x, y) != 0xFFFFFF) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// The program has drawn the panel stretched over the whole window: white above the title, and
// the drawing ends with the save button (its last row at y 441 of 480), scaled.
bool DrawnStretched(const Screenshot& shot) {
    const auto [first, last] = DrawnRows(shot);
    const int bottom = (panel::kSaveLog.Bottom() - 1) * shot.height / 480;
    return first > 0 && std::abs(last - bottom) <= 4;
}

}  // namespace

// There is no window manager under Xvfb to hold the window at its size, so the request goes
// through: the drawing stretches, and a click on the drawn button hits that button.
TEST(Everyday, AfterAResizeAClickOnTheDrawnCapsSendsCaps) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1000, 700}, Size{420, 300}}) {
        ASSERT_TRUE(session.Xdotool({"windowsize", std::to_string(session.window),
                                     std::to_string(size.width), std::to_string(size.height)}));
        ASSERT_TRUE(WaitForSize(session, size.width, size.height)) << size.width;
        ASSERT_TRUE(session.WaitForScreen([&](const Screenshot& shot) {
            return shot.width == size.width && shot.height == size.height && DrawnStretched(shot);
        })) <<
            [&] {
                Screenshot shot;
                session.Capture(shot);
                const auto [first, last] = DrawnRows(shot);
                return std::to_string(first) + ".." + std::to_string(last);
            }()
            << "not drawn at " << size.width << " x " << size.height;
        const size_t mark = device->process.Output().size();
        ASSERT_TRUE(session.ClickAt(panel::kCaps.CentreX() * size.width / 640,
                                    panel::kCaps.CentreY() * size.height / 480));
        EXPECT_NE(device->process.WaitForOutput("release CAPS\n", 5000, mark), std::string::npos)
            << size.width << " x " << size.height;
        EXPECT_EQ(device->KeyEventsAfter(mark),
                  (std::vector<std::string>{"press CAPS", "release CAPS"}))
            << size.width << " x " << size.height;
    }
}

TEST(Everyday, ASecondClickOnPasteStopsThePasteWithNothingLeftHeld) {
    if (!ProgramAvailable("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();

    // Capitals, so that every character holds SHIFT while it is typed.
    const char capitals[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";
    ChildProcess clipboard;
    ASSERT_TRUE(PutOnClipboard(session.display, clipboard, capitals, capitals));
    const size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Click(panel::kPaste));
    ASSERT_NE(device->process.WaitForOutput("release C\n", 10000, mark), std::string::npos);

    ASSERT_TRUE(session.Click(panel::kPaste));
    const auto clicked = std::chrono::steady_clock::now();
    // Stopped: the console says so and the FM77AV has been told to let go of every key.
    ASSERT_NE(session.WaitForConsole("Automatic typing stopped.\n"), std::string::npos);
    ASSERT_TRUE(device->process.WaitUntil(
        [&] { return KeysLeftHeld(device->KeyEventsAfter(mark)).empty(); }, 5000))
        << device->process.Output();
    const std::vector<std::string> within = device->KeyEventsAfter(mark);
    const auto stopped = std::chrono::steady_clock::now();
    // Wall time passing is the test here: a second in which nothing more may be typed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::vector<std::string> later = device->KeyEventsAfter(mark);
    EXPECT_LE(stopped - clicked, std::chrono::milliseconds(300)) << "typing went on after 300 ms";
    EXPECT_EQ(later, within) << "typing went on after it stopped";
    EXPECT_LT(within.size(), 40u * 4);
    EXPECT_TRUE(KeysLeftHeld(later).empty());
}
