// Our SDL window's HWND on Windows.
#include <SDL.h>
#include <SDL_syswm.h>

#include "tw_sdl_native_window.h"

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
    return wait;
}
