// Desktop services: the clipboard and the file chooser, as the backend provides them.
#include "tw_internal.h"
#include "window/tw.h"

// Hands each call straight to the backend and keeps no state here; only null chooser texts and the
// wait handle are adapted on the way.
std::string TwGetClipboardText() {
    return TwPlatformGetClipboardText();
}

// A null title or directory goes on as an empty text, never as a null pointer.
bool TwOpenFileChooser(const char* title, const char* startDirectory) {
    return TwPlatformOpenFileChooser(title != nullptr ? title : "",
                                     startDirectory != nullptr ? startDirectory : "");
}

bool TwFileChooserIsOpen() {
    return TwPlatformFileChooserOpen();
}

bool TwTakeFileChooserAnswer(std::string& path) {
    return TwPlatformFileChooserAnswer(path);
}

void TwCloseFileChooser() {
    TwPlatformCloseFileChooser();
}

// Only -1 means nothing to watch and makes the second field false; a handle of 0 still counts.
TwWaitSource TwFileChooserWaitSource() {
    const intptr_t handle = TwPlatformFileChooserWaitHandle();
    return TwWaitSource{handle, handle != -1, false};
}
