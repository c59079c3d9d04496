// When the link's state next needs a turn, and what the main loop waits on for the device. Each
// time matches a condition of ir_link_update.cpp: "more than N ms in the state" first holds N + 1
// ms after the state's timer started, because the elapsed time is counted in whole milliseconds.
#include <algorithm>

#include "clock/clock.h"
#include "ir_link_timing.h"
#include "irlink/ir_link.h"

namespace {

int64_t MoreThanMsAfter(int64_t start, int64_t ms) {
    return start + (ms + 1) * kTwTicksPerMs;
}

}  // namespace

void IrLink::KeepStateDeadline() {
    // While the port's control-line pulse runs the states wait for it (the port's own timer);
    // the pulse's end sets this again.
    if (port.IsOpening()) {
        stateDue.Clear();
        return;
    }
    const int64_t now = TwNow();
    int64_t due = 0;
    switch (state) {
        case LinkState::Initializing:
            due = entryDone ? MoreThanMsAfter(stateTime, kResetSettleMs) : now;
            break;
        case LinkState::Handshake:
        case LinkState::SelfTest:
            due = entryDone ? MoreThanMsAfter(stateTime, kReplyTimeOutMs) : now;
            break;
        case LinkState::EnteringSamplerMode:
            due = MoreThanMsAfter(stateTime, entryDone ? kReplyTimeOutMs : kSamplerModeDelayMs);
            break;
        case LinkState::FinalConfiguration:
            due =
                MoreThanMsAfter(stateTime, entryDone ? kConfigurationDoneMs : kConfigurationStepMs);
            break;
        case LinkState::TransmittingPulses:
            due = entryDone ? 0 : now;
            break;
        case LinkState::AwaitingConfirmation:
            due = MoreThanMsAfter(stateTime, kConfirmationWaitMs);
            break;
        case LinkState::ClosingConnection:
            due = entryDone ? std::min(MoreThanMsAfter(stateTime, kClosingRepeatMs),
                                       MoreThanMsAfter(closingStartTime, kClosingGiveUpMs))
                            : now;
            break;
        default:  // Disconnected, Ready, Closed, DeviceIoError: only bytes or the user
            break;
    }
    stateDue.SetAt(due);
}

IrLink::WaitSource IrLink::GetWaitSource() const {
    const bool writable = port.QueuedOutputBytes() > 0;
    switch (state) {
        case LinkState::Handshake:
        case LinkState::SelfTest:
        case LinkState::EnteringSamplerMode:
        case LinkState::Ready:
        case LinkState::AwaitingConfirmation:
        case LinkState::ClosingConnection:
            return {port.WaitHandle(), !port.IsOpening(), writable};
        case LinkState::Initializing:
        case LinkState::TransmittingPulses:
            // What the device says waits on the port for the next state.
            return {port.WaitHandle(), false, writable};
        default:  // Update talks to no device in these
            return {};
    }
}
