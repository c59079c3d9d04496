#include "app/traffic_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/app_events.h"
#include "events/event_channel.h"

namespace {

constexpr const char* kLogFileName = "comlog.bin";
// Written first and renamed into place, so that a save that fails half-way leaves the previous
// log as it was. A fixed name: a save cut short by a crash leaves one file behind, not many.
constexpr const char* kTemporarySuffix = ".tmp";

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

enum class SaveResult { Saved, CannotOpen, WriteError };

// Always a new file: whatever lies at the temporary name (a save cut short, or a link someone
// planted to have us overwrite its target) is removed as a name, never opened or followed.
FILE* CreateTemporary(const std::string& temporary) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_CLOEXEC;
    int fd = open(temporary.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST && std::remove(temporary.c_str()) == 0) {
        fd = open(temporary.c_str(), flags, 0666);
    }
    if (fd < 0) {
        return nullptr;
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

SaveResult WriteLogFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + kTemporarySuffix;
    FILE* file = CreateTemporary(temporary);
    if (file == nullptr) {
        return SaveResult::CannotOpen;
    }
    size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // A short write can surface only when the buffer is flushed at close.
    bool closed = std::fclose(file) == 0;
    if (written != bytes.size() || !closed) {
        std::remove(temporary.c_str());
        return SaveResult::WriteError;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        return SaveResult::CannotOpen;
    }
    return SaveResult::Saved;
}

std::string FullPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

void SayFailure(SaveResult result, const std::string& path) {
    if (result == SaveResult::CannotOpen) {
        EmitEvent<AppEvent>(AppEvents::TrafficLogNotCreated{FullPath(path)});
    } else if (result == SaveResult::WriteError) {
        EmitEvent<AppEvent>(AppEvents::TrafficLogNotWritten{FullPath(path)});
    }
}

// Directories of the system, where an installed program lives and nothing of a user's belongs:
// the program's log must not land there even when it can (as root).
bool IsSystemDirectory(const std::string& directory) {
    const std::filesystem::path path = std::filesystem::path(FullPath(directory));
    if (path == path.root_path()) {
        return true;
    }
    for (const char* system :
         {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/opt", "/etc", "/var", "/boot", "/snap"}) {
        const std::filesystem::path prefix = system;
        if (std::mismatch(prefix.begin(), prefix.end(), path.begin(), path.end()).first ==
            prefix.end()) {
            return true;
        }
    }
    return false;
}

bool IsInstalledDirectory(const std::string& directory, const std::string& installBindir) {
    return (!installBindir.empty() && FullPath(directory) == FullPath(installBindir)) ||
           IsSystemDirectory(directory);
}

}  // namespace

std::vector<std::string> TrafficLogDirectories(const std::string& programDirectory,
                                               const std::string& startupDirectory,
                                               const std::string& installBindir,
                                               const std::string& home) {
    std::vector<std::string> directories;
    auto add = [&directories](const std::string& directory) {
        if (directory.empty()) {
            return;
        }
        std::filesystem::path full = FullPath(directory);
        if (full.has_relative_path() && !full.has_filename()) {
            full = full.parent_path();  // "dir/" is "dir"
        }
        if (std::find(directories.begin(), directories.end(), full.string()) == directories.end()) {
            directories.push_back(full.string());
        }
    };
    if (!IsInstalledDirectory(programDirectory, installBindir)) {
        add(programDirectory);
        add(startupDirectory);
    } else if (!startupDirectory.empty() && !IsSystemDirectory(startupDirectory)) {
        add(startupDirectory);
    } else if (!home.empty() && !IsSystemDirectory(home)) {
        add(home);
    }
    return directories;
}

const char* SaveTrafficLog(const std::vector<uint8_t>& bytes, const std::string& startupDirectory) {
    std::error_code error;
    const std::string programDirectory = std::filesystem::current_path(error).string();
    const char* home = std::getenv("HOME");
    const std::vector<std::string> directories =
        TrafficLogDirectories(error ? std::string() : programDirectory, startupDirectory,
                              FM77AV_INSTALL_BINDIR, home != nullptr ? home : "");
    std::string path = kLogFileName;
    SaveResult result = SaveResult::CannotOpen;
    for (const std::string& directory : directories) {
        path = (std::filesystem::path(directory) / kLogFileName).string();
        result = WriteLogFile(path, bytes);
        SayFailure(result, path);
        if (result == SaveResult::Saved) {
            break;
        }
    }
    if (directories.empty()) {
        SayFailure(result, path);
    }
    if (result == SaveResult::Saved) {
        EmitEvent<AppEvent>(AppEvents::TrafficLogSaved{FullPath(path)});
    }

    return result == SaveResult::Saved        ? "Saved comlog.bin"
           : result == SaveResult::CannotOpen ? "Cannot open log file."
                                              : "File write error.";
}
