// Running the desktop's file chooser program (window/ and its tests only).
#pragma once

#include <cstdint>
#include <string>

// Runs zenity, or kdialog where zenity is missing, as a child process (no shell: the title and
// the directory are arguments of their own) and waits for it; on Windows the system's open-file
// dialog. ownerWindow, when not 0, is the window the dialog belongs to (an X11 window, or an
// HWND on Windows). Returns the chosen path without its newline, or an empty
// text when the user cancelled, the chooser failed or none is installed (said on the console).
std::string TwRunFileChooser(const char* title, const char* startDirectory, uintptr_t ownerWindow);
