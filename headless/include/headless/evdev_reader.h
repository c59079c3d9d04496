// Reads the kernel's input events from any file descriptor that yields `struct input_event`
// records (an evdev device, or a FIFO in the tests), without blocking; a record split across
// reads is kept until the rest of it comes. The kernel's header stays out of this one: its key
// names are macros that would clash with the FM77AV's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One record, without its time stamp.
struct InputEvent {
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;
};

// The kernel's numbers (linux/input-event-codes.h) that the front end reads.
constexpr uint16_t kInputKeyEvent = 1;  // EV_KEY; value 1 down, 0 up, 2 the kernel's repeat

class EvdevReader {
  public:
    enum class Status {
        Open,     // read what there was (possibly nothing)
        Ended,    // the other end is gone: the device unplugged, the FIFO's writer closed it
        Refused,  // what came is not this system's records (`reason` says so); read no more
    };

    // Appends the whole records read from `fd` to `events`. `reason` says why it Ended when
    // the system gave one, and why it was Refused.
    //
    // The kernel writes records of its reader's own layout, but a FIFO takes whatever its
    // writer lays out: on armhf (32-bit time_t) a record is 16 bytes, on arm64 and amd64 24,
    // and a stream of the other size would be misread. Such a stream is told by the records'
    // own fields, read at this size: a type the kernel does not define, microseconds of a
    // million or more, or a zero time stamp after one that was not (the kernel always stamps
    // its records, and a time never goes back to zero). Misread, a stamped stream fails on its
    // first or second record; one of unstamped records fails by its first key or two, having
    // given only real events before (what is misread at this size comes out as the
    // synchronisation record with no time). Nothing of the read that refuses is given.
    Status Read(int fd, std::vector<InputEvent>& events, std::string* reason = nullptr);
    // The same for a descriptor that a wait has just found ready (input, or its hang-up): read
    // at once, without asking first.
    Status ReadReady(int fd, std::vector<InputEvent>& events, std::string* reason = nullptr);

    // The size of one record, and one laid out as the kernel writes it (for tests and tools
    // that play a keyboard).
    static size_t RecordSize();
    static std::vector<unsigned char> Record(uint16_t type, uint16_t code, int32_t value);

  private:
    std::vector<unsigned char> partial;
    bool stamped = false;  // a record with a time stamp has come
    bool refused = false;
};
