// The web pages' keys reach the application exactly as the window's keys do: the same strokes
// typed queue the same FM77AV events in every mode. Then what only pages have: the browser's
// repeats ignored, each page's keys its own and let go when it goes or falls silent, the
// on-screen FM77AV keys, frames that cannot be read.
#include "web_live_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app/app_test_helpers.h"
#include "app/main_loop.h"
#include "browser_key_table.h"
#include "clock/loop_timer.h"
#include "keyboard_app_fixture.h"
#include "live_key_frame.h"
#include "web/web_front_end.h"

namespace {

// One key typed: with Shift or not, KeyboardEvent.code and .key, and the character a desktop
// on that layout gives the window for it (0: none).
struct Typed {
    bool shift;
    const char* code;
    const char* key;
    char32_t windowCharacter;
};

std::string KeyFrame(bool down, const std::string& code, const std::string& key = "") {
    return std::string("{\"type\":\"") + (down ? "keydown" : "keyup") + "\",\"code\":\"" + code +
           "\",\"key\":" + JsonString(key) + "}";
}

class WebLiveKeysTest : public KeyboardAppTest {
  protected:
    std::vector<int> ThroughTheWindow(TranslationMode mode, const std::vector<Typed>& strokes) {
        Restart(mode);
        for (const Typed& t : strokes) {
            int key = TwKeyOfBrowserCode(t.code);
            if (key == TWKEY_BACKSLASH && !t.shift) {
                // The window tells the JIS ] key by what its layout types there.
                key = TwKeyAtTheBackslashCode(t.windowCharacter);
            }
            if (t.shift) {
                Run({Down(TWKEY_SHIFT), FRAME});
            }
            if (key != TWKEY_NULL) {
                TwHeadlessKeyDown(key);
            }
            if (t.windowCharacter != 0) {
                TwHeadlessTypeChar(static_cast<int>(t.windowCharacter));
            }
            Run({FRAME});
            if (key != TWKEY_NULL) {
                Run({Up(key), FRAME});
            }
            if (t.shift) {
                Run({Up(TWKEY_SHIFT), FRAME});
            }
        }
        return Events();
    }

    std::vector<int> ThroughThePage(TranslationMode mode, const std::vector<Typed>& strokes) {
        Restart(mode);
        const auto frame = [&](const std::string& text) {
            Frame(1, text);
            TwAdvanceDrivenClockMs(1);
        };
        for (const Typed& t : strokes) {
            if (t.shift) {
                frame(KeyFrame(true, "ShiftLeft", "Shift"));
            }
            frame(KeyFrame(true, t.code, t.key));
            frame(KeyFrame(false, t.code, t.key));
            if (t.shift) {
                frame(KeyFrame(false, "ShiftLeft", "Shift"));
            }
        }
        return Events();
    }

    void Restart(TranslationMode mode) {
        TearDown();
        SetUp();
        keys = WebLiveKeys();
        app->Translator().SetMode(mode);
    }

    void Frame(uint64_t page, const std::string& text) {
        keys.OnFrame(app->app, page, text);
        keys.EndTurn(app->app);
    }

