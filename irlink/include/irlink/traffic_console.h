// Keeps device traffic from flooding the console: a device that streams noise would otherwise
// print ten characters for each byte it sends, without limit.
#pragma once

#include <cstddef>
#include <cstdint>

class TrafficConsole {
  public:
    static constexpr int kMaxLinesPerSecond = 200;
    static constexpr size_t kMaxBytesPerSecond = 4096;

    // Whether a line showing `bytes` device bytes may be printed now; when not, the bytes are
    // counted as not shown.
    bool Admit(size_t bytes, int64_t now);
    // Once a second, while bytes were held back: one line saying how many.
    void Tick(int64_t now);
    // When Tick next has a line to print, or 0 when nothing is held back.
    int64_t NextReportTime() const;

  private:
    int64_t windowStart = 0;
    int lines = 0;
    size_t bytesShown = 0;
    uint64_t notShown = 0;
};
