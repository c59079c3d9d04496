/*
 * Writes a block of bytes to comlog.bin in the first candidate directory that accepts it.
 * SaveTrafficLog gets the candidates, in order of preference, from the platform's directory
 * function, then hands each to WriteLogFile until one save succeeds. The full paths go out as
 * application events, while the caller gets only a short text with the outcome.
 */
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
#include "text/utf8_path.h"
#include "window/tw.h"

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

// CannotOpen also covers a finished temporary that could not be renamed into place; WriteError
// means writing or closing failed.
enum class SaveResult { Saved, CannotOpen, WriteError };

// Always a new file: whatever lies at the temporary name (a save cut short, or a link someone
// planted to have us overwrite its target) is removed as a name, never opened or followed.
FILE* CreateTemporary(const std::string& temporary) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_CLOEXEC;
    int fd = OpenUtf8Path(temporary, flags, 0666);
    std::error_code error;
    // Tried once more only if the old name really went; errno is tested first because the removal
    // may change it.
    if (fd < 0 && errno == EEXIST && std::filesystem::remove(PathFromUtf8(temporary), error)) {
        fd = OpenUtf8Path(temporary, flags, 0666);
    }
    if (fd < 0) {
        return nullptr;
    }
    // On success the stream owns the descriptor, so it is closed by hand only when fdopen fails.
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

// A failed removal is ignored: the callers are already returning the error that matters.
void RemoveFile(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(PathFromUtf8(path), error);
}

SaveResult WriteLogFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + kTemporarySuffix;
    FILE* file = CreateTemporary(temporary);
    if (file == nullptr) {
        return SaveResult::CannotOpen;
    }
    // An empty log is valid: 0 bytes written equals its size, and an empty file is saved.
    size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // A short write can surface only when the buffer is flushed at close.
    bool closed = std::fclose(file) == 0;
    if (written != bytes.size() || !closed) {
        RemoveFile(temporary);
        return SaveResult::WriteError;
    }
    std::error_code error;
    // The temporary lies beside its target, so the rename stays within one directory and replaces
    // an earlier log. The stream is closed by now, which Windows needs for renaming.
    std::filesystem::rename(PathFromUtf8(temporary), PathFromUtf8(path), error);
    if (error) {
        RemoveFile(temporary);
        return SaveResult::CannotOpen;
    }
    return SaveResult::Saved;
}

// Works on the text of the path, so the file need not exist and links are not resolved;
// "/a/./b/../c" becomes "/a/c". If the lookup fails, the path comes back as given.
std::string FullPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(path), error);
    return error ? path : Utf8FromPath(absolute.lexically_normal());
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
    const std::filesystem::path path = PathFromUtf8(FullPath(directory));
    // The root counts only as itself; as a prefix in the list below it would match every absolute
    // path.
    if (path == path.root_path()) {
        return true;
    }
    for (const char* system :
         {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/opt", "/etc", "/var", "/boot", "/snap"}) {
        const std::filesystem::path prefix = system;
        // Compares whole path components, not characters: "/usr/bin" falls under "/usr", but
        // "/usrdata" does not.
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

// The result is in the order to try. A program outside the installed places offers its own
// directory, then the startup one. An installed one offers a single directory: with "/usr/bin" and
// startup "/home/a" that is "/home/a", and with startup "/etc" it is the home directory. The list
// can be empty.
std::vector<std::string> TrafficLogDirectories(const std::string& programDirectory,
                                               const std::string& startupDirectory,
                                               const std::string& installBindir,
                                               const std::string& home) {
    std::vector<std::string> directories;
    auto add = [&directories](const std::string& directory) {
        if (directory.empty()) {
            return;
        }
        std::filesystem::path full = PathFromUtf8(FullPath(directory));
        // The root has no relative path and is left alone; trimming the others lets "/a/b/" and
        // "/a/b" count as duplicates.
        if (full.has_relative_path() && !full.has_filename()) {
            full = full.parent_path();  // "dir/" is "dir"
        }
        if (std::find(directories.begin(), directories.end(), Utf8FromPath(full)) ==
            directories.end()) {
            directories.push_back(Utf8FromPath(full));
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

// Compares the strings as given, without normalising them, and drops empty ones.
std::vector<std::string> WindowsTrafficLogDirectories(const std::string& programDirectory,
                                                      const std::string& documents) {
    std::vector<std::string> directories;
    for (const std::string& directory : {programDirectory, documents}) {
        if (!directory.empty() &&
            std::find(directories.begin(), directories.end(), directory) == directories.end()) {
            directories.push_back(directory);
        }
    }
    return directories;
}

std::string SaveTrafficLog(const std::vector<uint8_t>& bytes, const std::string& startupDirectory) {
    std::error_code error;
    // The working directory at the time of the save serves as the program directory; if it cannot
    // be read, an empty string is passed on.
    const std::string programDirectory = Utf8FromPath(std::filesystem::current_path(error));
#ifdef _WIN32
    // An installed program's folder (Program Files) is not a user's to write; its probe failing
    // there is no news while Documents follows.
    const std::string documents = TwDocumentsDirectory();
    const std::vector<std::string> directories =
        WindowsTrafficLogDirectories(error ? std::string() : programDirectory, documents);
    (void)startupDirectory;
#else
    const char* home = std::getenv("HOME");
    const std::vector<std::string> directories =
        TrafficLogDirectories(error ? std::string() : programDirectory, startupDirectory,
                              FM77AV_INSTALL_BINDIR, home != nullptr ? home : "");
#endif
    std::string path = kLogFileName;
    std::string directoryUsed;
    // These starting values stand when there is no candidate at all: the bare file name is then
    // reported as not created.
    SaveResult result = SaveResult::CannotOpen;
    for (size_t i = 0; i < directories.size(); ++i) {
        const std::string& directory = directories[i];
        path = Utf8FromPath(PathFromUtf8(directory) / kLogFileName);
        result = WriteLogFile(path, bytes);
#ifdef _WIN32
        // With two candidates, a CannotOpen in the first is kept quiet since 0 + 1 < 2; a write
        // error, or a failure in the last, is still told.
        const bool quiet = result == SaveResult::CannotOpen && i + 1 < directories.size() &&
                           directory == programDirectory;
#else
        const bool quiet = false;
#endif
        if (!quiet) {
            SayFailure(result, path);
        }
        if (result == SaveResult::Saved) {
            directoryUsed = directory;
            break;
        }
    }
    if (directories.empty()) {
        SayFailure(result, path);
    }
    if (result == SaveResult::Saved) {
        EmitEvent<AppEvent>(AppEvents::TrafficLogSaved{FullPath(path)});
    }
#ifdef _WIN32
    if (result == SaveResult::Saved && directoryUsed != programDirectory &&
        directoryUsed == documents) {
        return "Saved to Documents\\comlog.bin";
    }
#endif
    (void)directoryUsed;
    // The text reflects the last directory tried; earlier failures show only in their events.
    return result == SaveResult::Saved        ? "Saved comlog.bin"
           : result == SaveResult::CannotOpen ? "Cannot open log file."
                                              : "File write error.";
}
