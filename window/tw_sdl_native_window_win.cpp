// Our SDL window's HWND on Windows.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

#include "tw_console_place.h"
#include "tw_sdl_native_window.h"

namespace {

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The console the program was started in, moved beside the panel when the panel would cover
// it, and kept inside the monitor's work area.
void MoveConsoleBeside(HWND panel) {
    const HWND console = GetConsoleWindow();
    RECT panelRect{};
    RECT consoleRect{};
    if (console == nullptr || !GetWindowRect(panel, &panelRect) ||
        !GetWindowRect(console, &consoleRect) || !Overlap(panelRect, consoleRect)) {
        return;
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(panel, MONITOR_DEFAULTTONEAREST), &monitor);
    auto rect = [](const RECT& r) {
        return TwScreenRect{static_cast<int>(r.left), static_cast<int>(r.top),
                            static_cast<int>(r.right), static_cast<int>(r.bottom)};
    };
    int x = 0;
    int y = 0;
    TwPlaceConsole(rect(panelRect), rect(consoleRect), rect(monitor.rcWork), x, y);
    SetWindowPos(console, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The console of the window program: named for what it is (not after the exe's path), and
// without QuickEdit while the program runs, as a selection in it would stop every write to it,
// and with them the loop that types; the user's own setting is put back at the end.
DWORD inputModeFound = 0;
bool inputModeChanged = false;

void RestoreConsoleInput() {
    if (inputModeChanged) {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), inputModeFound);
    }
}

void ReadyConsole() {
    static bool ready = false;
    if (ready || GetConsoleWindow() == nullptr) {
        return;
    }
    ready = true;
    SetConsoleTitleW(L"FM77AV Keyboard console");
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(input, &inputModeFound) &&
        SetConsoleMode(input, (inputModeFound | ENABLE_EXTENDED_FLAGS) & ~ENABLE_QUICK_EDIT_MODE)) {
        inputModeChanged = true;
        std::atexit(RestoreConsoleInput);
    }
}

}  // namespace

// Looked up, not linked: Windows before 10 (1607) has no GetDpiForWindow.
int TwSdlWindowDpi(SDL_Window* window) {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const GetDpi getDpi = reinterpret_cast<GetDpi>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const HWND panel = reinterpret_cast<HWND>(TwSdlNativeWindowHandle(window));
    const UINT dpi = getDpi != nullptr && panel != nullptr ? getDpi(panel) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : 96;
}

uintptr_t TwSdlNativeWindowHandle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_WINDOWS) {
        return reinterpret_cast<uintptr_t>(info.info.win.window);
    }
    return 0;
}

// MsgWaitForMultipleObjects wakes on the thread's window messages: no handle to add.
TwSdlDisplayWait TwSdlDisplayWaitSource(SDL_Window*) {
    TwSdlDisplayWait wait;
    wait.watched = true;
    wait.readAhead = false;
    return wait;
}

void TwSdlPlaceWindow(SDL_Window* window, int x, int y) {
    const HWND panel = reinterpret_cast<HWND>(TwSdlNativeWindowHandle(window));
    if (panel == nullptr) {
        return;
    }
    // SDL sized the client area; the frame around it is what the window's styles make it.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(panel, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(panel, GWL_EXSTYLE)));
    SDL_SetWindowPosition(window, x - frame.left, y - frame.top);
    ReadyConsole();
    MoveConsoleBeside(panel);
}
