// The program put together: the application with the front ends a run needs, in one start-up,
// turned by the one loop. The window with its panel, or with --headless the kernel's keyboards
// (no window, no display); beside either, on Linux, the type socket that takes --type's texts;
// and with --web the web panel.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

// Runs until a quit has closed the link in order; the exit status (1 when the window or a front
// end asked for could not start). `devices` are the transceiver's, made absolute; the console's
// interrupts are caught for the loop already.
int RunProgram(const CommandLine& line, const std::vector<std::string>& devices,
               const std::string& startupDirectory);
