// Arbitrary keyboard, text and mouse input through the headless window backend into the
// application's frames, on the driven clock, with no transceiver (the link stays
// Disconnected, so whatever is queued stays in the scheduler's queue). Each input is a script
// of one-byte operations (see Run). Checked: no input queues more than a few strokes' worth of
// key events, and the held keys never name a key twice; the sanitizers watch the rest.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/keyboard_emulator_app.h"
#include "app/window_front_end.h"
#include "clock/clock.h"
#include "serial/serial_port.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

// The most key events one operation may add: a typed character's stroke with its modifiers
// and a turn of the KANA lock, or a frame's automatic typing step or repeat.
constexpr size_t kMaxEventsPerOperation = 32;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Check(KeyboardEmulatorApp& app, size_t operations) {
    const KeyScheduler& scheduler = app.Scheduler();
    if (scheduler.PendingEventCount() > kMaxEventsPerOperation * operations) {
        Fail("the key queue grows faster than the input");
    }
    std::vector<Fm77avKey> held = scheduler.HeldKeys();
    std::sort(held.begin(), held.end());
    if (std::adjacent_find(held.begin(), held.end()) != held.end()) {
        Fail("a key is held twice");
    }
}

char logFolder[] = "/tmp/fm77av-input-fuzz-XXXXXX";

void RemoveLogFolder() {
    unlink((std::string(logFolder) + "/comlog.bin").c_str());
    rmdir(logFolder);
}

void Run(const uint8_t* data, size_t size) {
    TwHeadlessResetAll();
    TwSetDrivenClock(1'000'000'000);
    TwOpenWindow(0, 0, 640, 480, true);
    {
        KeyboardEmulatorApp app;
        WindowFrontEnd window(app);
        window.Start();

        size_t i = 0;
        auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
        size_t operations = 0;
        while (i < size && !app.QuitRequested()) {
            ++operations;
            switch (next() % 8) {
                case 0:
                    TwHeadlessKeyDown(next() % TWKEY_NUM_KEYS);
                    break;
                case 1:
                    TwHeadlessKeyUp(next() % TWKEY_NUM_KEYS);
                    break;
                case 2: {  // any code point, and some that are none
                    const int high = next(), middle = next(), low = next();
                    TwHeadlessTypeChar((high << 16 | middle << 8 | low) - 0x100);
                    break;
                }
                case 3: {  // over the panel, and a little beyond its edges
                    const int kind = next() % 8;
                    const int x = next() * 3 - 40, y = next() * 2 - 20;
                    TwHeadlessMouse(kind, x, y);
                    break;
                }
                case 4: {
                    const int frames = next() % 16 + 1;
                    for (int f = 0; f < frames && !app.QuitRequested(); ++f) {
                        window.TakeInput(app);
                        app.Supervise();
                        window.Show(app);
                        TwAdvanceDrivenClockMs(next() % 64);
                    }
                    break;
                }
                case 5: {  // clipboard text for PASTE
                    const size_t count = std::min<size_t>(next() % 32, size - i);
                    TwHeadlessSetClipboardText(
                        std::string(reinterpret_cast<const char*>(data + i), count));
                    i += count;
                    break;
                }
                case 6:
                    switch (next() % 4) {
                        case 0:
                            TwHeadlessSetFocus(false);
                            break;
                        case 1:
                            TwHeadlessSetFocus(true);
                            break;
                        case 2:
                            TwHeadlessWheel(static_cast<int8_t>(next()) * 10);
                            break;
                        default:
                            TwHeadlessExpose();
                            break;
                    }
                    break;
                default:
                    TwHeadlessRequestClose();
                    break;
            }
            Check(app, operations);
        }
    }
    TwHeadlessResetAll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Console lines go nowhere; a saved traffic log goes to a folder of the harness's own.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    if (mkdtemp(logFolder) == nullptr || chdir(logFolder) != 0) {
        return 1;
    }
    std::atexit(RemoveLogFolder);
    SetPortCandidates({"/dev/fm77av-no-such-device"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
