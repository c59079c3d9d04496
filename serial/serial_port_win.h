// Opening a COM port the way every part of serial/ does on Windows (serial/ only).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Opens a port by its name ("COM3", "\\.\COM12", or any device path) for reading and writing,
// without sharing, so a port another program holds is refused; `flags` as CreateFileW takes
// them (FILE_FLAG_OVERLAPPED). Returns INVALID_HANDLE_VALUE with the system's reason in `error`
// on failure.
HANDLE OpenComPortExclusive(const std::string& name, DWORD& error, DWORD flags = 0);
// The device a COM name stands for as the system lists it ("\\Device\\Serial0"), or an empty text
// when it is not listed.
std::string ListedComDevice(const std::string& name);
// Whether SERIALCOMM lists the COM name ("COM9", "\\.\COM9").
bool ComPortListed(const std::string& name);
// The COM names SERIALCOMM lists above the scan's COM31, and those it lists that are on-board
// ports; each in the order of their numbers.
std::vector<std::string> ListedPortsBeyondScan();
std::vector<std::string> ListedOnBoardPorts();
// Whether the port `name`, listed as `device` ("\Device\Serial0"), is an on-board UART: an
// ACPI PNP0501 device, or one of the standard serial driver without a USB device above it.
// A port SetupAPI does not know (Wine) is not.
bool IsOnBoardSerialPort(const std::string& name, const std::string& device);
