// The simulated transceiver's side of the protocol: it takes the bytes the link writes, one at
// a time, and answers as a code device or a pulse device would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decoder/link_command_decoder.h"

struct TransceiverOptions {
    bool pulseDevice = false;
    bool silent = false;         // answers nothing at all
    bool noConfirm = false;      // never sends "C"
    bool noCloseAnswer = false;  // answers the bring-up's reset, not the closing one
    int confirmDelayMs = 0;      // each "C" is held this long, as an adapter's latency timer does
    // The last of the bring-up's questions answered: every one, or only the reset, or the reset
    // and the version query (then never the sampler command).
    enum class AnswerUpTo { All, Reset, Version };
    AnswerUpTo answerUpTo = AnswerUpTo::All;
};

class SimulatedTransceiver {
  public:
    // `reply` sends bytes to the link once `heldMs` milliseconds have passed (0: at once), after
    // everything it holds already; `say` prints one line of what happened.
    using Reply = std::function<void(const std::string& bytes, int heldMs)>;
    SimulatedTransceiver(const TransceiverOptions& options, Reply reply,
                         std::function<void(const std::string&)> say);

    void Receive(const std::vector<uint8_t>& bytes);
    // The emulator closed the port: whatever it was in the middle of is over.
    void Disconnected();
    // How many key events (presses and releases) came so far.
    int KeyEventCount() const { return keyEvents; }

  private:
    void Command(const LinkCommand& command);
    void Reset();
    void CodePacket(const LinkCommand& command);
    void PulsePacket(const LinkCommand& command);
    void Answer(const std::string& bytes, int heldMs = 0);

    TransceiverOptions options;
    Reply reply;
    std::function<void(const std::string&)> say;

    LinkCommandDecoder commands;
    int zeroRun = 0;
    bool resetArmed = false;  // five zeros came; the "R" that follows is a reset
    bool configured = false;  // the bring-up is done, so the next reset is the closing one
    int keyEvents = 0;
};
