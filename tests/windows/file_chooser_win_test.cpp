// The open-file dialog on a thread of its own: opening it returns at once, its end wakes the
// loop's wait, its answer is taken once, and closing it never keeps the loop waiting.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tw_file_chooser.h"

namespace {

TEST(FileChooserThread, TheDialogsEndWakesTheWaitAndItsAnswerIsTakenOnce) {
    ASSERT_TRUE(TwStartFileChooser("Select File", "C:\\", 0));
    EXPECT_TRUE(TwFileChooserRunning());
    EXPECT_FALSE(TwStartFileChooser("Select File", "C:\\", 0)) << "one at a time";
    const HANDLE ended = reinterpret_cast<HANDLE>(TwFileChooserWaitHandle());
    ASSERT_NE(ended, nullptr);
    // Without a display (Wine in CI) the dialog cannot open and its thread ends at once, as a
    // cancel; on a desktop it stays open until closed.
    if (WaitForSingleObject(ended, 2000) == WAIT_OBJECT_0) {
        std::string path = "unchanged";
        EXPECT_TRUE(TwFileChooserEnded(path));
        EXPECT_EQ(path, "");
        EXPECT_FALSE(TwFileChooserEnded(path)) << "once";
    } else {
        const ULONGLONG closing = GetTickCount64();
        TwStopFileChooser();
        EXPECT_LT(GetTickCount64() - closing, 1000u);
    }
    EXPECT_FALSE(TwFileChooserRunning());
    EXPECT_EQ(TwFileChooserWaitHandle(), -1);
}

}  // namespace
