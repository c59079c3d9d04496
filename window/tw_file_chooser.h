// Running the desktop's file chooser program (window/ and its tests only).
#pragma once

#include <cstdint>
#include <string>

// Starts zenity, or kdialog where zenity is missing, as a child process (no shell: the title and
// the directory are arguments of their own), and returns at once; on Windows the system's
// open-file dialog, on a thread of its own. ownerWindow, when not 0, is the window the dialog
// belongs to (an X11 window, or an HWND on Windows). False when none could be started (said on
// the console) or one is open already.
bool TwStartFileChooser(const char* title, const char* startDirectory, uintptr_t ownerWindow);
bool TwFileChooserRunning();
// What a wait watches while a chooser is open, to wake when it has something to take: a
// descriptor (a HANDLE on Windows), -1 when none is open.
intptr_t TwFileChooserWaitHandle();
// Takes what the chooser has said without waiting: true, once, when it has ended, with the
// chosen path (without its newline), or an empty text when the user cancelled or it failed (said
// on the console).
bool TwFileChooserEnded(std::string& path);
// Closes an open chooser unanswered (the program quits).
void TwStopFileChooser();
