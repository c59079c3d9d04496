// The kernel keyboards' keys reach the application exactly as the window's keys do: the same
// strokes typed on a layout queue the same FM77AV events in every mode. Then what only they
// have: the kernel's repeats ignored, a keyboard gone letting go of its keys, the chords.
#include "headless_keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "browser_key_table.h"
#include "command_chords.h"
#include "evdev_key_table.h"
#include "headless/headless_events.h"
#include "keyboard_app_fixture.h"
#include "support/event_recorder.h"
#include "tw_keymap.h"

namespace {

// One character typed: the key (a kernel code) with Shift or not, and the character a desktop
// on that layout gives the window for it (0: none).
struct Typed {
    bool shift;
    int code;
    char32_t windowCharacter;
};

// Types the same strokes in two ways, each on a freshly started application, and returns the
// queued events, so that the two lists can be compared directly.
class HeadlessKeysTest : public KeyboardAppTest {
  protected:
    // The window's way: the keys down and up through the headless backend, the desktop's
    // character with the key, a frame after each.
    std::vector<int> ThroughTheWindow(TranslationMode mode, const std::vector<Typed>& strokes) {
        Restart(mode);
        for (const Typed& t : strokes) {
            // A key the window has no code for is no key to it; its text still comes.
            const int key = TwKeyOfEvdevCode(t.code);
            if (t.shift) {
                // Shift gets a frame of its own, so it is already down when the key arrives.
                Run({Down(TWKEY_SHIFT), FRAME});
            }
            if (key != TWKEY_NULL) {
                TwHeadlessKeyDown(key);
            }
            // The character goes in before the frame is run, so the application meets the key and
            // its text together, as one stroke.
            if (t.windowCharacter != 0) {
                TwHeadlessTypeChar(static_cast<int>(t.windowCharacter));
            }
            Run({FRAME});
            if (key != TWKEY_NULL) {
                // The release comes a frame after the press; in the same frame the two could not
                // be told apart in order.
                Run({Up(key), FRAME});
            }
            if (t.shift) {
                Run({Up(TWKEY_SHIFT), FRAME});
            }
        }
        return Events();
    }

    // The kernel keyboard's way: the same keys as input events, characters from xkb.
    std::vector<int> ThroughTheKernel(TranslationMode mode, const KeyboardLayoutName& name,
                                      const std::vector<Typed>& strokes) {
        // Comes before the keys are built, since HeadlessKeys is tied to the application that
        // exists at that moment.
        Restart(mode);
        const XkbLayout layout(name);
        EXPECT_TRUE(layout.Valid());
        HeadlessKeys keys(app->app, layout);
        keys.AddKeyboard(1);
        const auto key = [&](int code, int value) {
            keys.OnEvent(1, InputEvent{kInputKeyEvent, static_cast<uint16_t>(code), value});
            keys.OnEvent(1, InputEvent{0, 0, 0});  // the kernel's report ends each change
            // The events here carry no time and no frame is run, so the driven clock has to be
            // moved by hand between changes.
            TwAdvanceDrivenClockMs(1);
        };
        for (const Typed& t : strokes) {
            if (t.shift) {
                key(KEY_LEFTSHIFT, 1);
            }
            key(t.code, 1);
            key(t.code, 0);
            if (t.shift) {
                key(KEY_LEFTSHIFT, 0);
            }
        }
        return Events();
    }

