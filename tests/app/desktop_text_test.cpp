// The desktop's sources of typed text, through the headless backend.
#include "app/desktop_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "window/tw_headless.h"

namespace {

// Presets the chooser's answer, opens it and takes the path in a second call, with the working
// directory read before and after; then checks the bytes a clipboard text is reduced to.
TEST(ChooseFileToType, LeavesTheWorkingDirectoryAsItWas) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    TwHeadlessSetChosenFile("/somewhere/else.txt");
    ASSERT_TRUE(OpenFileChooserToType());
    std::string path;
    EXPECT_TRUE(TakeChosenFileToType(path));
    EXPECT_EQ(path, "/somewhere/else.txt");
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
    TwHeadlessResetAll();
}

TEST(ReadClipboardText, ReducesWhatTheDesktopHolds) {
    TwHeadlessSetClipboardText("x\xc3\xa9");
    // C3 A9 is one character in UTF-8, é, so its two bytes give one blank; a 0 ends the list.
    EXPECT_EQ(ReadClipboardText(), (std::vector<uint8_t>{'x', ' ', 0}));
    TwHeadlessSetClipboardText("");
    EXPECT_EQ(ReadClipboardText(), (std::vector<uint8_t>{0}));
    TwHeadlessResetAll();
}

}  // namespace
