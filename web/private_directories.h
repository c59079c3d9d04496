// The box's own folders for the web panel (its token, its saved texts): made for this user alone.
#pragma once

#include <string>

// Each missing directory of `path`, mode 0700; false when one cannot be made.
bool MakePrivateDirectories(const std::string& path);
