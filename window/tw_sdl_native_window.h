// Our SDL window as the windowing system knows it (window/ only): one file per system, chosen
// by the build, as the members of SDL_SysWMinfo exist only where SDL was built for them.
#pragma once

#include <cstdint>

struct SDL_Window;

// The X11 window or the HWND of `window`, for a dialog to belong to; 0 where there is none
// (Wayland, no window) or SDL cannot tell.
uintptr_t TwSdlNativeWindowHandle(SDL_Window* window);

// Puts the window where the program asked for it: SDL places the client area at (x, y); on
// Windows the outer window goes there instead, so its title bar is on the screen, and a console
// window it would cover is moved beside it. Elsewhere the window stays where SDL put it.
void TwSdlPlaceWindow(SDL_Window* window, int x, int y);

// The monitor's dots per inch under the window (Windows' GetDpiForWindow, 96 when it cannot
// tell); 96 elsewhere, where the desktop scales windows itself.
int TwSdlWindowDpi(SDL_Window* window);

struct wl_display;
// What the main loop's wait watches for the window system. `watched`: the system's wait
// (TwSystemWait) wakes on the window's input, through `handle` (the X11 or Wayland connection's
// descriptor) or, on Windows, through the thread's message queue (handle -1). On Wayland,
// `flush` must send the queued requests before each wait. `readAhead`: the client library may
// have read events off the connection already, where the wait cannot see them (Xlib, Wayland);
// the thread's message queue on Windows shows the wait every message there is.
struct TwSdlDisplayWait {
    bool watched = false;
    bool readAhead = true;
    intptr_t handle = -1;
    int (*flush)(wl_display*) = nullptr;
    wl_display* display = nullptr;
};
TwSdlDisplayWait TwSdlDisplayWaitSource(SDL_Window* window);
