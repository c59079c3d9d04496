// The X clipboard of a test's display, served by xclip.
#pragma once

#include <string>

#include "support/child_process.h"
#include "support/x11_display.h"

// Puts `text` on the clipboard (xclip serves it until `clipboard` ends) and waits until the
// clipboard gives it back; false when it never does. `printfText` is `text` as printf's format.
bool PutOnClipboard(const XvfbDisplay& display, ChildProcess& clipboard,
                    const std::string& printfText, const std::string& text);