    // Runs the fixture's own end and start in the middle of a test, which drops the events, held
    // keys and settings of the run before. The calls stay paired with those the test framework
    // makes around the test. The mode is set last because the new application has a new
    // translator.
    void Restart(TranslationMode mode) {
        TearDown();
        SetUp();
        app->Translator().SetMode(mode);
    }
};

// "Hello, World!" and the punctuation that moves between layouts.
const std::vector<Typed> kUsSentence = {
    {true, KEY_H, U'H'},
    {false, KEY_E, U'e'},
    {false, KEY_L, U'l'},
    {false, KEY_L, U'l'},
    {false, KEY_O, U'o'},
    {false, KEY_COMMA, U','},
    {false, KEY_SPACE, U' '},
    {true, KEY_W, U'W'},
    {false, KEY_O, U'o'},
    {false, KEY_R, U'r'},
    {false, KEY_L, U'l'},
    {false, KEY_D, U'd'},
    {true, KEY_1, U'!'},
    {true, KEY_2, U'@'},
    {true, KEY_APOSTROPHE, U'"'},
    {false, KEY_EQUAL, U'='},
    {true, KEY_SEMICOLON, U':'},
    {true, KEY_9, U'('},
    {true, KEY_MINUS, U'_'},
    {false, KEY_SLASH, U'/'},
    {false, KEY_BACKSPACE, 0},
    {false, KEY_ENTER, 0},
    {false, KEY_F1, 0},
    {false, KEY_UP, 0},
    {true, KEY_102ND, U'>'},
    {false, KEY_102ND, U'<'},
    // The keypad, Num Lock on as a desktop has it: its own keys, not the main row's.
    {false, KEY_KPMINUS, U'-'},
    {false, KEY_KP1, U'1'},
    {false, KEY_KPDOT, U'.'},
    {false, KEY_KPASTERISK, U'*'},
    {false, KEY_KPENTER, 0},
};
// The same keys give other characters on a JIS keyboard.
const std::vector<Typed> kJpSentence = {
    {true, KEY_H, U'H'},         {false, KEY_I, U'i'},         {true, KEY_1, U'!'},
    {true, KEY_2, U'"'},         {false, KEY_LEFTBRACE, U'@'}, {false, KEY_APOSTROPHE, U':'},
    {true, KEY_SEMICOLON, U'+'}, {false, KEY_EQUAL, U'^'},     {true, KEY_7, U'\''},
    {true, KEY_8, U'('},         {false, KEY_YEN, U'\\'},      {true, KEY_RIGHTBRACE, U'{'},
    {true, KEY_RO, U'_'},        {false, KEY_RO, U'\\'},       {false, KEY_ENTER, 0},
};
// Romaji.
const std::vector<Typed> kRomaji = {
    {false, KEY_K, U'k'}, {false, KEY_A, U'a'}, {false, KEY_N, U'n'},     {false, KEY_N, U'n'},
    {false, KEY_S, U's'}, {false, KEY_I, U'i'}, {false, KEY_MINUS, U'-'},
};

TEST_F(HeadlessKeysTest, TheSameStrokesQueueWhatTheWindowQueuesInEveryMode) {
    struct Case {
        const char* name;
        TranslationMode mode;
        KeyboardLayoutName layout;
        // A reference is enough: the sentences are constants of the file and outlive the table.
        const std::vector<Typed>& strokes;
    };
    const Case cases[] = {
        {"us translation", kTranslationMode, {"us", ""}, kUsSentence},
        {"jp translation", kTranslationMode, {"jp", ""}, kJpSentence},
        {"us direct", kDirectMode, {"us", ""}, kUsSentence},
        {"jp direct", kDirectMode, {"jp", ""}, kJpSentence},
        {"rkana", kRkanaMode, {"us", ""}, kRomaji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> window = ThroughTheWindow(c.mode, c.strokes);
        // Two empty lists would compare equal, so the window's way must have typed something
        // before the comparison means anything.
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(ThroughTheKernel(c.mode, c.layout, c.strokes), window);
    }
}

// In DIRECT mode a JIS keyboard's keys press the FM77AV keys at their places, the same from a
// kernel keyboard and in the window (which has them by their USB usages, the ] key told from
// the backslash by what the layout types on it, as the kernel's code is one for both).
TEST_F(HeadlessKeysTest, DirectModePressesTheKeysAtTheirPlacesOnAJisKeyboard) {
    struct Case {
        const char* layout;
        int evdevCode;
        int usage;           // as the window's platform gives it
        char32_t unshifted;  // what the layout types on the key without Shift
        Fm77avKey pressed;
    };
    const Case cases[] = {
        {"jp", KEY_BACKSLASH, 0x31, U']', Fm77av::RIGHT_SQUARE_BRACKET},
        {"jp", KEY_RO, 0x87, U'\\', Fm77av::DOUBLE_QUOTE},
        {"jp", KEY_YEN, 0x89, U'\\', Fm77av::YEN},
        {"jp", KEY_RIGHTBRACE, 0x30, U'[', Fm77av::LEFT_SQUARE_BRACKET},
        {"jp", KEY_KPCOMMA, 0x63, 0, Fm77av::NUM_DOT},
        {"us", KEY_BACKSLASH, 0x31, U'\\', Fm77av::YEN},
        {"us", KEY_RIGHTBRACE, 0x30, U']', Fm77av::LEFT_SQUARE_BRACKET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + ", kernel code " + std::to_string(c.evdevCode));
        const std::vector<int> pressed = {c.pressed, -c.pressed};
        EXPECT_EQ(ThroughTheKernel(kDirectMode, {c.layout, ""}, {{false, c.evdevCode, 0}}),
                  pressed);
        Restart(kDirectMode);
        const int place = TwUnfoldedScancode(c.usage, c.unshifted);
        TwHeadlessScancodeDown(place);
        Run({FRAME});
        TwHeadlessScancodeUp(place);
        Run({FRAME});
        EXPECT_EQ(Events(), pressed) << "in the window";
    }
}

// The modifiers reach the translation as the window's do: Ctrl and Shift go with a key, Alt is
// no FM77AV modifier, Ctrl with a letter is its control code but not beside AltGr, whose
// character comes instead (AltGr is Ctrl and Alt to Windows), and AltGr is no Ctrl.
TEST_F(HeadlessKeysTest, ModifiersGoWithTheirKeysAsInTheWindow) {
    struct Case {
        const char* name;
        const char* layout;
        std::vector<int> held;     // kernel codes, pressed in this order, let go in reverse
        char32_t windowCharacter;  // what the desktop types with the last of them (0: none)
        std::vector<int> events;
    };
    using namespace Fm77av;
    const Case cases[] = {
        {"Ctrl+I: its control code, TAB", "us", {KEY_LEFTCTRL, KEY_I}, 0, {+TAB, -TAB}},
        {"Ctrl+F1", "us", {KEY_LEFTCTRL, KEY_F1}, 0, {+CTRL, +PF1, -PF1, -CTRL}},
        {"right Ctrl+Shift+F1",
         "us",
         {KEY_RIGHTCTRL, KEY_RIGHTSHIFT, KEY_F1},
         0,
         {+LEFT_SHIFT, +CTRL, +PF1, -PF1, -LEFT_SHIFT, -CTRL}},
        {"Alt+F1: Alt goes with nothing", "us", {KEY_LEFTALT, KEY_F1}, 0, {+PF1, -PF1}},
        {"AltGr+F1: AltGr is no Ctrl", "de", {KEY_RIGHTALT, KEY_F1}, 0, {+PF1, -PF1}},
        {"AltGr+Q on de: @", "de", {KEY_RIGHTALT, KEY_Q}, U'@', {+AT, -AT}},
        {"Ctrl+AltGr+I on de: no control code",
         "de",
         {KEY_LEFTCTRL, KEY_RIGHTALT, KEY_I},
         U'\u2192',
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(kTranslationMode);
        for (const int code : c.held) {
            TwHeadlessKeyDown(TwKeyOfEvdevCode(code));
        }
        if (c.windowCharacter != 0) {
            TwHeadlessTypeChar(static_cast<int>(c.windowCharacter));
        }
        Run({FRAME});
        for (auto code = c.held.rbegin(); code != c.held.rend(); ++code) {
            Run({Up(TwKeyOfEvdevCode(*code)), FRAME});
        }
        EXPECT_EQ(Events(), c.events) << "in the window";

        Restart(kTranslationMode);
        const XkbLayout layout({c.layout, ""});
        HeadlessKeys keys(app->app, layout);
        keys.AddKeyboard(1);
        const auto key = [&keys](int code, int value) {
            keys.OnEvent(1, InputEvent{kInputKeyEvent, static_cast<uint16_t>(code), value});
        };
        for (const int code : c.held) {
            key(code, 1);
        }
        for (auto code = c.held.rbegin(); code != c.held.rend(); ++code) {
            key(*code, 0);
        }
        EXPECT_EQ(Events(), c.events) << "from a kernel keyboard";
    }
}

// Feeds input events straight into HeadlessKeys with two keyboards, 1 and 2, on the US layout, for
// what depends on which keyboard a key came from.
class KernelKeysTest : public KeyboardAppTest {
  protected:
    // The value is the kernel's: 1 for down, 2 for a repeat and 0 for up.
    void Key(int code, int value, int keyboard = 1) {
        keys->OnEvent(keyboard, InputEvent{kInputKeyEvent, static_cast<uint16_t>(code), value});
    }
    void SetUp() override {
        KeyboardAppTest::SetUp();
        // Built after the base class has made the application and, in TearDown, dropped before it
        // goes.
        keys = std::make_unique<HeadlessKeys>(app->app, layout);
        keys->AddKeyboard(1);
        keys->AddKeyboard(2);
    }
    void TearDown() override {
        keys.reset();
        KeyboardAppTest::TearDown();
    }
    const XkbLayout layout{{"us", ""}};
    std::unique_ptr<HeadlessKeys> keys;
};

TEST_F(KernelKeysTest, TheKernelsRepeatsAreIgnored) {
    Key(KEY_A, 1);
    Key(KEY_A, 2);
    Key(KEY_A, 2);
    Key(KEY_A, 0);
    // One press and one release, the negative number: the two repeats between them leave no trace.
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::A, -Fm77av::A}));
}

