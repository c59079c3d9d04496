// The kernel keyboards as a front end: which keyboards are open (every one the system has and
// each one plugged in later, or only those named, reopened when they come back), their input
// as the application's live input and command chords, their grab, and their lights as the
// panel. The system is reached through KeyboardPlatform alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_events.h"
#include "app/command_line.h"
#include "app/front_end.h"
#include "clock/loop_timer.h"
#include "events/event_channel.h"
#include "headless/evdev_reader.h"
#include "headless_keys.h"
#include "keyboard_platform.h"

class HeadlessFrontEnd : public FrontEnd {
  public:
    HeadlessFrontEnd(KeyboardEmulatorApp& app, KeyboardPlatform& platform, const XkbLayout& layout,
                     HeadlessOptions options);
    ~HeadlessFrontEnd() override;
    HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
    HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;

    // Opens the keyboards (and starts following them when none are named).
    void Start();

    void TakeInput(KeyboardEmulatorApp& app) override;
    void Show(KeyboardEmulatorApp& app) override;
    // When it next has something to do by the clock (a named keyboard's retry, the lights'
    // blink), or 0; the loop is woken for it by a LoopTimer set at each Show.
    int64_t NextDueTime() const;
    void AddWaitSources(std::vector<FrontEndWaitSource>& sources) const override;

    // A named keyboard that is not open is tried again this often.
    static constexpr int64_t kReopenMs = 1000;

    // The lights as they are decided now.
    KeyboardLeds Leds() const;
    size_t OpenKeyboards() const { return keyboards.size(); }

  private:
    struct OpenKeyboard {
        int id = 0;
        std::string path;
        int fd = -1;
        EvdevReader reader;
        bool grabPending = false;
        std::optional<KeyboardLeds> lit;
    };
    struct NamedKeyboard {
        std::string path;
        bool open = false;
        bool failureSaid = false;
        int64_t retryTime = 0;
        bool refused = false;  // what it sent was not input events: not opened again
    };

    // false when it could not be opened (said once per absence for a named one).
    bool OpenKeyboardAt(const std::string& path, bool sayFailure);
    // Closes it; `refusal` says why when it was refused rather than gone.
    void Lose(size_t index, const std::string* refusal = nullptr);
    void Grab(OpenKeyboard& keyboard, bool on);
    void RetryNamed();
    // Keyboards plugged in or taken away, as the hotplug monitor tells.
    void TakeKeyboardChanges();
    LinkLight Light() const;

    KeyboardEmulatorApp& app;
    KeyboardPlatform& platform;
    HeadlessOptions options;
    HeadlessKeys keys;
    std::vector<std::unique_ptr<OpenKeyboard>> keyboards;
    std::vector<NamedKeyboard> named;
    int nextId = 1;
    bool deviceLost = false;
    EventChannel<AppEvent>::Subscription appEvents;
    std::vector<InputEvent> events;
    LoopTimer due;
};
