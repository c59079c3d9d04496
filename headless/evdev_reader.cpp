#include "headless/evdev_reader.h"

#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

static_assert(kInputKeyEvent == EV_KEY);

namespace {

// The size of the other layout: 16 bytes where time_t is 64 bits, 24 where it is 32.
constexpr size_t kOtherRecordSize = sizeof(input_event) == 24 ? 16 : 24;

}  // namespace

size_t EvdevReader::RecordSize() {
    return sizeof(input_event);
}

std::vector<unsigned char> EvdevReader::Record(uint16_t type, uint16_t code, int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    std::vector<unsigned char> bytes(sizeof event);
    std::memcpy(bytes.data(), &event, sizeof event);
    return bytes;
}

namespace {

// Whether a record read is one of this system's, as Read's comment says; `stamped` is whether
// one with a time stamp has come before.
bool Plausible(const input_event& event, bool& stamped) {
    // A long, or an unsigned long where a 32-bit system's time_t is 64 bits.
    const long long usec = static_cast<long long>(event.input_event_usec);
    const bool zeroTime = event.input_event_sec == 0 && usec == 0;
    if (event.type > EV_MAX || usec < 0 || usec >= 1000000 || (zeroTime && stamped)) {
        return false;
    }
    stamped = stamped || !zeroTime;
    return true;
}

}  // namespace

EvdevReader::Status EvdevReader::Read(int fd, std::vector<InputEvent>& events,
                                      std::string* reason) {
    if (refused) {
        return Status::Refused;
    }
    // Asked first, so that a FIFO nobody has opened for writing yet is left alone (its read
    // would say end of file) while one whose writer has gone says so by its hang-up.
    pollfd poller{fd, POLLIN, 0};
    if (poll(&poller, 1, 0) < 0) {
        return errno == EINTR ? Status::Open : Status::Ended;
    }
    if ((poller.revents & POLLNVAL) != 0) {
        if (reason != nullptr) {
            *reason = "not open";
        }
        return Status::Ended;
    }
    if ((poller.revents & POLLIN) == 0) {
        return (poller.revents & (POLLHUP | POLLERR)) != 0 ? Status::Ended : Status::Open;
    }
    return ReadReady(fd, events, reason);
}

EvdevReader::Status EvdevReader::ReadReady(int fd, std::vector<InputEvent>& events,
                                           std::string* reason) {
    if (refused) {
        return Status::Refused;
    }
    const size_t given = events.size();
    unsigned char buffer[64 * sizeof(input_event)];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) {
            return Status::Ended;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return Status::Open;
            }
            if (reason != nullptr) {
                *reason = std::strerror(errno);
            }
            return Status::Ended;
        }
        const size_t count = static_cast<size_t>(got);
        partial.insert(partial.end(), buffer, buffer + count);
        size_t at = 0;
        for (; at + sizeof(input_event) <= partial.size(); at += sizeof(input_event)) {
            input_event event;
            std::memcpy(&event, partial.data() + at, sizeof event);
            if (!Plausible(event, stamped)) {
                refused = true;
                partial.clear();
                events.resize(given);
                if (reason != nullptr) {
                    *reason = "its records are not this system's " +
                              std::to_string(sizeof(input_event)) + "-byte input events (" +
                              std::to_string(kOtherRecordSize) + "-byte ones, from a " +
                              (kOtherRecordSize == 16 ? "32" : "64") + "-bit system?)";
                }
                return Status::Refused;
            }
            events.push_back(InputEvent{event.type, event.code, event.value});
        }
        partial.erase(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(at));
        if (count < sizeof buffer) {
            return Status::Open;
        }
    }
}
