// Desktop services: the clipboard and the file chooser, as the backend provides them.
#include "window/tw.h"
#include "window/tw_internal.h"

std::string TwGetClipboardText() {
    return TwPlatformGetClipboardText();
}

std::string TwChooseFile(const char* title, const char* startDirectory) {
    return TwPlatformChooseFile(title != nullptr ? title : "",
                                startDirectory != nullptr ? startDirectory : "");
}
