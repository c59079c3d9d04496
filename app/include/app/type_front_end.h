// The --type front end: no window. It waits for the transceiver to be Ready, has the application
// type one text, shows the progress on the console and then quits by the application's one quit
// rule; the loop, the parts and the quit path are the window program's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_events.h"
#include "app/front_end.h"
#include "app/keyboard_emulator_app.h"
#include "app/typing_progress.h"
#include "events/event_channel.h"
#include "keyboard/text_to_type.h"

class TypingConsole;

class TypeFrontEnd : public FrontEnd {
  public:
    // `text` as FileTextToType makes it, what of it cannot be typed said already. With `verbose`
    // the parts' per-key lines are shown too (and no progress line is rewritten in place).
    TypeFrontEnd(TextToType text, int32_t lineDelayMs, bool verbose);
    ~TypeFrontEnd() override;

    void TakeInput(KeyboardEmulatorApp&) override {}
    void Show(KeyboardEmulatorApp& app) override;
    int64_t NextDueTime() const override;

    // 0 when all was typed, 1 when the transceiver failed or none answered, 128 and the
    // signal's number after an interrupt (130 for Ctrl+C). Asked once the loop has ended.
    int ExitStatus(const KeyboardEmulatorApp& app) const;

    // A device that answers some of the bring-up but never gets to Ready keeps no scan waiting:
    // every port that answers nothing is given up on in well under this.
    static constexpr int64_t kBringUpLimitMs = 30000;
    // Where a running instance was looked for before (NoSerialDevicesText).
    void SetInstanceSockets(std::vector<std::string> sockets) {
        instanceSockets = std::move(sockets);
    }

  private:
    enum class Phase { BringingUp, Typing, Quitting };
    void EndTyping(KeyboardEmulatorApp& app, const std::string& line, int status);

    TextToType text;
    int32_t lineDelayMs;
    TextProgress progress;
    std::unique_ptr<TypingConsole> console;
    Phase phase = Phase::BringingUp;
    int status = 0;
    int64_t bringUpStart;
    int64_t typingStart = 0;
    int64_t lastPosition = 0;
    // The furthest any port got in the bring-up before it went unanswered.
    AppEvents::UnansweredStep furthestUnanswered = AppEvents::UnansweredStep::Reset;
    std::vector<std::string> instanceSockets;
    EventChannel<AppEvent>::Subscription appEvents;
};
