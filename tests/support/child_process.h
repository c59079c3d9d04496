// A program started by a test, with its standard output and error collected as it runs.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched on PATH when it has no slash) with `extraEnvironment` entries
    // ("NAME=value") added, in `workingDirectory` when it is not empty.
    bool Start(const std::vector<std::string>& argv,
               const std::vector<std::string>& extraEnvironment = {},
               const std::string& workingDirectory = "");
    // Everything the program printed so far on standard output / standard error.
    const std::string& Output();
    const std::string& ErrorOutput();
    // Waits (real time) until the standard output contains `text` after `from`; returns the
    // position just after it, or std::string::npos on time-out or exit.
    size_t WaitForOutput(const std::string& text, int timeoutMs, size_t from = 0);
    // Waits (real time) until `condition` holds, trying it again whenever the program prints;
    // false on time-out, or when the program ended and the condition still does not hold.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
    // Waits for the program to end; true with its exit status (128 + signal when killed).
    bool WaitForExit(int timeoutMs, int& status);
    bool Running();
    void Signal(int signalNumber);
    // The signal to the child's whole process group (it leads one of its own), so that what a
    // wrapper (strace, a shell) started goes too.
    void SignalGroup(int signalNumber);
    // Stops reading the program's standard output and closes our end of its pipe, as a reader
    // that ends early does (`| head`): its next write fails, with SIGPIPE.
    void CloseOutput();
    pid_t Pid() const { return pid; }

  private:
    void Collect(int waitMs);

    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    bool exited = false;
    int exitStatus = 0;
    std::string out;
    std::string err;
};

// Runs a command to its end (bounded by timeoutMs) and returns its exit status; its standard
// output goes to `output` when given.
int RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output = nullptr,
               const std::vector<std::string>& extraEnvironment = {});

// The shell's words for a program of this build, in a command line given to `sh -c`: under
// the tests' emulator in a cross build (a program started directly is put under it by Start).
std::string ShellCommandFor(const std::string& program);

// Whether a program can be found on PATH.
bool ProgramAvailable(const std::string& name);
