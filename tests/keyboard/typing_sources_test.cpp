#include "keyboard/typing_sources.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A fresh directory for the test's files, removed afterwards.
class TypingFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/fm77av_typing_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override {
        std::string command = "rm -rf '" + directory + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string PathOf(const char* name) const { return directory + "/" + name; }
    std::string Write(const char* name, const std::string& content) const {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string directory;
};

TEST_F(TypingFilesTest, ReadsARegularFileByteForByte) {
    const char raw[] = "AB\r\nC\0\xff\\\\\\PF1";
    const std::string content(raw, sizeof raw - 1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileToType(Write("text.txt", content).c_str(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
}

TEST_F(TypingFilesTest, AnEmptyFileReadsAsNoBytes) {
    std::vector<uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(ReadFileToType(Write("empty.txt", "").c_str(), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(TypingFilesTest, RefusedPathsSayWhyOnTheConsole) {
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = PathOf("large.txt");
    {
        const int fd = open(large.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Sparse: no disk space is used.
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxTypingFileBytes + 1)), 0);
        close(fd);
    }
    struct Case {
        std::string path;
        const char* reason;
    };
    // clang-format off
    const Case cases[] = {
        {PathOf("missing.txt"), "No such file or directory"},
        {directory, "not a regular file"},
        {fifo, "not a regular file"},  // must not wait for a writer
        {"/dev/null", "not a regular file"},
        {large, "too large"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes{1};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReadFileToType(c.path.c_str(), bytes)) << c.path;
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find(c.path), std::string::npos) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
        EXPECT_TRUE(bytes.empty()) << c.path;
    }
}

TEST_F(TypingFilesTest, AFileOfTheLimitIsReadAndOneByteMoreIsRefused) {
    const std::string path = PathOf("limit.txt");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Sparse: no disk space is used, and the bytes read are zeros.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxTypingFileBytes)), 0);
    std::vector<uint8_t> bytes;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReadFileToType(path.c_str(), bytes));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bytes.size(), kMaxTypingFileBytes);

    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxTypingFileBytes + 1)), 0);
    close(fd);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadFileToType(path.c_str(), bytes));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot type " + path + ": the file is too large to type\n");
    EXPECT_TRUE(bytes.empty());
}

TEST_F(TypingFilesTest, AFileThatCannotBeReadIsRefused) {
    std::vector<uint8_t> bytes;
    // Opens as a regular file but cannot be read at offset 0, even for root.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadFileToType("/proc/self/mem", bytes));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("/proc/self/mem"), std::string::npos);
    if (geteuid() != 0) {
        const std::string locked = Write("locked.txt", "secret");
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReadFileToType(locked.c_str(), bytes));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Permission denied"),
                  std::string::npos);
    }
}

TEST(ReduceClipboardText, Cases) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string expected;  // without the appended zero byte
    };
    // clang-format off
    const Case cases[] = {
        {"ASCII kept", "AB\r\nC~\t", "AB\r\nC~\t"},
        {"a two-byte character is one blank", "caf\xc3\xa9!", "caf !"},
        {"a BMP character of three bytes is one blank", "\xe3\x81\x82x", " x"},
        {"a character outside the BMP is two blanks", "a\xf0\x9f\x98\x80" "b", "a  b"},
        {"the text stops at a zero", std::string("ab\0cd", 5), "ab"},
        {"each invalid byte is one blank", "a\xff\x80z", "a  z"},
        {"a truncated sequence is one blank per byte", "a\xe3\x81", "a  "},
        {"an overlong form is invalid", "\xc0\xaf", "  "},
        {"a surrogate is invalid", "\xed\xa0\x80", "   "},
        {"empty", "", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<uint8_t> expected(c.expected.begin(), c.expected.end());
        expected.push_back(0);
        EXPECT_EQ(ReduceClipboardText(c.utf8), expected) << c.name;
    }
}

}  // namespace