TEST_F(KernelKeysTest, AKeyboardGoneLetsGoOfItsKeysAndOnlyItsOwn) {
    // In direct mode the keys held on the keyboards show one for one in Held(), Shift included.
    app->Translator().SetMode(kDirectMode);
    Key(KEY_A, 1, 1);
    Key(KEY_LEFTSHIFT, 1, 1);
    Key(KEY_S, 1, 2);
    ASSERT_EQ(Held().size(), 3u);
    // Takes A and Shift, pressed on keyboard 1, and must leave S, which keyboard 2 still holds.
    keys->RemoveKeyboard(1);
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::S});
    // Its keys coming up later (a late event) change nothing.
    Key(KEY_A, 0, 1);
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::S});
    // A key that was down before the keyboard was opened comes up: nothing was pressed.
    Key(KEY_D, 0, 2);
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::S});
}

// A keyboard that goes away in the middle of a chord lets go of what it counted, Scroll Lock,
// and of nothing the chord swallowed: the same keys on another keyboard count as before.
TEST_F(KernelKeysTest, AKeyboardGoneInTheMiddleOfAChordLeavesTheCountsRight) {
    Key(KEY_SCROLLLOCK, 1, 1);
    Key(KEY_D, 1, 1);  // DIRECT mode; D reaches nothing
    ASSERT_EQ(app->Translator().Mode(), kDirectMode);
    keys->RemoveKeyboard(1);
    Key(KEY_D, 1, 2);  // no chord now: a D
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::D});
    Key(KEY_D, 0, 2);
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(Events(), (std::vector<int>{+Fm77av::D, -Fm77av::D}));
}

