// The web pages' live keys fed arbitrary frames: the first byte chooses the mode; then each line
// is one frame, its first byte choosing the page (of three) and whether that page goes instead.
// Checked: once every page has gone, no FM77AV key is held, whatever the frames were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/keyboard_emulator_app.h"
#include "clock/clock.h"
#include "web_live_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool clockSet = [] {
        TwSetDrivenClock(1'000'000'000);
        return true;
    }();
    (void)clockSet;
    if (size == 0) {
        return 0;
    }
    KeyboardEmulatorApp app;
    const TranslationMode modes[] = {TranslationMode::Translation, TranslationMode::Direct,
                                     TranslationMode::Rkana};
    app.Translator().SetMode(modes[data[0] % 3]);
    WebLiveKeys keys;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        const uint8_t choice = static_cast<uint8_t>(line[0]);
        const uint64_t page = choice % 3;
        if (choice >= 0xF0) {
            keys.OnPageGone(app, page);
        } else {
            keys.OnFrame(app, page, std::string(line.substr(1)));
        }
        keys.EndTurn(app);
        TwAdvanceDrivenClockMs(choice % 7 == 0 ? 400 : 1);
    }
    for (uint64_t page = 0; page < 3; ++page) {
        keys.OnPageGone(app, page);
    }
    if (!app.Scheduler().HeldKeys().empty()) {
        std::fprintf(stderr, "a key is held after every page has gone\n");
        std::abort();
    }
    return 0;
}
