// The file chooser as a child process: zenity or kdialog, started with fork and execvp and
// watched by the loop (its output, then its end) while the program goes on.
#include "tw_file_chooser.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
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

// The chooser that is open: one at a time.
struct OpenChooser {
    pid_t pid = -1;
    std::string program;
    int answerFd = -1;  // our end of its standard output, until its end
    int exitFd = -1;    // a descriptor of the process, readable once it has ended (Linux 5.3+)
    std::string answer;
};

OpenChooser chooser;

int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0U);
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

void CloseDescriptor(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// What it printed so far; true once its output has ended.
bool ReadAnswer() {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(chooser.answerFd, buffer, sizeof(buffer));
        if (got > 0) {
            chooser.answer.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        } else {
            return true;
        }
    }
}

}  // namespace

bool TwStartFileChooser(const char* title, const char* startDirectory, uintptr_t ownerWindow) {
    if (chooser.pid > 0) {
        return false;
    }
    const std::vector<std::string> command =
        ChooserCommand(title != nullptr ? title : "",
                       startDirectory != nullptr ? startDirectory : "", ownerWindow);
    if (command.empty()) {
        EmitEvent<WindowEvent>(WindowEvents::FileChooserMissing{});
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    int answerPipe[2];
    if (pipe2(answerPipe, O_CLOEXEC) != 0) {
        EmitEvent<WindowEvent>(WindowEvents::FileChooserNotStarted{strerror(errno)});
        return false;
    }
    const long openMax = sysconf(_SC_OPEN_MAX);
    const int closeLimit = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
    const pid_t parent = getpid();
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls from here: the parent may run other threads (GL).
        // A program that dies (even by SIGKILL) takes its chooser with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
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
        return false;
    }
    fcntl(answerPipe[0], F_SETFL, fcntl(answerPipe[0], F_GETFL) | O_NONBLOCK);
    chooser = OpenChooser{child, argv[0], answerPipe[0], -1, {}};
    return true;
}

bool TwFileChooserRunning() {
    return chooser.pid > 0;
}

intptr_t TwFileChooserWaitHandle() {
    return chooser.answerFd >= 0 ? chooser.answerFd : chooser.exitFd;
}

bool TwFileChooserEnded(std::string& path) {
    if (chooser.pid <= 0) {
        return false;
    }
    if (chooser.answerFd >= 0) {
        if (!ReadAnswer()) {
            return false;
        }
        // Its output ends as it exits; the process descriptor tells when it is gone.
        CloseDescriptor(chooser.answerFd);
        chooser.exitFd = OpenProcessDescriptor(chooser.pid);
    }
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(chooser.pid, &status, chooser.exitFd >= 0 ? WNOHANG : 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) {
        return false;
    }
    CloseDescriptor(chooser.exitFd);
    const OpenChooser ended = std::move(chooser);
    chooser = OpenChooser{};

    const int exitStatus = reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    path.clear();
    if (exitStatus != 0) {
        if (exitStatus != kCancelledStatus) {
            EmitEvent<WindowEvent>(WindowEvents::FileChooserFailed{ended.program, exitStatus});
        }
        return true;
    }
    path = ended.answer;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) {
        path.pop_back();
    }
    return true;
}

void TwStopFileChooser() {
    if (chooser.pid <= 0) {
        return;
    }
    kill(chooser.pid, SIGKILL);
    CloseDescriptor(chooser.answerFd);
    CloseDescriptor(chooser.exitFd);
    while (waitpid(chooser.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    chooser = OpenChooser{};
}