// The letter of a chord coming up counts nothing: the same key pressed again is a key.
TEST_F(KernelKeysTest, AChordsLetterComingUpLeavesItsKeyFree) {
    Key(KEY_SCROLLLOCK, 1);
    Key(KEY_D, 1);
    Key(KEY_D, 0);
    Key(KEY_SCROLLLOCK, 0);
    ASSERT_EQ(app->Translator().Mode(), kDirectMode);
    Key(KEY_D, 1);
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::D});
    Key(KEY_D, 0);
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(Events(), (std::vector<int>{+Fm77av::D, -Fm77av::D}));
}

// The modifiers are shared by all keyboards, as on a desktop: Shift is pressed on keyboard 1 and
// Enter on keyboard 2.
TEST_F(KernelKeysTest, ShiftOnOneKeyboardShiftsTheOthersKeys) {
    Key(KEY_LEFTSHIFT, 1, 1);
    Key(KEY_ENTER, 1, 2);
    Key(KEY_ENTER, 0, 2);
    Key(KEY_LEFTSHIFT, 0, 1);
    const std::vector<int> events = Events();
    // Checked with ASSERT because front() on an empty list is undefined.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), Fm77av::LEFT_SHIFT);
}

TEST_F(KernelKeysTest, ScrollLockChordsAreTheApplicationsCommandsAndTypeNothing) {
    using namespace HeadlessEvents;
    struct Case {
        int letter;
        // Run after the chord was pressed, so the lambdas look at the state the chord has left.
        std::function<bool()> done;
        HeadlessEvent said;
    };
    KeyboardTranslator& translator = app->Translator();
    // The order matters, since one application runs through all the rows and each starts from the
    // state the last one left. The second F turns off what the first turned on, three times A goes
    // through arrow choices 1 and 2 and back to 0, and the second P ends the pause. Letters
    // without a command, such as Q and 1, are reported by name and still type nothing.
    const Case cases[] = {
        {KEY_D, [&] { return translator.Mode() == kDirectMode; }, ChordTaken{Chord::Direct}},
        {KEY_R, [&] { return translator.Mode() == kRkanaMode; }, ChordTaken{Chord::Rkana}},
        {KEY_T, [&] { return translator.Mode() == kTranslationMode; },
         ChordTaken{Chord::Translation}},
        {KEY_S, [&] { return translator.AutoStop(); }, ChordTaken{Chord::AutoStop, true}},
        {KEY_F, [&] { return translator.AutoFire(); }, ChordTaken{Chord::AutoFire, true}},
        {KEY_F, [&] { return !translator.AutoFire(); }, ChordTaken{Chord::AutoFire, false}},
        {KEY_A, [&] { return translator.Arrows() == ArrowChoice::NumPad2468; },
         ChordTaken{Chord::Arrows, false, 1}},
        {KEY_A, [&] { return translator.Arrows() == ArrowChoice::NumPad12346789; },
         ChordTaken{Chord::Arrows, false, 2}},
        {KEY_A, [&] { return translator.Arrows() == ArrowChoice::CursorKeys; },
         ChordTaken{Chord::Arrows, false, 0}},
        {KEY_Z, [&] { return translator.KeyMap().Get(TWKEY_X) != Fm77av::X; },
         ChordTaken{Chord::ZxcSpaces, true}},
        {KEY_X, [] { return true; }, ChordTaken{Chord::StopTyping, false}},
        {KEY_G, [&] { return !keys->grabbed; }, ChordTaken{Chord::Grab, false}},
        {KEY_Q, [] { return true; }, NoSuchChord{"Q"}},
        {KEY_1, [] { return true; }, NoSuchChord{"1"}},
        {KEY_P, [&] { return translator.Paused(); }, ChordTaken{Chord::Pause, true}},
        {KEY_P, [&] { return !translator.Paused(); }, ChordTaken{Chord::Pause, false}},
    };
    // Starts as true, so finding it false at the end proves that the callback was called and was
    // given false.
    bool grabAsked = true;
    keys->onGrabChord = [&](bool on) { grabAsked = on; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        // A new recorder for each row, so the comparison below sees the events of this chord and
        // none from earlier rows.
        EventRecorder<HeadlessEvent> said;
        Key(KEY_SCROLLLOCK, 1);
        Key(c.letter, 1);
        // Scroll Lock may come up first: the letter stays a command's.
        Key(KEY_SCROLLLOCK, 0);
        Key(c.letter, 0);
        EXPECT_TRUE(c.done());
        // Compares the whole list, so a chord that was reported twice fails as well as one that
        // was not reported.
        EXPECT_EQ(said.Events(), std::vector<HeadlessEvent>{c.said});
        EXPECT_EQ(Events(), std::vector<int>{}) << "a chord typed something";
    }
    EXPECT_FALSE(grabAsked);
}

