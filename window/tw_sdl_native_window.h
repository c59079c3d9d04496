// Our SDL window as the windowing system knows it (window/ only): one file per system, chosen
// by the build, as the members of SDL_SysWMinfo exist only where SDL was built for them.
#pragma once

#include <cstdint>

struct SDL_Window;

// The X11 window or the HWND of `window`, for a dialog to belong to; 0 where there is none
// (Wayland, no window) or SDL cannot tell.
uintptr_t TwSdlNativeWindowHandle(SDL_Window* window);
