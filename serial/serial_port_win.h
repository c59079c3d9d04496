// Opening a COM port the way every part of serial/ does on Windows (serial/ only).
#pragma once

#include <windows.h>

#include <string>

// Opens a port by its name ("COM3", "\\.\COM12", or any device path) for reading and writing,
// without sharing, so a port another program holds is refused; `flags` as CreateFileW takes
// them (FILE_FLAG_OVERLAPPED). Returns INVALID_HANDLE_VALUE with the system's reason in `error`
// on failure.
HANDLE OpenComPortExclusive(const std::string& name, DWORD& error, DWORD flags = 0);
// The device a COM name stands for as the system lists it ("\\Device\\Serial0"), or an empty text
// when it is not listed.
std::string ListedComDevice(const std::string& name);
