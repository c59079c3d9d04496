// How a typing handed to a running instance ended, as the instance saw it: told to the client
// in the protocol's end message and on the instance's console.
#pragma once

#include <cstdint>

enum class TypeOutcome : uint8_t {
    Typed = 0,              // the whole text, every key released
    DeviceFailed = 1,       // the transceiver failed or went away
    StoppedByClient = 2,    // the client asked to stop (its Ctrl+C)
    StoppedByInstance = 3,  // stopped at the instance (a command there, or it is quitting)
    Replaced = 4,           // a text from elsewhere at the instance took its place
};
