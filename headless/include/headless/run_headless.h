// --headless: the application with no window and no display, typed into from the kernel's
// keyboards. Other front ends that need no window join the same loop here.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

// Runs until SIGTERM or SIGINT has closed the link in order; the exit status. `devices` are the
// transceiver's, made absolute; the console's interrupts are caught for the loop already.
int RunHeadless(const CommandLine& line, const std::vector<std::string>& devices,
                const std::string& startupDirectory);
