// Catching standard output in a pipe, so that the program can hold back its parts' routine lines
// while it shows a progress line of its own; and reading standard input whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "window/tw.h"

namespace {

int consoleFd = -1;  // the console itself while standard output is caught
int pipeReadFd = -1;
// Large enough that what the parts print between two reads (once a millisecond) never fills
// it: a full pipe would stop the program in its own printf.
constexpr int kPipeBytes = 1 << 20;

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // a console that is gone takes nothing more
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

}  // namespace

bool TwConsoleIsTerminal() {
    return isatty(consoleFd >= 0 ? consoleFd : STDOUT_FILENO) == 1;
}

bool TwCatchConsoleOutput() {
    if (consoleFd >= 0) {
        return true;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    fcntl(fds[0], F_SETPIPE_SZ, kPipeBytes);  // a smaller pipe still works, with less slack
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::fflush(stdout);
    consoleFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (consoleFd < 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
        if (consoleFd >= 0) {
            close(consoleFd);
        }
        consoleFd = -1;
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    close(fds[1]);
    pipeReadFd = fds[0];
    return true;
}

std::string TwTakeCaughtConsoleOutput() {
    std::string text;
    if (pipeReadFd < 0) {
        return text;
    }
    std::fflush(stdout);
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeReadFd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return text;
        }
    }
}

void TwWriteConsole(const std::string& text) {
    if (consoleFd >= 0) {
        WriteAll(consoleFd, text.data(), text.size());
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

std::string TwReleaseConsoleOutput() {
    if (consoleFd < 0) {
        return "";
    }
    const std::string rest = TwTakeCaughtConsoleOutput();
    dup2(consoleFd, STDOUT_FILENO);
    close(consoleFd);
    close(pipeReadFd);
    consoleFd = -1;
    pipeReadFd = -1;
    return rest;
}

bool TwReadStandardInput(size_t limit, std::vector<uint8_t>& bytes, std::string& problem) {
    bytes.clear();
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            problem = std::strerror(errno);
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > limit) {
            problem = "the text is too large to type";
            bytes.clear();
            return false;
        }
    }
}
