// Automatic typing with a driven clock: what each step types and when. The link stays
// Disconnected; the test empties the scheduler's queue after each step as a ready link would.
#include <fstream>
#include <string>
#include <vector>

#include "keyboard/keyboard_events.h"
#include "keyboard/text_to_type.h"
#include "keyboard/typing_sources.h"
#include "keyboard_app_fixture.h"
#include "support/event_recorder.h"

namespace {

using namespace Fm77av;

// One stroke and the time it was typed. The defaulted comparison lets a whole run be checked
// against a list with a single EXPECT_EQ.
struct Typed {
    std::string stroke;  // "A", "shift A"
    int64_t ms;          // since typing started
    bool operator==(const Typed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a failed list as "shift A@50"
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Typed& typed) {
    return out << typed.stroke << "@" << typed.ms;
}

// Copies by iterator range, so a zero byte inside the text is kept and no closing zero is added: a
// std::string of length 3 holding a, zero, b gives three bytes.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class AutomaticTyping : public KeyboardAppTest {
  protected:
    // The queued events of one step as one stroke.
    std::string StrokeText() const {
        // Only presses count; releases are skipped. LEFT_SHIFT becomes a prefix, so a shift press
        // followed by A reads "shift A", and a queue without presses gives an empty string.
        std::string text;
        for (const KeyEvent& event : app->Scheduler().QueuedEvents()) {
            if (event.press && event.code == LEFT_SHIFT) {
                text += "shift ";
            } else if (event.press) {
                text += KeyName(event.code);
            }
        }
        return text;
    }

    // Runs 1-ms frames until typing stops (or `limitMs` passes), as the main loop calls it.
    std::vector<Typed> TypeAll(int64_t limitMs = 20000) {
        std::vector<Typed> typed;
        // Times count from this call, not from Start, so the two agree only when the clock has not
        // moved in between.
        const int64_t start = TwNow();
        stoppedAtMs = -1;
        for (int64_t ms = 1; ms <= limitMs; ++ms) {
            TwAdvanceDrivenClockMs(1);
            // Typing that ended in an earlier frame leaves the loop here. If none was running at
            // the call, the first frame leaves with an empty list and stoppedAtMs still at -1.
            if (!app->Typer().IsTyping()) {
                break;
            }
            app->Typer().Step();
            // The queue has to be emptied at once: the typer waits for an empty queue, and events
            // left in it would be recorded again in each following frame.
            if (app->Scheduler().PendingEventCount() != 0) {
                typed.push_back({StrokeText(), (TwNow() - start) / kTwTicksPerMs});
                app->Scheduler().Reset();
            }
            // Checked right after the step, so the end gets the time of the step that reached it.
            // That step may also have typed a stroke, as a closing KANA does.
            if (!app->Typer().IsTyping()) {
                stoppedAtMs = (TwNow() - start) / kTwTicksPerMs;
            }
        }
        return typed;
    }

