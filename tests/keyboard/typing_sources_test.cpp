/*
 * Checks the two sources of text to type: files read whole and clipboard text reduced to plain
 * bytes. A file that is accepted comes back byte for byte. One that is refused makes
 * ReadFileToType return false, tells a single FileCannotBeTyped with the reason and leaves the
 * byte vector empty. The file tests work in a temporary directory of their own, while the
 * clipboard cases need no file.
 */
#include "keyboard/typing_sources.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "keyboard/keyboard_events.h"
#include "support/event_recorder.h"

namespace {

// What refusing a file told: one FileCannotBeTyped.
FileCannotBeTyped RefusalOf(const std::string& path, std::vector<uint8_t>& bytes) {
    // Starts as true so that the check below fails if the recorded call never runs.
    bool read = true;
    const std::vector<KeyboardEvent> told =
        EventsOf<KeyboardEvent>([&] { read = ReadFileToType(path.c_str(), bytes); });
    EXPECT_FALSE(read) << path;
    EXPECT_EQ(told.size(), 1u) << path;
    // A failed EXPECT does not stop the function, so an empty list must not be indexed. A default
    // refusal is returned then, and also when the event is of another kind.
    const auto* refused = told.empty() ? nullptr : std::get_if<FileCannotBeTyped>(&told[0]);
    return refused != nullptr ? *refused : FileCannotBeTyped{};
}

// A fresh directory for the test's files, removed afterwards.
class TypingFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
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
        // The stream is a temporary, closed at the end of this statement, so the content is
        // written out before the caller reads the file. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string directory;
};

TEST_F(TypingFilesTest, ReadsARegularFileByteForByte) {
    const char raw[] = "AB\r\nC\0\xff\\\\\\PF1";
    // The array size counts the closing zero, hence the 1 taken off. Giving the length keeps the
    // zero in the middle, where a plain conversion would stop.
    const std::string content(raw, sizeof raw - 1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileToType(Write("text.txt", content).c_str(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
}

TEST_F(TypingFilesTest, AnEmptyFileReadsAsNoBytes) {
    // Filled beforehand, to show that a successful read replaces old content instead of adding to
    // it.
    std::vector<uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(ReadFileToType(Write("empty.txt", "").c_str(), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(TypingFilesTest, RefusedPathsTellWhy) {
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = PathOf("large.txt");
    {
        // One byte over the limit is the smallest size that is refused.
        const int fd = open(large.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Sparse: no disk space is used.
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxTypingFileBytes + 1)), 0);
        close(fd);
    }
    struct Case {
        std::string path;
        TypingFileProblem problem;
        // The errno value where a system call failed, and 0 where the file was refused for its
        // kind or size.
        int error;
    };
    // clang-format off
    const Case cases[] = {
        {PathOf("missing.txt"), TypingFileProblem::SystemError, ENOENT},
        {directory, TypingFileProblem::NotARegularFile, 0},
        {fifo, TypingFileProblem::NotARegularFile, 0},  // must not wait for a writer
        {"/dev/null", TypingFileProblem::NotARegularFile, 0},
        {large, TypingFileProblem::TooLarge, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The one byte put in beforehand shows that a refusal empties the vector.
        std::vector<uint8_t> bytes{1};
        EXPECT_EQ(RefusalOf(c.path, bytes), (FileCannotBeTyped{c.path, c.problem, c.error}));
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
    // A successful read tells no event at all.
    EXPECT_EQ(EventsOf<KeyboardEvent>([&] { EXPECT_TRUE(ReadFileToType(path.c_str(), bytes)); }),
              std::vector<KeyboardEvent>{});
    EXPECT_EQ(bytes.size(), kMaxTypingFileBytes);

    // The descriptor was kept open to let the same file grow by one byte. The vector still holds
    // the whole earlier read, so finding it empty afterwards means the refusal cleared it.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxTypingFileBytes + 1)), 0);
    close(fd);
    EXPECT_EQ(RefusalOf(path, bytes), (FileCannotBeTyped{path, TypingFileProblem::TooLarge, 0}));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(TypingFilesTest, AFileThatCannotBeReadIsRefused) {
    std::vector<uint8_t> bytes;
    // Opens as a regular file but cannot be read at offset 0, even for root.
    const FileCannotBeTyped memory = RefusalOf("/proc/self/mem", bytes);
    EXPECT_EQ(memory.path, "/proc/self/mem");
    EXPECT_EQ(memory.problem, TypingFileProblem::SystemError);
    // Root may read a file whatever its mode, so EACCES can be expected for other users alone.
    if (geteuid() != 0) {
        const std::string locked = Write("locked.txt", "secret");
        // TearDown can still delete the file, since removal depends on the rights to the directory
        // and not on those to the file.
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        EXPECT_EQ(RefusalOf(locked, bytes),
                  (FileCannotBeTyped{locked, TypingFileProblem::SystemError, EACCES}));
    }
}

// The blanks for a valid character outside ASCII match its UTF-16 units: one for the two bytes of
// U+00E9, two for the four bytes of U+1F600. Invalid input is counted by bytes instead, so the
// three bytes of an encoded surrogate give three blanks.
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
        // The zero byte ends the result even for empty text, which therefore gives one byte and
        // not none.
        expected.push_back(0);
        EXPECT_EQ(ReduceClipboardText(c.utf8), expected) << c.name;
    }
}

}  // namespace
