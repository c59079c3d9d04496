// Automatic typing of a text (a file or the clipboard's): one character or command per step of
// 50 ms or more, taken only while the key scheduler's queue is empty. Carriage return, line feed
// and CR LF end a line (RETURN, then the line delay); three backslashes and a key name type
// that key; three backslashes and WAIT take one step without a key.
#pragma once

#include <cstdint>
#include <vector>

#include "keyboard/key_scheduler.h"

class AutoTyper {
  public:
    explicit AutoTyper(KeyScheduler& scheduler);

    // Starts typing `text` from its beginning, with `lineDelayMs` after each line end.
    void Start(std::vector<uint8_t> text, int32_t lineDelayMs);
    void Stop();
    bool IsTyping() const;
    // One step, when 50 ms have passed since the last one.
    void Step();
    // When the next step is due, or 0 when nothing is being typed.
    int64_t NextStepTime() const;

    // Where the typing stands: bytes of the text (with its closing zero) and those taken.
    int64_t Position() const { return position; }
    int64_t Length() const { return static_cast<int64_t>(text.size()); }
    int64_t LineDelayMs() const { return lineDelayMs; }

  private:
    KeyScheduler& scheduler;
    std::vector<uint8_t> text;
    int64_t position = 0;
    int64_t lineDelayMs = 0;
    int64_t lastStepTime = 0;
};
