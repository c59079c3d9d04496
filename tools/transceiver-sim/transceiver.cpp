/*
 * Turns the link's byte stream into device behaviour. Receive feeds a decoder that keeps partial
 * commands between calls, and each finished command goes through Command, which tracks the reset
 * sequence and picks the reply. Replies pass through Answer, so silence is decided in one place
 * while the state still advances. The configured flag, set by "%" or by a key packet, makes the
 * next reset count as the closing exchange.
 */
#include "transceiver.h"

#include <cstdio>

#include "decoder/key_event_decoder.h"

namespace {
// Five characters and the terminator fit the buffer: 5 gives "0x05".
std::string Hex(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}
}  // namespace

SimulatedTransceiver::SimulatedTransceiver(const TransceiverOptions& chosen, Reply replyTo,
                                           std::function<void(const std::string&)> sayTo)
    : options(chosen), reply(std::move(replyTo)), say(std::move(sayTo)) {}

void SimulatedTransceiver::Answer(const std::string& bytes, int heldMs) {
    if (!options.silent) {
        reply(bytes, heldMs);
    }
}

// The key count is kept, so it runs on across sessions; zeros from before the break must not arm a
// reset after it.
void SimulatedTransceiver::Disconnected() {
    LinkCommand unfinished;
    commands.Break(unfinished);  // whatever it was in the middle of is dropped
    zeroRun = 0;
    resetArmed = false;
    configured = false;
}

void SimulatedTransceiver::Receive(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
        LinkCommand command;
        if (commands.Take(byte, command)) {
            Command(command);
        }
    }
}

void SimulatedTransceiver::Command(const LinkCommand& command) {
    if (command.kind == LinkCommandKind::Zero) {
        // The fifth zero in a row arms the reset, and further zeros leave it armed.
        if (++zeroRun >= 5) {
            resetArmed = true;
        }
        return;
    }
    // Zeros must be consecutive: four zeros, a version query and one more zero leave the run at 1.
    zeroRun = 0;
    if (command.kind == LinkCommandKind::Reset) {
        if (resetArmed) {
            Reset();
        } else {
            say("\"R\" without the five zeros before it; ignored");
        }
        return;
    }
    // A command other than "R" between the zeros and the "R" cancels the reset.
    resetArmed = false;
    switch (command.kind) {
        case LinkCommandKind::VersionQuery:
            if (options.answerUpTo == TransceiverOptions::AnswerUpTo::Reset) {
                say("version query; not answering");
                break;
            }
            say("version query");
            Answer(options.pulseDevice ? "V123" : "A277");
            break;
        case LinkCommandKind::SamplerMode:
            // Both limits stop here: Version has its version query answered but not this, Reset
            // has neither.
            if (options.answerUpTo != TransceiverOptions::AnswerUpTo::All) {
                say("sampler mode; not answering");
                break;
            }
            say("sampler mode");
            Answer(options.pulseDevice ? "S01" : "S77");
            break;
        case LinkCommandKind::Configuration:
            // Two bytes are a command with its operand; a single byte is told apart by its value.
            if (command.bytes.size() == 2) {
                say("configuration 0x05 " + Hex(command.bytes[1]));
            } else if (command.bytes[0] == '$') {
                say(options.pulseDevice ? "received \"$\", which a pulse device must never get"
                                        : "configuration \"$\"");
            } else {
                say("configuration \"%\": ready for key codes");
                configured = true;
            }
            break;
        case LinkCommandKind::CodePacket:
            CodePacket(command);
            break;
        case LinkCommandKind::PulseTrain:
            PulsePacket(command);
            break;
        case LinkCommandKind::CutShort:
            say("pulse train without terminator; dropped");
            break;
        default:
            say("ignored byte " + Hex(command.bytes[0]));
            break;
    }
}

// The same bytes open and close the device; what came before tells the two apart.
void SimulatedTransceiver::Reset() {
    if (configured) {
        if (options.noCloseAnswer) {
            say("closing exchange; not answering");
            return;  // still armed: the repeated "R" finds no answer either
        }
        // (An emulator that starts over without closing the line looks the same.)
        say(options.silent ? "closing exchange (silent: no answer)" : "closing exchange answered");
        configured = false;
    } else {
        say(options.silent ? "reset (silent: no answer)" : "reset answered");
    }
    resetArmed = false;
    Answer("OK");
}

void SimulatedTransceiver::CodePacket(const LinkCommand& command) {
    // A key packet proves the bring-up is over even if no "%" was seen.
    configured = true;
    ++keyEvents;
    say(DescribeKeyEvent(command.pattern));
    if (!options.pulseDevice && !options.noConfirm) {
        Answer("C", options.confirmDelayMs);
    }
}

// An undecodable train has an empty pattern: it is reported and not counted as a key event, yet a
// code device still confirms it.
void SimulatedTransceiver::PulsePacket(const LinkCommand& command) {
    configured = true;
    if (!command.pattern.empty()) {
        ++keyEvents;
    }
    say(command.pattern.empty() ? "undecodable pulse train: " + command.problem
                                : DescribeKeyEvent(command.pattern));
    // The link awaits a "C" after a pulse train only on a code device.
    if (!options.pulseDevice && !options.noConfirm) {
        Answer("C", options.confirmDelayMs);
    }
}
