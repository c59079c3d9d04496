// Turning a code pattern into the command each kind of transceiver takes, and starting it.
#include "events/event_channel.h"
#include "irlink/ir_encoding.h"
#include "irlink/ir_link.h"
#include "irlink/link_events.h"

namespace {
constexpr uint8_t kCodeCommand = 0x81;
}  // namespace

bool IrLink::CanTakeKeyCode() const {
    if (state == LinkState::Ready) {
        return true;
    }
    // While a code awaits its confirmation the next one may be staged; it goes out when the
    // "C" comes (or the wait for it ends).
    return codeDevice && state == LinkState::AwaitingConfirmation && pendingBytes.empty();
}

void IrLink::SendKeyCode(const IrCodePattern& pattern) {
    if (!CanTakeKeyCode()) {
        return;
    }
    if (codeDevice) {
        pendingBytes = PackCode(pattern);
        SendCode();
    } else {
        pendingBytes = BuildPulseTrain(SamplerForm(pattern), false);
        StartTransmitting();
    }
}

void IrLink::SendCode() {
    if (state != LinkState::Ready || pendingBytes.size() < 4) {
        return;
    }
    const uint8_t packet[5] = {kCodeCommand, pendingBytes[0], pendingBytes[1], pendingBytes[2],
                               pendingBytes[3]};
    Send(sizeof packet, packet);
    port.Flush();
    pendingBytes.clear();
    if (codeDevice) {
        ChangeState(LinkState::AwaitingConfirmation);
    }
}

void IrLink::WriteBegunTransmission() {
    if (state == LinkState::TransmittingPulses) {
        UpdateTransmittingPulses();
    }
}

bool IrLink::StartTransmitting() {
    if (state != LinkState::Ready || pendingBytes.empty()) {
        return false;
    }
    EmitEvent<LinkEvent>(TransmissionStarted{pendingBytes.size()});
    ChangeState(LinkState::TransmittingPulses);
    return true;
}
