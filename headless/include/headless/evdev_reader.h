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
        Open,   // read what there was (possibly nothing)
        Ended,  // the other end is gone: the device unplugged, the FIFO's writer closed it
    };

    // Appends the whole records read from `fd` to `events`. `reason` says why it Ended when
    // the system gave one.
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
};
