// fm77av-keyboard --type FILE [--basic] [-v] [DEVICE...]: types a text into the FM77AV without
// the panel, then closes the transceiver in order and exits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keyboard/text_to_type.h"

struct TypeCommandOptions {
    std::string path;                  // "-" for standard input
    bool basic = false;                // the 500 ms line delay after each line end
    bool verbose = false;              // show the per-key lines as the panel's program does
    std::vector<std::string> devices;  // the port candidates, as on the command line
    // The type sockets where a running instance was looked for first, none answering (empty
    // when none was looked for): named when no device is found either.
    std::vector<std::string> instanceSockets;
};

// --type's last line when it found no serial device: "No serial devices found.", and, when it
// looked for a running instance first, that none answered and where it looked.
std::string NoSerialDevicesText(const std::vector<std::string>& instanceSockets);

// Returns the exit status: 0 when the whole text was typed,
// 1 when the device failed or no transceiver answered, 2 when the text cannot be typed, 128
// and the signal's number after Ctrl+C, SIGTERM or SIGHUP (130, 143, 129). Opens no window.
int RunTypeCommand(const TypeCommandOptions& options);

// Reads --type's text (a file, or standard input for "-") and makes it ready as AUTO-TYPE does,
// saying on the console why it cannot be typed, or what of it cannot. False when it cannot.
bool ReadTextToType(const std::string& path, std::vector<uint8_t>& bytes, TextToType& prepared);
