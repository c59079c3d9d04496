// Handing the program a file to type through its chooser.
#pragma once

#include <string>

#include "e2e_session.h"

// Gives the open chooser `path`; what went wrong, or an empty text.
std::string ChooseInDialog(E2eSession& session, const std::string& path);
