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

// Console dumps of traffic and pulse trains.
void DumpBytes(size_t count, const uint8_t* bytes);
void PrintPulseCounts(const std::vector<uint8_t>& bytes);
