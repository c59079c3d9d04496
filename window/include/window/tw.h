// The window and input framework: one OpenGL window, its event pump, input queues, key map and
// bitmap text, as free functions over module state. Nothing here includes SDL. The program
// clock comes with it, from clock/clock.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "keycodes/tw_keys.h"

// ---- Console ---------------------------------------------------------------------------------
// Readies standard output: each line reaches the console (often a pipe) as it is printed, as
// UTF-8. On Windows files also open in binary mode from then on, as they do on Linux.
void TwSetUpConsole();
// From now on Ctrl+C, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and closing the console
// window) call `onInterrupt` with the signal's number (on Windows SIGINT for the keys, SIGHUP
// for the window), from a signal handler or another thread: it may only count and store.
void TwCatchConsoleInterrupts(void (*onInterrupt)(int signalNumber));
// Whether standard output is a terminal, where a line can be rewritten in place.
bool TwConsoleIsTerminal();
// Reads standard input to its end, bytes unchanged, but no more than `limit` bytes: false, with
// the reason in `problem`, when it cannot be read or holds more.
bool TwReadStandardInput(size_t limit, std::vector<uint8_t>& bytes, std::string& problem);

// ---- Window, GL context and frame presentation ---------------------------------------------
typedef bool (*TwCloseWindowHandler)(void* context);

void TwOpenWindow(int x, int y, int width, int height, bool doubleBuffer);
// The same, but false when no window can be opened at all (no display): the caller says so in
// its own words. A GL format that is refused is still a fatal error.
bool TwTryOpenWindow(int x, int y, int width, int height, bool doubleBuffer);
void TwChangeToProgramDir();
// The user's Documents folder as UTF-8 (Windows; empty elsewhere and when the system has none).
std::string TwDocumentsDirectory();
// The program's arguments as UTF-8: on Windows from the wide command line, as `argv` holds them
// in the ANSI code page; elsewhere `argv` as it is. `argv[0]` included.
std::vector<std::string> TwCommandLineArguments(int argc, char** argv);
void TwSetCloseWindowHandler(TwCloseWindowHandler handler, void* context);
// The icon the window system shows for the open window (_NET_WM_ICON on X11): `width` x
// `height` pixels, 0xAARRGGBB, row by row from the top.
void TwSetWindowIcon(int width, int height, const uint32_t* pixels);
// Whether the window has the keyboard focus: keys reach the program only while it has.
bool TwHasKeyboardFocus();
void TwPollEvents();
int TwCheckExposure();
void TwGetWindowSize(int& width, int& height);
void TwSwapBuffers();

// ---- Waiting for something to do ------------------------------------------------------------
// A handle waited on beside the window: a file descriptor (on Windows a HANDLE), -1 for none.
// When `readable`, its bytes wake the wait; when `writable`, room for more output does; its
// hang-up or failure always does. The wait sets `ready` to whether it found this one so.
struct TwWaitSource {
    intptr_t handle = -1;
    bool readable = false;
    bool writable = false;
    bool ready = false;
};
// Sleeps until the window system has input for us, one of `extras` is ready, a signal arrives,
// or the program clock reaches `deadline` (0: no deadline), whichever comes first; the events
// found are taken by the next TwPollEvents. Under a driven clock it never sleeps: with nothing
// ready, the clock is moved on to the deadline instead. Each of `extras` is marked ready or not.
void TwWaitForEvents(int64_t deadline, std::span<TwWaitSource> extras);
inline void TwWaitForEvents(int64_t deadline, TwWaitSource extra = {}) {
    TwWaitForEvents(deadline, std::span<TwWaitSource>(&extra, 1));
}

// ---- Input events ---------------------------------------------------------------------------
// A queued key press with the modifiers that were held when it happened.
struct TwKeyPress {
    int key;  // TWKEY_NULL when the queue was empty
    bool shift;
    bool ctrl;
    bool alt;
};
TwKeyPress TwReadKeyPress();
// The same press without its modifiers.
int TwReadKey();
int TwReadChar();
int TwIsKeyDown(int key);
int TwReadMouseEvent(int& left, int& middle, int& right, int& x, int& y);
// Whether a mouse event waits in its queue.
bool TwMouseEventQueued();
// Called in the middle of TwPollEvents as soon as a key press is queued together with the
// character it typed, or once it is plain that none follows (the next event is something else,
// or the pump is over), before the window system's later events of that pump are taken. A
// program can take the key and write its code there, while the window system is not yet done:
// on X11 the window's user time is still to be written to the server and the connection looked
// at again. The handler may read the queues and key states; it must not pump (TwPollEvents
// returns at once there) or draw. Key presses queued outside a pump never call it.
typedef void (*TwKeyQueuedHandler)(void* context);
void TwSetKeyQueuedHandler(TwKeyQueuedHandler handler, void* context);

// ---- Drawing --------------------------------------------------------------------------------
// In the window's pixels: the origin at the top-left corner, y downwards, as the projection set
// when the window opened maps them. Resizing does not change that projection; the viewport
// stretches it over the window.
// Clears the frame to white, colour and depth.
void TwClearFrame();
void TwSetViewport(int x, int y, int width, int height);
// The colour of everything drawn after, text included; each component 0 to 255.
void TwSetColor(int red, int green, int blue, int alpha);
// A rectangle from (x, y) to (x + width, y + height): its outline through the four corners, or
// the rectangle filled.
void TwDrawRectangle(int x, int y, int width, int height);
void TwFillRectangle(int x, int y, int width, int height);

// ---- Bitmap text ----------------------------------------------------------------------------
// One 16 x 24 glyph per byte, side by side from where the last text ended.
void TwDrawText16x24(const char* text);
// The same, with the lower-left corner of the first glyph at (x, y).
void TwDrawText16x24At(int x, int y, const char* text);

// ---- Desktop services used by automatic typing ----------------------------------------------
// The clipboard's text as UTF-8; empty when there is none.
std::string TwGetClipboardText();
// Opens the desktop's file chooser (zenity, else kdialog; on Windows the open-file dialog) titled
// `title`, starting in `startDirectory`, attached to our window where the desktop allows, and
// returns at once: the program goes on while it is open, and the wait wakes when it ends. False
// when none could be opened (said on the console) or one is open already.
bool TwOpenFileChooser(const char* title, const char* startDirectory);
bool TwFileChooserIsOpen();
// Once the chooser has ended: true, once, with the chosen full path, or an empty text when the
// user cancelled or it failed (said on the console). False while it is open or when none is.
bool TwTakeFileChooserAnswer(std::string& path);
// Closes an open chooser with no answer (the program quits).
void TwCloseFileChooser();
// While a chooser is open, what the loop's wait watches to wake when it has something to take
// (its output, then its end; on Windows the dialog's thread); no handle when none is open.
TwWaitSource TwFileChooserWaitSource();
