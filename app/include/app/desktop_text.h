// The desktop's sources of text to type: the file chooser and the clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keyboard/text_to_type.h"

// The file chooser titled "Select File", started in `startDirectory` (the working directory
// when empty); the working directory is as it was afterwards. A full path, or an empty text
// when cancelled.
std::string ChooseFileToType(const std::string& startDirectory = "");
// The clipboard's text reduced to bytes to type (see ReduceClipboardText).
std::vector<uint8_t> ReadClipboardText();
// The clipboard's text made ready for typing, kana and all (see ClipboardTextToType).
TextToType ReadClipboardToType();
