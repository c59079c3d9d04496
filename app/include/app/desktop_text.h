// The desktop's sources of text to type: the file chooser and the clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keyboard/text_to_type.h"

// Opens the file chooser titled "Select File", started in `startDirectory` (the working
// directory when empty), without waiting for it; false when none could be opened.
bool OpenFileChooserToType(const std::string& startDirectory = "");
// Once the chooser has ended: true, once, with a full path, or an empty text when cancelled; the
// working directory is then as it was when the chooser opened.
bool TakeChosenFileToType(std::string& path);
// Closes an open chooser unanswered.
void CloseFileChooserToType();
// The clipboard's text reduced to bytes to type (see ReduceClipboardText).
std::vector<uint8_t> ReadClipboardText();
// The clipboard's text made ready for typing, kana and all (see ClipboardTextToType).
TextToType ReadClipboardToType();
