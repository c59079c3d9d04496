#include "headless/kernel_keyboards.h"

#include <string>

#include "events/event_channel.h"
#include "headless/headless_events.h"
#include "headless/xkb_characters.h"
#include "headless_front_end.h"
#include "keyboard_platform.h"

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

struct KernelKeyboards::Parts {
    Parts(KeyboardEmulatorApp& app, const HeadlessOptions& options)
        : layout(ChooseLayout(options.layout)),
          platform(MakeLinuxKeyboardPlatform()),
          frontEnd(app, *platform, *layout, options) {}
    std::unique_ptr<XkbLayout> layout;
    std::unique_ptr<KeyboardPlatform> platform;
    HeadlessFrontEnd frontEnd;
};

KernelKeyboards::KernelKeyboards(KeyboardEmulatorApp& app, const HeadlessOptions& options)
    : parts(std::make_unique<Parts>(app, options)) {}

KernelKeyboards::~KernelKeyboards() = default;

FrontEnd& KernelKeyboards::Keyboards() {
    return parts->frontEnd;
}

void KernelKeyboards::Start() {
    parts->frontEnd.Start();
}