TEST_F(KernelKeysTest, CapsAndKanaChordsStrokeTheKeyAndSayTheLock) {
    using namespace HeadlessEvents;
    EventRecorder<HeadlessEvent> said;
    // K is taken twice to see the lock go on and off again. Both times the FM77AV gets the same
    // press and release of KANA; the difference is in the lock that is reported.
    for (const int letter : {KEY_C, KEY_K, KEY_K}) {
        Key(KEY_SCROLLLOCK, 1);
        Key(letter, 1);
        Key(letter, 0);
        Key(KEY_SCROLLLOCK, 0);
    }
    // Unlike the other chords these do queue events, but just the stroke of the lock key itself:
    // the letters C and K do not appear.
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS, Fm77av::KANA, -Fm77av::KANA,
                                          Fm77av::KANA, -Fm77av::KANA}));
    EXPECT_EQ(said.Events(), (std::vector<HeadlessEvent>{ChordTaken{Chord::Caps, true},
                                                         ChordTaken{Chord::Kana, true},
                                                         ChordTaken{Chord::Kana, false}}));
}

TEST_F(KernelKeysTest, StopTypingStopsWhatIsTypedAndTheApplicationSaysSo) {
    // With a text under way the chord must stop it. The case with nothing to stop is in the table
    // of chords above, where the chord is reported with false.
    app->Typer().StartText(U"HELLO", 0);
    ASSERT_TRUE(app->Typer().IsTyping());
    EventRecorder<HeadlessEvent> said;
    Key(KEY_SCROLLLOCK, 1);
    Key(KEY_X, 1);
    // The letter has not come up yet: a chord takes effect on the press, not on the release.
    EXPECT_FALSE(app->Typer().IsTyping());
    // Nothing is said as a headless event here, because the application itself reports the typing
    // that was stopped.
    EXPECT_TRUE(said.Events().empty());
}

}  // namespace

