// Kana text at the wire: a file through the chooser, the clipboard through PASTE and the input
// method's text, each typed to a pulse device on a pseudo-terminal with the driven clock, and
// the key events read back from the bytes the device received.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_test_helpers.h"
#include "decoder/key_event_decoder.h"
#include "decoder/link_command_decoder.h"
#include "headless_session.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"
#include "test_program.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

// Puts text into the running program through the headless window and turns the bytes that reach a
// pseudo-terminal back into key names. TypeFile, Paste and Frame supply the input; Strokes then
// moves the driven clock until all is sent, while Receive feeds the device's bytes to the decoder.
// The program, the decoder and the event list last for a whole test, so Strokes has to follow each
// text, or its keys would be counted with the next one's.
class KanaAtTheWire : public testing::Test {
  public:
    void SetUp() override {
        StartHeadlessSession();
        char pattern[] = "/tmp/fm77av_kana_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        decoder = LinkCommandDecoder();
        events.clear();
        app = std::make_unique<TestProgram>();
        ASSERT_TRUE(BringLinkToReady(app->Link(), device, TestDevice::Pulse));
        app->Panel().Build({1}, 1);
    }
    void TearDown() override {
        // The program goes while the headless window and the driven clock are still set up. The
        // file goes before its directory because rmdir takes only an empty one.
        app.reset();
        std::remove(filePath.c_str());
        rmdir(directory.c_str());
        EndHeadlessSession();
    }

    void Frame() {
        TwPollEvents();
        app->ProcessUserInput();
    }
    void Click(const std::string& label) {
        const PanelPoint at = CentreOf(app->Panel(), label);
        // Down and up get a frame each, so the panel's input handling sees the button held before
        // it sees it let go.
        TwHeadlessMouse(TWMOUSE_LBUTTONDOWN, at.x, at.y);
        Frame();
        TwHeadlessMouse(TWMOUSE_LBUTTONUP, at.x, at.y);
        Frame();
    }
    // AUTO-TYPE with `bytes` as the file the chooser answers.
    void TypeFile(const std::string& bytes) {
        filePath = directory + "/text.txt";
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before the click has it read. Binary mode keeps CR LF and Shift-JIS bytes as given.
        std::ofstream(filePath, std::ios::binary) << bytes;
        TwHeadlessSetChosenFile(filePath);
        Click("AUTO-TYPE");
    }
    void Paste(const std::string& utf8) {
        TwHeadlessSetClipboardText(utf8);
        Click("PASTE");
    }

    // Runs the timed tasks in 1-ms turns until typing is over and everything queued has gone
    // out, then gives the strokes the device received since the last call: "KANA", "Shift+A".
    std::vector<std::string> Strokes() {
        Run(30000);
        Receive();
        std::vector<std::string> strokes;
        bool shift = false;
        // Press adds one and release takes one away. For Shift+A the count goes 1, 2, 1, 0 and the
        // list gets a single stroke, since the shift only sets the prefix of the keys pressed
        // under it.
        int held = 0;
        for (const std::string& event : events) {
            held += event.rfind("press ", 0) == 0 ? 1 : -1;
            if (event == "press LEFT_SHIFT" || event == "release LEFT_SHIFT") {
                shift = event[0] == 'p';
            } else if (event.rfind("press ", 0) == 0) {
                strokes.push_back((shift ? "Shift+" : "") + event.substr(6));
            }
        }
        EXPECT_EQ(held, 0) << "every key pressed is released";
        events.clear();
        return strokes;
    }
    // Up to `limitMs` of 1-ms turns of the timed tasks, ending early once all is sent.
    void Run(int limitMs) {
        for (int ms = 0; ms < limitMs; ++ms) {
            TwAdvanceDrivenClockMs(1);
            app->RunTimedTasks();
            Receive();
            // An empty queue alone is not the end: the typer may still have characters to queue,
            // and the link must be back in Ready after the last event.
            if (!app->Typer().IsTyping() && app->Scheduler().PendingEventCount() == 0 &&
                app->Link().GetState() == LinkState::Ready) {
                break;
            }
        }
    }
    void Receive() {
        for (uint8_t byte : device.Read(0, 0)) {
            LinkCommand command;
            // The decoder is a member, so a command whose bytes arrive in two reads is still put
            // together. Commands of other kinds are dropped.
            if (decoder.Take(byte, command) && command.kind == LinkCommandKind::PulseTrain) {
                events.push_back(DescribeKeyEvent(command.pattern));
            }
        }
    }
    PseudoTerminal device;
    LinkCommandDecoder decoder;
    std::vector<std::string> events;
    std::unique_ptr<TestProgram> app;
    std::string directory;
    std::string filePath;
};

using StrokeList = std::vector<std::string>;

