// Standard input read whole (`--type -`), up to a limit: a text of the limit is read byte for
// byte, one byte more is refused with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "window/tw.h"

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define open _open
constexpr int kReadOnly = _O_RDONLY | _O_BINARY;
#else
#include <unistd.h>
constexpr int kReadOnly = O_RDONLY;
#endif

namespace {

std::string TextOf(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>(i * 7 + i / 251);
    }
    return text;
}

// TwReadStandardInput with standard input coming from a file that holds `text`.
bool ReadFromStandardInput(const std::string& text, size_t limit, std::vector<uint8_t>& bytes,
                           std::string& problem) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "fm77av_standard_input.txt";
    std::ofstream(path, std::ios::binary) << text;
    const int saved = dup(0);
    const int fd = open(path.string().c_str(), kReadOnly);
    if (saved < 0 || fd < 0 || dup2(fd, 0) < 0) {
        ADD_FAILURE() << "standard input could not be redirected";
        return false;
    }
    close(fd);
    std::clearerr(stdin);
    const bool read = TwReadStandardInput(limit, bytes, problem);
    dup2(saved, 0);
    close(saved);
    std::clearerr(stdin);
    std::filesystem::remove(path);
    return read;
}

TEST(StandardInput, ATextOfTheLimitIsReadAndOneByteMoreIsRefused) {
    // Within the first read, and ending exactly where a read ends, as --type's 16 MiB does.
    for (const size_t limit : {size_t{1000}, size_t{2 * 65536}}) {
        const std::string text = TextOf(limit + 1);
        std::vector<uint8_t> bytes;
        std::string problem;
        EXPECT_TRUE(ReadFromStandardInput(text.substr(0, limit), limit, bytes, problem)) << limit;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text.substr(0, limit)) << limit;
        EXPECT_EQ(problem, "") << limit;

        EXPECT_FALSE(ReadFromStandardInput(text, limit, bytes, problem)) << limit;
        EXPECT_EQ(problem, "the text is too large to type") << limit;
        EXPECT_TRUE(bytes.empty()) << limit;
    }
}

}  // namespace
