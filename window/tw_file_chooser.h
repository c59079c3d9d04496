// Running the desktop's file chooser program (window/ and its tests only).
#pragma once

#include <string>

// Runs zenity, or kdialog where zenity is missing, as a child process (no shell: the title and
// the directory are arguments of their own) and waits for it. x11Window, when not 0, is the X
// window the dialog is attached to. Returns the chosen path without its newline, or an empty
// text when the user cancelled, the chooser failed or none is installed (said on the console).
std::string TwRunFileChooser(const char* title, const char* startDirectory,
                             unsigned long x11Window);
