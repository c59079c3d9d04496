// Making the program's own directory the working directory.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "window/tw.h"

std::string TwDocumentsDirectory() {
    return {};
}

std::vector<std::string> TwCommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void TwChangeToProgramDir() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // A failed or possibly truncated path would lead somewhere else: stay where we are.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(path)) - 1) {
        return;
    }
    path[length] = '\0';
    if (char* lastSlash = strrchr(path, '/')) {
        // A program in the root directory keeps its "/".
        lastSlash[lastSlash == path ? 1 : 0] = '\0';
    }
    if (chdir(path) != 0) {
        // Failure is ignored: the working directory stays as it was.
    }
}
