// A link brought to Ready on a pseudo-terminal, the test playing the transceiver: small enough
// to reuse wherever a test needs a link that takes key codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "irlink/ir_link.h"
#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"

enum class TestDevice { Code, Pulse };

// Takes the link through its port's control-line pulse as the main loop's wait does on the
// driven clock: to the time the link gives, then an Update. The pulse takes no real time.
inline void FinishOpeningPort(IrLink& link) {
    for (int step = 0; step < 8 && link.IsPortOpening(); ++step) {
        const int64_t due = link.NextDueTime();
        if (due > TwNow()) {
            TwSetDrivenClock(due);
        }
        link.Update();
    }
}

// Opens `link` on `device` (as port 1) and answers the bring-up as a code device ("A277",
// "S77") or a pulse device ("V123", "S01") does, advancing the driven clock past each wait.
// Needs a driven clock. Every byte of the bring-up is read off the device, so what the device
// reads next is what the test sends.
inline bool BringLinkToReady(IrLink& link, PseudoTerminal& device, TestDevice kind) {
    const bool code = kind == TestDevice::Code;
    SetPortCandidates({device.SlavePath()});
    if (!link.Open(1)) {
        return false;
    }
    FinishOpeningPort(link);
    link.Update();  // Initializing: five zero bytes
    device.Read(5);
    TwAdvanceDrivenClockMs(301);
    link.Update();  // to Handshake
    link.Update();  // "R"
    device.Read(1);
    device.Write("OK");
    link.Update();  // to SelfTest
    link.Update();  // "V"
    device.Read(1);
    device.Write(code ? "A277" : "V123");
    link.Update();  // to EnteringSamplerMode
    TwAdvanceDrivenClockMs(301);
    link.Update();  // "S"
    device.Read(1);
    device.Write(code ? "S77" : "S01");
    link.Update();  // to FinalConfiguration
    for (int i = 0; i < 10 && link.GetState() != LinkState::Ready; ++i) {
        TwAdvanceDrivenClockMs(301);
        link.Update();
    }
    // 05 00, "$" (refused by a pulse device's guard), "%".
    device.Read(code ? 4 : 3);
    return link.GetState() == LinkState::Ready && link.IsCodeDevice() == code;
}
