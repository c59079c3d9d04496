// Automatic typing under Xvfb: the clipboard through PASTE, a file through the chooser, ASCII
// and kana.
#include <sched.h>

#include <chrono>
#include <fstream>

#include "e2e_session.h"
#include "support/clipboard.h"
#include "typing_steps.h"

namespace {

using namespace panel;

// Reads the steady clock, which never steps back, so the difference of two readings is a true
// span; a single reading is not a time of day.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for `count` key events, noting when each arrived (as seen from here).
std::vector<std::pair<std::string, int64_t>> TimedEvents(SimulatedTransceiver& device, size_t mark,
                                                         size_t count, int timeoutMs) {
    // Survives from poll to poll, as the wait calls the lambda repeatedly. On a timeout the list
    // comes back short, so callers check its size.
    std::vector<std::pair<std::string, int64_t>> timed;
    device.process.WaitUntil(
        [&] {
            // Each poll fetches the full list since `mark`, and `timed.size()` is the index of the
            // first event not yet stamped. With 3 stamped and 5 fetched, only 3 and 4 are added,
            // so earlier stamps stay as they were.
            const std::vector<std::string> events = device.KeyEventsAfter(mark);
            while (timed.size() < events.size()) timed.emplace_back(events[timed.size()], NowMs());
            // One poll can bring several events at once, so the count may be passed and the result
            // may hold more than `count`.
            return timed.size() >= count;
        },
        timeoutMs);
    return timed;
}

}  // namespace

// CR and LF together must give one RETURN: three shifted letters of 4 events each plus RETURN's 2
// make the 14 events awaited.
TEST(AutoType, PasteTypesTheClipboardWithThePauseAfterEachLine) {
    if (!ProgramAvailable("xclip"))
        SKIP_OR_FAIL_IN_CI("xclip is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    const std::string sendTimes = session.scratch + "/send-times.txt";
    // Set before StartReady, because a process receives its environment when it starts.
    session.environment = {"FM77AV_SEND_TIMES=" + sendTimes};
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();

    // An X clipboard is served by the program that owns it, so this must outlive the paste.
    // Declared after the session, it is destroyed before it.
    ChildProcess clipboard;
    // The first text spells CR and LF as backslash escapes, the second holds the real bytes. Text
    // without escapes is passed the same way twice.
    ASSERT_TRUE(PutOnClipboard(session.display, clipboard, "AB\\r\\nC", "AB\r\nC"))
        << "xclip did not take the clipboard";
    // Taken before the click, so that no key event of the paste can fall in front of it.
    size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Click(kPaste));

    auto timed = TimedEvents(*device, mark, 14, 10000);
    std::vector<std::string> names;
    for (auto& [name, at] : timed) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"press LEFT_SHIFT", "press A", "release A",
                                               "release LEFT_SHIFT", "press LEFT_SHIFT", "press B",
                                               "release B", "release LEFT_SHIFT", "press RETURN",
                                               "release RETURN", "press LEFT_SHIFT", "press C",
                                               "release C", "release LEFT_SHIFT"}))
        << session.emulator.Output();
    ASSERT_EQ(timed.size(), 14u);
    // After RETURN the next step waits the line delay of 500 ms on top of the 50 ms step, by the
    // program's own send times: the simulator, and this test, may read the line late.
    const std::vector<double> sent = KeySendTimes(sendTimes);
    // Must stop the test on a mismatch, since the next line indexes up to 10.
    ASSERT_EQ(sent.size(), 14u);
    // Events 0 to 3 are A, 4 to 7 are B, 8 and 9 are RETURN, so 10 is the shift press for C. Only
    // a lower bound is tested, so a slow machine cannot fail it.
    EXPECT_GE(sent[10] - sent[9], 500.0);
}

// A single core, a Pi Zero's: the display, the clipboard's owner and the program share one CPU
// (this test's, which its children inherit), the program at real-time priority where the
// machine grants it. The text is pasted and stays on the clipboard.
TEST(AutoType, PasteOnASingleCoreUnderRealTimeScheduling) {
    if (!ProgramAvailable("xclip"))
        SKIP_OR_FAIL_IN_CI("xclip is not installed");
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // Has to precede the session and the clipboard's process: children inherit the mask in force
    // when they are created.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Restores the mask on each way out, including a failed ASSERT, which returns early; otherwise
    // later tests in this process would stay on one core. Declared before the session, it runs
    // after the session is destroyed.
    struct Unpin {
        cpu_set_t set;
        ~Unpin() { sched_setaffinity(0, sizeof set, &set); }
    } unpin{before};

    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ChildProcess clipboard;
    ASSERT_TRUE(PutOnClipboard(session.display, clipboard, "AB", "AB"))
        << "xclip did not take the clipboard";
    const size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Click(kPaste));

    // Two shifted letters make 8 events. A timeout does not end the test, so the comparison below
    // still shows which events came.
    EXPECT_TRUE(
        device->process.WaitUntil([&] { return device->KeyEventsAfter(mark).size() >= 8; }, 10000))
        << session.emulator.Output();
    EXPECT_EQ(device->KeyEventsAfter(mark),
              (std::vector<std::string>{"press LEFT_SHIFT", "press A", "release A",
                                        "release LEFT_SHIFT", "press LEFT_SHIFT", "press B",
                                        "release B", "release LEFT_SHIFT"}))
        << session.emulator.Output();
    // Reads the clipboard back through a second xclip after the paste, which shows that the owner
    // still answers and its text is unchanged.
    std::string served;
    EXPECT_EQ(RunCommand({"xclip", "-selection", "clipboard", "-o"}, 5000, &served,
                         {session.display.EnvEntry()}),
              0);
    EXPECT_EQ(served, "AB");
}

