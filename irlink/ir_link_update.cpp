// The state machine's step: what each state does on one Update, and the reply searches.
#include <cstddef>
#include <cstring>

#include "clock/clock.h"
#include "events/event_channel.h"
#include "ir_link_timing.h"
#include "irlink/ir_link.h"
#include "irlink/link_events.h"

namespace {
const uint8_t kResetBytes[5] = {0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t kHandshake[1] = {'R'};
const uint8_t kVersionQuery[1] = {'V'};
const uint8_t kSamplerMode[1] = {'S'};
const uint8_t kConfiguration[2] = {0x05, 0x00};
const uint8_t kDollar[1] = {'$'};
const uint8_t kPercent[1] = {'%'};

bool IsDigit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}
}  // namespace

void IrLink::Update() {
    ReportTrafficHeldBack();
    ReportMissedConfirmations();
    // A hang-up is noticed in every state that talks to the device, also in those that read
    // nothing (Initializing) or read only now and then.
    const bool active = state != LinkState::Disconnected && state != LinkState::Closed &&
                        state != LinkState::DeviceIoError;
    if (active && port.IsOpen()) {
        const bool opening = port.IsOpening();
        // The pulse's steps, the queued output and its deadlines.
        port.Update();
        if (opening) {
            // Nothing goes to the device before its control lines have settled; the first
            // bytes go on the next Update.
            if (!port.IsOpening()) {
                FlushStaleReadings();
                KeepStateDeadline();  // the bring-up's first step is due
            }
            return;
        }
        if (port.CheckLine()) {
            NoticeDeviceFailure();
        }
    }
    switch (state) {
        case LinkState::Disconnected:
        case LinkState::Closed:
        case LinkState::DeviceIoError:
            break;
        case LinkState::Initializing:
            UpdateInitializing();
            break;
        case LinkState::Handshake:
            UpdateHandshake();
            break;
        case LinkState::SelfTest:
            UpdateSelfTest();
            break;
        case LinkState::EnteringSamplerMode:
            UpdateEnteringSamplerMode();
            break;
        case LinkState::FinalConfiguration:
            UpdateFinalConfiguration();
            break;
        case LinkState::Ready:
            UpdateReady();
            break;
        case LinkState::TransmittingPulses:
            UpdateTransmittingPulses();
            break;
        case LinkState::AwaitingConfirmation:
            UpdateAwaitingConfirmation();
            break;
        case LinkState::ClosingConnection:
            UpdateClosingConnection();
            break;
        default:
            if (static_cast<int32_t>(state) < 0 || static_cast<int32_t>(state) > 12) {
                EmitEvent<LinkEvent>(UndefinedState{static_cast<int32_t>(state)});
            }
            break;
    }
}

// The condition is cleared before the entry command goes out, so that a failed write leaves
// its PacketSendFailure standing.
void IrLink::UpdateInitializing() {
    if (!entryDone) {
        condition = LinkCondition::Ok;
        Send(sizeof kResetBytes, kResetBytes);
        EntryDone();
        return;
    }
    // Nothing is read here: what the device says waits on the port for Handshake.
    if (MillisecondsInState() > kResetSettleMs) {
        ChangeState(LinkState::Handshake);
    }
}

void IrLink::UpdateHandshake() {
    if (!entryDone) {
        condition = LinkCondition::Ok;
        Send(sizeof kHandshake, kHandshake);
        EntryDone();
    }
    const std::vector<uint8_t> rx = ReadAndLog();
    if (!rx.empty()) {
        DetectOk(rx, LinkState::SelfTest);
    }
    if (state == LinkState::Handshake && MillisecondsInState() > kReplyTimeOutMs) {
        TimeOutUnanswered();
    }
}

void IrLink::UpdateSelfTest() {
    if (!entryDone) {
        Send(sizeof kVersionQuery, kVersionQuery);
        EntryDone();
    }
    const std::vector<uint8_t> rx = ReadAndLog();
    if (!rx.empty()) {
        ReportReceived(rx);
        DetectVersion(rx);
    }
    if (state == LinkState::SelfTest && MillisecondsInState() > kReplyTimeOutMs) {
        TimeOutUnanswered();
    }
}

