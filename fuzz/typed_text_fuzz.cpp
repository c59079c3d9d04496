// Automatic typing of arbitrary text, on the driven clock: the typer steps through it while a
// stand-in for a ready link takes every event the scheduler queues. The scheduler's invariants
// are checked after every step: its queue stays short, the link never hears a release of a key
// it was not told is down, and once typing ends (by itself or stopped part way) nothing is left
// held and the KANA lock is as the typing found it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clock/clock.h"
#include "keyboard/auto_typer.h"
#include "keyboard/key_scheduler.h"
#include "keyboard/text_to_type.h"
#include "keyboard/typing_normaliser.h"

namespace {

// One step queues one character's stroke: a turn of the KANA lock and a key with its three
// modifiers, pressed and released, is the most.
constexpr size_t kMaxQueuedEvents = 16;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// What the FM77AV hears: the queued events, as a ready link takes them one by one.
struct Wire {
    std::set<Fm77avKey> down;

    void Take(KeyScheduler& scheduler) {
        for (const KeyEvent& event : scheduler.QueuedEvents()) {
            if (event.press) {
                down.insert(event.code);
            } else if (down.erase(event.code) == 0) {
                Fail("a release of a key that is not down");
            }
        }
        // A ready link empties the queue; the KANA lock stays as it is.
        scheduler.Reset();
    }
};

std::u32string CodePoints(const uint8_t* data, size_t size) {
    std::u32string text;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        text.push_back(
            static_cast<char32_t>((data[i] << 16 | data[i + 1] << 8 | data[i + 2]) & 0x1FFFFF));
    }
    return text;
}

void Run(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    const uint8_t how = data[0];
    const uint8_t stopAfterSteps = data[1];
    const std::vector<uint8_t> bytes(data + 2, data + size);

    KeyScheduler scheduler;
    AutoTyper typer(scheduler);
    Wire wire;
    if ((how & 4) != 0) {  // the lock on when typing starts
        scheduler.Press(Fm77av::KANA);
        scheduler.Release(Fm77av::KANA);
        wire.Take(scheduler);
    }
    const bool lockAtStart = scheduler.KanaLockOn();
    const int32_t lineDelayMs = (how & 8) != 0 ? 500 : 0;
    switch (how & 3) {
        case 0:  // the bytes as they stand
            typer.Start(bytes, lineDelayMs);
            break;
        case 1: {  // a file
            TextToType file = FileTextToType(bytes);
            typer.StartText(std::move(file.text), lineDelayMs, std::move(file.keyNameEnds));
            break;
        }
        case 2: {  // the clipboard
            TextToType clipboard = ClipboardTextToType(std::string(bytes.begin(), bytes.end()));
            typer.StartText(std::move(clipboard.text), lineDelayMs,
                            std::move(clipboard.keyNameEnds));
            break;
        }
        default:  // code points of every kind, as an input method might give them
            typer.StartText(NormaliseForTyping(CodePoints(bytes.data(), bytes.size())),
                            lineDelayMs);
            break;
    }

    // Each character takes a step or two, a line end its delay on top: far more time than that
    // means the typing never ends.
    const int64_t budgetMs = (static_cast<int64_t>(bytes.size()) + 4) * (2 * 50 + lineDelayMs);
    int64_t stepsTaken = 0;
    for (int64_t ms = 0; typer.IsTyping(); ms += 10) {
        if (ms > budgetMs) {
            Fail("typing does not end");
        }
        TwAdvanceDrivenClockMs(10);
        typer.Step();
        if (scheduler.PendingEventCount() > kMaxQueuedEvents) {
            Fail("the queue grows without bound");
        }
        if (scheduler.PendingEventCount() > 0) {
            ++stepsTaken;
        }
        wire.Take(scheduler);
        if (stopAfterSteps != 0 && stepsTaken >= stopAfterSteps) {
            typer.Stop();
            wire.Take(scheduler);
        }
    }
    if (!wire.down.empty()) {
        Fail("a key is left held when typing ends");
    }
    if (scheduler.KanaLockOn() != lockAtStart) {
        Fail("the KANA lock is not put back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every character typed is printed; the sanitizers' reports go to standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    TwSetDrivenClock(1'000'000'000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
