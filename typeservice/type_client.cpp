/*
 * Types a text through an instance that is already running, and decides whether there is one to
 * use. The text is read and prepared here too, so that positions from the instance can be shown as
 * lines, then sent as one request. After that a single loop waits on the connection, sends what is
 * left, reads the answers and turns the end into a console line and an exit status. Signals are
 * counted by a handler and looked at only at the top of that loop: the first asks the instance to
 * stop, the second leaves at once.
 */
#include "typeservice/type_client.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "app/app_commands.h"
#include "app/console_sink.h"
#include "app/typing_console.h"
#include "app/typing_progress.h"
#include "console/console_escape.h"
#include "typeservice/type_protocol.h"
#include "typeservice/type_socket.h"

namespace {

// The exit statuses of --type here: 2 is for a text that could not be read or prepared, before any
// connection is tried; 1 for every failure after that.
constexpr int kExitTyped = 0;
constexpr int kExitFailed = 1;
constexpr int kExitCannotType = 2;
volatile std::sig_atomic_t interrupts = 0;
// The signal of the first interrupt: the exit status is 128 and its number, as the shell has it.
volatile std::sig_atomic_t firstSignal = SIGINT;

// Runs as a signal handler, so it touches nothing but the two sig_atomic_t values.
void OnInterrupt(int signalNumber) {
    if (interrupts == 0) {
        firstSignal = signalNumber;
    }
    interrupts = interrupts + 1;
}

int ExitInterrupted() {
    // Ctrl+C is SIGINT, number 2, and gives 130; SIGTERM, number 15, gives 143.
    return 128 + firstSignal;
}

// Ctrl+C, SIGTERM and SIGHUP are held back but while the client waits, so none slips in
// between a look at the count and the wait.
class InterruptsWhileWaiting {
  public:
    InterruptsWhileWaiting() {
        sigset_t blocked;
        sigemptyset(&blocked);
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i) {
            sigaddset(&blocked, kSignals[i]);
            sigaction(kSignals[i], &action, &previous[i]);
        }
        // The mask from before is kept with the three signals taken out of it. ppoll puts it in
        // force for the length of the wait alone.
        sigprocmask(SIG_BLOCK, &blocked, &waitingMask);
        sigdelset(&waitingMask, SIGINT);
        sigdelset(&waitingMask, SIGTERM);
        sigdelset(&waitingMask, SIGHUP);
    }
    ~InterruptsWhileWaiting() {
        // One still pending is counted, not left to the handler before ours.
        sigprocmask(SIG_SETMASK, &waitingMask, nullptr);
        for (int i = 0; i < 3; ++i) {
            // The handlers from before come back only after the signals are let through above.
            sigaction(kSignals[i], &previous[i], nullptr);
        }
    }
    const sigset_t* WaitingMask() const { return &waitingMask; }

  private:
    static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous[3] = {};
    sigset_t waitingMask;
};

// The group that owns the socket at `path` (the service's Group=), or an empty text.
std::string SocketGroup(const std::string& path) {
    struct stat about {};
    if (stat(path.c_str(), &about) != 0) {
        return "";
    }
    // A group entry too long for this buffer makes the call fail, and the hint about joining the
    // group is then left out.
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(about.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return "";
    }
    // The name lies in the local buffer; the returned string is a copy made before the buffer
    // goes.
    return found->gr_name;
}

std::string Where(const TextProgress& progress, int64_t position) {
    return "line " + std::to_string(progress.LineAt(position)) + " of " +
           std::to_string(progress.LineCount());
}

}  // namespace

std::vector<std::string> TypeSocketPaths() {
    std::vector<std::string> paths;
    for (const std::string& directory : TypeSocketDirectories()) {
        paths.push_back(TypeSocketPathIn(directory));
    }
    return paths;
}

// The advice to join a group is added only when permission was the trouble and a group other than
// root owns the socket. With ENOENT, or with an empty group, the text ends after the system's
// reason.
std::string UnreachableInstanceText(const std::string& path, int error, const std::string& group) {
    std::string text = "Cannot reach the running instance at " + EscapeForConsole(path) + ": " +
                       std::strerror(error);
    if ((error == EACCES || error == EPERM) && !group.empty() && group != "root") {
        text += "; join the " + EscapeForConsole(group) + " group (sudo usermod -aG " +
                EscapeForConsole(group) + " $USER), then log in again";
    }
    return text + ".";
}

// Tries the folders in order with a real connection, closed again at once, as a socket file alone
// does not prove that anyone answers. A refusal for want of permission ends the search too: the
// caller then reports it and does not go on to open a device itself. Any other error moves on to
// the next folder.
std::optional<RunningInstance> FindRunningInstance() {
    for (const std::string& directory : TypeSocketDirectories()) {
        const std::string path = TypeSocketPathIn(directory);
        int error = 0;
        const int connection = ConnectToTypeSocket(path, error);
        if (connection >= 0) {
            close(connection);
            return RunningInstance{path, 0};
        }
        if (error == EACCES || error == EPERM) {
            return RunningInstance{path, error};
        }
    }
    return std::nullopt;
}

