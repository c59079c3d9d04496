// The input rules, scripted through the headless backend: queues, merging, the wheel, the
// characters made from keys, modifier and focus state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

// The tests' own copy of the queue limit. Keys, characters and mouse events each have a queue of
// this length, so a test that overfills one compares against 256 entries.
constexpr int kQueueLength = 256;
constexpr int kScancodePrintScreen = 0x46;
// The second physical key that reports TWKEY_ENTER. It goes in by scancode because TWKEY_ENTER
// itself cannot say which of the two Enter keys is meant.
constexpr int kScancodeKeypadEnter = 0x58;

// Queues, held keys and focus live in the framework and not in this object, so they are reset on
// both sides of a test. Without that, a modifier left down or an entry left unread would change
// what the next test reads.
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TwHeadlessResetAll();
        TwOpenWindow(0, 0, 640, 480, true);
    }
    void TearDown() override { TwHeadlessResetAll(); }
};

// Reading takes the key out, and TWKEY_NULL means the queue is empty. A call therefore both
// collects the keys for a comparison and clears the queue for the next part of a test.
std::vector<int> DrainKeys() {
    std::vector<int> keys;
    for (int key = TwReadKey(); key != TWKEY_NULL; key = TwReadKey()) {
        keys.push_back(key);
    }
    return keys;
}

// Works like DrainKeys with 0 as the end mark, so a character of code 0 could not be told from an
// empty queue.
std::vector<int> DrainChars() {
    std::vector<int> chars;
    for (int code = TwReadChar(); code != 0; code = TwReadChar()) {
        chars.push_back(code);
    }
    return chars;
}

// One answer of TwReadMouseEvent. The tests fill it by position, so the member order is part of
// how their expected values read: {TWMOUSE_MOVE, 1, 0, 0, 4, 4} is a move to 4,4 with the left
// button held.
struct MouseRead {
    int kind, left, middle, right, x, y;
    bool operator==(const MouseRead&) const = default;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as MouseRead. Without it a failed comparison would print raw bytes.
void PrintTo(const MouseRead& m, std::ostream* os) {
    *os << "{kind " << m.kind << " lmr " << m.left << m.middle << m.right << " at " << m.x << ","
        << m.y << "}";
}

// An empty queue still gives an answer: kind is TWMOUSE_NONE, while the buttons and the position
// tell the present state. The focus test reads exactly that.
MouseRead ReadMouse() {
    MouseRead m{};
    m.kind = TwReadMouseEvent(m.left, m.middle, m.right, m.x, m.y);
    return m;
}

// The closing TWMOUSE_NONE read is dropped, so the present pointer state it carries is not in the
// result.
std::vector<MouseRead> DrainMouse() {
    std::vector<MouseRead> events;
    for (MouseRead m = ReadMouse(); m.kind != TWMOUSE_NONE; m = ReadMouse()) {
        events.push_back(m);
    }
    return events;
}

// A scripted input step.
struct Step {
    // The kind decides what value means: a TWKEY code for kDown and kUp, a character code for
    // kType, a hardware scancode for kScancode.
    enum Kind { kDown, kUp, kType, kScancode } kind;
    int value;
};

// The steps act at once and in order, with no pump between them, so the queues can be read as soon
// as this returns.
void Play(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::kDown:
                TwHeadlessKeyDown(step.value);
                break;
            case Step::kUp:
                TwHeadlessKeyUp(step.value);
                break;
            case Step::kType:
                TwHeadlessTypeChar(step.value);
                break;
            case Step::kScancode:
                TwHeadlessScancodeDown(step.value);
                break;
        }
    }
}

