// --headless: the application with no window and no display, typed into from the kernel's
// keyboards. Other front ends that need no window join the same loop here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/front_end.h"

// Adds the caller's own front ends (a web page's) to the list, once the console is there and
// before the application starts; false when one cannot start, which ends the run.
using AddFrontEnds = std::function<bool(std::vector<FrontEnd*>& frontEnds)>;

// Runs until SIGTERM or SIGINT has closed the link in order; the exit status. `devices` are the
// transceiver's, made absolute; the console's interrupts are caught for the loop already.
// Status 1 when a front end the caller added could not start.
int RunHeadless(const CommandLine& line, const std::vector<std::string>& devices,
                const std::string& startupDirectory, const AddFrontEnds& addFrontEnds = {});
