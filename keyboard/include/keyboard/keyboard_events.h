// What the keyboard emulation has to say as it types. It prints nothing itself: a sink (the
// console, a test's recorder) subscribes to EventChannel<KeyboardEvent>. Characters and paths
// come as they are, from a file, the clipboard or the user; a sink that shows them escapes them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

// A character is looked up in the character table to be typed.
struct CharacterTranslated {
    uint8_t character = 0;
    bool operator==(const CharacterTranslated&) const = default;
};

enum class TypingFileProblem {
    SystemError,      // the system refused to look at it or read it: `error` says why
    NotARegularFile,  // a directory, a FIFO, a device
    TooLarge,         // beyond kMaxTypingFileBytes
};

// A file chosen for automatic typing is not typed, and why.
struct FileCannotBeTyped {
    std::string path;
    TypingFileProblem problem = TypingFileProblem::SystemError;
    int error = 0;  // the errno value, for SystemError
    bool operator==(const FileCannotBeTyped&) const = default;
};

using KeyboardEvent = std::variant<CharacterTranslated, FileCannotBeTyped>;
