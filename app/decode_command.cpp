#include "app/decode_command.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "console/console_escape.h"
#include "decoder/traffic_log_decoder.h"
#include "text/utf8_path.h"

namespace {

// A traffic log is at most 64 KiB; anything far larger is no log, and is not read whole.
constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

bool ReadLog(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code problem;
    const std::filesystem::file_status status =
        std::filesystem::status(PathFromUtf8(path), problem);
    if (problem) {
        std::fprintf(stderr, "Cannot decode %s: %s.\n", EscapeForConsole(path).c_str(),
                     problem.message().c_str());
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        std::fprintf(stderr, "Cannot decode %s: it is a directory.\n",
                     EscapeForConsole(path).c_str());
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        std::fprintf(stderr, "Cannot decode %s: it is not a regular file.\n",
                     EscapeForConsole(path).c_str());
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(PathFromUtf8(path), problem);
    if (!problem && size > kMaxFileBytes) {
        std::fprintf(stderr, "Cannot decode %s: %llu bytes is far more than a traffic log holds.\n",
                     EscapeForConsole(path).c_str(), static_cast<unsigned long long>(size));
        return false;
    }
    std::FILE* file = OpenUtf8File(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "Cannot decode %s: %s.\n", EscapeForConsole(path).c_str(),
                     std::strerror(errno));
        return false;
    }
    // Room for the whole file at once: growing by doubling would hold two copies for a while.
    if (!problem) {
        bytes.reserve(static_cast<size_t>(size));
    }
    uint8_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "Cannot decode %s: %s.\n", EscapeForConsole(path).c_str(),
                     std::strerror(error));
        return false;
    }
    return true;
}

}  // namespace

int RunDecodeCommand(const std::string& path) {
    std::vector<uint8_t> log;
    if (!ReadLog(path, log)) {
        return 2;
    }
    std::printf("%s: %zu records\n", EscapeForConsole(path).c_str(), log.size() / 2);
    // Printed as decoded: the lines of the largest file accepted would take far more memory
    // than the file itself.
    TrafficLogLines lines(log.data(), log.size());
    DecodedLine line;
    while (lines.Next(line)) {
        std::printf("%s\n", FormatDecodedLine(line).c_str());
    }
    return 0;
}