namespace {

// --help lists exactly the chords there are, each letter once.
TEST(CommandChords, TheHelpListsEveryChordLetterOnce) {
    const std::string help = UsageText();
    const size_t from = help.find("Scroll Lock held with a letter is a command:\n");
    ASSERT_NE(from, std::string::npos);
    // Checked before the position is used below: a missing heading would give npos, and the search
    // backwards would then start from the end of the text.
    ASSERT_NE(help.find("The lights:", from), std::string::npos);
    // The start of the line that holds "The lights:", found from the line break before it, so the
    // loop stops after the last line of chords.
    const size_t to = help.rfind('\n', help.find("The lights:", from)) + 1;
    // A multiset, so that a letter listed twice differs from the table, which a plain set would
    // hide.
    std::multiset<char> listed;
    // The first line after the heading, whose own words must not be read as letters.
    size_t line = help.find('\n', from) + 1;
    while (line < to) {
        const size_t end = help.find('\n', line);
        // "                   T D R  TRANSLATION, ..." : the letters before the two blanks.
        const std::string letters =
            help.substr(line, help.find("  ", help.find_first_not_of(' ', line)) - line);
        // The text cut out still has its indentation and the blanks between the letters, which are
        // skipped here.
        for (const char c : letters) {
            if (c != ' ') {
                // The help prints capitals and the table has small letters: 'T' - 'A' + 'a' gives
                // 't'.
                listed.insert(static_cast<char>(c - 'A' + 'a'));
            }
        }
        line = end + 1;
    }
    std::multiset<char> chords;
    for (const CommandChordRow& row : kCommandChords) {
        chords.insert(row.letter);
    }
    // Fails in both directions: for a chord that the help leaves out and for a letter in the help
    // that has no chord.
    EXPECT_EQ(listed, chords);
}

}  // namespace

namespace {

// The web page's keys by position name the same keys as the kernel's, so DIRECT mode types
// the same from either: both tables reach the same TwKeys (the browser names one more kana key,
// Lang1, as the window's table does).
TEST(KeyTables, TheBrowsersCodesNameTheKeysTheKernelsCodesName) {
    std::vector<int> kernel, browser;
    for (const EvdevKeyRow& row : kEvdevKeyRows) {
        kernel.push_back(row.twKey);
    }
    for (const BrowserKeyRow& row : kBrowserKeyRows) {
        browser.push_back(row.twKey);
    }
    for (std::vector<int>* keys : {&kernel, &browser}) {
        std::sort(keys->begin(), keys->end());
        keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
    }
    EXPECT_EQ(browser, kernel);
    // The codes a JIS keyboard gives for the keys right of P, the Yen and the ] keys.
    const std::pair<const char*, int> jis[] = {
        {"BracketLeft", TWKEY_LBRACKET},
        {"BracketRight", TWKEY_RBRACKET},
        {"IntlYen", TWKEY_BACKSLASH},
        {"Backslash", TWKEY_BACKSLASH},
        {"IntlRo", TWKEY_RO},
        {"keya", TWKEY_NULL},
    };
    for (const auto& [code, twKey] : jis) {
        EXPECT_EQ(TwKeyOfBrowserCode(code), twKey) << code;
    }
}

}  // namespace
