#include "app/decode_command.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/console_sink.h"
#include "console/console_escape.h"
#include "decoder/traffic_log_decoder.h"
#include "text/utf8_path.h"

namespace {

// Why the log cannot be decoded: on standard error after the program's name, as every error
// line of a command that ends by itself.
void Refuse(const std::string& path, const std::string& reason) {
    WriteErrorLine("Cannot decode " + EscapeForConsole(path) + ": " + reason + ".");
}

// A traffic log is at most 64 KiB; anything far larger is no log, and is not read whole.
constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

bool ReadLog(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code problem;
    const std::filesystem::file_status status =
        std::filesystem::status(PathFromUtf8(path), problem);
    if (problem) {
        Refuse(path, problem.message());
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        Refuse(path, "it is a directory");
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        Refuse(path, "it is not a regular file");
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(PathFromUtf8(path), problem);
    if (!problem && size > kMaxFileBytes) {
        Refuse(path, std::to_string(size) + " bytes is far more than a traffic log holds");
        return false;
    }
    std::FILE* file = OpenUtf8File(path, "rb");
    if (file == nullptr) {
        Refuse(path, std::strerror(errno));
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
        Refuse(path, std::strerror(error));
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
