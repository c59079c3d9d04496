#include "headless/evdev_reader.h"

#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

static_assert(kInputKeyEvent == EV_KEY);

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

EvdevReader::Status EvdevReader::Read(int fd, std::vector<InputEvent>& events,
                                      std::string* reason) {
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
            events.push_back(InputEvent{event.type, event.code, event.value});
        }
        partial.erase(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(at));
        if (count < sizeof buffer) {
            return Status::Open;
        }
    }
}
