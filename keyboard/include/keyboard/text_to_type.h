// A file's or the clipboard's text made ready for automatic typing: decoded, normalised to what
// the FM77AV types, and with what it cannot type taken out of the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keyboard/typing_characters.h"
#include "keyboard/untypable_characters.h"

struct TextToType {
    TypingCharacters text;
    // What cannot be typed (none when `untypable.count` is 0), and whether each became a blank
    // (the clipboard's text) or was left out (a file's).
    UntypableCharacters untypable;
    bool untypableAsBlanks = false;
    // Where in `text` a key name ends (`\\\PF1漢`: at the character after PF1) because a
    // character that cannot be typed stood there, one that ends a name as the end of the text
    // does, whichever way the text came. In increasing order.
    std::vector<size_t> keyNameEnds{};
};

// UTF-8 or Shift-JIS; what cannot be typed is left out, so it costs no typing step.
TextToType FileTextToType(const std::vector<uint8_t>& bytes);
// What cannot be typed becomes one blank per UTF-16 unit, as the clipboard's text always has;
// the text ends in the clipboard's own zero.
TextToType ClipboardTextToType(const std::string& utf8);
