#include "headless/run_headless.h"

#include <cstdio>

#include "app/console_sink.h"
#include "app/keyboard_emulator_app.h"
#include "app/main_loop.h"
#include "app/send_times.h"
#include "clock/realtime.h"
#include "events/event_channel.h"
#include "headless/headless_events.h"
#include "headless/xkb_characters.h"
#include "headless_front_end.h"
#include "keyboard_platform.h"
#include "serial/serial_port.h"
#include "typeservice/box_service.h"

namespace {

constexpr const char* kSystemKeyboardFile = "/etc/default/keyboard";

// --layout, else the system's, else us; a layout xkb cannot compile gives way to us.
std::unique_ptr<XkbLayout> ChooseLayout(const std::string& asked) {
    KeyboardLayoutName name{"us", ""};
    std::string source = "default";
    if (!asked.empty() && ParseLayoutName(asked, name)) {
        source = "--layout";
    } else if (ReadDefaultKeyboardFile(kSystemKeyboardFile, name)) {
        source = kSystemKeyboardFile;
    }
    auto layout = std::make_unique<XkbLayout>(name);
    if (!layout->Valid()) {
        EmitEvent<HeadlessEvent>(HeadlessEvents::LayoutNotFound{name.layout, name.variant});
        name = KeyboardLayoutName{"us", ""};
        source = "default";
        layout = std::make_unique<XkbLayout>(name);
        if (!layout->Valid()) {
            // No keymaps at all: DIRECT mode still works by position; no characters are made.
            EmitEvent<HeadlessEvent>(HeadlessEvents::LayoutNotFound{name.layout, name.variant});
            return layout;
        }
    }
    EmitEvent<HeadlessEvent>(HeadlessEvents::LayoutChosen{name.layout, name.variant, source});
    return layout;
}

}  // namespace

int RunHeadless(const CommandLine& line, const std::vector<std::string>& devices,
                const std::string& startupDirectory, const AddFrontEnds& addFrontEnds) {
    const ConsoleSink console;
    const std::unique_ptr<XkbLayout> layout = ChooseLayout(line.headless.layout);
    SetPortCandidates(devices);
    KeyboardEmulatorApp app(startupDirectory);
    app.Scanner().KeepLooking();
    const std::unique_ptr<KeyboardPlatform> platform = MakeLinuxKeyboardPlatform();
    HeadlessFrontEnd keyboards(app, *platform, *layout, line.headless);
    RecordSendTimesIfAsked(app.Link());
    // Texts to type taken on the socket, and systemd told how the link stands: made before
    // the application starts, so that the first status follows the first port tried.
    BoxService box;
    std::vector<FrontEnd*> frontEnds = {&keyboards, &box.TypingFrontEnd()};
    if (addFrontEnds && !addFrontEnds(frontEnds)) {
        return 1;
    }
    app.Start();
    keyboards.Start();
    std::printf("%s\n", TwUseRealTimeScheduling().c_str());
    std::fflush(stdout);
    RunApp(app, frontEnds);
    return 0;
}
