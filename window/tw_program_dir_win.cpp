// Making the program's own folder the working directory, on Windows.
#include <windows.h>

#include <string>

#include "window/tw.h"

void TwChangeToProgramDir() {
    // Long paths may exceed MAX_PATH: grow the buffer until the whole name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return;  // stay where we are
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) {
            return;
        }
        path.resize(path.size() * 2);
    }
    const size_t lastSeparator = path.find_last_of(L"\\/");
    if (lastSeparator == std::wstring::npos) {
        return;
    }
    // A program in a drive's root folder keeps its backslash ("C:\").
    const bool root = lastSeparator > 0 && path[lastSeparator - 1] == L':';
    path.resize(root ? lastSeparator + 1 : lastSeparator);
    // Failure is ignored: the working directory stays as it was.
    SetCurrentDirectoryW(path.c_str());
}
