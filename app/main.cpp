// Entry point: open the window, find the transceiver, build the panel and run the main loop.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/decode_command.h"
#include "app/keyboard_emulator_app.h"
#include "app/list_command.h"
#include "clock/realtime.h"
#include "serial/serial_port.h"
#include "window/tw.h"

namespace {

volatile std::sig_atomic_t interruptCount = 0;

void OnInterrupt() {
    interruptCount = interruptCount + 1;
}

void PrintUsage() {
    std::printf(
        "Usage: fm77av-keyboard [DEVICE...]\n"
        "       fm77av-keyboard --list [DEVICE...]\n"
        "       fm77av-keyboard --decode FILE\n"
        "Stands in for the FM77AV's infrared keyboard: while the window has the focus, the PC\n"
        "keyboard is sent to the FM77AV through an infrared transceiver on a serial port.\n"
        "\n"
        "  DEVICE         serial device of the transceiver, e.g. /dev/ttyUSB0; with several, the\n"
        "                 last one is tried first. Without any, the system's serial ports are\n"
        "                 tried.\n"
        "  --list         print the serial devices that would be tried, numbered as on the\n"
        "                 panel, and whether they can be opened, then exit (no window):\n"
        "                   fm77av-keyboard --list\n"
        "  --decode FILE  print a saved traffic log (comlog.bin) as the commands, replies and\n"
        "                 FM77AV key events it holds, then exit (no window):\n"
        "                   fm77av-keyboard --decode comlog.bin\n"
        "  -h, --help     show this text\n"
        "  --version      show the version\n");
}

}  // namespace

int main(int argc, char** argv) {
    TwSetUpConsole();

    std::vector<std::string> devices;
    bool listDevices = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--decode") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "fm77av-keyboard: --decode needs a FILE (see --help)\n");
                return 2;
            }
            return RunDecodeCommand(argv[i + 1]);
        }
        if (std::strcmp(argv[i], "--list") == 0) {
            listDevices = true;
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("fm77av-keyboard %s\n", FM77AV_KEYBOARD_VERSION);
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "fm77av-keyboard: unknown option %s (see --help)\n", argv[i]);
            return 2;
        }
        if (argv[i][0] != 0) {
            devices.emplace_back(argv[i]);
        }
    }

    std::string startupDirectory;
    if (char* cwd = getcwd(nullptr, 0)) {
        startupDirectory = cwd;
        std::free(cwd);
    }

    // The program moves to its own directory, so device paths given relative to where it was
    // started are made absolute first.
    for (std::string& device : devices) {
        device = DevicePathFromArgument(device, startupDirectory);
    }
    if (listDevices) {
        return RunListCommand(devices);
    }

    TwOpenWindow(0, 0, 640, 480, true);
    TwChangeToProgramDir();
    SetPortCandidates(devices);

    KeyboardEmulatorApp app(startupDirectory);
    app.Start();
    TwSetCloseWindowHandler(KeyboardEmulatorApp::OnCloseWindow, &app);

    // Ctrl+C in the console asks to quit like the window's close button does (the device is
    // closed in order); a second one ends the program at once.
    TwCatchConsoleInterrupts(OnInterrupt);
    std::sig_atomic_t interruptsSeen = 0;

    // Pacing holds under load only when the loop is woken on time.
    std::printf("%s\n", TwUseRealTimeScheduling().c_str());
    while (!app.QuitRequested()) {
        TwPollEvents();
        app.RunFrame();
        if (interruptCount != interruptsSeen) {
            interruptsSeen = interruptCount;
            if (interruptsSeen == 1) {
                app.RequestQuit();
            } else {
                app.QuitNow();
            }
        }
        // Asleep until the window or the transceiver has something for us, or the next thing
        // falls due; a signal ends the wait too.
        const IrLink::WaitSource device = app.Link().GetWaitSource();
        TwWaitForEvents(app.NextWakeTime(), TwWaitSource{device.handle, device.readable});
    }
    return 0;
}
