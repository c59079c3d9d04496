// Our SDL window's X11 id; Wayland and other systems have none to give.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "tw_sdl_native_window.h"

int TwSdlWindowDpi(SDL_Window*) {
    return 96;
}

uintptr_t TwSdlNativeWindowHandle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11) {
        return static_cast<uintptr_t>(info.info.x11.window);
    }
    return 0;
}

// Wayland's library is loaded by SDL itself, so its functions are looked up rather than linked.
TwSdlDisplayWait TwSdlDisplayWaitSource(SDL_Window* window) {
    TwSdlDisplayWait wait;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return wait;
    }
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        wait.watched = true;
        wait.handle = ConnectionNumber(info.info.x11.display);
    } else if (info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display != nullptr) {
        using GetFd = int (*)(wl_display*);
        using Flush = int (*)(wl_display*);
        const auto getFd = reinterpret_cast<GetFd>(dlsym(RTLD_DEFAULT, "wl_display_get_fd"));
        const auto flush = reinterpret_cast<Flush>(dlsym(RTLD_DEFAULT, "wl_display_flush"));
        if (getFd != nullptr && flush != nullptr) {
            wait.watched = true;
            wait.display = info.info.wl.display;
            wait.handle = getFd(wait.display);
            wait.flush = flush;
        }
    }
    return wait;
}

// The window manager decorates the window around the client area SDL placed.
void TwSdlPlaceWindow(SDL_Window*, int, int) {}
