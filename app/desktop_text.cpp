#include "app/desktop_text.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/app_events.h"
#include "events/event_channel.h"
#include "keyboard/typing_sources.h"
#include "window/tw.h"

std::string ChooseFileToType(const std::string& startDirectory) {
    char directory[PATH_MAX] = {};
    const bool known = getcwd(directory, sizeof directory) != nullptr;
    const char* start = !startDirectory.empty() ? startDirectory.c_str() : known ? directory : ".";
    const std::string path = TwChooseFile("Select File", start);
    // Files named without a path (the traffic log) keep going where they went before.
    if (known && chdir(directory) != 0) {
        EmitEvent<AppEvent>(AppEvents::DirectoryNotRestored{directory, std::strerror(errno)});
    }
    return path;
}

std::vector<uint8_t> ReadClipboardText() {
    return ReduceClipboardText(TwGetClipboardText());
}

TextToType ReadClipboardToType() {
    return ClipboardTextToType(TwGetClipboardText());
}
