// The program's own folder, the user's Documents and the command line, on Windows.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "text/utf8_path.h"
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

std::string TwDocumentsDirectory() {
    wchar_t* folder = nullptr;
    std::string path;
    if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
        path = Utf8FromWide(folder);
    }
    CoTaskMemFree(folder);
    return path;
}

std::vector<std::string> TwCommandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        // Not the command line the C library split (a caller of main's own): as it is.
        LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(Utf8FromWide(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}
