// The window rules above the backend, the clock and the process helpers, through the headless
// backend. Rules that end the process run in a child (death tests).
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

// The window, its close handler and the chooser live behind free functions and not in the fixture,
// so they would carry over into the next test. Resetting on both sides gives each test a start
// without a window.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { TwHeadlessResetAll(); }
    void TearDown() override { TwHeadlessResetAll(); }
};

using WindowDeathTest = WindowTest;

TEST_F(WindowTest, ExposureIsReportedOnceAfterOpeningAndAfterEachRequest) {
    EXPECT_EQ(TwCheckExposure(), 0);
    TwOpenWindow(0, 0, 640, 480, true);
    EXPECT_EQ(TwCheckExposure(), 1);
    EXPECT_EQ(TwCheckExposure(), 0);
    TwHeadlessExpose();
    // Two requests before one poll are expected to merge into a single report: the next check
    // gives 1 and the one after it 0.
    TwHeadlessExpose();
    TwPollEvents();
    EXPECT_EQ(TwCheckExposure(), 1);
    EXPECT_EQ(TwCheckExposure(), 0);
}

TEST_F(WindowTest, WindowSizeIsTheClientSizeAskedFor) {
    // Starting at -1 lets the 0 below prove that the call wrote a size even without a window.
    int width = -1;
    int height = -1;
    TwGetWindowSize(width, height);
    EXPECT_EQ(width, 0);  // no window yet
    TwOpenWindow(0, 0, 640, 480, true);
    TwGetWindowSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

// Handed to the close handler by pointer, so it must outlive every close request made while it is
// registered.
struct CloseCounter {
    int calls = 0;
    bool answer = false;
};

// The returned answer decides the close: false keeps the window, true lets the process end.
bool CountClose(void* context) {
    auto* counter = static_cast<CloseCounter*>(context);
    ++counter->calls;
    return counter->answer;
}

TEST_F(WindowTest, CloseHandlerAnsweringFalseKeepsWindowAndProgram) {
    TwOpenWindow(0, 0, 640, 480, true);
    CloseCounter counter;
    TwSetCloseWindowHandler(CountClose, &counter);
    TwHeadlessRequestClose();
    // The second request shows that a refusal leaves the handler registered.
    TwHeadlessRequestClose();
    EXPECT_EQ(counter.calls, 2);
    int width = 0;
    int height = 0;
    TwGetWindowSize(width, height);
    EXPECT_EQ(width, 640);
    // There is no result to compare: in the single-buffered mode this call ends the process, so
    // returning from it is the check.
    TwSwapBuffers();  // still a double-buffered window
}

// EXPECT_EXIT runs its statement in a child process, so the window opened here survives each exit
// and the three cases can follow one another. For the same reason the counters in this process
// stay at 0.
TEST_F(WindowDeathTest, CloseWithoutObjectionEndsTheProcessWithStatusZero) {
    TwOpenWindow(0, 0, 640, 480, true);
    EXPECT_EXIT(TwHeadlessRequestClose(), ::testing::ExitedWithCode(0), "");
    CloseCounter yes{0, true};
    TwSetCloseWindowHandler(CountClose, &yes);
    EXPECT_EXIT(TwHeadlessRequestClose(), ::testing::ExitedWithCode(0), "");
    // This handler would refuse the close, so the exit below shows that the null handler has
    // replaced it.
    CloseCounter no{0, false};
    TwSetCloseWindowHandler(CountClose, &no);
    TwSetCloseWindowHandler(nullptr, nullptr);  // default closing again
    EXPECT_EXIT(TwHeadlessRequestClose(), ::testing::ExitedWithCode(0), "");
}

// The patterns are matched against the child's standard error and anchored at both ends, so any
// further output fails the test.
TEST_F(WindowDeathTest, FatalErrorsEndWithStatusOneAndTheirText) {
    TwOpenWindow(0, 0, 640, 480, true);
    EXPECT_EXIT(TwOpenWindow(0, 0, 640, 480, true), ::testing::ExitedWithCode(1),
                "^Error! Window already exists\\.\n$");
    // The failed second open happened in the child; here the first window still exists and must go
    // before another can be opened.
    TwHeadlessResetAll();
    TwOpenWindow(0, 0, 640, 480, false);
    EXPECT_EXIT(TwSwapBuffers(), ::testing::ExitedWithCode(1),
                "^Error! TwSwapBuffers used in the single-buffered mode\\.\n$");
}

TEST_F(WindowTest, SleepOfZeroOrLessReturnsAndAPositiveSleepWaits) {
    TwSleep(0);
    TwSleep(-5);  // a hang here would be a negative time taken as a huge one
    const int64_t before = TwNow();
    TwSleep(2);
    // Only a lower bound is checked, since a busy machine may wake the process late.
    EXPECT_GE(TwNow() - before, 2 * kTwTicksPerMs);
    // A wake-up time already past returns at once; a future one is waited for.
    TwSleepUntil(before);
    const int64_t start = TwNow();
    TwSleepUntil(start + 3 * kTwTicksPerMs);
    EXPECT_GE(TwNow() - start, 3 * kTwTicksPerMs);
}

TEST_F(WindowTest, DrivenClockHoldsUntilAdvancedAndRealClockMovesOn) {
    const int64_t real = TwNow();
    EXPECT_GT(real, 0);
    TwAdvanceDrivenClockMs(10);  // drives from the real time on
    const int64_t driven = TwNow();
    EXPECT_GE(driven, real + 10 * kTwTicksPerMs);
    // Two reads can be relied on to be equal only while the clock is held.
    EXPECT_EQ(TwNow(), driven);
    // Setting takes ticks but advancing takes milliseconds, hence 1000 + 5 * kTwTicksPerMs below.
    TwSetDrivenClock(1000);
    TwAdvanceDrivenClockMs(5);
    EXPECT_EQ(TwNow(), 1000 + 5 * kTwTicksPerMs);
    TwUseRealClock();
    EXPECT_GE(TwNow(), real);
}

TEST_F(WindowTest, ChangeToProgramDirGoesToTheExecutablesDirectory) {
    char executable[PATH_MAX] = {};
    // readlink writes no terminating zero; the zeroed buffer and the size one short of it supply
    // one.
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    std::string expected(executable);
    // Cuts from the last slash on: /a/b/test becomes /a/b.
    expected.erase(expected.rfind('/'));
    char previous[PATH_MAX] = {};
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // Starting from the root makes the change visible even when the test was launched from its own
    // folder.
    ASSERT_EQ(chdir("/"), 0);
    TwChangeToProgramDir();
    char now[PATH_MAX] = {};
    ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
    EXPECT_EQ(std::string(now), expected);
    // The working directory belongs to the whole process, so later tests need it put back.
    ASSERT_EQ(chdir(previous), 0);
}

// A chooser that is asked: "Select File", then what it answers.
std::string Chosen() {
    // Keeps three outcomes apart: "not answered" if opening or taking fails, "no answer" if the
    // take succeeds without writing a path, otherwise the path itself, which is empty when no file
    // was set.
    std::string path = "no answer";
    if (!TwOpenFileChooser("Select File", "/tmp") || !TwTakeFileChooserAnswer(path)) {
        return "not answered";
    }
    return path;
}

TEST_F(WindowTest, HeadlessDesktopAnswersWhatTheScriptSet) {
    EXPECT_EQ(TwGetClipboardText(), "");
    EXPECT_EQ(Chosen(), "");
    TwHeadlessSetClipboardText("10 PRINT \xE3\x81\x8B");
    TwHeadlessSetChosenFile("/home/user/type me.txt");
    EXPECT_EQ(TwGetClipboardText(), "10 PRINT \xE3\x81\x8B");
    EXPECT_EQ(Chosen(), "/home/user/type me.txt");
}

// One chooser at a time; one held open answers nothing until let go, or is closed unanswered.
TEST_F(WindowTest, HeadlessChooserHeldOpenAnswersWhenLetGoOrNotAtAll) {
    TwHeadlessSetChosenFile("/home/user/a.txt");
    TwHeadlessHoldChooserOpen(true);
    ASSERT_TRUE(TwOpenFileChooser("Select File", "/tmp"));
    EXPECT_FALSE(TwOpenFileChooser("Select File", "/tmp"));
    std::string path;
    EXPECT_FALSE(TwTakeFileChooserAnswer(path));
    EXPECT_TRUE(TwFileChooserIsOpen());
    TwHeadlessHoldChooserOpen(false);
    EXPECT_TRUE(TwTakeFileChooserAnswer(path));
    EXPECT_EQ(path, "/home/user/a.txt");
    EXPECT_FALSE(TwTakeFileChooserAnswer(path)) << "once";

    // The chosen file is still set from above, so the failing take at the end shows that closing
    // dropped the answer, even after the hold is released.
    TwHeadlessHoldChooserOpen(true);
    ASSERT_TRUE(TwOpenFileChooser("Select File", "/tmp"));
    TwCloseFileChooser();
    EXPECT_FALSE(TwFileChooserIsOpen());
    // Only the chooser closed here counts; the one that answered earlier does not.
    EXPECT_EQ(TwHeadlessChoosersClosed(), 1);
    TwHeadlessHoldChooserOpen(false);
    EXPECT_FALSE(TwTakeFileChooserAnswer(path));
}

}  // namespace