    WebLiveKeys keys;
};

const std::vector<Typed> kUsSentence = {
    {true, "KeyH", "H", U'H'},
    {false, "KeyE", "e", U'e'},
    {false, "KeyL", "l", U'l'},
    {false, "Comma", ",", U','},
    {false, "Space", " ", U' '},
    {true, "Digit1", "!", U'!'},
    {true, "Digit2", "@", U'@'},
    {true, "Quote", "\"", U'"'},
    {false, "Equal", "=", U'='},
    {true, "Semicolon", ":", U':'},
    {true, "Digit9", "(", U'('},
    {true, "Minus", "_", U'_'},
    {false, "Slash", "/", U'/'},
    {false, "Backspace", "Backspace", 0},
    {false, "Tab", "Tab", 0},
    {false, "Enter", "Enter", 0},
    {false, "NumpadEnter", "Enter", 0},
    {false, "Escape", "Escape", 0},
    {false, "F1", "F1", 0},
    {false, "ArrowUp", "ArrowUp", 0},
    {false, "Numpad7", "7", U'7'},
    {false, "Home", "Home", 0},
    {true, "IntlBackslash", ">", U'>'},
};
// The same keys give other characters on a JIS keyboard: the two keys right of P among them.
const std::vector<Typed> kJpSentence = {
    {true, "KeyH", "H", U'H'},          {false, "KeyI", "i", U'i'},
    {true, "Digit2", "\"", U'"'},       {false, "BracketLeft", "@", U'@'},
    {true, "BracketRight", "{", U'{'},  {false, "BracketRight", "[", U'['},
    {false, "Quote", ":", U':'},        {true, "Semicolon", "+", U'+'},
    {false, "Equal", "^", U'^'},        {false, "IntlYen", "\\", U'\\'},
    {false, "Backslash", "]", U']'},    {true, "IntlRo", "_", U'_'},
    {false, "KanaMode", "KanaMode", 0}, {false, "Enter", "Enter", 0},
};
const std::vector<Typed> kRomaji = {
    {false, "KeyK", "k", U'k'},  {false, "KeyA", "a", U'a'}, {false, "KeyN", "n", U'n'},
    {false, "KeyN", "n", U'n'},  {false, "KeyS", "s", U's'}, {false, "KeyI", "i", U'i'},
    {false, "Minus", "-", U'-'},
};

TEST_F(WebLiveKeysTest, TheSameStrokesQueueWhatTheWindowQueuesInEveryMode) {
    struct Case {
        const char* name;
        TranslationMode mode;
        const std::vector<Typed>& strokes;
    };
    const Case cases[] = {
        {"us translation", kTranslationMode, kUsSentence},
        {"jp translation", kTranslationMode, kJpSentence},
        {"us direct", kDirectMode, kUsSentence},
        {"jp direct", kDirectMode, kJpSentence},
        {"rkana", kRkanaMode, kRomaji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> window = ThroughTheWindow(c.mode, c.strokes);
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(ThroughThePage(c.mode, c.strokes), window);
    }
}

TEST_F(WebLiveKeysTest, CtrlWithALetterAndAnInputMethodsTextAsInTheWindow) {
    // Ctrl+H: its control code, no letter.
    Run({Down(TWKEY_CTRL), FRAME});
    TwHeadlessKeyDown(TWKEY_H);
    Run({FRAME, Up(TWKEY_H), FRAME, Up(TWKEY_CTRL), FRAME});
    const std::vector<int> window = Events();
    Restart(kTranslationMode);
    for (const std::string& frame :
         {KeyFrame(true, "ControlLeft", "Control"), KeyFrame(true, "KeyH", "h"),
          KeyFrame(false, "KeyH", "h"), KeyFrame(false, "ControlLeft", "Control")}) {
        Frame(1, frame);
    }
    EXPECT_EQ(Events(), window);

    // Kana an input method committed, escaped or not, as the window's input method gives them.
    Restart(kTranslationMode);
    Run({Char(0x304B), FRAME, Char(0x306A), FRAME, Char(0x30FC), FRAME});
    const std::vector<int> kana = Events();
    ASSERT_FALSE(kana.empty());
    Restart(kTranslationMode);
    Frame(1, "{\"type\":\"text\",\"text\":\"か\\u306aー\"}");
    EXPECT_EQ(Events(), kana);
}

TEST_F(WebLiveKeysTest, TheBrowsersRepeatsAreIgnored) {
    Frame(1, KeyFrame(true, "KeyA", "a"));
    Frame(1, "{\"type\":\"keydown\",\"code\":\"KeyA\",\"key\":\"a\",\"repeat\":true}");
    Frame(1, KeyFrame(true, "KeyA", "a"));  // unmarked, but the key is down already
    Frame(1, KeyFrame(false, "KeyA", "a"));
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::A, -Fm77av::A}));
}

TEST_F(WebLiveKeysTest, APageGoneLetsGoOfItsKeysAndOnlyItsOwn) {
    app->Translator().SetMode(kDirectMode);
    Frame(1, KeyFrame(true, "KeyA"));
    Frame(1, KeyFrame(true, "ShiftLeft"));
    Frame(2, KeyFrame(true, "KeyS"));
    Frame(2, "{\"type\":\"fmkey\",\"name\":\"PF1\",\"stroke\":\"press\"}");
    ASSERT_EQ(Held().size(), 4u);
    keys.OnPageGone(app->app, 1);
    EXPECT_EQ(Held(), (std::vector<Fm77avKey>{Fm77av::S, Fm77av::PF1}));
    // Its keys coming up later change nothing; a key another page holds is not its to let go.
    Frame(1, KeyFrame(false, "KeyA"));
    Frame(1, KeyFrame(false, "KeyS"));
    Frame(1, "{\"type\":\"fmkey\",\"name\":\"PF1\",\"stroke\":\"release\"}");
    EXPECT_EQ(Held(), (std::vector<Fm77avKey>{Fm77av::S, Fm77av::PF1}));
    // A page that lost the focus lets go of everything it holds.
    Frame(2, "{\"type\":\"release\"}");
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{});
}

