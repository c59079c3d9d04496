#include "app/main_loop.h"

#include <csignal>

#include "window/tw.h"

namespace {

// The one count of console interrupts the signal handler may touch, and the signal of each of
// the last few; the loop hands each new one to the application.
volatile std::sig_atomic_t interruptCount = 0;
constexpr int kSignalsKept = 4;
volatile std::sig_atomic_t interruptSignals[kSignalsKept] = {};

void OnInterrupt(int signalNumber) {
    interruptSignals[interruptCount % kSignalsKept] = signalNumber;
    interruptCount = interruptCount + 1;
}

// Those taken by a loop; one that came before the loop began is taken in its first turn.
std::sig_atomic_t interruptsTaken = 0;

void TakeInterrupts(KeyboardEmulatorApp& app) {
    while (interruptsTaken != interruptCount) {
        const int signalNumber = interruptSignals[interruptsTaken % kSignalsKept];
        interruptsTaken = interruptsTaken + 1;
        app.Perform(Commands::ConsoleInterrupt{signalNumber});
    }
}

}  // namespace

void CatchConsoleInterruptsForTheLoop() {
    TwCatchConsoleInterrupts(OnInterrupt);
}

int64_t NextLoopDeadline(const KeyboardEmulatorApp& app, const std::vector<FrontEnd*>& frontEnds) {
    int64_t deadline = app.NextWakeTime();
    for (const FrontEnd* frontEnd : frontEnds) {
        const int64_t due = frontEnd->NextDueTime();
        if (due != 0 && due < deadline) {
            deadline = due;
        }
    }
    return deadline;
}

LoopStatistics RunApp(KeyboardEmulatorApp& app, const std::vector<FrontEnd*>& frontEnds) {
    LoopStatistics statistics;
    std::vector<FrontEndWaitSource> frontEndSources;
    std::vector<TwWaitSource> sources;
    while (!app.QuitRequested()) {
        ++statistics.turns;
        for (FrontEnd* frontEnd : frontEnds) {
            frontEnd->TakeInput(app);
        }
        TakeInterrupts(app);
        app.Supervise();
        bool ended = false;
        for (FrontEnd* frontEnd : frontEnds) {
            frontEnd->Show(app);
            ended = ended || frontEnd->EndsTheLoop();
        }
        if (ended || app.QuitRequested()) {
            break;
        }
        // Asleep until the window, the transceiver or a front end has something for us, or the
        // next thing falls due; a signal ends the wait too.
        const IrLink::WaitSource device = app.Link().GetWaitSource();
        sources.assign(1, TwWaitSource{device.handle, device.readable, device.writable});
        // While no transceiver is connected: the system's notice of a device plugged in.
        if (const intptr_t arrivals = app.Scanner().WaitHandle(); arrivals != -1) {
            sources.push_back(TwWaitSource{arrivals, true, false});
        }
        frontEndSources.clear();
        for (const FrontEnd* frontEnd : frontEnds) {
            frontEnd->AddWaitSources(frontEndSources);
        }
        for (const FrontEndWaitSource& source : frontEndSources) {
            sources.push_back(TwWaitSource{source.handle, source.readable, source.writable});
        }
        TwWaitForEvents(NextLoopDeadline(app, frontEnds), sources);
    }
    return statistics;
}
