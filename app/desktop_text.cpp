#include "app/desktop_text.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/app_events.h"
#include "events/event_channel.h"
#include "keyboard/typing_sources.h"
#include "text/utf8_path.h"
#include "window/tw.h"

namespace {

// The working directory when the chooser opened, to go back to once it has answered (a chooser
// inside the program, as on Windows, leaves it where the user browsed to); empty when unknown.
std::string directoryBeforeChooser;

// Back to `directory`: false, with the system's reason, when that cannot be.
bool ChangeDirectory(const std::string& directory, std::string& reason) {
    std::error_code error;
    std::filesystem::current_path(PathFromUtf8(directory), error);
    reason = error.message();
    return !error;
}

}  // namespace

bool OpenFileChooserToType(const std::string& startDirectory) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    const std::string directory = error ? std::string() : Utf8FromPath(current);
    const std::string start = !startDirectory.empty() ? startDirectory
                              : !directory.empty()    ? directory
                                                      : ".";
    if (!TwOpenFileChooser("Select File", start.c_str())) {
        return false;
    }
    directoryBeforeChooser = directory;
    return true;
}

bool TakeChosenFileToType(std::string& path) {
    if (!TwTakeFileChooserAnswer(path)) {
        return false;
    }
    // Files named without a path (the traffic log) keep going where they went before.
    const std::string directory = std::move(directoryBeforeChooser);
    directoryBeforeChooser.clear();
    std::string reason;
    if (!directory.empty() && !ChangeDirectory(directory, reason)) {
        EmitEvent<AppEvent>(AppEvents::DirectoryNotRestored{directory, reason});
    }
    return true;
}

void CloseFileChooserToType() {
    TwCloseFileChooser();
    std::string reason;
    if (!directoryBeforeChooser.empty() && !ChangeDirectory(directoryBeforeChooser, reason)) {
        EmitEvent<AppEvent>(AppEvents::DirectoryNotRestored{directoryBeforeChooser, reason});
    }
    directoryBeforeChooser.clear();
}

std::vector<uint8_t> ReadClipboardText() {
    return ReduceClipboardText(TwGetClipboardText());
}

TextToType ReadClipboardToType() {
    return ClipboardTextToType(TwGetClipboardText());
}
