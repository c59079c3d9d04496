// The link's life cycle: opening, resetting and closing, the state changes, sending a packet
// and reading what the device says.
#include "irlink/ir_link.h"

#include <algorithm>
#include <cstring>

#include "clock/clock.h"
#include "events/event_channel.h"
#include "irlink/link_events.h"

namespace {
constexpr int kLinkBaudRate = 380000;
constexpr uint8_t kTagDisconnect = 'D';
constexpr uint8_t kTagPort = 'P';
constexpr uint8_t kTagSent = 'S';
constexpr uint8_t kTagReceived = 'R';
}  // namespace

IrLink::IrLink() {
    // Bytes are recorded as the system takes them, which is at once unless the device lags.
    // The send observer first: its time is the write's, not the write's and the log's.
    port.SetHandOverObserver([this](const uint8_t* bytes, size_t count) {
        if (sendObserver) {
            sendObserver(bytes, static_cast<int64_t>(count));
        }
        for (size_t i = 0; i < count; ++i) {
            trafficLog.LogTraffic(kTagSent, bytes[i]);
        }
    });
    Reset();
}

IrLink::~IrLink() = default;

bool IrLink::Open(int portNumber) {
    port.Close();
    trafficLog.LogTraffic(kTagDisconnect, kTagDisconnect);
    Reset();
    port.SetBaudRate(kLinkBaudRate);
    if (!port.Open(portNumber)) {
        return false;
    }
    trafficLog.LogTraffic(kTagPort, static_cast<uint8_t>(portNumber & 0xFF));
    ChangeState(LinkState::Initializing);
    if (!port.IsOpening()) {
        FlushStaleReadings();
    }
    return true;
}

// What the device said before its control lines settled is not an answer to anything.
void IrLink::FlushStaleReadings() {
    const std::vector<uint8_t> stale = port.Read();
    EmitEvent<LinkEvent>(StaleBytesFlushed{stale.size()});
}

void IrLink::Close() {
    port.Close();
    trafficLog.LogTraffic(kTagDisconnect, kTagDisconnect);
}

void IrLink::Reset() {
    state = LinkState::Disconnected;
    entryDone = false;
    condition = LinkCondition::Ok;
    unansweredStep = LinkState::Disconnected;
    stateTime = TwNow();
    pendingBytes.clear();
    port.Close();
    std::memset(version, 0, sizeof version);
    std::memset(samplerVersion, 0, sizeof samplerVersion);
    codeDevice = false;
    closeRequested = false;
    deviceGone = false;
    failureSaid = false;
    missedConfirmations = 0;
    unreportedMisses = 0;
    stateDue.Clear();
    missReportDue.Clear();
}

std::string IrLink::GetVersion() const {
    return std::string(version);
}

std::string IrLink::GetSamplerVersion() const {
    return std::string(samplerVersion);
}

void IrLink::ReportDeviceNotFound() {
    ChangeState(LinkState::DeviceIoError);
    condition = LinkCondition::IrDeviceNotFound;
}

void IrLink::RequestDisconnect() {
    closeRequested = true;
    if (state == LinkState::TransmittingPulses || state == LinkState::AwaitingConfirmation) {
        return;  // the close follows once the code is through
    }
    BeginClosing();
}

void IrLink::BeginClosing() {
    // A request while closing starts the exchange over but not the bound, so pressing close
    // again and again cannot keep a silent device's program alive.
    if (state != LinkState::ClosingConnection) {
        closingStartTime = TwNow();
    }
    ChangeState(LinkState::ClosingConnection);
}

bool IrLink::HasFinishedClosing() const {
    return state == LinkState::Closed || (closeRequested && state == LinkState::DeviceIoError);
}

void IrLink::NoticeDeviceFailure() {
    if (failureSaid || port.Failure().empty()) {
        return;
    }
    failureSaid = true;
    deviceGone = true;
    if (port.HasStalled()) {
        EmitEvent<LinkEvent>(DeviceStalled{port.DevicePath()});
    } else {
        EmitEvent<LinkEvent>(DeviceLost{port.DevicePath(), port.Failure()});
    }
    // The panel's word for a device that takes no more bytes.
    ChangeState(LinkState::DeviceIoError);
    condition = LinkCondition::PacketSendFailure;
    // Let go of it at once: a USB adapter plugged in again gets its old name back only once
    // nobody holds the old one, and its lock file must not outlive it.
    port.Close();
}

void IrLink::ChangeState(LinkState next) {
    if (state == LinkState::DeviceIoError) {
        return;
    }
    state = next;
    step = 0;
    stateTime = TwNow();
    entryDone = false;
    received.clear();
    KeepStateDeadline();
}

void IrLink::RestartTimer() {
    stateTime = TwNow();
    KeepStateDeadline();
}

void IrLink::EntryDone() {
    entryDone = true;
    RestartTimer();
}

int64_t IrLink::MillisecondsInState() const {
    return (TwNow() - stateTime) / kTwTicksPerMs;
}

void IrLink::Send(size_t count, const uint8_t* bytes) {
    // The pulse device takes "$" as a command of its own, wherever it stands in a packet.
    if (!codeDevice && std::find(bytes, bytes + count, uint8_t{0x24}) != bytes + count) {
        EmitEvent<LinkEvent>(DollarRefused{std::vector<uint8_t>(bytes, bytes + count)});
        return;
    }
    if (!port.IsOpen()) {
        return;
    }
    // Taken means handed to the system or queued for it; the traffic log records each byte
    // as it is handed over.
    const int64_t written = port.Write(static_cast<int64_t>(count), bytes);
    if (written < static_cast<int64_t>(count)) {
        ChangeState(LinkState::DeviceIoError);
        condition = LinkCondition::PacketSendFailure;
        // Nothing more can be said to it, the closing exchange included.
        deviceGone = true;
    }
    EmitEvent<LinkEvent>(
        CommandSent{std::vector<uint8_t>(bytes, bytes + std::max<int64_t>(written, 0)), count});
    NoticeDeviceFailure();
}

std::vector<uint8_t> IrLink::ReadAndLog() {
    if (!port.IsOpen()) {
        return {};
    }
    std::vector<uint8_t> rx = port.Read();
    for (uint8_t byte : rx) {
        trafficLog.LogTraffic(kTagReceived, byte);
    }
    NoticeDeviceFailure();
    return rx;
}
