// The traffic record and the console dumps of traffic and pulse trains.
#include "irlink/traffic_log.h"

#include <cstdio>

#include "console/console_escape.h"

void TrafficLog::LogTraffic(uint8_t tag, uint8_t value) {
    bytes.push_back(tag);
    bytes.push_back(value);
    while (bytes.size() > kMaxBytes) {
        bytes.pop_front();
        bytes.pop_front();
    }
}

std::vector<uint8_t> TrafficLog::GetTrafficLog() const {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void DumpBytes(size_t count, const uint8_t* bytes) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        std::printf("%02x", b);
        std::printf("(%d)", b);
        if (b >= 0x20 && b < 0x80) {
            std::printf("'%s'", EscapeForConsole(b).c_str());  // DEL is a control byte too
        }
    }
    std::printf("\n");
}