TEST_F(InputTest, KeysAndTextMakeTheCharactersWindowsWould) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> keys;
        std::vector<int> chars;
    };
    // Control codes come from the key press and letters from typed text. Ctrl+A yields 1 from the
    // key, and the 'a' typed after it is dropped, so exactly one character arrives; Ctrl+Z yields
    // 26 with no text at all. Right Alt counts as AltGr: with Ctrl it lets '@' through, and it
    // leaves Left and F4 ordinary keys, where the other Alt keeps Left out of the queue.
    const Case cases[] = {
        {"Backspace", {{Step::kDown, TWKEY_BS}}, {TWKEY_BS}, {8}},
        {"Tab", {{Step::kDown, TWKEY_TAB}}, {TWKEY_TAB}, {9}},
        {"Enter", {{Step::kDown, TWKEY_ENTER}}, {TWKEY_ENTER}, {13}},
        {"keypad Enter", {{Step::kScancode, kScancodeKeypadEnter}}, {TWKEY_ENTER}, {13}},
        {"Esc", {{Step::kDown, TWKEY_ESC}}, {TWKEY_ESC}, {27}},
        {"letter types through text only",
         {{Step::kDown, TWKEY_A}, {Step::kType, 'a'}},
         {TWKEY_A},
         {'a'}},
        {"Shift+letter", {{Step::kDown, TWKEY_SHIFT}, {Step::kType, 'A'}}, {TWKEY_SHIFT}, {'A'}},
        {"Ctrl+A",
         {{Step::kDown, TWKEY_LEFT_CTRL}, {Step::kDown, TWKEY_A}, {Step::kType, 'a'}},
         {TWKEY_CTRL, TWKEY_A},
         {1}},
        {"right Ctrl+Z",
         {{Step::kDown, TWKEY_RIGHT_CTRL}, {Step::kDown, TWKEY_Z}},
         {TWKEY_CTRL, TWKEY_Z},
         {26}},
        {"Ctrl keeps digits and signs out",
         {{Step::kDown, TWKEY_CTRL}, {Step::kType, '1'}, {Step::kType, 0x3042}},
         {TWKEY_CTRL},
         {}},
        {"Ctrl with AltGr types",
         {{Step::kDown, TWKEY_CTRL}, {Step::kDown, TWKEY_RIGHT_ALT}, {Step::kType, '@'}},
         {TWKEY_CTRL, TWKEY_ALT},
         {'@'}},
        {"released Ctrl types again",
         {{Step::kDown, TWKEY_CTRL}, {Step::kUp, TWKEY_CTRL}, {Step::kType, 'x'}},
         {TWKEY_CTRL},
         {'x'}},
        {"Alt+A is keys alone",
         {{Step::kDown, TWKEY_LEFT_ALT}, {Step::kDown, TWKEY_A}, {Step::kType, 'a'}},
         {TWKEY_ALT, TWKEY_A},
         {}},
        {"Alt+9 is keys alone",
         {{Step::kDown, TWKEY_ALT}, {Step::kDown, TWKEY_9}, {Step::kType, '9'}},
         {TWKEY_ALT, TWKEY_9},
         {}},
        {"Alt+Enter makes no control code",
         {{Step::kDown, TWKEY_ALT}, {Step::kDown, TWKEY_ENTER}},
         {TWKEY_ALT, TWKEY_ENTER},
         {}},
        {"F10 is a key", {{Step::kDown, TWKEY_F10}}, {TWKEY_F10}, {}},
        {"Alt+F10 keeps F10 a key",
         {{Step::kDown, TWKEY_ALT}, {Step::kDown, TWKEY_F10}},
         {TWKEY_ALT, TWKEY_F10},
         {}},
        {"Alt leaves the system's keys to the system",
         {{Step::kDown, TWKEY_ALT},
          {Step::kDown, TWKEY_SPACE},
          {Step::kDown, TWKEY_TAB},
          {Step::kDown, TWKEY_LEFT},
          {Step::kDown, TWKEY_BS},
          {Step::kDown, TWKEY_SHIFT},
          {Step::kDown, TWKEY_F1},
          {Step::kDown, TWKEY_LBRACKET},
          {Step::kDown, TWKEY_TEN5}},
         {TWKEY_ALT, TWKEY_F1, TWKEY_LBRACKET, TWKEY_TEN5},
         {}},
        {"Ctrl pressed while Alt is held is an ordinary key, and so are the ones after",
         {{Step::kDown, TWKEY_ALT}, {Step::kDown, TWKEY_CTRL}, {Step::kDown, TWKEY_LEFT}},
         {TWKEY_ALT, TWKEY_CTRL, TWKEY_LEFT},
         {}},
        {"AltGr leaves the keys ordinary",
         {{Step::kDown, TWKEY_RIGHT_ALT}, {Step::kDown, TWKEY_LEFT}, {Step::kDown, TWKEY_F4}},
         {TWKEY_ALT, TWKEY_LEFT, TWKEY_F4},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Many cases end with a modifier still held, such as Shift or Alt, which would change the
        // characters and keys of the case after it.
        TwHeadlessResetAll();
        Play(c.steps);
        EXPECT_EQ(DrainKeys(), c.keys);
        EXPECT_EQ(DrainChars(), c.chars);
    }
}

