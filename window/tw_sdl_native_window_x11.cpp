// Our SDL window's X11 id; Wayland and other systems have none to give.
#include <SDL.h>
#include <SDL_syswm.h>

#include "tw_sdl_native_window.h"

uintptr_t TwSdlNativeWindowHandle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11) {
        return static_cast<uintptr_t>(info.info.x11.window);
    }
    return 0;
}
