// The file chooser on Windows: the system's open-file dialog, modal to our window, on a thread of
// its own so that the loop goes on while it is open; the thread's end wakes the loop's wait.
#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "events/event_channel.h"
#include "text/utf8_path.h"
#include "tw_file_chooser.h"
#include "window/window_events.h"

namespace {

// Pairs of a description and its patterns; the list ends with an empty pair.
constexpr wchar_t kFilter[] =
    L"Text files (*.txt;*.bas)\0*.txt;*.bas\0"
    L"All files (*.*)\0*.*\0";

// The dialog itself, run on the chooser's thread: the chosen path, or empty with the dialog's
// error (0 for a cancel).
std::string RunOpenFileDialog(const std::wstring& title, const std::wstring& directory, HWND owner,
                              DWORD& error) {
    // Room for long paths, beyond the classic 260 characters.
    std::vector<wchar_t> file(32768, L'\0');

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.hInstance = GetModuleHandleW(nullptr);
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"txt";
    // The file is only read: no "Open as read-only" to offer.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    error = 0;
    if (GetOpenFileNameW(&dialog)) {
        return Utf8FromWide(file.data());
    }
    error = CommDlgExtendedError();
    return {};
}

// What the dialog's thread takes and gives back. The loop reads the answer only once the thread
// has ended, so nothing here is shared while both run.
struct DialogRun {
    std::wstring title;
    std::wstring directory;
    HWND owner = nullptr;
    std::string answer;
    DWORD error = 0;
};

struct OpenChooser {
    HANDLE thread = nullptr;  // signalled when it ends: the loop's wait watches it
    DWORD threadId = 0;
    DialogRun* run = nullptr;
};

OpenChooser chooser;
// The folder of the last file chosen, where the next dialog starts, as Windows' own programs do.
std::wstring lastFolder;

DWORD WINAPI DialogThread(void* parameter) {
    DialogRun* run = static_cast<DialogRun*>(parameter);
    run->answer = RunOpenFileDialog(run->title, run->directory, run->owner, run->error);
    return 0;
}

BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

bool TwStartFileChooser(const char* title, const char* startDirectory, uintptr_t ownerWindow) {
    if (chooser.thread != nullptr) {
        return false;
    }
    DialogRun* run = new DialogRun{
        WideFromUtf8(title != nullptr ? title : ""),
        !lastFolder.empty() ? lastFolder
                            : WideFromUtf8(startDirectory != nullptr ? startDirectory : ""),
        reinterpret_cast<HWND>(ownerWindow),
        {},
        0};
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, DialogThread, run, 0, &threadId);
    if (thread == nullptr) {
        const DWORD error = GetLastError();
        delete run;
        EmitEvent<WindowEvent>(
            WindowEvents::FileChooserNotStarted{"error " + std::to_string(error)});
        return false;
    }
    chooser = OpenChooser{thread, threadId, run};
    return true;
}

bool TwFileChooserRunning() {
    return chooser.thread != nullptr;
}

intptr_t TwFileChooserWaitHandle() {
    return chooser.thread != nullptr ? reinterpret_cast<intptr_t>(chooser.thread) : -1;
}

bool TwFileChooserEnded(std::string& path) {
    if (chooser.thread == nullptr || WaitForSingleObject(chooser.thread, 0) != WAIT_OBJECT_0) {
        return false;
    }
    CloseHandle(chooser.thread);
    DialogRun* run = chooser.run;
    chooser = OpenChooser{};
    path = std::move(run->answer);
    if (const size_t separator = path.find_last_of("\\/"); separator != std::string::npos) {
        lastFolder = WideFromUtf8(path.substr(0, separator + 1));
    }
    // Cancel leaves no error; anything else is worth a line.
    if (run->error != 0) {
        EmitEvent<WindowEvent>(
            WindowEvents::FileChooserDialogFailed{static_cast<unsigned long>(run->error)});
    }
    delete run;
    return true;
}

void TwStopFileChooser() {
    if (chooser.thread == nullptr) {
        return;
    }
    // The dialog closes as a cancel; a thread that does not end soon ends with the process.
    EnumThreadWindows(chooser.threadId, CloseThreadWindow, 0);
    if (WaitForSingleObject(chooser.thread, 500) == WAIT_OBJECT_0) {
        delete chooser.run;
    }
    CloseHandle(chooser.thread);
    chooser = OpenChooser{};
}
