// Text from outside the program (device bytes, typed characters, file names) made safe for the
// console: printable ASCII stays as it is, every other byte becomes "\xNN", so no control byte
// or escape sequence ever reaches the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string EscapeForConsole(std::string_view bytes);
std::string EscapeForConsole(uint8_t byte);
