// The console of --type: lines counted as typing ends them, the time left at the pace so far,
// and the filter that holds back the per-key lines but never a line that matters.
#include "app/typing_progress.h"

#include <gtest/gtest.h>

#include <csignal>

#include "app/typing_source.h"

namespace {

std::u32string Text(const std::string& ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

TEST(TextProgress, CountsLinesAsTypingEndsThem) {
    struct Case {
        std::string text;
        int32_t lines;
        int64_t position;
        int32_t lineAtPosition;
    };
    const Case cases[] = {
        {"", 1, 0, 1},          {"AB", 1, 1, 1}, {"AB\r\nC", 2, 4, 2},  // CR LF is one line end
        {"AB\r\nC", 2, 3, 1},    // its LF still belongs to the first line
        {"A\rB\nC\n", 3, 4, 3},  // CR and LF alone end lines too; the last end starts none
        {"A\n\nB", 3, 2, 2},     // an empty line counts
    };
    for (const Case& c : cases) {
        const TextProgress progress(Text(c.text));
        EXPECT_EQ(progress.LineCount(), c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(progress.LineAt(c.position), c.lineAtPosition) << testing::PrintToString(c.text);
    }
}

TEST(TextProgress, SaysWhereItStandsAndTheTimeLeftAtThePaceSoFar) {
    const TextProgress progress(Text(std::string(99, 'x') + "\n" + std::string(100, 'y')));
    EXPECT_EQ(progress.Describe(0, 0), "Line 1 of 2, 0 of 200 characters, --:-- left");
    EXPECT_EQ(progress.Describe(50, 10000), "Line 1 of 2, 50 of 200 characters, 0:30 left");
    EXPECT_EQ(progress.Describe(100, 2000000), "Line 2 of 2, 100 of 200 characters, 33:20 left");
    EXPECT_EQ(progress.Describe(200, 70000), "Line 2 of 2, 200 of 200 characters, 0:00 left");
    // One of a kind reads as one.
    EXPECT_EQ(TextProgress(U"x").Describe(0, 0), "Line 1 of 1, 0 of 1 character, --:-- left");
    EXPECT_EQ(CountOf(1, "line") + ", " + CountOf(0, "line") + ", " + CountOf(2, "line"),
              "1 line, 0 lines, 2 lines");
    EXPECT_EQ(progress.TenthsDone(19), 0);
    EXPECT_EQ(progress.TenthsDone(20), 1);
    EXPECT_EQ(progress.TenthsDone(200), 10);
    EXPECT_EQ(TextProgress(U"").TenthsDone(0), 10);
    EXPECT_EQ(FormatDuration(3723000), "1:02:03");
}

// --type's last line and exit status, the same whether it typed the text itself or a running
// instance typed it: "Typed" and 0 only for a text sent whole.
TEST(TypeEnd, EachEndHasItsLineAndItsStatus) {
    struct Case {
        TypeEndReport report;
        const char* line;
        int status;
    };
    const Case cases[] = {
        {{TypeEnd::Typed, 120, 65000, "", 0}, "Typed 120 characters, 40 lines, in 1:05.", 0},
        {{TypeEnd::Interrupted, 7, 0, "", SIGINT}, "Typing stopped at line 3 of 40.", 130},
        {{TypeEnd::Interrupted, 7, 0, "", SIGTERM}, "Typing stopped at line 3 of 40.", 143},
        {{TypeEnd::TransceiverFailed, 7, 0, "", 0},
         "Typing stopped after 7 of 120 characters: the transceiver failed.",
         1},
        {{TypeEnd::StoppedByInstance, 7, 0, "", 0},
         "Typing stopped at line 3 of 40 by the running instance.",
         1},
        {{TypeEnd::Replaced, 7, 0, TypingSourceWords(TypingSource::Web), 0},
         "Typing replaced at line 3 of 40 by a text from the web panel.",
         1},
        {{TypeEnd::Replaced, 7, 0, TypingSourceWords(TypingSource::Panel), 0},
         "Typing replaced at line 3 of 40 by a text from the panel.",
         1},
    };
    std::string text;
    for (int line = 0; line < 40; ++line) {
        text += "ab\n";
    }
    const TextProgress progress(Text(text));
    ASSERT_EQ(progress.Characters(), 120);
    for (const Case& c : cases) {
        EXPECT_EQ(TypeEndLine(progress, c.report), c.line);
        EXPECT_EQ(TypeEndExitStatus(c.report), c.status) << c.line;
    }
    // One of each reads as one.
    EXPECT_EQ(TypeEndLine(TextProgress(U"x"), {TypeEnd::Typed, 1, 0, "", 0}),
              "Typed 1 character, 1 line, in 0:00.");
}

}  // namespace
