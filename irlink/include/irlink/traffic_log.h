// The record of all serial traffic: two-byte records (tag, value), the latest 32768 kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class TrafficLog {
  public:
    static constexpr size_t kMaxBytes = 65536;
    void LogTraffic(uint8_t tag, uint8_t value);
    std::vector<uint8_t> GetTrafficLog() const;

  private:
    std::deque<uint8_t> bytes;
};
