#include "app/traffic_log_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kLogFileName = "comlog.bin";

enum class SaveResult { Saved, CannotOpen, WriteError };

SaveResult WriteLogFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return SaveResult::CannotOpen;
    }
    size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // A short write can surface only when the buffer is flushed at close.
    bool closed = std::fclose(file) == 0;
    return written == bytes.size() && closed ? SaveResult::Saved : SaveResult::WriteError;
}

std::string FullPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

// The log goes to the program's directory (the working directory); an installed copy's
// directory is usually not writable, and then it goes where the program was started.
const char* SaveTrafficLog(const std::vector<uint8_t>& bytes, const std::string& startupDirectory) {
    std::string path = kLogFileName;
    SaveResult result = WriteLogFile(path, bytes);
    if (result == SaveResult::CannotOpen) {
        std::printf("Cannot create %s\n", FullPath(path).c_str());
        std::string fallback = startupDirectory + "/" + kLogFileName;
        if (!startupDirectory.empty() && FullPath(fallback) != FullPath(path)) {
            path = fallback;
            result = WriteLogFile(path, bytes);
            if (result == SaveResult::CannotOpen) {
                std::printf("Cannot create %s\n", FullPath(path).c_str());
            }
        }
    }
    if (result == SaveResult::Saved) {
        std::printf("Saved traffic log to %s\n", FullPath(path).c_str());
    } else if (result == SaveResult::WriteError) {
        std::printf("Could not write the whole traffic log to %s\n", FullPath(path).c_str());
    }
    std::fflush(stdout);

    return result == SaveResult::Saved        ? "Saved comlog.bin"
           : result == SaveResult::CannotOpen ? "Cannot open log file."
                                              : "File write error.";
}
