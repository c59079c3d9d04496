#include "app/port_scanner.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "app/app_events.h"
#include "clock/clock.h"
#include "events/event_channel.h"
#include "serial/serial_port.h"
#include "serial/system_serial_devices.h"

namespace {

// How often a lost device is looked for, and how long to wait after it came back but could
// not be opened (udev may still be setting its permissions).
constexpr int64_t kLookEveryMs = 250;
constexpr int64_t kRetryAfterFailedOpenMs = 2000;
// How often a named device that was not there at start is looked for.
constexpr int64_t kLookForNamedEveryMs = 1000;
constexpr int kMaxPorts = 31;

bool Exists(const std::string& path) {
    return SerialDevicePresent(path);
}

// Port number `port` stands for `path` from now on; the others keep theirs.
void RenamePort(int port, const std::string& path) {
    // The candidates are replaced as a whole list, so it is rebuilt with one entry changed:
    // renaming port 2 of a, b, c to x gives a, x, c.
    std::vector<std::string> paths;
    for (int n = 1; n <= kMaxPorts; ++n) {
        std::string candidate = PortDevicePath(n);
        if (candidate.empty()) {
            break;
        }
        paths.push_back(n == port ? path : candidate);
    }
    SetPortCandidates(paths);
}

void Say(AppEvent event) {
    EventChannel<AppEvent>::Emit(event);
}

// The device paths of the candidates worth trying, in the order of their numbers.
std::vector<std::string> ListedPaths() {
    std::vector<std::string> paths;
    for (const int port : ListedPortNumbers()) {
        paths.push_back(PortDevicePath(port));
    }
    return paths;
}

// The candidate another program holds, by the latest open of each: `preferred` first (the one
// the scan last tried), then the highest. Failure None when none was found in use.
PortOpenProblem BusyCandidate(int preferred = -1) {
    if (preferred > 0 && LastOpenProblem(preferred).failure == PortOpenFailure::InUse) {
        return LastOpenProblem(preferred);
    }
    const std::vector<int> listed = ListedPortNumbers();
    for (auto port = listed.rbegin(); port != listed.rend(); ++port) {
        if (LastOpenProblem(*port).failure == PortOpenFailure::InUse) {
            return LastOpenProblem(*port);
        }
    }
    return {};
}

AppEvents::UnansweredStep UnansweredStepOf(const IrLink& link) {
    switch (link.UnansweredStep()) {
        case LinkState::SelfTest:
            return AppEvents::UnansweredStep::VersionQuery;
        case LinkState::EnteringSamplerMode:
            return AppEvents::UnansweredStep::SamplerCommand;
        default:
            return AppEvents::UnansweredStep::Reset;
    }
}

}  // namespace

std::string PortScanner::WaitingText() const {
    switch (waiting) {
        case Waiting::Nothing:
            break;
        case Waiting::ForAdapter:
            return AppEvents::kWaitingForAdapter;
        case Waiting::ForFreePort:
            return AppEvents::WaitingForFreePortText(busyPort.path, busyPort.holderProgram,
                                                     busyPort.holderPid);
    }
    return "";
}

// onReset runs in every Connect before the port is opened; onFailedOpen runs only after an open
// that failed.
PortScanner::PortScanner(IrLink& irLink, std::function<void()> onReset,
                         std::function<void()> onFailedOpen)
    : link(irLink), resetEmulation(std::move(onReset)), connectionFailed(std::move(onFailedOpen)) {}

void PortScanner::Start() {
    autoScan = true;
    waiting = Waiting::Nothing;
    noPortFailure = PortOpenFailure::None;
    foundPorts = EnumerateComPorts();
    currentPort = foundPorts.empty() ? -1 : foundPorts.back();
    if (!foundPorts.empty()) {
        Connect(currentPort);
    } else {
        const std::vector<int> listed = ListedPortNumbers();
        const int highest = listed.empty() ? 0 : listed.back();
        noPortFailure = highest > 0 ? LastOpenProblem(highest).failure : PortOpenFailure::None;
        // A program that keeps looking says what it waits for instead, once the scan is over.
        if (!keepLooking ||
            (PortCandidatesNamed() && BusyCandidate().failure != PortOpenFailure::InUse)) {
            Say(AppEvents::NoPortOpened{});
        }
        link.ReportDeviceNotFound();
        std::vector<std::string> absent;
        for (int port = 1; port <= highest; ++port) {
            if (LastOpenProblem(port).failure == PortOpenFailure::NoSuchDevice) {
                absent.push_back(PortDevicePath(port));
            }
        }
        waitingForDevice = !absent.empty();
        if (waitingForDevice) {
            nextLookTime = TwNow() + kLookForNamedEveryMs * kTwTicksPerMs;
            Say(AppEvents::WaitingForDevice{absent});
        }
    }
    KeepDue();
}

