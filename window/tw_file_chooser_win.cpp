// The file chooser on Windows: the system's open-file dialog, modal to our window.
#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "events/event_channel.h"
#include "tw_file_chooser.h"
#include "window/window_events.h"

namespace {

std::wstring Widened(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.pop_back();
    return wide;
}

std::string Narrowed(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.pop_back();
    return text;
}

// Pairs of a description and its patterns; the list ends with an empty pair.
constexpr wchar_t kFilter[] =
    L"Text files (*.txt;*.bas)\0*.txt;*.bas\0"
    L"All files (*.*)\0*.*\0";

}  // namespace

std::string TwRunFileChooser(const char* title, const char* startDirectory, uintptr_t ownerWindow) {
    const std::wstring wideTitle = Widened(title != nullptr ? title : "");
    const std::wstring directory = Widened(startDirectory != nullptr ? startDirectory : "");
    // Room for long paths, beyond the classic 260 characters.
    std::vector<wchar_t> file(32768, L'\0');

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = reinterpret_cast<HWND>(ownerWindow);
    dialog.hInstance = GetModuleHandleW(nullptr);
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    dialog.lpstrTitle = wideTitle.c_str();
    dialog.lpstrDefExt = L"txt";
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_FILEMUSTEXIST;
    if (GetOpenFileNameW(&dialog)) {
        return Narrowed(file.data());
    }
    // Cancel leaves no error; anything else is worth a line.
    if (const DWORD error = CommDlgExtendedError(); error != 0) {
        EmitEvent<WindowEvent>(
            WindowEvents::FileChooserDialogFailed{static_cast<unsigned long>(error)});
    }
    return {};
}
