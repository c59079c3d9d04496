// Handing the program a file to type through its chooser.
#pragma once

#include <string>

#include "e2e_session.h"

// Clicks AUTO-TYPE and gives the chooser that opens `path`; what went wrong, or an empty text.
std::string AutoTypeThroughChooser(E2eSession& session, const std::string& path);