TEST_F(WebLiveKeysTest, TwoPagesMergeInArrivalOrder) {
    // Shift on one page shifts the other's key; their keys interleave as their frames came.
    Frame(1, KeyFrame(true, "ShiftLeft", "Shift"));
    Frame(2, KeyFrame(true, "KeyA", "A"));
    Frame(1, KeyFrame(true, "KeyB", "B"));
    Frame(2, KeyFrame(false, "KeyA", "A"));
    Frame(1, KeyFrame(false, "KeyB", "B"));
    Frame(1, KeyFrame(false, "ShiftLeft", "Shift"));
    EXPECT_EQ(Events(),
              (std::vector<int>{Fm77av::LEFT_SHIFT, Fm77av::A, -Fm77av::A, -Fm77av::LEFT_SHIFT,
                                Fm77av::LEFT_SHIFT, Fm77av::B, -Fm77av::B, -Fm77av::LEFT_SHIFT}));
}

// In DIRECT mode the desktop's turns (the window's, the kernel keyboards') and the pages' count
// together: a desktop with nothing held does not let go of a page's key.
TEST_F(WebLiveKeysTest, TheDesktopsTurnsKeepThePagesKeysHeld) {
    app->Translator().SetMode(kDirectMode);
    Frame(1, KeyFrame(true, "KeyA"));
    Run({FRAME, FRAME});
    Run({Down(TWKEY_B), FRAME, Up(TWKEY_B), FRAME});
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::A});
    Frame(1, KeyFrame(false, "KeyA"));
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::A, Fm77av::B, -Fm77av::B, -Fm77av::A}));
}

TEST_F(WebLiveKeysTest, EveryOnScreenKeyReachesItsFm77avKey) {
    for (Fm77avKey key = 1; key <= Fm77av::LAST_KEY; ++key) {
        SCOPED_TRACE(KeyName(key));
        Restart(kTranslationMode);
        Frame(1, "{\"type\":\"fmkey\",\"name\":\"" + KeyName(key) + "\",\"stroke\":\"tap\"}");
        EXPECT_EQ(Events(), (std::vector<int>{key, -key}));
    }
    // The latched modifiers go with the key; a long press holds it, with them, until released.
    Restart(kTranslationMode);
    Frame(1, "{\"type\":\"fmkey\",\"name\":\"A\",\"stroke\":\"tap\",\"shift\":true}");
    Frame(1,
          "{\"type\":\"fmkey\",\"name\":\"UP\",\"stroke\":\"press\",\"ctrl\":true,"
          "\"graph\":true}");
    EXPECT_EQ(Held(), (std::vector<Fm77avKey>{Fm77av::CTRL, Fm77av::GRAPH, Fm77av::UP}));
    Frame(1, "{\"type\":\"fmkey\",\"name\":\"UP\",\"stroke\":\"release\"}");
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::LEFT_SHIFT, Fm77av::A, -Fm77av::A,
                                          -Fm77av::LEFT_SHIFT, Fm77av::CTRL, Fm77av::GRAPH,
                                          Fm77av::UP, -Fm77av::UP, -Fm77av::CTRL, -Fm77av::GRAPH}));
    // Paused: no stroke, but a key held before is still let go.
    Restart(kTranslationMode);
    Frame(1, "{\"type\":\"fmkey\",\"name\":\"DOWN\",\"stroke\":\"press\"}");
    app->app.Perform(Commands::SetPaused{true});
    Frame(1, "{\"type\":\"fmkey\",\"name\":\"PF2\",\"stroke\":\"tap\"}");
    Frame(1, "{\"type\":\"fmkey\",\"name\":\"DOWN\",\"stroke\":\"release\"}");
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::DOWN, -Fm77av::DOWN}));
}

