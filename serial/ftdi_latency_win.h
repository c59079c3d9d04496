// The latency timer of an FTDI adapter on Windows. FTDI's driver keeps it, in milliseconds, in
// the registry: under its bus key (FTDIBUS) each device has an instance whose "Device
// Parameters" hold the port's name ("PortName", "COM3") and "LatencyTimer". Device Manager sets
// it (the port's Properties, Port Settings, Advanced); the program only reads it.
#pragma once

#include <windows.h>

#include <string>

// The COM number in a port name ("COM3", "\\.\COM12"), or 0 when it is no COM name.
int ComNumberOf(const std::string& portName);
// The latency timer of the FTDI port COM`comNumber`, or -1 when no FTDI device has that port or
// its timer cannot be read. `root` and `ftdiBus` name the driver's key (another tree in tests).
int FtdiLatencyTimerMs(int comNumber, HKEY root = HKEY_LOCAL_MACHINE,
                       const wchar_t* ftdiBus = L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS");
// The connect line for a port just opened: LowLatencyOn at 1 ms, AdapterLatencyHigh above it,
// nothing for a port that is no FTDI adapter's.
void TellFtdiLatency(const std::string& portName);
