// Steps that hand the program text to type: a file through its chooser, the clipboard.
#pragma once

#include <string>

#include "e2e_session.h"

// Gives the open chooser `path`; what went wrong, or an empty text.
std::string ChooseInDialog(E2eSession& session, const std::string& path);

// Puts `text` on the clipboard (xclip serves it until `clipboard` ends) and waits until the
// clipboard gives it back; false when it never does. `printfText` is `text` as printf's format.
bool PutOnClipboard(E2eSession& session, ChildProcess& clipboard, const std::string& printfText,
                    const std::string& text);
