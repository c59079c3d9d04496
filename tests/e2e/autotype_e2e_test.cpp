// Automatic typing under Xvfb: the clipboard through PASTE, a file through the chooser.
#include <chrono>
#include <fstream>
#include <thread>

#include "e2e_session.h"

namespace {

constexpr int kAutoType[2] = {83, 290};
constexpr int kPaste[2] = {496, 290};

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for `count` key events, noting when each arrived (as seen from here).
std::vector<std::pair<std::string, int64_t>> TimedEvents(SimulatedTransceiver& device, size_t mark,
                                                         size_t count, int timeoutMs) {
    std::vector<std::pair<std::string, int64_t>> timed;
    int64_t deadline = NowMs() + timeoutMs;
    while (timed.size() < count && NowMs() < deadline) {
        std::vector<std::string> events = KeyEvents(device.process.Output().substr(mark));
        while (timed.size() < events.size()) timed.emplace_back(events[timed.size()], NowMs());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return timed;
}

}  // namespace

TEST(AutoType, PasteTypesTheClipboardWithThePauseAfterEachLine) {
    if (!ProgramAvailable("xclip"))
        SKIP_OR_FAIL_IN_CI("xclip is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();

    // xclip stays in the background to serve the selection until the session ends; reading the
    // clipboard back tells when it has taken it.
    ChildProcess clipboard;
    ASSERT_TRUE(clipboard.Start({"sh", "-c", "printf 'AB\\r\\nC' | xclip -selection clipboard"},
                                {session.display.EnvEntry()}));
    bool served = false;
    for (int i = 0; i < 250 && !served; ++i) {
        std::string text;
        served = RunCommand({"xclip", "-selection", "clipboard", "-o"}, 2000, &text,
                            {session.display.EnvEntry()}) == 0 &&
                 text == "AB\r\nC";
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(served) << "xclip did not take the clipboard";
    size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.ClickAt(kPaste[0], kPaste[1]));

    auto timed = TimedEvents(*device, mark, 14, 10000);
    std::vector<std::string> names;
    for (auto& [name, at] : timed) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"press LEFT_SHIFT", "press A", "release A",
                                               "release LEFT_SHIFT", "press LEFT_SHIFT", "press B",
                                               "release B", "release LEFT_SHIFT", "press RETURN",
                                               "release RETURN", "press LEFT_SHIFT", "press C",
                                               "release C", "release LEFT_SHIFT"}));
    ASSERT_EQ(timed.size(), 14u);
    // After RETURN the next step waits the line delay of 500 ms on top of the 50 ms step.
    EXPECT_GE(timed[10].second - timed[9].second, 500);
}

TEST(AutoType, AutoTypeTypesTheFileChosenInTheDialog) {
    if (!ProgramAvailable("zenity"))
        SKIP_OR_FAIL_IN_CI("zenity is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    std::string path = session.scratch + "/listing.txt";
    std::ofstream(path) << "10 ?1\n";

    size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.ClickAt(kAutoType[0], kAutoType[1]));
    // The chooser's window once it is on the screen (GTK names more windows than that one).
    std::string found;
    ASSERT_EQ(RunCommand({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Select File"},
                         20000, &found, {session.display.EnvEntry()}),
              0)
        << "no file chooser appeared";
    const unsigned long dialog = std::stoul(found);
    // GTK's chooser takes a typed path after ctrl+L, but only once it is ready for keys, which
    // nothing on the screen tells: the path is typed again while the chooser stays open.
    auto chooserOpen = [&] {
        return RunCommand({"xdotool", "search", "--onlyvisible", "--name", "Select File"}, 5000,
                          nullptr, {session.display.EnvEntry()}) == 0;
    };
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        ASSERT_TRUE(session.Xdotool({"windowfocus", "--sync", std::to_string(dialog)}));
        ASSERT_TRUE(session.Xdotool({"key", "ctrl+l", "ctrl+a"}));
        ASSERT_TRUE(session.Xdotool({"type", "--delay", "20", path}));
        ASSERT_TRUE(session.Xdotool({"key", "Return"}));
        for (int i = 0; i < 60 && !closed; ++i) {
            closed = !chooserOpen();
            if (!closed)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(closed) << "the file chooser did not take the path";

    // While it types, the condition line shows its progress in dark green (0, 128, 0).
    bool sawAutoTyping = false;
    for (int i = 0; i < 100 && !sawAutoTyping; ++i) {
        Screenshot shot;
        if (session.Capture(shot)) {
            for (int y = 104; y < 136 && !sawAutoTyping; ++y)
                for (int x = 8; x < 408; ++x)
                    if (shot.At(x, y) == 0x008000)
                        sawAutoTyping = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(sawAutoTyping);

    auto timed = TimedEvents(*device, mark, 14, 10000);
    std::vector<std::string> names;
    for (auto& [name, at] : timed) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "press NUM_1", "release NUM_1", "press NUM_0", "release NUM_0",
                         "press MID_SPACE", "release MID_SPACE", "press LEFT_SHIFT", "press SLASH",
                         "release SLASH", "release LEFT_SHIFT", "press NUM_1", "release NUM_1",
                         // A line feed alone ends a line too.
                         "press RETURN", "release RETURN"}));
}
