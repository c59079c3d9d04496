// Desktop services: the clipboard and the file chooser, as the backend provides them.
#include "tw_internal.h"
#include "window/tw.h"

std::string TwGetClipboardText() {
    return TwPlatformGetClipboardText();
}

std::string TwChooseFile(const char* title, const char* startDirectory) {
    return TwPlatformChooseFile(title != nullptr ? title : "",
                                startDirectory != nullptr ? startDirectory : "");
}
