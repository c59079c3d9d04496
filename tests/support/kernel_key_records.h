// A kernel keyboard's records as the program reads them (input_event's layout: a time stamp,
// type, code and value), for the FIFOs that stand in for a keyboard in tests and benches.
#pragma once

#include <linux/input-event-codes.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>

struct KernelKeyRecord {
    timeval time;
    uint16_t type;
    uint16_t code;
    int32_t value;
};

// A key's event (1 down, 0 up, 2 a repeat) and the report that ends it, written at once; false
// when the write fell short.
inline bool WriteKernelKey(int fd, uint16_t code, int32_t value) {
    const KernelKeyRecord records[2] = {{{0, 0}, EV_KEY, code, value},
                                        {{0, 0}, EV_SYN, SYN_REPORT, 0}};
    return write(fd, records, sizeof records) == static_cast<ssize_t>(sizeof records);
}