TEST_F(WebLiveKeysTest, FramesThatCannotBeReadTypeNothing) {
    app->Translator().SetMode(kDirectMode);
    const char* bad[] = {
        "",
        "not json",
        "[\"keydown\"]",
        "{\"type\":\"keydown\",\"code\":\"KeyA\"",
        "{\"type\":\"keydown\",\"code\":\"KeyA\"} trailing",
        "{\"type\":\"keydown\",\"code\":{\"nested\":1}}",
        "{\"type\":\"keydown\",\"code\":7}",
        "{\"type\":\"keydown\",\"code\":\"KeyA\",\"repeat\":\"no\"}",
        "{\"type\":\"press\",\"code\":\"KeyA\"}",
        "{\"type\":\"text\",\"text\":\"\\ud800\"}",
        "{\"type\":\"text\",\"text\":\"\xff\"}",
        "{\"type\":\"fmkey\",\"name\":\"NULL\"}",
        "{\"type\":\"fmkey\",\"name\":\"pf1\"}",
        "{\"type\":\"fmkey\",\"name\":\"PF1\",\"stroke\":\"hold\"}",
    };
    for (const char* frame : bad) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(ParseLiveKeyFrame(frame).has_value());
        Frame(1, frame);
    }
    EXPECT_EQ(Events(), std::vector<int>{});
    // What a browser's JSON.stringify may make of a good one: blanks, other fields, escapes.
    Frame(1,
          " { \"key\" : \"a\", \"type\" : \"keydown\", \"code\" : \"Key\\u0041\", "
          "\"location\" : 0, \"at\" : 12.5e0, \"x\" : null } ");
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::A});
}

// The loop knows when a silent page's keys are let go: within the second, not before it, and
// never while the page's heartbeat comes.
class WebPageSilenceTest : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        SetPortCandidates({"/dev/fm77av-no-such-device"});
        app = std::make_unique<KeyboardEmulatorApp>();
        web = std::make_unique<WebFrontEnd>(WebPanelOptions{});
        app->Translator().SetMode(TranslationMode::Direct);
    }
    void TearDown() override {
        web.reset();
        app.reset();
        EndHeadlessSession();
    }
    // The loop until the page's key is let go, or `limitMs`; calls `turn` each turn. The time
    // the key was let go, from now, in ms (-1: never).
    int64_t MsUntilReleased(int64_t limitMs, const std::function<void()>& turn) {
        const int64_t start = TwNow();
        int64_t releasedAt = -1;
        ScriptFrontEnd script(
            [&](KeyboardEmulatorApp& a) {
                turn();
                if (a.Scheduler().HeldKeys().empty()) {
                    releasedAt = (TwNow() - start) / kTwTicksPerMs;
                    return true;
                }
                return false;
            },
            limitMs);
        std::vector<FrontEnd*> frontEnds = {web.get(), &script};
        if (extra != nullptr) {
            frontEnds.insert(frontEnds.begin(), extra);
        }
        RunApp(*app, frontEnds);
        return releasedAt;
    }

    // A page that beats every 300 ms, then closes after `closeMs`.
    class BeatingPage : public FrontEnd {
      public:
        BeatingPage(WebBridge& to, uint64_t id, int64_t closeMs)
            : bridge(to), page(id), nextBeat(TwNow()), closeAt(TwNow() + closeMs * kTwTicksPerMs) {
            wake.SetAt(nextBeat);
        }
        void TakeInput(KeyboardEmulatorApp&) override {
            if (closed) {
                return;
            }
            if (TwNow() >= closeAt) {
                closed = bridge.Post(WebCalls::PageGone{page});
            } else if (TwNow() >= nextBeat) {
                bridge.Post(WebCalls::PageInput{page, "{\"type\":\"beat\"}"});
                nextBeat = TwNow() + 300 * kTwTicksPerMs;
            }
            wake.SetAt(closed ? 0 : std::min(nextBeat, closeAt));
        }
        void Show(KeyboardEmulatorApp&) override {}

      private:
        WebBridge& bridge;
        uint64_t page;
        int64_t nextBeat;
        int64_t closeAt;
        bool closed = false;
        LoopTimer wake;
    };
    FrontEnd* extra = nullptr;

    std::unique_ptr<KeyboardEmulatorApp> app;
    std::unique_ptr<WebFrontEnd> web;
};

TEST_F(WebPageSilenceTest, ASilentPagesKeysAreLetGoAfterOneSecond) {
    ASSERT_TRUE(web->Bridge().Post(WebCalls::PageInput{7, KeyFrame(true, "KeyA")}));
    web->TakeInput(*app);
    ASSERT_EQ(app->Scheduler().HeldKeys(), std::vector<Fm77avKey>{Fm77av::A});
    const int64_t after = MsUntilReleased(5'000, [] {});
    EXPECT_GE(after, WebLiveKeys::kSilenceMs);
    EXPECT_LE(after, WebLiveKeys::kSilenceMs + 20);

    // A heartbeat every 300 ms keeps it held; the connection's end lets go at once.
    ASSERT_TRUE(web->Bridge().Post(WebCalls::PageInput{8, KeyFrame(true, "KeyA")}));
    BeatingPage page(web->Bridge(), 8, 3'000);
    extra = &page;
    const int64_t released = MsUntilReleased(5'000, [] {});
    EXPECT_EQ(released, 3'000);
}

}  // namespace