// Returns the exit status: 0 typed, 1 failed, 2 no text to type, or 128 and the signal's number.
// It has the console to itself until one end line is written, and each way out after connecting
// closes the connection.
int TypeThroughRunningInstance(const std::string& path, const TypeCommandOptions& options) {
    std::vector<uint8_t> bytes;
    TextToType prepared;
    if (!ReadTextToType(options.path, bytes, prepared)) {
        return kExitCannotType;
    }
    const TextProgress progress(prepared.text);
    TypingConsole console(options.verbose, progress);
    const InterruptsWhileWaiting catching;
    // The counters belong to the whole process, so a run starts them afresh.
    interrupts = 0;
    firstSignal = SIGINT;

    int error = 0;
    const int connection = ConnectToTypeSocket(path, error);
    if (connection < 0) {
        console.EndWithError(UnreachableInstanceText(path, error, SocketGroup(path)));
        return kExitFailed;
    }
    // Signals are held back outside ppoll, so a send blocked on a long text could not be broken
    // off with Ctrl+C. Without blocking, each send takes what fits and the loop goes back to the
    // wait.
    fcntl(connection, F_SETFL, fcntl(connection, F_GETFL) | O_NONBLOCK);
    std::vector<uint8_t> out = EncodeTypeMessage(TypeMessages::TypeRequest{options.basic, bytes});
    bytes = {};
    size_t sent = 0;
    TypeMessageReader reader(TypeProtocolSide::Client);
    int64_t position = 0;
    bool stopAsked = false;
    // Closes the connection first, then writes the last line: as an error for a failure, as the
    // end of the progress for a typed or interrupted text.
    const auto end = [&](const std::string& line, int status) {
        close(connection);
        if (status == kExitFailed) {
            console.EndWithError(line);
        } else {
            console.EndProgress(line);
        }
        return status;
    };

    for (;;) {
        if (interrupts >= 2) {
            // A second Ctrl+C ends at once; the instance stops the typing as the client goes.
            return end("Typing stopped at " + Where(progress, position) + ".", ExitInterrupted());
        }
        if (interrupts == 1 && !stopAsked) {
            // The stop goes behind whatever is left of the request, since a frame put into the
            // middle of another would break the stream. The loop then goes on until the instance
            // tells the end.
            stopAsked = true;
            const std::vector<uint8_t> stop = EncodeTypeMessage(TypeMessages::StopRequest{});
            out.insert(out.end(), stop.begin(), stop.end());
        }
        pollfd watched = {connection, POLLIN, 0};
        // Room to write is asked for only while something is unsent; otherwise the wait would
        // return at once each time and the loop would spin.
        if (sent < out.size()) {
            watched.events |= POLLOUT;
        }
        if (ppoll(&watched, 1, nullptr, catching.WaitingMask()) < 0) {
            if (errno == EINTR) {
                // A signal arrived: back to the top, where the count is looked at.
                continue;
            }
            return end("The running instance cannot be waited on: " +
                           std::string(std::strerror(errno)) + ".",
                       kExitFailed);
        }
        if ((watched.revents & POLLOUT) != 0) {
            const ssize_t count =
                send(connection, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (count > 0) {
                sent += static_cast<size_t>(count);
            }
        }
        bool gone = false;
        if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            uint8_t chunk[4096];
            const ssize_t count = recv(connection, chunk, sizeof chunk, 0);
            if (count > 0) {
                reader.Take(chunk, static_cast<size_t>(count));
            } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
                gone = true;
            }
        }
        // One read can bring several messages or a part of one, so all the whole ones are taken
        // before the next wait.
        while (std::optional<TypeMessage> message = reader.Next()) {
            if (const auto* told = std::get_if<TypeMessages::Progress>(&*message)) {
                // The position comes from outside and is held within the text before a line is
                // looked up: 1500 in a text of 1200 characters counts as 1200.
                position = std::clamp<int64_t>(told->position, 0, progress.Characters());
                console.Progress(position, std::max<int64_t>(told->elapsedMs, 0));
            } else if (const auto* ended = std::get_if<TypeMessages::Ended>(&*message)) {
                position = std::clamp<int64_t>(ended->position, 0, progress.Characters());
                switch (ended->outcome) {
                    case TypeOutcome::Typed:
                        return end("Typed " + std::to_string(progress.Characters()) +
                                       " characters, " + std::to_string(progress.LineCount()) +
                                       " lines, in " + FormatDuration(ended->elapsedMs) + ".",
                                   kExitTyped);
                    case TypeOutcome::DeviceFailed:
                        return end("Typing stopped at " + Where(progress, position) +
                                       ": the transceiver failed.",
                                   kExitFailed);
                    case TypeOutcome::StoppedByClient:
                        return end("Typing stopped at " + Where(progress, position) + ".",
                                   ExitInterrupted());
                    case TypeOutcome::StoppedByInstance:
                        return end("Typing stopped at " + Where(progress, position) +
                                       " by the running instance.",
                                   kExitFailed);
                }
            } else if (const auto* refused = std::get_if<TypeMessages::Refused>(&*message)) {
                close(connection);
                // The reason is text from the other side, so it is escaped before it reaches the
                // terminal.
                console.EndWithError(EscapeForConsole(refused->reason));
                return kExitFailed;
            }
        }
        if (!reader.Problem().empty()) {
            return end("The running instance answered with " + reader.Problem() + ".", kExitFailed);
        }
        if (gone) {
            // After a stop was asked for, a lost connection counts as the interrupt's end and not
            // as a failure.
            return end("The running instance went away.",
                       stopAsked ? ExitInterrupted() : kExitFailed);
        }
    }
}

// An empty result tells the caller to do the typing itself; a number is the exit status of a run
// that is over, be it typed or failed.
std::optional<int> TypeThroughRunningInstanceIfAny(const TypeCommandOptions& options) {
    // A DEVICE named on the command line is opened by --type itself.
    if (!options.devices.empty()) {
        return std::nullopt;
    }
    const std::optional<RunningInstance> instance = FindRunningInstance();
    if (!instance) {
        return std::nullopt;
    }
    if (instance->error != 0) {
        WriteErrorLine(
            UnreachableInstanceText(instance->path, instance->error, SocketGroup(instance->path)));
        return kExitFailed;
    }
    return TypeThroughRunningInstance(instance->path, options);
}
