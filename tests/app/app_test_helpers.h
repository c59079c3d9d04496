// What the application tests share: where a panel control is clicked, what the device was sent
// and which keys it was left holding, the transceiver's answers, and a front end that runs a
// script inside the program's own loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/control_panel.h"
#include "app/front_end.h"
#include "app/keyboard_emulator_app.h"
#include "clock/loop_timer.h"
#include "decoder/traffic_log_decoder.h"
#include "support/key_events.h"
#include "support/pseudo_terminal.h"
#include "window/tw.h"
#include "window/tw_headless.h"

// The centre of the control showing `label`, where a click lands.
struct PanelPoint {
    int x = 0;
    int y = 0;
};
inline PanelPoint CentreOf(const CheapGUI::Widget& widget) {
    return {widget.x + widget.width / 2, widget.y + widget.height / 2};
}
inline PanelPoint CentreOf(const ControlPanel& panel, const std::string& label) {
    const CheapGUI::Widget* widget = panel.Find(label);
    EXPECT_NE(widget, nullptr) << label;
    return widget != nullptr ? CentreOf(*widget) : PanelPoint{};
}
// Queues the release that makes a click on the control (the press is optional for the panel).
inline void QueueClickOn(const ControlPanel& panel, const std::string& label) {
    const PanelPoint at = CentreOf(panel, label);
    TwHeadlessMouse(TWMOUSE_LBUTTONUP, at.x, at.y);
}

// What the device was sent, in words ("press A", "reset"), the key events' pulse-train suffix
// dropped; KeysLeftHeld (support/key_events.h) tells which keys it leaves down.
inline std::vector<std::string> SentToDevice(const std::vector<uint8_t>& trafficLog) {
    std::vector<std::string> sent;
    for (const DecodedLine& line : DecodeTrafficLog(trafficLog)) {
        if (line.tag == "sent") {
            sent.push_back(line.text.substr(0, line.text.find(" (pulse train)")));
        }
    }
    return sent;
}
// Plays a transceiver on `device` for `link`: answers the bring-up's reset, version and sampler
// queries as a code device ("A277", "S77") or a pulse device ("V123", "S01") does, and confirms
// each code unless told not to. What the link wrote is read from its traffic log, so each answer
// follows its command whatever the pseudo-terminal's own timing.
class TransceiverPlayer {
  public:
    TransceiverPlayer(const IrLink& irLink, PseudoTerminal& terminal, bool pulseDevice)
        : link(irLink), device(terminal), pulse(pulseDevice) {}

    void Answer() {
        if (!device.IsOpen()) {
            return;
        }
        const std::vector<uint8_t> log = link.GetTrafficLog();
        for (; logRead + 1 < log.size(); logRead += 2) {
            if (log[logRead] != 'S') {
                continue;
            }
            const uint8_t value = log[logRead + 1];
            const char* reply = value == 'R'   ? "OK"
                                : value == 'V' ? (pulse ? "V123" : "A277")
                                : value == 'S' ? (pulse ? "S01" : "S77")
                                               : nullptr;
            if (reply != nullptr) {
                ASSERT_TRUE(device.Write(reply));
            }
        }
        if (!pulse && confirmCodes && link.GetState() == LinkState::AwaitingConfirmation) {
            ASSERT_TRUE(device.Write("C"));
        }
    }
    // From now on only what the link writes next is answered (a new device in place of one
    // that was lost).
    void AnswerOnlyWhatFollows() { logRead = link.GetTrafficLog().size(); }
    bool confirmCodes = true;

  private:
    const IrLink& link;
    PseudoTerminal& device;
    bool pulse;
    size_t logRead = 0;
};

// A front end that runs `onTurn` at the end of each of the loop's turns (after the others have
// shown theirs) and ends the loop (not the program) when it returns true or `limitMs` of the
// clock have gone; also after far more turns than any test needs, so that a loop that spins
// without moving the clock fails instead of hanging.
class ScriptFrontEnd : public FrontEnd {
  public:
    ScriptFrontEnd(std::function<bool(KeyboardEmulatorApp&)> script, int64_t limitMs)
        : onTurn(std::move(script)), limit(TwNow() + limitMs * kTwTicksPerMs) {
        limitTimer.SetAt(limit);
    }

    void TakeInput(KeyboardEmulatorApp&) override {}
    void Show(KeyboardEmulatorApp& app) override {
        ++turns;
        if (onTurn(app)) {
            finished = true;
        }
        ended = finished || TwNow() >= limit || turns > kMaxTurns;
    }
    bool EndsTheLoop() const override { return ended; }

    static constexpr int kMaxTurns = 100'000;
    int turns = 0;
    bool finished = false;

  private:
    std::function<bool(KeyboardEmulatorApp&)> onTurn;
    int64_t limit;
    LoopTimer limitTimer;
    bool ended = false;
};
