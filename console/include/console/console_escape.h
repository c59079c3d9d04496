// Text from outside the program (device bytes, typed characters, file names) made safe for the
// console: valid UTF-8 stays as it is, so a file name reads as the terminal shows it elsewhere;
// each byte of a control code (C0, DEL, C1) or of what is not UTF-8 becomes "\xNN", so no
// control byte or escape sequence ever reaches the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string EscapeForConsole(std::string_view bytes);
// One byte on its own (a device's): printable ASCII as it is, any other as "\xNN".
std::string EscapeForConsole(uint8_t byte);