void PortScanner::WaitForNamedDevice() {
    if (!waitingForDevice || TwNow() < nextLookTime) {
        return;
    }
    nextLookTime = TwNow() + kLookForNamedEveryMs * kTwTicksPerMs;
    // Port numbers need not follow each other (on Windows a named COM5 is port 5).
    for (const int port : ListedPortNumbers()) {
        const std::string path = PortDevicePath(port);
        if (LastOpenProblem(port).failure == PortOpenFailure::NoSuchDevice && Exists(path)) {
            waitingForDevice = false;
            Say(AppEvents::DeviceAppeared{path});
            Start();  // every port listed again; still none usable: waiting again for the rest
            return;
        }
    }
}

void PortScanner::Connect(int port) {
    link.Close();
    resetEmulation();
    readyReported = false;
    failureReported = false;
    connectFailed = !link.Open(port);
    if (connectFailed) {
        const PortOpenProblem problem = LastOpenProblem(port);
        Say(AppEvents::PortNotOpened{
            port, PortDevicePath(port),
            problem.failure != PortOpenFailure::None ? DescribeOpenProblem(problem) : ""});
        failureReported = true;
        connectionFailed();
        KeepDue();
        return;
    }
    lost = false;
    connectedPath = PortDevicePath(port);
    connectedByIds = SerialByIdNames(connectedPath);
    KeepDue();
}

void PortScanner::WatchForReturn() {
    if (!lost) {
        if (!link.IsDeviceGone() || connectedPath.empty()) {
            return;
        }
        lost = true;
        seenGone = false;
        nextLookTime = TwNow();
        pathsSeen = SystemPortCandidates();
    }
    const int64_t now = TwNow();
    if (now < nextLookTime) {
        return;
    }
    nextLookTime = now + kLookEveryMs * kTwTicksPerMs;
    std::string back;
    if (Exists(connectedPath)) {
        back = connectedPath;
    }
    for (const std::string& byId : connectedByIds) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(byId, error);
        if (back.empty() && !error) {
            back = target.string();
        }
    }
    if (back.empty()) {
        seenGone = true;
        TakeAnotherAdapter();
        return;
    }
    if (!seenGone) {
        return;  // still the node that hung up
    }
    Say(AppEvents::DeviceBack{back});
    if (back != PortDevicePath(currentPort)) {
        RenamePort(currentPort, back);
    }
    const std::vector<std::string> byIds = connectedByIds;
    Connect(currentPort);
    if (connectFailed) {
        // Still lost: looked for again a little later, without waiting for it to go first.
        lost = true;
        connectedByIds = byIds;
        nextLookTime = now + kRetryAfterFailedOpenMs * kTwTicksPerMs;
    }
}

void PortScanner::TakeAnotherAdapter() {
    if (!keepLooking || PortCandidatesNamed()) {
        return;
    }
    const std::vector<std::string> paths = SystemPortCandidates();
    for (const std::string& path : paths) {
        if (std::find(pathsSeen.begin(), pathsSeen.end(), path) == pathsSeen.end()) {
            // Another adapter in place of the one lost (or the same under another name): the
            // scan as at start.
            lost = false;
            Say(AppEvents::DeviceAppeared{path});
            SetPortCandidates({});
            Start();
            return;
        }
    }
    pathsSeen = paths;
}

// Tells each outcome once per Connect. Whether Ready was reported before the error decides between
// a lost device and one that failed while starting up.
void PortScanner::ReportConnection() {
    const LinkState state = link.GetState();
    if (state == LinkState::Ready && !readyReported) {
        Say(AppEvents::ReadyOnPort{currentPort, PortDevicePath(currentPort)});
        readyReported = true;
    } else if (state == LinkState::DeviceIoError && currentPort > 0 && !failureReported) {
        failureReported = true;
        if (readyReported) {
            // The link names the device and the system's reason where it has one.
            if (!link.HasSaidDeviceLost()) {
                Say(AppEvents::LostDevice{currentPort, PortDevicePath(currentPort)});
            }
        } else if (link.GetCondition() == LinkCondition::InitializationTimeOut) {
            Say(AppEvents::NoTransceiverAnswered{currentPort, PortDevicePath(currentPort),
                                                 UnansweredStepOf(link)});
        } else {
            Say(AppEvents::DeviceFailedStartingUp{currentPort, PortDevicePath(currentPort)});
        }
    }
}

// A failed open of the current port comes first; the reason kept by Start counts only when no port
// was found.
PortOpenFailure PortScanner::OpenFailure() const {
    if (connectFailed && currentPort > 0) {
        return LastOpenProblem(currentPort).failure;
    }
    return foundPorts.empty() ? noPortFailure : PortOpenFailure::None;
}

