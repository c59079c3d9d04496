// A link's bring-up on a pseudo-terminal, the test playing the transceiver: written once for
// every test that needs a link in one of its start-up states, or one that takes key codes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "clock/loop_timer.h"
#include "irlink/ir_link.h"
#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"

enum class TestDevice { Code, Pulse };

// Takes the link through its port's control-line pulse as the main loop's wait does on the
// driven clock: to the next timer's time (the pulse's step, unless another part's comes first),
// then an Update. The pulse takes no real time.
inline void FinishOpeningPort(IrLink& link) {
    for (int step = 0; step < 16 && link.IsPortOpening(); ++step) {
        if (const int64_t due = LoopTimer::EarliestAfter(TwNow()); due != 0) {
            TwSetDrivenClock(due);
        }
        link.Update();
    }
}

// What a device answers the bring-up's "V" and "S" with.
struct DeviceAnswers {
    std::string version;
    std::string samplerVersion;
};

inline DeviceAnswers AnswersOf(TestDevice kind) {
    return kind == TestDevice::Code ? DeviceAnswers{"A277", "S77"} : DeviceAnswers{"V123", "S01"};
}

// What a link sends from its open to Ready: five zero bytes, "R", "V", "S", 05 00, "$" (which
// the guard refuses on a pulse device) and "%".
inline std::vector<uint8_t> BringUpBytes(bool codeDevice) {
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 'R', 'V', 'S', 0x05, 0x00};
    if (codeDevice) {
        bytes.push_back('$');
    }
    bytes.push_back('%');
    return bytes;
}

// Drives an opened link through its port's control-line pulse and its bring-up until it has
// just entered `target` (a state from Initializing to Ready), the device answering each query with
// `answers` as soon as it is asked, the driven clock moved past each wait. Needs a driven clock.
// Each of the link's Updates runs through `update` when given, so that a test can watch what it
// prints. What the device was sent is left unread. True when the link reached `target`.
inline bool DriveBringUp(IrLink& link, PseudoTerminal& device, LinkState target,
                         const DeviceAnswers& answers,
                         const std::function<void()>& update = nullptr) {
    bool answered = true;
    const auto after = [&](int64_t ms) {
        TwAdvanceDrivenClockMs(ms);
        if (update) {
            update();
        } else {
            link.Update();
        }
    };
    const auto answer = [&](const std::string& text) {
        answered = device.Write(text) && answered;
        after(0);
    };
    // The port's control-line pulse, each step when it is due.
    for (int step = 0; step < 16 && link.IsPortOpening(); ++step) {
        const int64_t due = LoopTimer::EarliestAfter(TwNow());
        after(due != 0 ? (due - TwNow() + kTwTicksPerMs - 1) / kTwTicksPerMs : 0);
    }
    const std::vector<std::function<void()>> steps = {
        [&] { after(0); },                        // Initializing: five zero bytes
        [&] { after(301); },                      // to Handshake
        [&] { after(0); },                        // "R"
        [&] { answer("OK"); },                    // to SelfTest
        [&] { after(0); },                        // "V"
        [&] { answer(answers.version); },         // to EnteringSamplerMode
        [&] { after(301); },                      // "S"
        [&] { answer(answers.samplerVersion); },  // to FinalConfiguration
    };
    for (const auto& step : steps) {
        if (link.GetState() == target) {
            return answered;
        }
        step();
    }
    // The final configuration's bytes, one a wait, then Ready.
    for (int i = 0; i < 10 && link.GetState() != target; ++i) {
        after(301);
    }
    return answered && link.GetState() == target;
}

// Opens `link` on `device` (as port 1) and brings it to Ready as a code device ("A277", "S77")
// or a pulse device ("V123", "S01"). Needs a driven clock. Every byte of the bring-up is read
// off the device, so what the device reads next is what the test sends.
inline bool BringLinkToReady(IrLink& link, PseudoTerminal& device, TestDevice kind) {
    const bool code = kind == TestDevice::Code;
    SetPortCandidates({device.SlavePath()});
    if (!link.Open(1) || !DriveBringUp(link, device, LinkState::Ready, AnswersOf(kind))) {
        return false;
    }
    // What the device had left unread from before the open comes first.
    const std::vector<uint8_t> expected = BringUpBytes(code);
    std::vector<uint8_t> read = device.Read(expected.size());
    const auto endsWithBringUp = [&] {
        return read.size() >= expected.size() &&
               std::equal(expected.begin(), expected.end(), read.end() - expected.size());
    };
    while (!endsWithBringUp()) {
        const std::vector<uint8_t> more = device.Read(1, 500);
        if (more.empty()) {
            return false;
        }
        read.insert(read.end(), more.begin(), more.end());
    }
    return link.IsCodeDevice() == code;
}
