#include "transceiver.h"

#include <cstdio>

#include "key_decoder.h"

namespace {
constexpr size_t kMaxPulseBytes = 512;  // far more than the 85 bytes of a 40-slot train

std::string Hex(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}
}  // namespace

SimulatedTransceiver::SimulatedTransceiver(const TransceiverOptions& chosen,
                                           std::function<void(const std::string&)> replyTo,
                                           std::function<void(const std::string&)> sayTo)
    : options(chosen), reply(std::move(replyTo)), say(std::move(sayTo)) {}

void SimulatedTransceiver::Answer(const std::string& bytes) {
    if (!options.silent) {
        reply(bytes);
    }
}

void SimulatedTransceiver::Disconnected() {
    expecting = Expecting::Command;
    zeroRun = 0;
    resetArmed = false;
    configured = false;
    packet.clear();
}

void SimulatedTransceiver::Receive(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
        switch (expecting) {
            case Expecting::Command:
                Command(byte);
                break;
            case Expecting::ConfigurationArgument:
                say("configuration 0x05 " + Hex(byte));
                expecting = Expecting::Command;
                break;
            case Expecting::CodeBytes:
                packet.push_back(byte);
                if (packet.size() == 4) {
                    CodePacket();
                    expecting = Expecting::Command;
                }
                break;
            case Expecting::PulseBytes:
                packet.push_back(byte);
                if (packet.size() % 2 == 0 && packet[packet.size() - 2] == 0xFF &&
                    packet.back() == 0xFF) {
                    PulsePacket();
                    expecting = Expecting::Command;
                } else if (packet.size() > kMaxPulseBytes) {
                    say("pulse train without terminator; dropped");
                    expecting = Expecting::Command;
                }
                break;
        }
    }
}

void SimulatedTransceiver::Command(uint8_t byte) {
    if (byte == 0x00) {
        if (++zeroRun >= 5) {
            resetArmed = true;
        }
        return;
    }
    zeroRun = 0;
    if (byte == 'R') {
        if (resetArmed) {
            Reset();
        } else {
            say("\"R\" without the five zeros before it; ignored");
        }
        return;
    }
    resetArmed = false;
    switch (byte) {
        case 'V':
            say("version query");
            Answer(options.pulseDevice ? "V123" : "A277");
            break;
        case 'S':
            say("sampler mode");
            Answer(options.pulseDevice ? "S01" : "S77");
            break;
        case 0x05:
            expecting = Expecting::ConfigurationArgument;
            break;
        case '$':
            say(options.pulseDevice ? "received \"$\", which a pulse device must never get"
                                    : "configuration \"$\"");
            break;
        case '%':
            say("configuration \"%\": ready for key codes");
            configured = true;
            break;
        case 0x81:
            packet.clear();
            expecting = Expecting::CodeBytes;
            break;
        case 0x03:
            packet.clear();
            expecting = Expecting::PulseBytes;
            break;
        default:
            say("ignored byte " + Hex(byte));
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

void SimulatedTransceiver::CodePacket() {
    configured = true;
    say(DescribeKeyEvent(PatternFromCode(packet.data())));
    if (!options.pulseDevice && !options.noConfirm) {
        Answer("C");
    }
}

void SimulatedTransceiver::PulsePacket() {
    configured = true;
    std::vector<int> counts;
    for (size_t i = 0; i + 2 < packet.size(); i += 2) {  // the last pair is the terminator
        counts.push_back(packet[i] * 256 + packet[i + 1]);
    }
    std::string problem;
    const std::string pattern = PatternFromPulseCounts(counts, problem);
    say(pattern.empty() ? "undecodable pulse train: " + problem : DescribeKeyEvent(pattern));
    // The link awaits a "C" after a pulse train only on a code device.
    if (!options.pulseDevice && !options.noConfirm) {
        Answer("C");
    }
}
