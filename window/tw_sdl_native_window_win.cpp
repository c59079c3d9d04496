// Our SDL window's HWND on Windows.
#include <SDL.h>
#include <SDL_syswm.h>

#include "tw_sdl_native_window.h"

namespace {

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The console the program was started in, moved to the right of the panel, or below it where
// the screen is too narrow, when the panel would cover it.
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
    const LONG consoleWidth = consoleRect.right - consoleRect.left;
    int x = panelRect.right;
    int y = panelRect.top;
    if (panelRect.right + consoleWidth > monitor.rcWork.right) {
        x = panelRect.left;
        y = panelRect.bottom;
    }
    SetWindowPos(console, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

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
    MoveConsoleBeside(panel);
}
