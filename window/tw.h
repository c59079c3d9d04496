// The window and input framework: one OpenGL window, its event pump, input queues, key map,
// timing and bitmap text, as free functions over module state. Nothing here includes SDL.
#pragma once

#include <cstdint>
#include <string>

#include "tw_keys.h"

// ---- Clock ---------------------------------------------------------------------------------
// The one clock of the whole program: signed 64-bit counts of 100-ns ticks, monotonic.
int64_t TwNow();
// Test seam: once a driven clock is set, TwNow() returns its value until TwUseRealClock().
void TwSetDrivenClock(int64_t ticks);
void TwAdvanceDrivenClockMs(int64_t milliseconds);
void TwUseRealClock();
constexpr int64_t kTwTicksPerMs = 10000;

// ---- Console ---------------------------------------------------------------------------------
// Readies standard output: each line reaches the console (often a pipe) as it is printed, as
// UTF-8. On Windows files also open in binary mode from then on, as they do on Linux.
void TwSetUpConsole();
// From now on Ctrl+C and SIGTERM (on Windows Ctrl+C, Ctrl+Break and closing the console window)
// call `onInterrupt`, from a signal handler or another thread: it may only count.
void TwCatchConsoleInterrupts(void (*onInterrupt)());

// ---- Window, GL context and frame presentation ---------------------------------------------
typedef bool (*TwCloseWindowHandler)(void* context);

void TwOpenWindow(int x, int y, int width, int height, bool doubleBuffer);
void TwChangeToProgramDir();
void TwSetCloseWindowHandler(TwCloseWindowHandler handler, void* context);
void TwPollEvents();
int TwCheckExposure();
void TwGetWindowSize(int& width, int& height);
void TwSleep(int milliseconds);
// Sleeps until the program clock reads `ticks` (real time; at once when that has passed).
void TwSleepUntil(int64_t ticks);
void TwSwapBuffers();

// ---- Input events ---------------------------------------------------------------------------
int TwReadKey();
int TwReadChar();
int TwIsKeyDown(int key);
int TwReadMouseEvent(int& left, int& middle, int& right, int& x, int& y);

// ---- Bitmap text ----------------------------------------------------------------------------
void TwDrawText16x24(const char* text);

// ---- Desktop services used by automatic typing ----------------------------------------------
// The clipboard's text as UTF-8; empty when there is none.
std::string TwGetClipboardText();
// Runs the desktop's modal file chooser (zenity, else kdialog) titled `title`, starting in
// `startDirectory`, attached to our window where the desktop allows. Returns the chosen full
// path, or an empty text when the user cancelled or no chooser is installed (said on the console).
std::string TwChooseFile(const char* title, const char* startDirectory);
