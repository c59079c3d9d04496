// Entry point: open the window, find the transceiver, build the panel and run the main loop.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_events.h"
#include "app/console_sink.h"
#include "app/decode_command.h"
#include "app/keyboard_emulator_app.h"
#include "app/list_command.h"
#include "app/main_loop.h"
#include "app/type_command.h"
#include "app/window_front_end.h"
#include "clock/realtime.h"
#include "console/console.h"
#include "events/event_channel.h"
#include "serial/serial_port.h"
#include "window/tw.h"

namespace {

void PrintUsage() {
    std::printf(
        "Usage: fm77av-keyboard [-q] [DEVICE...]\n"
        "       fm77av-keyboard --list [DEVICE...]\n"
        "       fm77av-keyboard --type FILE [--basic] [-v] [DEVICE...]\n"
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
        "  --type FILE    type FILE into the FM77AV as AUTO-TYPE does (- for standard input),\n"
        "                 then release every key, close the transceiver and exit; no window,\n"
        "                 no display needed. Ctrl+C stops the typing in order. Exit status 0\n"
        "                 when all was typed, 1 when the transceiver failed or none answered,\n"
        "                 2 when the text cannot be typed, 130 when interrupted:\n"
        "                   fm77av-keyboard --type listing.bas --basic /dev/ttyUSB0\n"
        "  --basic        with --type: wait 500 ms after each line, as AUTO-TYPE(BASIC) does\n"
        "  -v, --verbose  with --type: print every character and code as it is typed\n"
        "  --decode FILE  print a saved traffic log (comlog.bin) as the commands, replies and\n"
        "                 FM77AV key events it holds, then exit (no window):\n"
        "                   fm77av-keyboard --decode comlog.bin\n"
        "  -q, --quiet    leave out the console's traffic lines (each typed character, the\n"
        "                 bytes sent, byte dumps) and the heartbeat; connection events stay\n"
        "  -h, --help     show this text\n"
        "  --version      show the version\n");
}

// FM77AV_SEND_TIMES=FILE records each command written to the transceiver as "<ms> <bytes>
// <first byte in hex>", by the clock that paces the keys, for fm77av-bench's pacing figures.
void RecordSendTimesIfAsked(IrLink& link) {
    const char* path = std::getenv("FM77AV_SEND_TIMES");
    if (path == nullptr || *path == 0) {
        return;
    }
    FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        EmitEvent<AppEvent>(AppEvents::SendTimesNotCreated{path});
        return;
    }
    link.SetSendObserver([file](const uint8_t* bytes, int64_t count) {
        std::fprintf(file, "%.4f %lld %02x\n",
                     static_cast<double>(TwNow()) / static_cast<double>(kTwTicksPerMs),
                     static_cast<long long>(count), bytes[0]);
        std::fflush(file);
    });
}

}  // namespace

int main(int argc, char** argv) {
    TwSetUpConsole();

    std::vector<std::string> devices;
    bool listDevices = false;
    bool typeMode = false;
    TypeCommandOptions typing;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--decode") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "fm77av-keyboard: --decode needs a FILE (see --help)\n");
                return 2;
            }
            return RunDecodeCommand(argv[i + 1]);
        }
        if (std::strcmp(argv[i], "--type") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                std::fprintf(stderr, "fm77av-keyboard: --type needs a FILE (see --help)\n");
                return 2;
            }
            typeMode = true;
            typing.path = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--basic") == 0) {
            typing.basic = true;
            continue;
        }
        if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--verbose") == 0) {
            typing.verbose = true;
            continue;
        }
        if (std::strcmp(argv[i], "--list") == 0) {
            listDevices = true;
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--quiet") == 0 || std::strcmp(argv[i], "-q") == 0) {
            SetConsoleQuiet(true);
            continue;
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
        const ConsoleSink console;
        return RunListCommand(devices);
    }
    if ((typing.basic || typing.verbose) && !typeMode) {
        std::fprintf(stderr, "fm77av-keyboard: --basic and -v go with --type (see --help)\n");
        return 2;
    }
    if (typeMode) {
        // No window: the file is found from where the program was started.
        // --type shows the parts' events on a console of its own.
        typing.devices = devices;
        return RunTypeCommand(typing);
    }

    const ConsoleSink console;
    TwOpenWindow(0, 0, 640, 480, true);
    TwChangeToProgramDir();
    SetPortCandidates(devices);

    KeyboardEmulatorApp app(startupDirectory);
    WindowFrontEnd window(app);
    RecordSendTimesIfAsked(app.Link());
    app.Start();
    window.Start();

    // Ctrl+C in the console asks to quit like the window's close button does (the device is
    // closed in order); a second one ends the program at once.
    CatchConsoleInterruptsForTheLoop();

    // Pacing holds under load only when the loop is woken on time.
    std::printf("%s\n", TwUseRealTimeScheduling().c_str());
    RunApp(app, {&window});
    return 0;
}
