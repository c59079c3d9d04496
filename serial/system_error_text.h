// The system's words for an error number of a failed open (errno, or Windows' error code).
#pragma once

#include <string>

std::string SystemErrorText(int error);