    // Set by TypeAll: milliseconds from its call to the step that ended typing, or -1 when the
    // limit came first.
    int64_t stoppedAtMs = -1;
};

TEST_F(AutomaticTyping, StepsByTheRules) {
    // The times follow from a 50 ms step. With a line delay of 500, a RETURN at 150 puts the next
    // step at 150 + 50 + 500 = 700, even when that step only finds the end of the text. A step
    // that types nothing still uses its 50 ms, so the X after WAIT comes at 100.
    struct Case {
        const char* name;
        std::string text;
        int32_t lineDelay;
        std::vector<Typed> typed;
        int64_t stoppedAtMs;  // the step that reaches the final zero byte
    };
    // clang-format off
    const Case cases[] = {
        {"CR LF with the line delay",
         "AB\r\nC",
         500,
         {{"shift A", 50}, {"shift B", 100}, {"RETURN", 150}, {"shift C", 700}},
         750},
        {"CR LF without the line delay",
         "AB\r\nC",
         0,
         {{"shift A", 50}, {"shift B", 100}, {"RETURN", 150}, {"shift C", 200}},
         250},
        {"CR alone", "a\rb", 500, {{"A", 50}, {"RETURN", 100}, {"B", 650}}, 700},
        {"LF alone ends a line as CR does",
         "a\nb",
         500,
         {{"A", 50}, {"RETURN", 100}, {"B", 650}},
         700},
        {"two LF are two line ends",
         "a\n\nb",
         0,
         {{"A", 50}, {"RETURN", 100}, {"RETURN", 150}, {"B", 200}},
         250},
        {"CR, then CR LF", "\r\r\n", 0, {{"RETURN", 50}, {"RETURN", 100}}, 150},
        {"WAIT lets one step pass", "\\\\\\WAITx", 0, {{"X", 100}}, 150},
        {"a key name", "\\\\\\PF1", 0, {{"PF1", 50}}, 100},
        {"a key name before CR", "\\\\\\CLS\r\n", 500, {{"CLS", 50}, {"RETURN", 100}}, 650},
        {"a key name ends at a backslash",
         "\\\\\\HOME\\\\\\DEL",
         0,
         {{"HOME", 50}, {"DEL", 100}},
         150},
        {"three backslashes before no key name",
         "\\\\\\xy",
         0,
         {{"YEN", 50}, {"YEN", 100}, {"YEN", 150}, {"X", 200}, {"Y", 250}},
         300},
        {"names are case-sensitive and need a terminator",
         "\\\\\\pf1 ",
         0,
         {{"YEN", 50},
          {"YEN", 100},
          {"YEN", 150},
          {"P", 200},
          {"F", 250},
          {"NUM_1", 300},
          {"MID_SPACE", 350}},
         400},
        {"a zero byte takes a step", std::string("a\0b", 3), 0, {{"A", 50}, {"B", 150}}, 200},
        {"bytes without a stroke take a step",
         "a\x7f\xc3"
         "b",
         0,
         {{"A", 50}, {"B", 200}},
         250},
        {"clipboard text ends in two zero bytes", "", 0, {}, 50},
    };
    // clang-format on
    for (const Case& c : cases) {
        app->Typer().Start(Bytes(c.text), c.lineDelay);
        // TypeAll has to run first, because it sets the stoppedAtMs that the next check reads.
        EXPECT_EQ(TypeAll(), c.typed) << c.name;
        EXPECT_EQ(stoppedAtMs, c.stoppedAtMs) << c.name;
    }
}

TEST_F(AutomaticTyping, ClipboardTextEndsInTwoZeroBytes) {
    app->Typer().Start(ReduceClipboardText("ab"), 500);
    EXPECT_EQ(ReduceClipboardText("ab"), (std::vector<uint8_t>{'a', 'b', 0}));
    // Four bytes: a, b, the zero from ReduceClipboardText and the one the typer appends.
    EXPECT_EQ(app->Typer().Length(), 4) << "the typer's own closing zero after the text's";
    EXPECT_EQ(TypeAll(), (std::vector<Typed>{{"A", 50}, {"B", 100}}));
    // A at 50, B at 100, the text's zero at 150 and the typer's own at 200, which ends typing. The
    // delay of 500 has no effect, since the text has no line end.
    EXPECT_EQ(stoppedAtMs, 200);
}

TEST_F(AutomaticTyping, WaitsForAnEmptyQueueAndTellsEachCharacter) {
    app->Typer().Start(Bytes("ab"), 0);
    EventRecorder<KeyboardEvent> told;
    TwAdvanceDrivenClockMs(50);
    app->Typer().Step();
    // An unshifted character queues two events, its press and its release.
    ASSERT_EQ(app->Scheduler().PendingEventCount(), 2u);
    // While the link holds the queue back, steps pass without typing.
    for (int i = 0; i < 150; ++i) {
        TwAdvanceDrivenClockMs(1);
        app->Typer().Step();
    }
    EXPECT_EQ(app->Scheduler().PendingEventCount(), 2u);
    // The waiting steps tell nothing: 'a' was told once, in the step that typed it, and 'b' is
    // told only when its own turn comes.
    EXPECT_EQ(told.Take(), (std::vector<KeyboardEvent>{CharacterTranslated{'a'}}));
    TwAdvanceDrivenClockMs(10);  // 210 ms: the queue drains; the last step was at 200 ms
    app->Scheduler().Reset();
    // Steps kept their 50 ms beat while the queue was held back (100, 150, 200), so B comes at 250
    // ms, which is 40 ms after this call at 210.
    EXPECT_EQ(TypeAll(), (std::vector<Typed>{{"B", 40}}));
    EXPECT_EQ(told.Take(), (std::vector<KeyboardEvent>{CharacterTranslated{'b'}}));
}

TEST_F(AutomaticTyping, AStartWhileTypingBeginsAgain) {
    app->Typer().Start(Bytes("abc"), 0);
    // The 60 ms limit leaves typing under way, 10 ms after A and 40 ms before B would come.
    EXPECT_EQ(TypeAll(60), (std::vector<Typed>{{"A", 50}}));
    app->Typer().Start(Bytes("xy"), 0);
    EXPECT_EQ(app->Typer().Position(), 0);
    // X takes a full 50 ms, not the 40 left of the old step, so a new start restarts the step
    // timer as well as the position.
    EXPECT_EQ(TypeAll(), (std::vector<Typed>{{"X", 50}, {"Y", 100}}));
}

TEST_F(AutomaticTyping, ACancelledDialogOrARefusedFileStopsTyping) {
    // The empty path is what a cancelled dialog gives; "/" exists but is a directory, so it cannot
    // be read as a file.
    for (const char* path : {"", "/"}) {
        app->Typer().Start(Bytes("abc"), 500);
        ASSERT_TRUE(app->Typer().IsTyping());
        TwAdvanceDrivenClockMs(7);
        // A refused start drops the text that was being typed, and the 500 passed here is not kept
        // either: the line delay reads 0 afterwards.
        app->StartTypingFile(path, 500);
        EXPECT_FALSE(app->Typer().IsTyping()) << path;
        EXPECT_EQ(app->Typer().Length(), 0) << path;
        EXPECT_EQ(app->Typer().Position(), 0) << path;
        EXPECT_EQ(app->Typer().LineDelayMs(), 0) << path;
    }
}

// A turn of the KANA lock is a step of its own, the one that puts it back at the end included;
// a character the FM77AV cannot type takes none.
TEST_F(AutomaticTyping, KanaTurnsTakeAStepAndUntypableCharactersNone) {
    struct Case {
        const char* name;
        TextToType prepared;
        std::vector<Typed> typed;
        int64_t stoppedAtMs;
    };
    const std::vector<uint8_t> file = Bytes("a漢ア");
    // In the file case 漢 takes no step, and the closing KANA falls in the step that reaches the
    // end, so both read 200. The clipboard's own zero uses the step at 150. In the last case
    // \\\KANA has already turned the lock on, so ア needs no turn of its own before the 3 key.
    const Case cases[] = {
        {"a file",
         FileTextToType(file),
         {{"A", 50}, {"KANA", 100}, {"3", 150}, {"KANA", 200}},
         200},
        {"the clipboard, with its own closing zero",
         ClipboardTextToType("テ"),
         {{"KANA", 50}, {"W", 100}, {"KANA", 200}},
         200},
        {"\\\\\\KANA turns the lock too",
         FileTextToType(Bytes("\\\\\\KANA\\\\\\WAITア")),
         {{"KANA", 50}, {"3", 150}, {"KANA", 200}},
         200},
    };
    for (const Case& c : cases) {
        app->Typer().StartText(c.prepared.text, 0);
        EXPECT_EQ(TypeAll(), c.typed) << c.name;
        EXPECT_EQ(stoppedAtMs, c.stoppedAtMs) << c.name;
        // The lock must end off, also because the next case runs on the same scheduler and expects
        // to begin with it off.
        EXPECT_FALSE(app->Scheduler().KanaLockOn()) << c.name;
    }
}

// A character the FM77AV cannot type ends a key name, as the end of the text does, whether the
// text is left without it (a file, the socket, the web) or has a blank for it (the clipboard).
TEST_F(AutomaticTyping, AnUntypableCharacterEndsAKeyNameFromEverySource) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Typed> fromFile;
        std::vector<Typed> fromClipboard;
    };
    // What \\\PF1 types when it is not taken as a key name: a YEN for each backslash, then the
    // capitals with shift and the digit without.
    const std::vector<Typed> asCharacters = {{"YEN", 50},      {"YEN", 100},     {"YEN", 150},
                                             {"shift P", 200}, {"shift F", 250}, {"NUM_1", 300}};
    std::vector<Typed> asCharactersThenBlank = asCharacters;
    asCharactersThenBlank.push_back({"MID_SPACE", 350});
    const Case cases[] = {
        {"at the end", "\\\\\\PF1漢", {{"PF1", 50}}, {{"PF1", 50}, {"MID_SPACE", 100}}},
        {"before a letter",
         "\\\\\\PF1漢字x",
         {{"PF1", 50}, {"X", 100}},
         {{"PF1", 50}, {"MID_SPACE", 100}, {"MID_SPACE", 150}, {"X", 200}}},
        {"a blank still ends none", "\\\\\\PF1 ", asCharactersThenBlank, asCharactersThenBlank},
        {"nor one after no key name",
         "\\\\\\PFX漢",
         {{"YEN", 50},
          {"YEN", 100},
          {"YEN", 150},
          {"shift P", 200},
          {"shift F", 250},
          {"shift X", 300}},
         {{"YEN", 50},
          {"YEN", 100},
          {"YEN", 150},
          {"shift P", 200},
          {"shift F", 250},
          {"shift X", 300},
          {"MID_SPACE", 350}}},
    };
    for (const Case& c : cases) {
        const TextToType file = FileTextToType(Bytes(c.text));
        // keyNameEnds must go along with the text. With 漢字 left out, \\\PF1漢字x reads \\\PF1x,
        // where nothing in the text itself shows that the name ended before the x.
        app->Typer().StartText(file.text, 0, file.keyNameEnds);
        EXPECT_EQ(TypeAll(), c.fromFile) << c.name << ", from a file";
        const TextToType clipboard = ClipboardTextToType(c.text);
        // Here 漢 has become a blank, and a blank the user wrote ends no key name; keyNameEnds is
        // what tells the two apart.
        app->Typer().StartText(clipboard.text, 0, clipboard.keyNameEnds);
        EXPECT_EQ(TypeAll(), c.fromClipboard) << c.name << ", from the clipboard";
    }
}

TEST_F(AutomaticTyping, TypesAFileWithLinuxLineEnds) {
    // A writable array, because mkdtemp replaces the XXXXXX in place.
    char directory[] = "/tmp/fm77av_autotype_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/listing.bas";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before StartTypingFile reads it.
    std::ofstream(path, std::ios::binary) << "1\n2\\\\\\PF1漢x";
    app->StartTypingFile(path, 500);
    EXPECT_EQ(TypeAll(),
              (std::vector<Typed>{
                  {"NUM_1", 50}, {"RETURN", 100}, {"NUM_2", 650}, {"PF1", 700}, {"X", 750}}));
    // The file goes first, since rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(directory);
}

}  // namespace
