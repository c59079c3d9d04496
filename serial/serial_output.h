// The output a SerialPort holds for its device: the bytes the system has not taken yet, and the
// deadline of each packet on its way out (serial/ only).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "serial/serial_port.h"

struct SerialPort::Output {
    struct Packet {
        uint64_t end;      // the position just past its last byte, counted from the open
        int64_t deadline;  // by when that byte must have left the system's buffers
    };

    // The system took the first `count` queued bytes.
    void TookBytes(size_t count, const HandOverObserver& observer) {
        if (observer) {
            observer(queued.data(), count);
        }
        queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(count));
        handed += count;
    }

    std::vector<uint8_t> queued;
    uint64_t accepted = 0;       // bytes Write took since the open
    uint64_t handed = 0;         // of those, the ones given to the system
    uint64_t gone = 0;           // of those, the ones known to have left its buffers
    std::deque<Packet> packets;  // oldest first; only those not known to be out
};
