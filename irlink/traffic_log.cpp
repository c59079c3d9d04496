// The traffic record.
#include "irlink/traffic_log.h"

// Keeps a bounded record of tag and value pairs, dropping the oldest pair whole so tags and values
// stay aligned.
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
