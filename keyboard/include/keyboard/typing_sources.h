// Automatically typed text as bytes: a file read whole, or the clipboard's text reduced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files larger than this are refused rather than held in memory.
constexpr uint64_t kMaxTypingFileBytes = 16 * 1024 * 1024;

// Reads a regular file whole into `bytes`. Refuses (telling FileCannotBeTyped) what is not a
// regular file, cannot be read, or is larger than kMaxTypingFileBytes; never blocks on a FIFO.
bool ReadFileToType(const char* path, std::vector<uint8_t>& bytes);
// Clipboard text (UTF-8) as code points, up to its first zero; each byte that begins no valid
// UTF-8 sequence is one U+FFFD.
std::u32string DecodeClipboardText(const std::string& utf8);
// Clipboard text as bytes: 1..127 kept, every other character a blank (one per UTF-16 unit,
// so two for a character outside the BMP), followed by one zero byte.
std::vector<uint8_t> ReduceClipboardText(const std::string& utf8);