void IrLink::UpdateEnteringSamplerMode() {
    if (!entryDone && MillisecondsInState() > kSamplerModeDelayMs) {
        Send(sizeof kSamplerMode, kSamplerMode);
        EntryDone();
    }
    // Read on every Update, also before "S" has gone out.
    const std::vector<uint8_t> rx = ReadAndLog();
    if (!rx.empty()) {
        ReportReceived(rx);
        DetectSamplerVersion(rx);
    }
    // A device that answered the reset and the version but not "S" must not hold the scan.
    if (state == LinkState::EnteringSamplerMode && entryDone &&
        MillisecondsInState() > kReplyTimeOutMs) {
        TimeOutUnanswered();
    }
}

void IrLink::TimeOutUnanswered() {
    unansweredStep = state;
    ChangeState(LinkState::DeviceIoError);
    condition = LinkCondition::InitializationTimeOut;
}

void IrLink::UpdateFinalConfiguration() {
    if (!entryDone && MillisecondsInState() > kConfigurationStepMs) {
        switch (step) {
            case 0:
                Send(sizeof kConfiguration, kConfiguration);
                step = 1;
                break;
            // On a pulse device the "$" guard refuses this one and the sequence goes on.
            case 1:
                Send(sizeof kDollar, kDollar);
                step = 2;
                break;
            case 2:
                Send(sizeof kPercent, kPercent);
                step = 3;
                break;
            case 3:
                step = 4;
                break;
            default:
                entryDone = true;
                break;
        }
        RestartTimer();
    }
    // Each step restarts the timer and the done wait is the longer, so this comes only after
    // the last step.
    static_assert(kConfigurationDoneMs > kConfigurationStepMs);
    if (state == LinkState::FinalConfiguration && MillisecondsInState() > kConfigurationDoneMs) {
        EmitEvent<LinkEvent>(RawSamplingModeEntered{});
        ChangeState(LinkState::Ready);
    }
}

void IrLink::UpdateReady() {
    const std::vector<uint8_t> rx = ReadAndLog();
    if (!rx.empty()) {
        ReportReceived(rx);
    }
}

void IrLink::UpdateTransmittingPulses() {
    if (entryDone) {
        return;
    }
    TerminatePulseTrain(pendingBytes);
    std::vector<uint8_t> packet;
    packet.reserve(pendingBytes.size() + 1);
    packet.push_back(0x03);
    packet.insert(packet.end(), pendingBytes.begin(), pendingBytes.end());
    Send(packet.size(), packet.data());
    port.Flush();
    if (codeDevice) {
        ChangeState(LinkState::AwaitingConfirmation);
    } else if (closeRequested) {
        BeginClosing();
    } else {
        ChangeState(LinkState::Ready);
    }
}

void IrLink::UpdateAwaitingConfirmation() {
    // Read directly: the confirmations are neither recorded nor printed.
    const std::vector<uint8_t> rx = port.Read();
    NoticeDeviceFailure();
    if (state != LinkState::AwaitingConfirmation) {
        return;
    }
    for (uint8_t byte : rx) {
        if (byte != 'C') {
            continue;
        }
        ChangeState(LinkState::Ready);
        if (pendingBytes.size() == 4) {
            SendCode();
        }
        pendingBytes.clear();
    }
    // No resend when the "C" does not come: the code may well have gone out. The staged code,
    // if any, is the next event and goes out now.
    if (state == LinkState::AwaitingConfirmation && MillisecondsInState() > kConfirmationWaitMs) {
        ConfirmationMissed();
        ChangeState(LinkState::Ready);
        if (pendingBytes.size() == 4) {
            SendCode();
        }
        pendingBytes.clear();
    }
    if (closeRequested && state == LinkState::Ready) {
        BeginClosing();
    }
}

void IrLink::ConfirmationMissed() {
    ++missedConfirmations;
    if (missedConfirmations == 1) {
        EmitEvent<LinkEvent>(CodeNotConfirmed{static_cast<int32_t>(kConfirmationWaitMs)});
        missReportTime = TwNow();
        return;
    }
    ++unreportedMisses;
    ReportMissedConfirmations();
}

