#include "app/desktop_text.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/app_events.h"
#include "events/event_channel.h"
#include "keyboard/typing_sources.h"
#include "window/tw.h"

namespace {

// The working directory when the chooser opened, to go back to once it has answered (a chooser
// inside the program, as on Windows, leaves it where the user browsed to); empty when unknown.
std::string directoryBeforeChooser;

}  // namespace

bool OpenFileChooserToType(const std::string& startDirectory) {
    char directory[PATH_MAX] = {};
    const bool known = getcwd(directory, sizeof directory) != nullptr;
    const char* start = !startDirectory.empty() ? startDirectory.c_str() : known ? directory : ".";
    if (!TwOpenFileChooser("Select File", start)) {
        return false;
    }
    directoryBeforeChooser = known ? directory : "";
    return true;
}

bool TakeChosenFileToType(std::string& path) {
    if (!TwTakeFileChooserAnswer(path)) {
        return false;
    }
    // Files named without a path (the traffic log) keep going where they went before.
    const std::string directory = std::move(directoryBeforeChooser);
    directoryBeforeChooser.clear();
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
        EmitEvent<AppEvent>(AppEvents::DirectoryNotRestored{directory, std::strerror(errno)});
    }
    return true;
}

void CloseFileChooserToType() {
    TwCloseFileChooser();
    if (!directoryBeforeChooser.empty() && chdir(directoryBeforeChooser.c_str()) != 0) {
        EmitEvent<AppEvent>(
            AppEvents::DirectoryNotRestored{directoryBeforeChooser, std::strerror(errno)});
    }
    directoryBeforeChooser.clear();
}

std::vector<uint8_t> ReadClipboardText() {
    return ReduceClipboardText(TwGetClipboardText());
}

TextToType ReadClipboardToType() {
    return ClipboardTextToType(TwGetClipboardText());
}
