// Script interface of the headless backend (no window, no display). Tests link the headless
// backend instead of the SDL one and drive everything above the framework through these calls;
// the events go through the same queues and rules as the SDL backend's.
#pragma once

#include <functional>
#include <string>

// Events take effect at once (TwPollEvents has nothing left to pump), through the same rules
// as the SDL backend's events.

// A key goes down (queued as a press, as the SDL backend would queue it) and reads down.
// Pressing it again while down is an automatic repeat: queued again. Like a real key press it
// also queues the control character Windows would make: 8 for BS, 9 for TAB, 13 for ENTER, 27
// for ESC, 1..26 for a letter while Ctrl is held (none of them while the left Alt is held).
// While the left Alt is held without Ctrl or the right Alt, only the keys Windows keeps from its
// menu handling are queued (tw_system_keys.h); Alt+F4 is a close request instead.
// TWKEY_SHIFT, TWKEY_CTRL and TWKEY_ALT press the left key; keys the keyboard never produces
// (PRINTSCRN, TENENTER, WHEELUP, WHEELDOWN, CONTEXT) do nothing.
void TwHeadlessKeyDown(int twKey);
// A key comes up: it reads up; nothing is queued.
void TwHeadlessKeyUp(int twKey);
// The same by key code (a USB HID usage, i.e. an SDL scancode), as the SDL backend reports keys.
void TwHeadlessScancodeDown(int scancode);
void TwHeadlessScancodeUp(int scancode);
// A typed character (a Unicode code point), as text input delivers it: a printable one is
// dropped while Ctrl or the left Alt is held without the right Alt (AltGr).
void TwHeadlessTypeChar(int codePoint);
// Committed text in UTF-8, as text input delivers it: one character per code point.
void TwHeadlessTypeText(const std::string& utf8);
// A mouse event at client position (x, y); button kinds also change the button state. The
// position and buttons are also what TwReadMouseEvent reports when its queue is empty.
void TwHeadlessMouse(int twMouseEvent, int x, int y);
// A wheel movement by a signed distance (120 is one notch).
void TwHeadlessWheel(int distance);
// Whether our window has the keyboard focus (it has at start).
void TwHeadlessSetFocus(bool focused);
// The window manager asks the window to close: the close handler decides; with none, or when
// it answers true, the process ends with status 0.
void TwHeadlessRequestClose();
// The window is asked to repaint.
void TwHeadlessExpose();
// What TwGetClipboardText and the file chooser will answer. The chooser answers as soon as its
// answer is asked for, unless held open; like a chooser running inside the program, it also
// moves the working directory when it answers a file (to the file's folder, or to the root when
// that folder does not exist).
void TwHeadlessSetClipboardText(const std::string& utf8);
void TwHeadlessSetChosenFile(const std::string& path);
// While held, an open chooser stays open: no answer comes until it is let go.
void TwHeadlessHoldChooserOpen(bool held);
// The directory the last TwOpenFileChooser asked the chooser to start in.
std::string TwHeadlessChooserStartDirectory();
// How many open choosers TwCloseFileChooser has closed.
int TwHeadlessChoosersClosed();
// `events` (calls of the above) run inside the next TwPollEvents, as a window system's events
// come in the middle of a pump: a key press queued there calls the key handler
// (TwSetKeyQueuedHandler) before the events after it.
void TwHeadlessDuringNextPump(std::function<void()> events);
// Everything back to the state of a fresh process: queues empty, all keys up, focus, no
// window, no close handler, the real clock, empty clipboard and chooser answers.
void TwHeadlessResetAll();
