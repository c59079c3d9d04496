// The traffic record and the console dumps of traffic and pulse trains.
#include "irlink/traffic_log.h"

#include <cstdio>

#include "console/console.h"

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
        TrafficPrintf("%02x", b);
        TrafficPrintf("(%d)", b);
        if (b >= 0x20 && b < 0x80) {
            TrafficPrintf("'%c'", b);
        }
    }
    TrafficPrintf("\n");
}

void PrintPulseCounts(const std::vector<uint8_t>& bytes) {
    int64_t total = 0;
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2) {
        const int value = bytes[i] * 256 + bytes[i + 1];
        TrafficPrintf("%5d ", value);
        if (i % 24 == 22) {
            TrafficPrintf("\n");
        }
        if (value != 0xFFFF) {
            total += value;
        }
    }
    TrafficPrintf("\n");
    TrafficPrintf("%d counts\n", static_cast<int>(total));
}
