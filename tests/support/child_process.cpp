/*
 * Runs programs for tests: Start forks the command with its output and error on pipes, and Collect
 * gathers what it printed and notices its end. No thread does this in the background, so the pipes
 * are drained only while a caller is inside a method that goes through Collect. The waits and the
 * output getters share the buffers and the exit flag that Collect fills.
 */
#include "support/child_process.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace {

#if defined(FM77AV_TEST_EMULATOR)
// A cross build's tests run under qemu-user without binfmt, so a program of the target that a
// test starts must be started under the same emulator; the machine's own tools are run as
// they are.
constexpr Elf32_Half kTargetMachine =
#if defined(__aarch64__)
    EM_AARCH64;
#elif defined(__arm__)
    EM_ARM;
#else
    EM_NONE;
#endif

// Tells by the ELF header whether the file is built for the target. A bare name is not looked up
// on PATH and counts as the machine's own, as does a file shorter than the 20 bytes read here.
bool IsTargetProgram(const std::string& path) {
    if (path.find('/') == std::string::npos) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    unsigned char header[EI_NIDENT + 4] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::memcmp(header, ELFMAG, SELFMAG) != 0) {
        return false;
    }
    // e_machine follows e_type, in the file's own (here little-endian) order.
    const unsigned machine = header[EI_NIDENT + 2] | (header[EI_NIDENT + 3] << 8);
    // For AArch64 the bytes B7 00 give 0xB7, or 183, which is EM_AARCH64.
    return machine == kTargetMachine;
}

// The emulator goes before the first word that is a program of the target, so that one
// started through another (`env -u DISPLAY -- program`) is found too.
std::vector<std::string> UnderEmulator(const std::vector<std::string>& argv) {
    const auto program = std::find_if(argv.begin(), argv.end(), IsTargetProgram);
    if (program == argv.end()) {
        return argv;
    }
    std::vector<std::string> prefixed(argv.begin(), program);
    const std::string emulator = FM77AV_TEST_EMULATOR;
    size_t from = 0;
    // The emulator's command is split at each '|': "a|b|c" gives a and b in the loop and c after
    // it; without a '|' the whole string is one word.
    for (size_t at; (at = emulator.find('|', from)) != std::string::npos; from = at + 1) {
        prefixed.push_back(emulator.substr(from, at - from));
    }
    prefixed.push_back(emulator.substr(from));
    prefixed.insert(prefixed.end(), program, argv.end());
    return prefixed;
}
#else
const std::vector<std::string>& UnderEmulator(const std::vector<std::string>& argv) {
    return argv;
}
#endif

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Drains fd until read has nothing more, relying on the non-blocking mode Start sets: otherwise a
// quiet program would hang the loop. End of file closes fd and sets the caller's copy to -1; an
// error such as EAGAIN leaves it open for the next call.
bool ReadInto(int& fd, std::string& sink) {
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    bool any = false;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            sink.append(buffer, static_cast<size_t>(n));
            any = true;
            continue;
        }
        if (n == 0) {
            close(fd);
            fd = -1;
        }
        break;
    }
    return any;
}

}  // namespace

ChildProcess::~ChildProcess() {
    // Once exited is set the child has been reaped and its pid may belong to another process, so
    // it is neither killed nor waited for.
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    if (outFd >= 0)
        close(outFd);
    if (errFd >= 0)
        close(errFd);
}

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment,
                         const std::string& workingDirectory) {
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0)
        return false;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    const std::vector<std::string> command = UnderEmulator(argv);
    pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, 0);
        setpgid(0, 0);
        for (const std::string& entry : extraEnvironment) {
            // putenv keeps the pointer it is given, so each entry gets a copy that lasts until
            // exec.
            putenv(strdup(entry.c_str()));
        }
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> args;
        for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Start still returns true in the parent when exec fails; it shows only as exit status
        // 127, and a failed chdir as 126.
        _exit(127);
    }
    // While the parent held a write end, read would never report end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    outFd = outPipe[0];
    errFd = errPipe[0];
    fcntl(outFd, F_SETFL, O_NONBLOCK);
    fcntl(errFd, F_SETFL, O_NONBLOCK);
    return true;
}

void ChildProcess::Collect(int waitMs) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (outFd >= 0 || errFd >= 0) {
        poll(fds, 2, waitMs);
    }
    ReadInto(outFd, out);
    ReadInto(errFd, err);
    if (!exited && pid > 0) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // The program may have printed between the reads above and its end, so the pipes are
            // drained once more.
            ReadInto(outFd, out);
            ReadInto(errFd, err);
        }
    }
}

const std::string& ChildProcess::Output() {
    Collect(0);
    return out;
}

const std::string& ChildProcess::ErrorOutput() {
    Collect(0);
    return err;
}

size_t ChildProcess::WaitForOutput(const std::string& text, int timeoutMs, size_t from) {
    size_t at = std::string::npos;
    WaitUntil([&] { return (at = out.find(text, from)) != std::string::npos; }, timeoutMs);
    // A match at 10 of a five-letter text returns 15, which can serve as the next call's `from`.
    return at == std::string::npos ? at : at + text.size();
}

bool ChildProcess::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        Collect(0);
        // The condition is tried after Collect and before exited is looked at, so the last output
        // of a program that just ended still counts.
        if (condition()) {
            return true;
        }
        const int64_t remaining = deadline - NowMs();
        if (exited || remaining <= 0) {
            return false;
        }
        // Returns as soon as the program prints; the bound notices its end.
        Collect(static_cast<int>(std::min<int64_t>(remaining, 10)));
    }
}

bool ChildProcess::WaitForExit(int timeoutMs, int& status) {
    int64_t deadline = NowMs() + timeoutMs;
    while (!exited && NowMs() < deadline) {
        Collect(10);
    }
    Collect(0);
    // Until the child is reaped this is the initial 0, so status means something only when the
    // result is true.
    status = exitStatus;
    return exited;
}

void ChildProcess::CloseOutput() {
    if (outFd >= 0) {
        close(outFd);
        outFd = -1;
    }
}

bool ChildProcess::Running() {
    Collect(0);
    return pid > 0 && !exited;
}

void ChildProcess::Signal(int signalNumber) {
    if (pid > 0 && !exited)
        kill(pid, signalNumber);
}

void ChildProcess::SignalGroup(int signalNumber) {
    // exited is not checked here, since members of the group can outlive the child that led it.
    if (pid > 0)
        kill(-pid, signalNumber);
}

int RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output,
               const std::vector<std::string>& extraEnvironment) {
    ChildProcess child;
    if (!child.Start(argv, extraEnvironment))
        return -1;
    int status = -1;
    if (!child.WaitForExit(timeoutMs, status)) {
        child.Signal(SIGKILL);
        return -1;
    }
    if (output)
        *output = child.Output();
    return status;
}

std::string ShellCommandFor(const std::string& program) {
#if defined(FM77AV_TEST_EMULATOR)
    std::string words = FM77AV_TEST_EMULATOR;
    std::replace(words.begin(), words.end(), '|', ' ');
    return words + " " + program;
#else
    return program;
#endif
}

bool ProgramAvailable(const std::string& name) {
    // The name arrives as $0, so the shell does not parse it as code.
    return RunCommand({"sh", "-c", "command -v \"$0\" >/dev/null", name}, 10000) == 0;
}
