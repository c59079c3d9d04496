// serial-probe PORT [--stall | --burst | --open-close]: the Windows SerialPort on one COM port,
// for the Linux side of the tests (tests/wine), which plays the device on the pseudo-terminal
// that Wine maps as that port.
// With --stall it sends pulse-train-sized packets every 10 ms to a device that takes none,
// until the port calls it stalled, and says how long the longest call took.
// With --burst it waits as the main loop does, on the port's event alone, for 64 bytes the
// device sends at once, and says how often the event woke it; then for the device's hang-up,
// and says how soon the event told of it.
// With --open-close it opens the port, says so, closes it a second later, says so, and waits
// another second, for the device's side to look at the line's settings meanwhile.
// It opens the port as the link does and turns it through its control-line pulse, reads once at
// once, sends the 256 byte values, and then prints (in hex) the 256 bytes the device sends back.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/console_sink.h"
#include "serial/serial_port.h"

namespace {

int SendUntilStalled(SerialPort& port) {
    const std::vector<uint8_t> packet(61, 0x11);
    const DWORD start = GetTickCount();
    DWORD longest = 0;
    int packets = 0;
    while (!port.HasStalled() && GetTickCount() - start < 20000) {
        const DWORD before = GetTickCount();
        if (port.Write(static_cast<int64_t>(packet.size()), packet.data()) > 0) {
            ++packets;
        }
        port.Update();
        const DWORD took = GetTickCount() - before;
        longest = took > longest ? took : longest;
        Sleep(10);
    }
    std::printf("stalled %d after %d packets in %lu ms: %s\n", port.HasStalled() ? 1 : 0, packets,
                static_cast<unsigned long>(GetTickCount() - start), port.Failure().c_str());
    std::printf("longest call %lu ms\n", static_cast<unsigned long>(longest));
    port.Close();
    return 0;
}

// The loop's wait: the event, then what there is; a reader that never sets it is a time-out.
int WaitForBurst(SerialPort& port) {
    std::printf("waiting\n");
    const HANDLE event = reinterpret_cast<HANDLE>(port.WaitHandle());
    size_t received = 0;
    int wakes = 0;
    while (received < 64) {
        if (WaitForSingleObject(event, 5000) != WAIT_OBJECT_0) {
            std::printf("burst not woken after %zu bytes\n", received);
            return 1;
        }
        ++wakes;
        received += port.Read().size();
    }
    std::printf("burst %zu bytes in %d wakes\n", received, wakes);
    const DWORD before = GetTickCount();
    while (port.Failure().empty()) {
        if (WaitForSingleObject(event, 5000) != WAIT_OBJECT_0) {
            std::printf("hang-up not woken\n");
            return 1;
        }
        port.Read();
    }
    std::printf("hang-up woke in %lu ms: %s\n", static_cast<unsigned long>(GetTickCount() - before),
                port.Failure().c_str());
    port.Close();
    return 0;
}

int OpenAndClose(SerialPort& port) {
    std::printf("opened\n");
    Sleep(1000);
    port.Close();
    std::printf("closed\n");
    Sleep(1000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const ConsoleSink consoleSink;  // the port's own lines, as the program prints them
    const std::string mode = argc == 3 ? argv[2] : "";
    const bool stall = mode == "--stall";
    if (argc != 2 && mode != "--stall" && mode != "--burst" && mode != "--open-close") {
        std::printf("usage: serial-probe PORT [--stall | --burst | --open-close]\n");
        return 2;
    }
    SetPortCandidates({argv[1]});
    SerialPort port;
    port.SetBaudRate(380000);
    // Port n is COMn: the one number there is.
    if (!port.Open(ListedPortNumbers().front())) {
        std::printf("open failed\n");
        return 1;
    }
    while (port.IsOpening()) {
        port.Update();
        Sleep(1);
    }
    std::printf("open ok\n");
    if (stall) {
        return SendUntilStalled(port);
    }
    if (mode == "--burst") {
        return WaitForBurst(port);
    }
    if (mode == "--open-close") {
        return OpenAndClose(port);
    }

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