// context must point to an int that lives as long as the handler can be called; each close request
// adds one to it.
bool KeepWindowOpen(void* context) {
    ++*static_cast<int*>(context);
    return false;
}

TEST_F(InputTest, AltF4QueuesOnlyAltAndAsksTheWindowToClose) {
    int closeRequests = 0;
    TwSetCloseWindowHandler(KeepWindowOpen, &closeRequests);
    TwHeadlessKeyDown(TWKEY_F4);
    EXPECT_EQ(closeRequests, 0);
    TwHeadlessKeyDown(TWKEY_LEFT_ALT);
    // F4 is still down from the first press, so this one is a repeat, and it asks for the close
    // all the same.
    TwHeadlessKeyDown(TWKEY_F4);
    // The F4 here is the one pressed before Alt. The F4 pressed with Alt held became the close
    // request and left no key.
    EXPECT_EQ(DrainKeys(), (std::vector<int>{TWKEY_F4, TWKEY_ALT}));
    EXPECT_EQ(closeRequests, 1);
}

TEST_F(InputTest, CommittedTextGivesOneCodePerCharacter) {
    // Three bytes make one code: E3 81 8B carries the bits 3, 01 and 0B, which join to 0x304B.
    TwHeadlessTypeText("\xE3\x81\x8B\xE3\x81\xAA\xE5\xAD\x97");  // three committed characters
    EXPECT_EQ(DrainChars(), (std::vector<int>{0x304B, 0x306A, 0x5B57}));
    // A character beyond 16 bits arrives as one code, 0x1F600, and not as a pair of surrogates.
    TwHeadlessTypeText("\xF0\x9F\x98\x80");
    EXPECT_EQ(DrainChars(), (std::vector<int>{0x1F600}));
    // Broken sequences are skipped, the characters around them kept.
    TwHeadlessTypeText(
        "a\xFF"
        "b\xE3\x81"
        "c\xE3");
    // The 'c' after the cut-off E3 81 survives, so a broken sequence must not swallow the byte
    // that ends it. The last E3 has nothing after it, and decoding has to stop at the end of the
    // text.
    EXPECT_EQ(DrainChars(), (std::vector<int>{'a', 'b', 'c'}));
}

