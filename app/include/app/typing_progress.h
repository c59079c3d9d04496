// The console side of typing a text without the panel: where the typing stands, in words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/typing_characters.h"

class TextProgress {
  public:
    // Lines end as automatic typing ends them: CR, LF, or CR LF as one.
    explicit TextProgress(const TypingCharacters& text);

    int32_t LineCount() const { return static_cast<int32_t>(lineStarts.size()); }
    // The line (from 1) that holds the character at `position`.
    int32_t LineAt(int64_t position) const;
    int64_t Characters() const { return length; }
    // How many tenths of the text lie before `position` (10 at its end, and for an empty text).
    int32_t TenthsDone(int64_t position) const;
    // "Line 3 of 12, 120 of 800 characters, 0:42 left", the time left at the pace so far.
    std::string Describe(int64_t position, int64_t elapsedMs) const;

  private:
    std::vector<int64_t> lineStarts;
    int64_t length = 0;
};

// --type's exit statuses, whether it types the text itself or through a running instance.
constexpr int kTypeExitTyped = 0;
constexpr int kTypeExitFailed = 1;  // the transceiver failed, or the typing did not end typed
constexpr int kTypeExitCannotType = 2;
// The shell's convention: 128 and the signal's number (130 for Ctrl+C, 143 for SIGTERM, 129
// for a hang-up).
constexpr int TypeExitStatusOfSignal(int signalNumber) {
    return 128 + signalNumber;
}

// How --type's typing ended, whoever typed it.
enum class TypeEnd {
    Typed,              // every character of the text sent
    Interrupted,        // Ctrl+C, SIGTERM or SIGHUP at --type
    TransceiverFailed,  // the transceiver failed or went away
    StoppedByInstance,  // stopped at the running instance that typed it
    Replaced,           // another text at the running instance took its place
};
struct TypeEndReport {
    TypeEnd end = TypeEnd::Typed;
    int64_t position = 0;  // characters typed
    int64_t elapsedMs = 0;
    // Replaced: where the other text came from ("the web panel"). Interrupted: the signal.
    std::string replacedBy;
    int signalNumber = 0;
};
// The last line --type says of its typing, and its exit status: the one place of both.
std::string TypeEndLine(const TextProgress& progress, const TypeEndReport& report);
int TypeEndExitStatus(const TypeEndReport& report);

// "0:42", "12:05", "1:02:03".
std::string FormatDuration(int64_t milliseconds);
// "1 line", "0 lines", "12 lines": `count` and the noun, in the plural unless it is one.
std::string CountOf(int64_t count, const char* noun);
