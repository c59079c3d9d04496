// Entry point: the options, then one of the commands that end by themselves (--help, --version,
// --decode, --list, --type) or the program with its front ends (RunProgram).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/console_sink.h"
#include "app/decode_command.h"
#include "app/list_command.h"
#include "app/main_loop.h"
#include "app/type_command.h"
#include "console/console.h"
#include "program/run_program.h"
#include "serial/serial_port.h"
#include "text/utf8_path.h"
#include "window/tw.h"
#if !defined(_WIN32)
#include "typeservice/type_client.h"
#endif
#ifdef FM77AV_WEB_PANEL
#include "web/web_login.h"
#endif

int main(int argc, char** argv) {
    TwSetUpConsole();

    // Arguments and paths as UTF-8 from here on, whatever the system's code page.
    std::vector<std::string> arguments = TwCommandLineArguments(argc, argv);
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments) {
        argumentPointers.push_back(argument.data());
    }
    argumentPointers.push_back(nullptr);
    const ParsedCommandLine parsed = ParseCommandLine(argc, argumentPointers.data());
    if (!parsed.ok) {
        std::fputs(parsed.error.c_str(), stderr);
        return 2;
    }
    const CommandLine& line = parsed.line;
    switch (line.action) {
        case ProgramAction::ShowHelp:
            std::fputs(UsageText(), stdout);
            return 0;
        case ProgramAction::ShowVersion:
            std::printf("fm77av-keyboard %s\n", FM77AV_KEYBOARD_VERSION);
            return 0;
        case ProgramAction::Decode:
            return RunDecodeCommand(line.decodePath);
        case ProgramAction::WebLogin:
#ifdef FM77AV_WEB_PANEL
            return RunWebLogin(stdout, stderr, isatty(STDOUT_FILENO) == 1);
#else
            WriteErrorLine("this build has no web panel");
            return 1;
#endif
        default:
            break;
    }
    SetConsoleQuiet(line.quiet);
    std::vector<std::string> devices = line.devices;

    std::error_code noDirectory;
    const std::filesystem::path startedIn = std::filesystem::current_path(noDirectory);
    const std::string startupDirectory = noDirectory ? std::string() : Utf8FromPath(startedIn);

    // The program moves to its own directory, so device paths given relative to where it was
    // started are made absolute first.
    for (std::string& device : devices) {
        device = DevicePathFromArgument(device, startupDirectory);
    }
    if (line.action == ProgramAction::List) {
        const ConsoleSink console(ConsoleSinkOptions{true, true, WriteErrorsToStandardError});
        return RunListCommand(devices);
    }
    if (line.action == ProgramAction::Type) {
        // No window: the file is found from where the program was started.
        // --type shows the parts' events on a console of its own.
        TypeCommandOptions typing = line.typing;
        typing.devices = devices;
#if !defined(_WIN32)
        // A running instance (a window program or a headless box) holds the port: it types
        // the text.
        if (const std::optional<int> status = TypeThroughRunningInstanceIfAny(typing)) {
            return *status;
        }
        if (typing.devices.empty()) {
            typing.instanceSockets = TypeSocketPaths();
        }
#endif
        return RunTypeCommand(typing);
    }

    // Ctrl+C in the console asks to quit like the window's close button does (the device is
    // closed in order); a second one ends the program at once. Caught before anything is said
    // or opened: a console reader gone early (SIGPIPE) or a hang-up during the bring-up must not
    // end the program with the port open and its lock file left behind.
    CatchConsoleInterruptsForTheLoop();
    return RunProgram(line, devices, startupDirectory);
}