TEST(AutoType, AutoTypeTypesTheFileChosenInTheDialog) {
    if (!ProgramAvailable("zenity"))
        SKIP_OR_FAIL_IN_CI("zenity is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    std::string path = session.scratch + "/listing.txt";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the chooser opens it.
    std::ofstream(path) << "10 ?1\n";

    size_t mark = device->process.Output().size();
    // An empty result means success; otherwise the text gives the reason and is printed with the
    // failure.
    const std::string refused = AutoTypeThroughChooser(session, path);
    ASSERT_TRUE(refused.empty()) << refused;

    // While it types, the condition line shows its progress in dark green (0, 128, 0).
    const bool sawAutoTyping = session.WaitForScreen(
        [](const Screenshot& shot) {
            // One pixel of exactly this colour is enough. Bottom() and Right() are themselves
            // outside the scan.
            for (int y = kCondition.y; y < kCondition.Bottom(); ++y)
                for (int x = kCondition.x; x < kCondition.Right(); ++x)
                    if (shot.At(x, y) == 0x008000)
                        return true;
            return false;
        },
        2000);
    // Looked for before the wait for the full text, because the progress shows only during typing.
    // A miss still lets the keys be checked.
    EXPECT_TRUE(sawAutoTyping);

    // Four unshifted characters give 8 events, the shifted `?` 4 and RETURN 2, together 14. The
    // mark predates the chooser, so keys typed during the screen check count too.
    EXPECT_EQ(device->WaitForKeyEvents(14, 10000, mark),
              (std::vector<std::string>{"press NUM_1", "release NUM_1", "press NUM_0",
                                        "release NUM_0", "press MID_SPACE", "release MID_SPACE",
                                        "press LEFT_SHIFT", "press SLASH", "release SLASH",
                                        "release LEFT_SHIFT", "press NUM_1", "release NUM_1",
                                        // A line feed alone ends a line too.
                                        "press RETURN", "release RETURN"}));
}

TEST(AutoType, KanaFromAFileThroughTheChooser) {
    if (!ProgramAvailable("zenity"))
        SKIP_OR_FAIL_IN_CI("zenity is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    std::string path = session.scratch + "/kana.txt";
    std::ofstream(path) << "アイ 12\nカ";

    size_t mark = device->process.Output().size();
    const std::string refused = AutoTypeThroughChooser(session, path);
    ASSERT_TRUE(refused.empty()) << refused;

    // KANA is struck once before the first kana and once at the end; the blank, digits and RETURN
    // between them do not switch it. Nine strokes of press and release make 18 events. The file
    // has no final line feed, hence no second RETURN.
    EXPECT_EQ(KeyStrokes(device->WaitForKeyEvents(18, 10000, mark)),
              (std::vector<std::string>{"KANA", "3", "E", "MID_SPACE", "NUM_1", "NUM_2", "RETURN",
                                        "T", "KANA"}));
}

TEST(AutoType, PastedKanaAndAKanjiThatBecomesABlank) {
    if (!ProgramAvailable("xclip"))
        SKIP_OR_FAIL_IN_CI("xclip is not installed");
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ChildProcess clipboard;
    ASSERT_TRUE(PutOnClipboard(session.display, clipboard, "テスト。漢", "テスト。漢"))
        << "xclip did not take the clipboard";

    size_t mark = device->process.Output().size();
    // The search below starts here, so console output from before the click cannot satisfy it.
    size_t consoleMark = session.emulator.Output().size();
    ASSERT_TRUE(session.Click(kPaste));
    // Six plain strokes give 12 events and Shift+DOT gives 4, together 16. The kanji's blank is
    // typed before KANA is struck again.
    EXPECT_EQ(KeyStrokes(device->WaitForKeyEvents(16, 10000, mark)),
              (std::vector<std::string>{"KANA", "W", "R", "S", "Shift+DOT", "MID_SPACE", "KANA"}));
    // This looks once and does not wait, so it belongs after the wait for the key events.
    EXPECT_NE(
        session.emulator.Output().find(
            "1 character cannot be typed: U+6F22 on line 1; it becomes a blank.", consoleMark),
        std::string::npos);
}
