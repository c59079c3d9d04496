#include "keyboard/typing_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "events/event_channel.h"
#include "keyboard/keyboard_events.h"
#include "keyboard/text_decoding.h"
#include "text/utf8.h"
#include "text/utf8_path.h"

namespace {

constexpr uint8_t kBlank = 32;

void ReportRefusedFile(const char* path, TypingFileProblem problem, int error = 0) {
    EmitEvent<KeyboardEvent>(FileCannotBeTyped{path, problem, error});
}

bool IsTooLarge(const struct stat& info) {
    return static_cast<uint64_t>(info.st_size) > kMaxTypingFileBytes;
}

// Reads to the end of the file, but never more than one byte past the limit, so a file that
// grows (or a /proc file whose size reads 0) cannot exhaust memory.
bool ReadAll(int fd, const char* path, std::vector<uint8_t>& bytes) {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ReportRefusedFile(path, TypingFileProblem::SystemError, errno);
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > kMaxTypingFileBytes) {
            ReportRefusedFile(path, TypingFileProblem::TooLarge);
            return false;
        }
    }
}

}  // namespace

bool ReadFileToType(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    // Look before opening: opening a FIFO for reading would wait for a writer, and a device
    // may never end.
    struct stat info {};
    if (StatUtf8Path(path, info) != 0) {
        ReportRefusedFile(path, TypingFileProblem::SystemError, errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        ReportRefusedFile(path, TypingFileProblem::NotARegularFile);
        return false;
    }
    if (IsTooLarge(info)) {
        ReportRefusedFile(path, TypingFileProblem::TooLarge);
        return false;
    }
    // O_NONBLOCK as well, in case something else was put in its place since the look.
    const int fd = OpenUtf8Path(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ReportRefusedFile(path, TypingFileProblem::SystemError, errno);
        return false;
    }
    bool ok = true;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ReportRefusedFile(path, TypingFileProblem::NotARegularFile);
        ok = false;
    } else if (IsTooLarge(info)) {
        ReportRefusedFile(path, TypingFileProblem::TooLarge);
        ok = false;
    } else {
        bytes.reserve(static_cast<size_t>(info.st_size));
        ok = ReadAll(fd, path, bytes);
    }
    close(fd);
    if (!ok) {
        bytes.clear();
    }
    return ok;
}

std::u32string DecodeClipboardText(const std::string& utf8) {
    std::u32string text;
    text.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8At(utf8, i, codePoint);
        if (length == 0) {
            text.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        if (codePoint == 0) {
            break;
        }
        text.push_back(codePoint);
        i += length;
    }
    return text;
}

std::vector<uint8_t> ReduceClipboardText(const std::string& utf8) {
    std::vector<uint8_t> bytes;
    bytes.reserve(utf8.size() + 1);
    for (const char32_t c : DecodeClipboardText(utf8)) {
        if (c <= 127) {
            bytes.push_back(static_cast<uint8_t>(c));
        } else {
            // One blank per UTF-16 unit: two for a character outside the BMP.
            bytes.insert(bytes.end(), c > 0xFFFF ? 2 : 1, kBlank);
        }
    }
    bytes.push_back(0);
    return bytes;
}
