// The seam between the framework's core and its backend (window/ only). The core owns the
// queues, key states and every rule; a backend turns its platform's events into the TwInput*
// calls and provides the TwPlatform* services. Exactly one backend is linked into a program:
// tw_backend_sdl.cpp (window_sdl) or tw_backend_headless.cpp (window_headless).
#pragma once

#include <cstdint>
#include <string>

#include "window/tw.h"

// ---- Backend to core: events, defined in the core --------------------------------------------
// A key went down, first press or automatic repeat. `scancode` is a USB HID keyboard usage
// (which is what SDL scancodes are); `layoutLetter` is the letter 'a'..'z' the active layout puts
// on that key, or 0 when it puts none (the key's US letter stands in).
void TwInputKeyDown(int scancode, int layoutLetter);
void TwInputKeyUp(int scancode);
// Committed text (UTF-8): each code point is one character. Text that comes right after a key
// press, in the same pump, is that key's.
void TwInputText(const char* utf8);
void TwInputCharacter(int codePoint);
// The backend has an event that is not the character of the key pressed just before it (the
// other TwInput* calls say so themselves): that key press has no character of its own.
void TwInputEndOfKey();
// TwPollEvents brackets the backend's pump with these: only keys queued in between call the
// key handler (TwSetKeyQueuedHandler), and the end of the pump ends a key still waiting.
void TwInputPumpBegins();
void TwInputPumpEnds();
// A mouse move or button event; left/middle/right are the button states after the event, x and
// y the pointer position in client pixels.
void TwInputMouse(int twMouseEvent, int left, int middle, int right, int x, int y);
// A vertical wheel movement, 120 per notch, positive away from the user.
void TwInputWheel(int distance);
// The window's contents were lost or must be drawn again.
void TwInputExpose();
// The user or the system asks the window to close. May end the process (status 0).
void TwInputCloseRequest();
// Fatal error of the framework: text on standard error, the message box, exit status 1.
[[noreturn]] void TwFatalError(const char* caption, const char* text);
// Everything back to a fresh process's state (headless tests); the input part alone.
void TwCoreResetAll();
void TwResetInputState();
// Whether a queue still holds input: the program takes one of each per frame, so the next
// frame must come at once.
bool TwInputPending();

// ---- The system's wait, for the backends (tw_wait_posix.cpp) --------------------------------
// Waits up to `timeoutTicks` (-1: without end) until `windowHandle` (the window system's
// connection, -1 for none) has input or `extra` is ready; returns whether one of them is, and
// marks each of `extras` ready or not. A signal ends the wait early.
bool TwSystemWait(intptr_t windowHandle, std::span<TwWaitSource> extras, int64_t timeoutTicks);
// Whether TwOpenWindow has opened the window.
bool TwWindowIsOpen();
// The descriptor a caught console interrupt makes readable (POSIX), or -1 before any is caught.
int TwConsoleInterruptFd();
// The event a caught console interrupt sets (Windows, an auto-reset HANDLE), or null before
// any is caught.
void* TwConsoleInterruptEvent();

// A position along one axis of a window `windowSize` long, in the pixels of a panel drawn
// `panelSize` long stretched over it (the position itself when either size is unknown).
int TwWindowToPanel(int position, int windowSize, int panelSize);

// The whole factor the panel is drawn at for a monitor of `dpi` dots per inch (96 is 1): the
// nearest, halves up, so 144 dpi (150 %) draws at 2, as glyphs need whole pixels.
int TwPixelScaleForDpi(int dpi);
// A 16 x 24 glyph of the bitmap font (rows from the bottom, 4 bytes each) drawn `scale` times
// as large, in the same layout: rows of 16 * scale bits, each padded to 4 bytes.
std::vector<unsigned char> TwScaledGlyph(const unsigned char* glyph, int scale);

// ---- Core to backend: services, defined in the backend ----------------------------------------
// Defined by each backend beside its services; the window target asks the linker for it by
// this plain name (see window/CMakeLists.txt).
extern "C" const int TwBackendLinked;

enum TwPlatformOpenResult {
    kTwPlatformOpened,
    kTwPlatformNoWindow,       // no window could be created at all
    kTwPlatformNoPixelFormat,  // a window, but no OpenGL format or context for it
};
TwPlatformOpenResult TwPlatformOpenWindow(int x, int y, int width, int height, bool doubleBuffer);
void TwPlatformDestroyWindow();
// Takes the events pending now, without waiting, and hands them to the TwInput* calls.
void TwPlatformPumpEvents();
void TwPlatformSwapBuffers();
void TwPlatformGetWindowSize(int& width, int& height);
// Whether our window has the keyboard focus.
bool TwPlatformHasFocus();
void TwPlatformSetWindowIcon(int width, int height, const uint32_t* pixels);
// The pointer in client coordinates (may lie outside the window) and the present buttons.
void TwPlatformGetPointer(int& x, int& y, int& left, int& middle, int& right);
// Shows a modal message box where one can be shown; does nothing where none can.
void TwPlatformShowMessageBox(const char* caption, const char* text);
// Drawing, in the window's pixels (see tw.h).
void TwPlatformClearFrame();
void TwPlatformSetViewport(int x, int y, int width, int height);
void TwPlatformSetColor(int red, int green, int blue, int alpha);
void TwPlatformDrawRectangle(int x, int y, int width, int height, bool filled);
// Moves the raster position, where the next glyph goes; it takes the colour set before.
void TwPlatformSetRasterPosition(int x, int y);
// Draws one 16 x 24 glyph at the raster position and advances it by 16 pixels.
void TwPlatformDrawGlyph(const unsigned char* glyph);
// Waits up to `timeoutTicks` (-1: without end, 0: only looks) for input of the window system
// or for `extra`; returns whether something is ready.
bool TwPlatformWaitForEvents(int64_t timeoutTicks, std::span<TwWaitSource> extras);
std::string TwPlatformGetClipboardText();
// The desktop's file chooser (tw.h), opened without waiting for it.
bool TwPlatformOpenFileChooser(const char* title, const char* startDirectory);
bool TwPlatformFileChooserOpen();
bool TwPlatformFileChooserAnswer(std::string& path);
void TwPlatformCloseFileChooser();
// What wakes a wait when the open chooser has something to take, -1 for nothing.
intptr_t TwPlatformFileChooserWaitHandle();
