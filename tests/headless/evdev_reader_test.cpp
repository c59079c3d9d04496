// The reader on pipes and FIFOs, as it reads a kernel keyboard: whole records only, however
// the bytes are cut, and the end told apart from a FIFO nobody has opened yet.
#include "headless/evdev_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_environment.h"

namespace {

// Joins the bytes of Record() for the events in order with nothing between them, the way a
// keyboard's stream arrives, so that the tests can cut the stream wherever they like.
std::vector<unsigned char> Records(const std::vector<InputEvent>& events) {
    std::vector<unsigned char> bytes;
    for (const InputEvent& e : events) {
        const std::vector<unsigned char> one = EvdevReader::Record(e.type, e.code, e.value);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// Compares field by field. The size check comes first because the loop indexes b by a's length.
bool Same(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].code != b[i].code || a[i].value != b[i].value) {
            return false;
        }
    }
    return true;
}

TEST(EvdevReader, RecordsCutAnywhereComeWholeAndInOrder) {
    // The last value, 458756 (0x70004), needs more than 16 bits: a reader that kept the low half
    // would return 4 and fail the comparison.
    const std::vector<InputEvent> sent = {
        {kInputKeyEvent, 30, 1}, {0, 0, 0}, {kInputKeyEvent, 30, 0}, {4, 4, 458756}};
    const std::vector<unsigned char> bytes = Records(sent);
    // One byte at a time, one byte short of a record so that the boundary drifts with each write,
    // and five bytes over so that a write ends inside a later record.
    for (const size_t cut :
         {size_t{1}, EvdevReader::RecordSize() - 1, EvdevReader::RecordSize() + 5}) {
        SCOPED_TRACE(cut);
        int pipe[2];
        ASSERT_EQ(pipe2(pipe, O_NONBLOCK), 0);
        EvdevReader reader;
        std::vector<InputEvent> got;
        for (size_t at = 0; at < bytes.size(); at += cut) {
            // The last piece is whatever remains, so the writes add up to the whole stream.
            const size_t count = std::min(cut, bytes.size() - at);
            ASSERT_EQ(write(pipe[1], bytes.data() + at, count), static_cast<ssize_t>(count));
            // The write end is still open, so a piece that completes no record is not an end. One
            // reader and one list serve all the pieces: the reader has to keep the unfinished
            // record between calls and append to the list.
            EXPECT_EQ(reader.Read(pipe[0], got), EvdevReader::Status::Open);
        }
        EXPECT_TRUE(Same(got, sent));
        // With the write end closed and the pipe drained, read() returns 0. The stream stopped on
        // a record boundary, so the count must not change.
        close(pipe[1]);
        EXPECT_EQ(reader.Read(pipe[0], got), EvdevReader::Status::Ended);
        EXPECT_EQ(got.size(), sent.size());
        close(pipe[0]);
    }
}

TEST(EvdevReader, AFifoWaitsForItsWriterAndEndsWhenTheWriterLeaves) {
    const std::string path = TestScratchDir() + "/keyboard.fifo";
    // A FIFO left by an earlier run would make mkfifo fail with EEXIST.
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would block until somebody opened the FIFO for writing.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EvdevReader reader;
    std::vector<InputEvent> got;
    // Nobody has opened it for writing: not an end.
    EXPECT_EQ(reader.Read(fd, got), EvdevReader::Status::Open);
    // Opens without waiting because the read end is already open. read() returns 0 both before a
    // writer comes and after the last one has gone, so the byte count alone cannot tell the two
    // apart.
    const int writer = open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::vector<unsigned char> bytes = Records({{kInputKeyEvent, 42, 1}});
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(writer);
    // What was written before the writer left is read first.
    EXPECT_EQ(reader.Read(fd, got), EvdevReader::Status::Open);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 42);
    EXPECT_EQ(reader.Read(fd, got), EvdevReader::Status::Ended);
    close(fd);
}

TEST(EvdevReader, AClosedDescriptorEndsWithAReason) {
    int pipe[2];
    ASSERT_EQ(pipe2(pipe, O_NONBLOCK), 0);
    close(pipe[0]);
    close(pipe[1]);
    EvdevReader reader;
    std::vector<InputEvent> got;
    std::string reason;
    // The array still holds the old descriptor number, so the read fails with EBADF. That has to
    // come back as an end with a text, not as a keyboard that is merely quiet.
    EXPECT_EQ(reader.Read(pipe[0], got, &reason), EvdevReader::Status::Ended);
    EXPECT_FALSE(reason.empty());
}

}  // namespace