void PortScanner::ScanNextPort() {
    ReportConnection();
    if (!autoScan) {
        WatchForReturn();
        WaitForNamedDevice();
        LookAgain();
    }
    if (autoScan && (link.GetState() == LinkState::DeviceIoError || connectFailed)) {
        auto found = std::find(foundPorts.begin(), foundPorts.end(), currentPort);
        if (foundPorts.size() < 2 || found == foundPorts.end() || found == foundPorts.begin()) {
            autoScan = false;
            BeginWaiting();
        } else {
            currentPort = *(found - 1);
            Say(AppEvents::TryingPort{currentPort, PortDevicePath(currentPort)});
            Connect(currentPort);
        }
    } else if (link.GetState() == LinkState::Ready) {
        autoScan = false;
    }
    KeepDue();
}

// The same condition under which ScanNextPort moves on; the two must stay in step, or the next
// port would be tried late.
bool PortScanner::WantsTurn() const {
    return autoScan && (link.GetState() == LinkState::DeviceIoError || connectFailed);
}

int64_t PortScanner::NextDueTime() const {
    // A port that could not be opened is left for the next at once. A device that failed
    // (DeviceIoError) needs no wake of its own: the link fails in its update or in a send, and
    // the scan's step follows those in the same turn.
    if (autoScan && connectFailed) {
        return TwNow();
    }
    // A lost device is looked for every kLookEveryMs until it is back, a named one that was
    // never there every kLookForNamedEveryMs.
    if (autoScan) {
        return 0;
    }
    if (waiting != Waiting::Nothing) {
        return nextWaitLookTime;
    }
    return lost || waitingForDevice ? nextLookTime : 0;
}

intptr_t PortScanner::WaitHandle() const {
    return waiting != Waiting::Nothing && watch ? watch->WaitHandle() : -1;
}

int64_t PortScanner::LookEveryMs() const {
    if (waiting == Waiting::ForFreePort) {
        return kRetryBusyEveryMs;
    }
    return watch && watch->WaitHandle() != -1 ? kRescanWithNoticesMs : kRescanWithoutNoticesMs;
}

void PortScanner::BeginWaiting() {
    if (!keepLooking || waitingForDevice || link.GetState() == LinkState::Ready) {
        return;
    }
    busyPort = BusyCandidate(currentPort);
    if (busyPort.failure == PortOpenFailure::InUse) {
        waiting = Waiting::ForFreePort;
    } else if (!PortCandidatesNamed()) {
        waiting = Waiting::ForAdapter;
    } else {
        return;  // the devices named are there and unusable: nothing new will come
    }
    pathsSeen = ListedPaths();
    if (!watch) {
        watch = OpenSystemSerialDeviceWatch();
    }
    watch->TakeArrivals();  // what came before now is in the list already
    nextWaitLookTime = TwNow() + LookEveryMs() * kTwTicksPerMs;
    if (waiting == Waiting::ForFreePort) {
        Say(AppEvents::WaitingForFreePort{busyPort.path, busyPort.holderProgram,
                                          busyPort.holderPid});
    } else {
        Say(AppEvents::WaitingForAdapter{});
    }
}

void PortScanner::LookAgain() {
    if (waiting == Waiting::Nothing) {
        return;
    }
    const bool told = watch && watch->TakeArrivals();
    const int64_t now = TwNow();
    if (!told && now < nextWaitLookTime) {
        return;
    }
    nextWaitLookTime = now + LookEveryMs() * kTwTicksPerMs;
    RelistPortCandidates();
    const std::vector<std::string> paths = ListedPaths();
    for (const std::string& path : paths) {
        if (std::find(pathsSeen.begin(), pathsSeen.end(), path) == pathsSeen.end()) {
            waiting = Waiting::Nothing;
            Say(AppEvents::DeviceAppeared{path});
            Start();
            return;
        }
    }
    if (paths != pathsSeen) {
        // One unplugged: the ports are numbered afresh, as the panel's buttons must show.
        waiting = Waiting::Nothing;
        Start();
        return;
    }
    if (waiting != Waiting::ForFreePort) {
        return;
    }
    const PortOpenProblem nowProblem = ProbeDevice(busyPort.path);
    if (nowProblem.failure == PortOpenFailure::None) {
        waiting = Waiting::Nothing;
        Say(AppEvents::PortFreeAgain{busyPort.path});
        Start();
    } else if (nowProblem.failure == PortOpenFailure::InUse &&
               (nowProblem.holderPid != busyPort.holderPid ||
                nowProblem.holderProgram != busyPort.holderProgram)) {
        busyPort = nowProblem;
        Say(AppEvents::WaitingForFreePort{busyPort.path, busyPort.holderProgram,
                                          busyPort.holderPid});
    }
}

void PortScanner::ChoosePort(int port) {
    if (std::find(foundPorts.begin(), foundPorts.end(), port) == foundPorts.end()) {
        return;
    }
    autoScan = false;
    waitingForDevice = false;
    waiting = Waiting::Nothing;
    lost = false;
    currentPort = port;
    Connect(currentPort);
}

void PortScanner::KeepDue() {
    due.SetAt(NextDueTime());
}
