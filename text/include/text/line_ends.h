// What ends a line in a text to type or to count lines in: a carriage return, a line feed, or
// the two together as CR LF, which is one line end, not two. Text from Windows ends its lines
// with CR LF, text from Linux with LF alone, and old Macintosh text with CR alone.
#pragma once

#include <cstddef>
#include <string_view>

// Length of the line end at text[position]: 2 for CR LF, 1 for a CR or an LF on its own, 0 for
// any other character and at or past the end.
size_t LineEndLength(std::u32string_view text, size_t position);
