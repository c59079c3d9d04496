// Everyday use under Xvfb: clicks after the window was resized anyway, and stopping a paste.
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"

namespace {

// CAPS's centre on the 640 x 480 panel (one port: the mode row at y 138).
constexpr int kCaps[2] = {72, 222};
constexpr int kPaste[2] = {496, 290};

bool WaitForSize(E2eSession& session, int width, int height) {
    for (int waited = 0; waited < 5000; waited += 20) {
        WindowGeometry geometry;
        if (session.display.GetGeometry(session.window, geometry) && geometry.width == width &&
            geometry.height == height) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The keys a list of key events leaves pressed.
std::set<std::string> HeldAfter(const std::vector<std::string>& events) {
    std::set<std::string> held;
    for (const std::string& event : events) {
        if (event.rfind("press ", 0) == 0) {
            held.insert(event.substr(6));
        } else if (event.rfind("release ", 0) == 0) {
            held.erase(event.substr(8));
        }
    }
    return held;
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
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const size_t mark = device->process.Output().size();
        ASSERT_TRUE(session.ClickAt(kCaps[0] * size.width / 640, kCaps[1] * size.height / 480));
        EXPECT_NE(device->process.WaitForOutput("release CAPS\n", 5000, mark), std::string::npos)
            << size.width << " x " << size.height;
        EXPECT_EQ(KeyEvents(device->process.Output().substr(mark)),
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
    ChildProcess clipboard;
    ASSERT_TRUE(clipboard.Start({"sh", "-c",
                                 "printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN' | xclip "
                                 "-selection clipboard -loops 1"},
                                {session.display.EnvEntry()}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.ClickAt(kPaste[0], kPaste[1]));
    ASSERT_NE(device->process.WaitForOutput("release C\n", 10000, mark), std::string::npos);

    ASSERT_TRUE(session.ClickAt(kPaste[0], kPaste[1]));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<std::string> within = KeyEvents(device->process.Output().substr(mark));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::vector<std::string> later = KeyEvents(device->process.Output().substr(mark));
    EXPECT_EQ(later, within) << "typing went on after 300 ms";
    EXPECT_LT(within.size(), 40u * 4);
    EXPECT_TRUE(HeldAfter(later).empty());
    EXPECT_NE(session.WaitForConsole("Automatic typing stopped.\n"), std::string::npos);
}
