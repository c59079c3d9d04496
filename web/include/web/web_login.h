// fm77av-keyboard --web-login: the login link of the web panel that runs (or ran last) from
// this user's state directory, with its QR code for a phone's camera on a terminal.
#pragma once

#include <cstdio>
#include <string>

// Prints the link (and, when `terminal`, its QR code) to `out`; a line why not to `errors`.
// The exit status: 0, or 1 when there is no web panel's address or token to be had.
int RunWebLogin(std::FILE* out, std::FILE* errors, bool terminal);

// `text` as a QR code drawn with block characters, two modules to a character's height, dark
// on light whatever the terminal's colours; "" when it cannot be made.
std::string QrCodeText(const std::string& text);
