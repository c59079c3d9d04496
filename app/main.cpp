// Entry point: open the window, find the transceiver, build the panel and run the main loop.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/app_events.h"
#include "app/command_line.h"
#include "app/console_sink.h"
#include "app/decode_command.h"
#include "app/keyboard_emulator_app.h"
#include "app/list_command.h"
#include "app/main_loop.h"
#include "app/send_times.h"
#include "app/type_command.h"
#include "app/window_front_end.h"
#include "clock/realtime.h"
#include "console/console.h"
#include "events/event_channel.h"
#ifdef FM77AV_HEADLESS
#include "headless/run_headless.h"
#endif
#include "serial/serial_port.h"
#include "text/utf8_path.h"
#include "window/tw.h"
#ifdef FM77AV_WEB_PANEL
#include "web/web_front_end.h"
#endif
#if !defined(_WIN32)
#include "typeservice/type_client.h"
#endif

namespace {

// The web panel when --web asked for it, a front end beside the others.
class WebPanel {
  public:
    // False when it was asked for and cannot be served.
    bool Start(const CommandLine& line) {
        if (line.webPort == 0) {
            return true;
        }
#ifdef FM77AV_WEB_PANEL
        frontEnd =
            std::make_unique<WebFrontEnd>(WebPanelOptions{line.webAddress, line.webPort, ""});
        return frontEnd->Start();
#else
        EmitEvent<AppEvent>(AppEvents::WebPanelNotStarted{"this build has no web panel"});
        return false;
#endif
    }
    // The front ends with this one added, when it runs.
    std::vector<FrontEnd*> With(std::vector<FrontEnd*> others) const {
#ifdef FM77AV_WEB_PANEL
        if (frontEnd) {
            others.push_back(frontEnd.get());
        }
#endif
        return others;
    }

  private:
#ifdef FM77AV_WEB_PANEL
    std::unique_ptr<WebFrontEnd> frontEnd;
#endif
};

}  // namespace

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
        // A running headless instance holds the port: it types the text.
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
    if (line.action == ProgramAction::Headless) {
#ifdef FM77AV_HEADLESS
        // The web panel joins the kernel keyboards' front ends, started once their console is
        // there and before the application starts.
        WebPanel web;
        return RunHeadless(line, devices, startupDirectory, [&](std::vector<FrontEnd*>& frontEnds) {
            if (!web.Start(line)) {
                return false;
            }
            frontEnds = web.With(frontEnds);
            return true;
        });
#else
        // No window and no display; this build has no front end of the kernel's keyboards.
        const ConsoleSink console;
        SetPortCandidates(devices);
        KeyboardEmulatorApp app(startupDirectory);
        app.Scanner().KeepLooking();
        RecordSendTimesIfAsked(app.Link());
        WebPanel web;
        if (!web.Start(line)) {
            return 1;
        }
        app.Start();
        std::printf("%s\n", TwUseRealTimeScheduling().c_str());
        RunApp(app, web.With({}));
        return 0;
#endif
    }

    const ConsoleSink console;
    if (!TwTryOpenWindow(0, 0, 640, 480, true)) {
        WriteErrorLine("Error! Could not open a window.");
        WriteErrorLine(kNoDisplayHint);
        return 1;
    }
    TwChangeToProgramDir();
    SetPortCandidates(devices);

    KeyboardEmulatorApp app(startupDirectory);
    app.Scanner().KeepLooking();
    WindowFrontEnd window(app);
    RecordSendTimesIfAsked(app.Link());
    WebPanel web;
    if (!web.Start(line)) {
        return 1;
    }
    app.Start();
    window.Start();

    // Pacing holds under load only when the loop is woken on time.
    std::printf("%s\n", TwUseRealTimeScheduling().c_str());
    RunApp(app, web.With({&window}));
    return 0;
}