TEST_F(KanaAtTheWire, TextsFromEverySourceWithTheLockOffAtTheStart) {
    struct Case {
        const char* name;
        std::function<void(KanaAtTheWire&)> type;
        StrokeList strokes;
    };
    // In the first row KANA turns the lock on, 3 and E are ア and イ, and the blank, the pad's
    // digits and RETURN go out without touching it; the last KANA restores it. In the second, ガ is
    // T then AT in all three spellings. In the third, B1 is a half-width ア, 83 4A is カ, and CR LF
    // makes one RETURN.
    const Case cases[] = {
        {"a UTF-8 file: katakana, a blank, digits on the pad, a line feed",
         [](KanaAtTheWire& t) { t.TypeFile("アイ 12\nカ"); },
         {"KANA", "3", "E", "MID_SPACE", "NUM_1", "NUM_2", "RETURN", "T", "KANA"}},
        {"voiced kana full-width, half-width and hiragana between ASCII",
         [](KanaAtTheWire& t) { t.TypeFile("Aガｶﾞが!"); },
         {"Shift+A", "KANA", "T", "AT", "T", "AT", "T", "AT", "KANA", "Shift+1"}},
        {"a Shift-JIS file with CR LF",
         [](KanaAtTheWire& t) { t.TypeFile("\xB1\x83\x4A\r\nx"); },
         {"KANA", "3", "T", "RETURN", "KANA", "X"}},
        {"pasted katakana and a full stop",
         [](KanaAtTheWire& t) { t.Paste("テスト。"); },
         {"KANA", "W", "R", "S", "Shift+DOT", "KANA"}},
        {"a kanji in a file is skipped",
         [](KanaAtTheWire& t) { t.TypeFile("a漢ア"); },
         {"A", "KANA", "3", "KANA"}},
        {"a kanji pasted is a blank",
         [](KanaAtTheWire& t) { t.Paste("a漢ア"); },
         {"A", "MID_SPACE", "KANA", "3", "KANA"}},
        {"\\\\\\KANA turns the lock, which is put back at the end",
         [](KanaAtTheWire& t) { t.TypeFile("\\\\\\KANA\\\\\\WAITア"); },
         {"KANA", "3", "KANA"}},
        {"ASCII after \\\\\\KANA turns the lock off again first",
         [](KanaAtTheWire& t) { t.TypeFile("\\\\\\KANA\na"); },
         {"KANA", "RETURN", "KANA", "A"}},
        {"the input method's kana turns the lock on, and it stays on",
         [](KanaAtTheWire& t) {
             // Unlike ASCII from a file, the typed a does not turn the lock off first. This row
             // stands last because the lock is on after it, which the check before a further row
             // would reject.
             TwHeadlessTypeText("カ");
             t.Frame();
             TwHeadlessTypeChar('a');
             t.Frame();
         },
         {"KANA", "T", "A"}},
    };
    // One connection for all (opening a port takes 800 ms): each text leaves the lock off.
    for (const Case& c : cases) {
        // KANA toggles, so a lock left on would shift the strokes of all later rows; the assertion
        // stops the test there.
        ASSERT_FALSE(app->Translator().KanaLockOn()) << "before: " << c.name;
        c.type(*this);
        EXPECT_EQ(Strokes(), c.strokes) << c.name;
    }
}

TEST_F(KanaAtTheWire, TheFirstCharacterThatCannotBeTypedIsNamed) {
    AppEventRecorder recorder;
    const auto untypable = [&] {
        const auto found = recorder.All<AppEvents::UntypableText>();
        // Emptied at each look, so a text is judged only by its own events.
        recorder.events.clear();
        return found;
    };
    TypeFile("a漢ア");
    Strokes();
    EXPECT_EQ(untypable(), (std::vector<AppEvents::UntypableText>{{{1, U'\u6F22', 1}, false}}));
    Paste("x\n字と漢");
    Strokes();
    EXPECT_EQ(untypable(), (std::vector<AppEvents::UntypableText>{{{2, U'\u5B57', 2}, true}}));
}

TEST_F(KanaAtTheWire, ALockOnWhenTypingBeginsIsPutBackAtTheEnd) {
    Click("KANA");
    EXPECT_EQ(Strokes(), (StrokeList{"KANA"}));
    TypeFile("アab\nイ");
    // ア needs no KANA as the lock is already on. It goes off for A and B, on again for イ, and is
    // then as it was found, so no KANA follows E.
    EXPECT_EQ(Strokes(), (StrokeList{"3", "KANA", "A", "B", "RETURN", "KANA", "E"}));
    Paste("xy");
    EXPECT_EQ(Strokes(), (StrokeList{"KANA", "X", "Y", "KANA"}));
    EXPECT_TRUE(app->Translator().KanaLockOn());
}

TEST_F(KanaAtTheWire, StoppingTheTypingPutsTheLockBack) {
    TypeFile("アイウエオ");
    // These turns do not read the device; the bytes wait in the pseudo-terminal until Strokes
    // takes them.
    for (int ms = 0; ms < 120; ++ms) {  // KANA and ア
        TwAdvanceDrivenClockMs(1);
        app->RunTimedTasks();
    }
    TwHeadlessSetChosenFile("");  // a cancelled chooser stops the typing
    Click("AUTO-TYPE");
    EXPECT_FALSE(app->Typer().IsTyping());
    // The first two strokes went out before the stop. The last KANA comes from the stop itself,
    // and イウエオ is never sent.
    EXPECT_EQ(Strokes(), (StrokeList{"KANA", "3", "KANA"}));
    EXPECT_FALSE(app->Translator().KanaLockOn());
}

TEST_F(KanaAtTheWire, ThePanelShowsTheLock) {
    const auto shown = [this] {
        app->RefreshPanel();
        return app->Panel().KanaLockLine().label;
    };
    EXPECT_EQ(shown(), "LOCK OFF");
    // No timed tasks are run in this test, so the label follows the lock without waiting for the
    // key to be sent.
    TwHeadlessTypeText("ア");
    Frame();
    EXPECT_EQ(shown(), "LOCK ON");
    Click("KANA");
    EXPECT_EQ(shown(), "LOCK OFF");
}

}  // namespace