// Later misses are said together, at most once a second.
void IrLink::ReportMissedConfirmations() {
    if (unreportedMisses > 0 && (TwNow() - missReportTime) / kTwTicksPerMs >= kMissReportEveryMs) {
        EmitEvent<LinkEvent>(MoreCodesNotConfirmed{unreportedMisses});
        unreportedMisses = 0;
        missReportTime = TwNow();
    }
    missReportDue.SetAt(unreportedMisses > 0 ? missReportTime + kMissReportEveryMs * kTwTicksPerMs
                                             : 0);
}

void IrLink::ReportReceived(const std::vector<uint8_t>& rx) {
    ReportTrafficHeldBack();
    if (trafficReportLimit.Admit(rx.size())) {
        EmitEvent<LinkEvent>(BytesReceived{rx});
    }
}

void IrLink::ReportTrafficHeldBack() {
    if (const uint64_t heldBack = trafficReportLimit.Tick(TwNow()); heldBack > 0) {
        EmitEvent<LinkEvent>(BytesNotReported{heldBack});
    }
}

void IrLink::UpdateClosingConnection() {
    if (!entryDone) {
        Send(sizeof kResetBytes, kResetBytes);
        EntryDone();
    } else if (MillisecondsInState() > kClosingRepeatMs) {
        Send(sizeof kHandshake, kHandshake);  // repeated until answered
        RestartTimer();
    }
    const std::vector<uint8_t> rx = ReadAndLog();
    if (!rx.empty()) {
        DetectOk(rx, LinkState::Closed);
    }
    // A device that never answers must not keep the program from ending.
    if (state == LinkState::ClosingConnection &&
        (TwNow() - closingStartTime) / kTwTicksPerMs > kClosingGiveUpMs) {
        EmitEvent<LinkEvent>(ClosingGivenUp{});
        ChangeState(LinkState::Closed);
    }
}

void IrLink::DetectOk(const std::vector<uint8_t>& rx, LinkState next) {
    if (!received.empty() && received.back() == 'O' && rx.front() == 'K') {
        ChangeState(next);
    }
    received = rx;
    for (size_t i = 0; i + 1 < received.size(); ++i) {
        if (received[i] == 'O' && received[i + 1] == 'K') {
            ChangeState(next);  // empties received, which ends the scan
        }
    }
    KeepNewestReceived();
}

void IrLink::DetectVersion(const std::vector<uint8_t>& rx) {
    received.insert(received.end(), rx.begin(), rx.end());
    for (size_t i = 0; i + 3 < received.size(); ++i) {
        if ((received[i] == 'V' || received[i] == 'A') && IsDigit(received[i + 1]) &&
            IsDigit(received[i + 2]) && IsDigit(received[i + 3])) {
            std::memcpy(version, &received[i], 4);
            version[4] = '\0';
            ChangeState(LinkState::EnteringSamplerMode);
            KeepNewestReceived();  // in DeviceIoError the state change keeps the bytes
            return;
        }
    }
    KeepNewestReceived();
}

void IrLink::DetectSamplerVersion(const std::vector<uint8_t>& rx) {
    received.insert(received.end(), rx.begin(), rx.end());
    for (size_t i = 0; i + 2 < received.size(); ++i) {
        if (received[i] == 'S' && IsDigit(received[i + 1]) && IsDigit(received[i + 2])) {
            std::memcpy(samplerVersion, &received[i], 3);
            samplerVersion[3] = '\0';
            codeDevice =
                std::strcmp(version, "A277") == 0 && std::strcmp(samplerVersion, "S77") == 0;
            ChangeState(LinkState::FinalConfiguration);
            KeepNewestReceived();
            return;
        }
    }
    KeepNewestReceived();
}

// Everything before the newest bytes has been searched already; only the tail can still begin
// a reply that the next read completes (at most 3 bytes of one), so a device that streams
// noise cannot grow the buffer without limit.
void IrLink::KeepNewestReceived() {
    if (received.size() > kMaxReceivedBytes) {
        received.erase(received.begin(),
                       received.end() - static_cast<std::ptrdiff_t>(kMaxReceivedBytes));
    }
}