// A code point has one form only: the other forms, surrogates and values above U+10FFFF are no
// characters, whatever a desktop hands over.
TEST_F(InputTest, CommittedTextOfNoValidFormGivesNoCharacter) {
    // Decoded blindly, these would give 0x2F, 0x41, 0xD800, 0x110000 and 0x1FFFFF. The literal is
    // cut into pieces because the letters b to f are hex digits and would otherwise extend the
    // escape before them.
    TwHeadlessTypeText(
        "a\xC0\xAF"          // '/' written long
        "b\xE0\x81\x81"      // 'A' written long
        "c\xED\xA0\x80"      // a surrogate
        "d\xF4\x90\x80\x80"  // above U+10FFFF
        "e\xF7\xBF\xBF\xBF"  // far above
        "f");
    EXPECT_EQ(DrainChars(), (std::vector<int>{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST_F(InputTest, SidedModifiersReadApartAndQueueTheCommonKey) {
    struct Case {
        int pressed, common, otherSide;
    };
    const Case cases[] = {
        {TWKEY_LEFT_SHIFT, TWKEY_SHIFT, TWKEY_RIGHT_SHIFT},
        {TWKEY_RIGHT_SHIFT, TWKEY_SHIFT, TWKEY_LEFT_SHIFT},
        {TWKEY_LEFT_CTRL, TWKEY_CTRL, TWKEY_RIGHT_CTRL},
        {TWKEY_RIGHT_CTRL, TWKEY_CTRL, TWKEY_LEFT_CTRL},
        {TWKEY_LEFT_ALT, TWKEY_ALT, TWKEY_RIGHT_ALT},
        {TWKEY_RIGHT_ALT, TWKEY_ALT, TWKEY_LEFT_ALT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed);
        TwHeadlessKeyDown(c.pressed);
        // One press queues one entry, the common key; the sided code shows up in the key state and
        // not in the queue.
        EXPECT_EQ(DrainKeys(), std::vector<int>{c.common});
        EXPECT_EQ(TwIsKeyDown(c.pressed), 1);
        EXPECT_EQ(TwIsKeyDown(c.common), 1);
        EXPECT_EQ(TwIsKeyDown(c.otherSide), 0);
        // The cases share one session without a reset, so the key must be let go here: a left
        // Shift still down would fail the next case, which expects that side up.
        TwHeadlessKeyUp(c.pressed);
        EXPECT_EQ(TwIsKeyDown(c.pressed), 0);
        EXPECT_EQ(TwIsKeyDown(c.common), 0);
    }
}

TEST_F(InputTest, KeyStateFollowsHeldKeysNotPresses) {
    // Repeats queue again but are one hold.
    TwHeadlessKeyDown(TWKEY_A);
    TwHeadlessKeyDown(TWKEY_A);
    TwHeadlessKeyDown(TWKEY_A);
    EXPECT_EQ(DrainKeys(), (std::vector<int>{TWKEY_A, TWKEY_A, TWKEY_A}));
    // One release ends the hold, although the key went down three times.
    TwHeadlessKeyUp(TWKEY_A);
    EXPECT_EQ(TwIsKeyDown(TWKEY_A), 0);
    // Either Enter holds ENTER; both shifts hold SHIFT until the last is let go.
    TwHeadlessScancodeDown(kScancodeKeypadEnter);
    TwHeadlessKeyDown(TWKEY_ENTER);
    TwHeadlessKeyUp(TWKEY_ENTER);
    // The main Enter is up again, but the keypad's Enter was pressed first and still holds the
    // shared key.
    EXPECT_EQ(TwIsKeyDown(TWKEY_ENTER), 1);
    TwHeadlessScancodeUp(kScancodeKeypadEnter);
    EXPECT_EQ(TwIsKeyDown(TWKEY_ENTER), 0);
    TwHeadlessKeyDown(TWKEY_LEFT_SHIFT);
    TwHeadlessKeyDown(TWKEY_RIGHT_SHIFT);
    TwHeadlessKeyUp(TWKEY_LEFT_SHIFT);
    EXPECT_EQ(TwIsKeyDown(TWKEY_SHIFT), 1);
    TwHeadlessKeyUp(TWKEY_RIGHT_SHIFT);
    EXPECT_EQ(TwIsKeyDown(TWKEY_SHIFT), 0);
}

TEST_F(InputTest, KeysWithoutCodeAndOutOfRangeReadUp) {
    TwHeadlessScancodeDown(kScancodePrintScreen);
    TwHeadlessWheel(120);
    // The wheel entry shows that the queue was taking keys, so the absence of Print Screen is a
    // real result and not a dead queue.
    EXPECT_EQ(DrainKeys(), std::vector<int>{TWKEY_WHEELUP});  // Print Screen queues nothing
    // The wheel key was queued a moment ago and still reads up, since a notch has no hold. 200, -1
    // and TWKEY_NUM_KEYS lie outside the valid codes and must answer 0 like the rest.
    for (const int key : {int{TWKEY_PRINTSCRN}, int{TWKEY_WHEELUP}, int{TWKEY_WHEELDOWN},
                          int{TWKEY_TENENTER}, int{TWKEY_CONTEXT}, 200, -1, int{TWKEY_NUM_KEYS}}) {
        EXPECT_EQ(TwIsKeyDown(key), 0) << key;
    }
}

TEST_F(InputTest, WithoutFocusKeysReadUpAndButtonsZeroButThePointerIsReal) {
    TwHeadlessKeyDown(TWKEY_A);
    TwHeadlessMouse(TWMOUSE_LBUTTONDOWN, 5, 6);
    // The press has to be taken out first; the reads below need an empty queue to show the present
    // state in place of the event.
    DrainMouse();
    TwHeadlessSetFocus(false);
    EXPECT_EQ(TwIsKeyDown(TWKEY_A), 0);
    EXPECT_EQ(ReadMouse(), (MouseRead{TWMOUSE_NONE, 0, 0, 0, 5, 6}));
    TwHeadlessSetFocus(true);
    // A was not pressed again. Losing focus only hides the held keys and buttons, and both show
    // once more when focus returns.
    EXPECT_EQ(TwIsKeyDown(TWKEY_A), 1);
    EXPECT_EQ(ReadMouse(), (MouseRead{TWMOUSE_NONE, 1, 0, 0, 5, 6}));
}

TEST_F(InputTest, MovesMergeUntilSomethingElseHappens) {
    TwHeadlessMouse(TWMOUSE_MOVE, 1, 1);
    TwHeadlessMouse(TWMOUSE_MOVE, 2, 2);
    TwHeadlessMouse(TWMOUSE_MOVE, 3, 3);
    EXPECT_EQ(DrainMouse(), (std::vector<MouseRead>{{TWMOUSE_MOVE, 0, 0, 0, 3, 3}}));

    TwHeadlessMouse(TWMOUSE_MOVE, 1, 1);
    TwHeadlessMouse(TWMOUSE_MOVE, 2, 2);
    TwHeadlessMouse(TWMOUSE_LBUTTONDOWN, 2, 2);
    TwHeadlessMouse(TWMOUSE_MOVE, 3, 3);
    TwHeadlessMouse(TWMOUSE_MOVE, 4, 4);
    TwHeadlessMouse(TWMOUSE_LBUTTONUP, 4, 4);
    // A move merges only into a move that is the newest entry, so the press splits the run in two.
    // The press stays at 2,2 and the drag to 4,4 follows it. Each entry carries the buttons as
    // they were at its time, which is why the second move reads the left button as down.
    EXPECT_EQ(DrainMouse(), (std::vector<MouseRead>{{TWMOUSE_MOVE, 0, 0, 0, 2, 2},
                                                    {TWMOUSE_LBUTTONDOWN, 1, 0, 0, 2, 2},
                                                    {TWMOUSE_MOVE, 1, 0, 0, 4, 4},
                                                    {TWMOUSE_LBUTTONUP, 0, 0, 0, 4, 4}}));

    // A modifier that changes between two moves keeps them apart.
    TwHeadlessMouse(TWMOUSE_MOVE, 1, 1);
    TwHeadlessKeyDown(TWKEY_SHIFT);
    TwHeadlessMouse(TWMOUSE_MOVE, 2, 2);
    // The Shift press goes to the key queue and adds no mouse entry, yet the second move no longer
    // merges into the first.
    EXPECT_EQ(DrainMouse().size(), 2u);
}

// Positions travel as 16 unsigned bits each, as the Windows message packs them: a position
// left of or above the window, or past 65535, comes out wrapped.
TEST_F(InputTest, MousePositionsKeepTheirLow16Bits) {
    struct Case {
        int x, y;
        int readX, readY;
    };
    // Keeping the low 16 bits turns -1 into 0xFFFF and -2 into 0xFFFE. 0x10005 loses its top bit
    // and reads 5, and 0x2FFFF reads 0xFFFF.
    const Case cases[] = {
        {639, 479, 639, 479},
        {-1, -2, 0xFFFF, 0xFFFE},
        {0x10000 + 5, 0x2FFFF, 5, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        TwHeadlessMouse(TWMOUSE_LBUTTONDOWN, c.x, c.y);
        // The release brings the button back up, so the next case starts from the same state.
        TwHeadlessMouse(TWMOUSE_LBUTTONUP, c.x, c.y);
        EXPECT_EQ(DrainMouse(),
                  (std::vector<MouseRead>{{TWMOUSE_LBUTTONDOWN, 1, 0, 0, c.readX, c.readY},
                                          {TWMOUSE_LBUTTONUP, 0, 0, 0, c.readX, c.readY}}));
    }
}

TEST_F(InputTest, WheelDistanceQueuesRoundedUpNotches) {
    struct Case {
        int distance;
        std::vector<int> keys;
    };
    // A notch is 120, and a part of one counts as a whole in its own direction: 30 gives one up,
    // -1 one down, -360 three down, and 0 gives none.
    const Case cases[] = {
        {120, {TWKEY_WHEELUP}},  {240, {TWKEY_WHEELUP, TWKEY_WHEELUP}},
        {30, {TWKEY_WHEELUP}},   {-360, {TWKEY_WHEELDOWN, TWKEY_WHEELDOWN, TWKEY_WHEELDOWN}},
        {-1, {TWKEY_WHEELDOWN}}, {0, {}},
    };
    for (const Case& c : cases) {
        TwHeadlessWheel(c.distance);
        EXPECT_EQ(DrainKeys(), c.keys) << c.distance;
    }
    // A huge distance fills the queue and stops there.
    TwHeadlessWheel(-2147483647 - 1);
    // The smallest int has no positive counterpart in int, so its size cannot be had by plain
    // negation. It stands for almost 18 million notches, of which the queue keeps 256.
    EXPECT_EQ(DrainKeys().size(), static_cast<size_t>(kQueueLength));
}

TEST_F(InputTest, FullQueuesDropNewEntriesAndKeepTheOld) {
    // The bound is inclusive: 257 rounds offer each queue one entry more than it holds.
    for (int i = 0; i <= kQueueLength; ++i) {
        // The keys run from A to Z and start over, so most presses are repeats of a held key,
        // which queue as well. This counts on the letter codes being consecutive.
        TwHeadlessKeyDown(TWKEY_A + i % 26);
        TwHeadlessTypeChar(0x100 + i);
        // Presses and releases do not merge as moves would, so each round offers one entry. x
        // carries the round number, which shows below that the entries kept are the oldest.
        TwHeadlessMouse(i % 2 == 0 ? TWMOUSE_RBUTTONDOWN : TWMOUSE_RBUTTONUP, i, 0);
    }
    const std::vector<int> keys = DrainKeys();
    const std::vector<int> chars = DrainChars();
    const std::vector<MouseRead> mouse = DrainMouse();
    // These sizes must stop the test when wrong, since the loop below indexes all three lists up
    // to kQueueLength.
    ASSERT_EQ(keys.size(), static_cast<size_t>(kQueueLength));
    ASSERT_EQ(chars.size(), static_cast<size_t>(kQueueLength));
    ASSERT_EQ(mouse.size(), static_cast<size_t>(kQueueLength));
    for (int i = 0; i < kQueueLength; ++i) {
        EXPECT_EQ(keys[i], TWKEY_A + i % 26);
        EXPECT_EQ(chars[i], 0x100 + i);
        EXPECT_EQ(mouse[i].x, i);
    }
}

// What the key handler saw of a key press queued in a pump: the key and character it read, and
// whether the key still read down and a mouse event waited (the events after it not yet taken).
struct KeyQueuedCall {
    int key, character;
    bool held, mouseQueued;
    bool operator==(const KeyQueuedCall&) const = default;
};

void PrintTo(const KeyQueuedCall& c, std::ostream* os) {
    *os << "{key " << c.key << " char " << c.character << (c.held ? " held" : " up")
        << (c.mouseQueued ? " mouse" : "") << "}";
}

// Taking the key and its character out on each call lets the next call see its own press. context
// is the test's list, which has to outlive the registration.
void RecordKeyQueued(void* context) {
    auto* calls = static_cast<std::vector<KeyQueuedCall>*>(context);
    const int key = TwReadKey();
    // A braced list is evaluated from left to right, so the character is read before the key state
    // and the mouse queue are asked.
    calls->push_back({key, TwReadChar(), TwIsKeyDown(key) != 0, TwMouseEventQueued()});
}

// A key press in a pump is heard of with the character that comes right after it, or as soon as
// something else comes, or when the pump ends; before anything later of the pump is taken.
TEST_F(InputTest, AKeyPressInAPumpIsHeardOfWithItsCharacterBeforeTheRest) {
    // The usual result: the key still down and no mouse event waiting, even where the same pump
    // goes on to release the key or press a button.
    const auto heard = [](int key, int character) {
        return KeyQueuedCall{key, character, true, false};
    };
    struct Case {
        const char* name;
        std::function<void()> pump;
        std::vector<KeyQueuedCall> calls;
    };
    // The handler runs before the event that ended the wait takes effect. F1 followed by its
    // release is therefore still held when heard, and a click after F1 is not yet queued, while a
    // click before it is. Text without a key press causes no call.
    const std::vector<Case> cases = {
        {"a key, its character and its release",
         [] {
             TwHeadlessKeyDown(TWKEY_A);
             TwHeadlessTypeChar('a');
             TwHeadlessKeyUp(TWKEY_A);
         },
         {heard(TWKEY_A, 'a')}},
        {"a key without a character, then its release",
         [] {
             TwHeadlessKeyDown(TWKEY_F1);
             TwHeadlessKeyUp(TWKEY_F1);
         },
         {heard(TWKEY_F1, 0)}},
        {"a key last in the pump", [] { TwHeadlessKeyDown(TWKEY_F1); }, {heard(TWKEY_F1, 0)}},
        {"a key with the character Windows makes for it",
         [] { TwHeadlessKeyDown(TWKEY_ENTER); },
         {heard(TWKEY_ENTER, 13)}},
        {"two keys, each with its character",
         [] {
             TwHeadlessKeyDown(TWKEY_A);
             TwHeadlessTypeText("a");
             TwHeadlessKeyDown(TWKEY_B);
             TwHeadlessTypeText("b");
         },
         {heard(TWKEY_A, 'a'), heard(TWKEY_B, 'b')}},
        {"a key, then a mouse event",
         [] {
             TwHeadlessKeyDown(TWKEY_F1);
             TwHeadlessMouse(TWMOUSE_LBUTTONDOWN, 5, 5);
         },
         {heard(TWKEY_F1, 0)}},
        {"a mouse event, then a key",
         [] {
             // This event comes before the key, so it is already in the queue when the handler
             // runs and mouseQueued is true.
             TwHeadlessMouse(TWMOUSE_LBUTTONDOWN, 5, 5);
             TwHeadlessKeyDown(TWKEY_F1);
         },
         {{TWKEY_F1, 0, true, true}}},
        {"an input method's text, no key", [] { TwHeadlessTypeText("\xE3\x81\x8B"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwHeadlessResetAll();
        TwOpenWindow(0, 0, 640, 480, true);
        std::vector<KeyQueuedCall> calls;
        TwSetKeyQueuedHandler(RecordKeyQueued, &calls);
        // The pump's events are only stored here; they are played when TwPollEvents runs, after
        // the handler is in place.
        TwHeadlessDuringNextPump(c.pump);
        TwPollEvents();
        EXPECT_EQ(calls, c.calls);
    }
    // Keys queued outside a pump are the next turn's, as they always were.
    std::vector<KeyQueuedCall> calls;
    // The list registered by the last case ended with its loop round, so the handler must be given
    // this one before the next pump.
    TwSetKeyQueuedHandler(RecordKeyQueued, &calls);
    TwHeadlessKeyDown(TWKEY_F2);
    TwPollEvents();
    EXPECT_TRUE(calls.empty());
    // The key is still in the queue, which confirms that the handler was not called, as it would
    // have read the key out.
    EXPECT_EQ(DrainKeys(), std::vector<int>{TWKEY_F2});
}

}  // namespace
