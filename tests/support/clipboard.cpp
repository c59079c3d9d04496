/*
 * Pipes printf into an xclip that serves the clipboard, then reads it back with further xclip runs
 * until the text matches, because Start can return before the selection is taken.
 */
#include "support/clipboard.h"

#include "support/wait_until.h"

bool PutOnClipboard(const XvfbDisplay& display, ChildProcess& clipboard,
                    const std::string& printfText, const std::string& text) {
    // printfText stands between single quotes here, so it must not contain one.
    if (!clipboard.Start(
            {"sh", "-c", "printf '" + printfText + "' | xclip -selection clipboard -t UTF8_STRING"},
            {display.EnvEntry()}))
        return false;
    return WaitUntil(
        [&] {
            std::string served;
            return RunCommand({"xclip", "-selection", "clipboard", "-o"}, 2000, &served,
                              {display.EnvEntry()}) == 0 &&
                   served == text;
        },
        10000);
}
