// serial-probe PORT: the Windows SerialPort on one COM port, for the Linux side of the tests
// (tests/wine), which plays the device on the pseudo-terminal that Wine maps as that port.
// It opens the port as the link does and turns it through its control-line pulse, reads once at
// once, sends the 256 byte values, and then prints (in hex) the 256 bytes the device sends back.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "serial/serial_port.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 2) {
        std::printf("usage: serial-probe PORT\n");
        return 2;
    }
    SetPortCandidates({argv[1]});
    SerialPort port;
    port.SetBaudRate(380000);
    if (!port.Open(1)) {
        std::printf("open failed\n");
        return 1;
    }
    while (port.IsOpening()) {
        port.Update();
        Sleep(1);
    }
    std::printf("open ok\n");

    const DWORD before = GetTickCount();
    const std::vector<uint8_t> nothing = port.Read();
    std::printf("first read %d bytes in %lu ms\n", static_cast<int>(nothing.size()),
                static_cast<unsigned long>(GetTickCount() - before));

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }
    std::printf("wrote %d\n", static_cast<int>(port.Write(256, all.data())));
    port.Flush();

    std::vector<uint8_t> received;
    for (int waited = 0; received.size() < 256 && waited < 10000; waited += 10) {
        port.Update();  // what the device did not take at once
        const std::vector<uint8_t> got = port.Read();
        received.insert(received.end(), got.begin(), got.end());
        Sleep(10);
    }
    std::printf("read");
    for (const uint8_t value : received) {
        std::printf(" %02X", value);
    }
    std::printf("\n");
    port.Close();
    std::printf("closed %d\n", port.PortNumber());
    return 0;
}
