#include "uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "events/event_channel.h"
#include "serial/serial_events.h"

namespace {

struct LockSettings {
    std::vector<std::string> directories = {"/var/lock", "/run/lock"};
    bool unwritableSaid = false;
};

LockSettings& Settings() {
    static LockSettings settings;
    return settings;
}

// The name names the device itself: a /dev/serial/by-id link and the node it points at share
// one lock.
std::string LockName(const std::string& devicePath) {
    std::string device = devicePath;
    if (char* resolved = realpath(devicePath.c_str(), nullptr)) {
        device = resolved;
        std::free(resolved);
    }
    const size_t slash = device.rfind('/');
    return "LCK.." + (slash == std::string::npos ? device : device.substr(slash + 1));
}

// The process id a lock file holds: ten digits and a line end as most programs write it, or a
// binary int as old ones did. 0 when it cannot be read as one.
long ReadLockPid(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[32] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) {
        return 0;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end != text && pid > 0 && pid <= INT_MAX) {
        return pid;
    }
    if (got == static_cast<ssize_t>(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

// A zombie has closed all its files already: it holds no port.
bool IsZombie(long pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return false;
    }
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* afterName = read ? std::strrchr(line, ')') : nullptr;
    return afterName != nullptr && afterName[1] == ' ' && afterName[2] == 'Z';
}

bool IsLive(long pid) {
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) && !IsZombie(pid);
}

// The pid of a live process other than us that holds this lock file, or 0.
long OtherLiveHolder(const std::string& path) {
    const long pid = ReadLockPid(path);
    return pid != getpid() && IsLive(pid) ? pid : 0;
}

// Writes the lock file under its final name in one step (a link from a file of our own), so no
// other program ever reads a half-written one.
enum class Take { Taken, HeldByOther, CannotWrite };

Take TakeIn(const std::string& directory, const std::string& lockPath) {
    const std::string ownPath = directory + "/LTMP." + std::to_string(getpid());
    const int fd = open(ownPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Take::CannotWrite;
    }
    // The pid in ten columns, right-aligned, and a line end: the form every UUCP program reads.
    std::string text = std::to_string(getpid());
    text.insert(0, text.size() < 10 ? 10 - text.size() : 0, ' ');
    text += '\n';
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) {
        unlink(ownPath.c_str());
        return Take::CannotWrite;
    }
    Take result = Take::CannotWrite;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (link(ownPath.c_str(), lockPath.c_str()) == 0) {
            result = Take::Taken;
            break;
        }
        if (errno != EEXIST) {
            break;
        }
        const long pid = ReadLockPid(lockPath);
        if (pid == getpid()) {
            result = Take::Taken;
            break;
        }
        if (IsLive(pid)) {
            result = Take::HeldByOther;
            break;
        }
        unlink(lockPath.c_str());  // stale: its process is gone
    }
    unlink(ownPath.c_str());
    return result;
}

}  // namespace

void SetUucpLockDirectories(const std::vector<std::string>& directories) {
    Settings().directories = directories;
    Settings().unwritableSaid = false;
}

int UucpLockHolder(const std::string& devicePath) {
    const std::string name = LockName(devicePath);
    for (const std::string& directory : Settings().directories) {
        if (const long pid = OtherLiveHolder(directory + "/" + name)) {
            return static_cast<int>(pid);
        }
    }
    return 0;
}

UucpLock::~UucpLock() {
    Release();
}

bool UucpLock::Acquire(const std::string& devicePath) {
    Release();
    if (UucpLockHolder(devicePath) != 0) {
        return false;
    }
    const std::string name = LockName(devicePath);
    for (const std::string& directory : Settings().directories) {
        const std::string path = directory + "/" + name;
        switch (TakeIn(directory, path)) {
            case Take::Taken:
                lockPath = path;
                return true;
            case Take::HeldByOther:
                return false;
            case Take::CannotWrite:
                break;
        }
    }
    LockSettings& settings = Settings();
    if (!settings.unwritableSaid) {
        settings.unwritableSaid = true;
        EmitEvent<SerialEvent>(LockFileUnwritable{settings.directories});
    }
    return true;
}

void UucpLock::Release() {
    if (lockPath.empty()) {
        return;
    }
    if (ReadLockPid(lockPath) == getpid()) {
        unlink(lockPath.c_str());
    }
    lockPath.clear();
}
