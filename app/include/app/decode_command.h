// fm77av-keyboard --decode FILE: a saved traffic log printed as what went over the line.
#pragma once

#include <string>

// Prints the decoded log on the console; returns the exit status (0, or 2 when the file cannot
// be read, with the reason on standard error). Opens no window.
int RunDecodeCommand(const std::string& path);
