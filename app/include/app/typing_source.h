// Who asked for a text to be typed: the window's panel (AUTO-TYPE, PASTE), --type typing by
// itself, a --type client over the type socket, or the web panel. Told in the typing's events, so
// that each front end knows its own text from another's.
#pragma once

#include <cstdint>

enum class TypingSource : uint8_t { Panel = 0, Console = 1, Socket = 2, Web = 3 };
constexpr uint8_t kLastTypingSource = static_cast<uint8_t>(TypingSource::Web);

// "the panel", "the web panel", ...: as a line names where a text came from.
const char* TypingSourceWords(TypingSource source);
