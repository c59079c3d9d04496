// The file chooser as a child process: zenity or kdialog, started with fork and execvp.
#include "tw_file_chooser.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "events/event_channel.h"
#include "window/window_events.h"

namespace {

constexpr int kCancelledStatus = 1;  // both zenity and kdialog end with 1 on Cancel

bool ProgramInPath(const char* name) {
    const char* path = getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) {
            end = directories.size();
        }
        std::string directory = directories.substr(start, end - start);
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::vector<std::string> ChooserCommand(const std::string& title, const std::string& directory,
                                        uintptr_t x11Window) {
    const std::string window = std::to_string(x11Window);
    if (ProgramInPath("zenity")) {
        std::vector<std::string> command{"zenity", "--file-selection", "--title=" + title};
        if (!directory.empty()) {
            // The trailing slash makes zenity open the directory instead of selecting it.
            const bool slashed = directory.back() == '/';
            command.push_back("--filename=" + directory + (slashed ? "" : "/"));
        }
        if (x11Window != 0) {
            command.push_back("--attach=" + window);
        }
        return command;
    }
    if (ProgramInPath("kdialog")) {
        std::vector<std::string> command{"kdialog", "--getopenfilename",
                                         directory.empty() ? "." : directory, "--title", title};
        if (x11Window != 0) {
            command.push_back("--attach");
            command.push_back(window);
        }
        return command;
    }
    return {};
}

// The serial port and anything else we hold must not stay open in the chooser.
void CloseInheritedFiles(int openMax) {
#ifdef SYS_close_range
    // Through syscall(): glibc before 2.34 (Debian 11) has no wrapper for it.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) {
        return;
    }
#endif
    for (int fd = 3; fd < openMax; ++fd) {
        close(fd);
    }
}

}  // namespace

std::string TwRunFileChooser(const char* title, const char* startDirectory, uintptr_t ownerWindow) {
    const std::vector<std::string> command =
        ChooserCommand(title != nullptr ? title : "",
                       startDirectory != nullptr ? startDirectory : "", ownerWindow);
    if (command.empty()) {
        EmitEvent<WindowEvent>(WindowEvents::FileChooserMissing{});
        return {};
    }
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    int answerPipe[2];
    if (pipe2(answerPipe, O_CLOEXEC) != 0) {
        EmitEvent<WindowEvent>(WindowEvents::FileChooserNotStarted{strerror(errno)});
        return {};
    }
    const long openMax = sysconf(_SC_OPEN_MAX);
    const int closeLimit = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls from here: the parent may run other threads (GL).
        const int devNull = open("/dev/null", O_RDWR);
        dup2(answerPipe[1], STDOUT_FILENO);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDERR_FILENO);  // keeps the toolkit's warnings off our console
        }
        CloseInheritedFiles(closeLimit);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(answerPipe[1]);
    if (child < 0) {
        const int error = errno;
        close(answerPipe[0]);
        EmitEvent<WindowEvent>(WindowEvents::FileChooserNotStarted{strerror(error)});
        return {};
    }

    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(answerPipe[0], buffer, sizeof(buffer));
        if (got > 0) {
            answer.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(answerPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitStatus != 0) {
        if (exitStatus != kCancelledStatus) {
            EmitEvent<WindowEvent>(WindowEvents::FileChooserFailed{argv[0], exitStatus});
        }
        return {};
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    return answer;
}
