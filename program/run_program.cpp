#include "program/run_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/console_sink.h"
#include "app/keyboard_emulator_app.h"
#include "app/main_loop.h"
#include "app/real_time_scheduling.h"
#include "app/send_times.h"
#include "app/window_front_end.h"
#include "events/event_channel.h"
#include "program/front_end_console_lines.h"
#include "serial/serial_port.h"
#include "window/tw.h"
#ifdef FM77AV_HEADLESS
#include "headless/kernel_keyboards.h"
#endif
#if !defined(_WIN32)
#include "typeservice/box_service.h"
#endif
#ifdef FM77AV_WEB_PANEL
#include "web/web_front_end.h"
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
        WebPanelOptions options;
        options.address = line.webAddress;
        options.port = line.webPort;
        options.hosts = line.webHosts;
        options.origins = line.webOrigins;
        // The link carries the secret: a terminal's to show, never a journal's.
        options.loginLinkOnConsole = isatty(STDOUT_FILENO) == 1;
        // For the benchmark: when each live-keys frame was read, beside FM77AV_SEND_TIMES.
        if (const char* path = std::getenv("FM77AV_FRAME_TIMES"); path != nullptr) {
            options.frameTimesPath = path;
        }
        frontEnd = std::make_unique<WebFrontEnd>(options);
        return frontEnd->Start();
#else
        EmitEvent<AppEvent>(AppEvents::WebPanelNotStarted{"this build has no web panel"});
        return false;
#endif
    }
    void AddTo(std::vector<FrontEnd*>& frontEnds) const {
#ifdef FM77AV_WEB_PANEL
        if (frontEnd) {
            frontEnds.push_back(frontEnd.get());
        }
#else
        (void)frontEnds;
#endif
    }

  private:
#ifdef FM77AV_WEB_PANEL
    std::unique_ptr<WebFrontEnd> frontEnd;
#endif
};

}  // namespace

int RunProgram(const CommandLine& line, const std::vector<std::string>& devices,
               const std::string& startupDirectory) {
    const bool withWindow = line.action != ProgramAction::Headless;
    ConsoleSink console;
    FollowFrontEndLines(console);
    if (withWindow) {
        if (!TwTryOpenWindow(0, 0, 640, 480, true)) {
            WriteErrorLine("Error! Could not open a window.");
            WriteErrorLine(kNoDisplayHint);
            return 1;
        }
        TwChangeToProgramDir();
    }
    SetPortCandidates(devices);
    KeyboardEmulatorApp app(startupDirectory);
    app.Scanner().KeepLooking();
    std::vector<FrontEnd*> frontEnds;
    std::unique_ptr<WindowFrontEnd> window;
    if (withWindow) {
        window = std::make_unique<WindowFrontEnd>(app);
        frontEnds.push_back(window.get());
    }
#ifdef FM77AV_HEADLESS
    // Without the window, the kernel's keyboards (their layout said before anything of the
    // transceiver).
    std::unique_ptr<KernelKeyboards> keyboards;
    if (!withWindow) {
        keyboards = std::make_unique<KernelKeyboards>(app, line.headless);
        frontEnds.push_back(&keyboards->Keyboards());
    }
#endif
    RecordSendTimesIfAsked(app.Link());
#if !defined(_WIN32)
    // Texts to type taken on the socket, in the window as in a box, and systemd told how the
    // link stands: made before the application starts, so that the first status follows the
    // first port tried.
    BoxService box;
    frontEnds.push_back(&box.TypingFrontEnd());
#endif
    WebPanel web;
    if (!web.Start(line)) {
        return 1;
    }
    web.AddTo(frontEnds);
    app.Start();
    if (window) {
        window->Start();
    }
#ifdef FM77AV_HEADLESS
    if (keyboards) {
        keyboards->Start();
    }
#endif
    // Pacing holds under load only when the loop is woken on time.
    UseRealTimeSchedulingForTheLoop();
    RunApp(app, frontEnds);
    return 0;
}
