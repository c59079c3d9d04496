#include "app/main_loop.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "clock/loop_timer.h"
#include "console/console.h"
#include "events/event_channel.h"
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

// With FM77AV_COUNT_TURNS=FILE, FILE holds the number of turns so far, rewritten each turn:
// the idle benchmark counts the loop's own wake-ups by it (under Wine every call into Wine's
// server is a context switch, so the system's count tells nothing of the loop's).
class TurnCounter {
  public:
    TurnCounter() {
        const char* path = std::getenv("FM77AV_COUNT_TURNS");
        if (path != nullptr && *path != 0) {
            file = std::fopen(path, "w");
        }
    }
    ~TurnCounter() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    TurnCounter(const TurnCounter&) = delete;
    TurnCounter& operator=(const TurnCounter&) = delete;
    void Count(int64_t turns) {
        if (file != nullptr) {
            std::rewind(file);
            std::fprintf(file, "%lld\n", static_cast<long long>(turns));
            std::fflush(file);
        }
    }

  private:
    FILE* file = nullptr;
};

// Each front end's input in turn, and a key it gave goes out on the wire before the next front
// end looks at anything: nothing but the key's own work comes before its write.
void TakeInputWireFirst(KeyboardEmulatorApp& app, const std::vector<FrontEnd*>& frontEnds) {
    for (FrontEnd* frontEnd : frontEnds) {
        frontEnd->TakeInput(app);
        app.SendKeysDue();
    }
}

// The sinks that only tell (the console, the service's status) hear of the turn once its work on
// the wire is done, and the console is written once a turn.
void HoldTheTelling() {
    DeferredDelivery::Hold();
    HoldConsole();
}
void TellWhatHappened() {
    DeferredDelivery::Release();
}
void EndTheTelling(bool lastTurn) {
    if (lastTurn) {
        DeferredDelivery::Stop();
    } else {
        DeferredDelivery::Release();
    }
    ReleaseConsole();
}

// Asleep until the window, the transceiver or a front end has something for us, or the next
// thing falls due; a signal ends the wait too. Each front end learns which of its sources the
// wait found ready. Kept between waits: the loop waits often, on the same few sources.
struct LoopWait {
    std::vector<FrontEndWaitSource> frontEndSources;
    std::vector<TwWaitSource> sources;
    std::vector<size_t> firstOf;  // where each front end's sources begin in `sources`
    std::vector<intptr_t> ready;

    void Wait(KeyboardEmulatorApp& app, const std::vector<FrontEnd*>& frontEnds);
};

void LoopWait::Wait(KeyboardEmulatorApp& app, const std::vector<FrontEnd*>& frontEnds) {
    const IrLink::WaitSource device = app.Link().GetWaitSource();
    sources.assign(1, TwWaitSource{device.handle, device.readable, device.writable});
    // While no transceiver is connected: the system's notice of a device plugged in.
    if (const intptr_t arrivals = app.Scanner().WaitHandle(); arrivals != -1) {
        sources.push_back(TwWaitSource{arrivals, true, false});
    }
    firstOf.clear();
    for (const FrontEnd* frontEnd : frontEnds) {
        firstOf.push_back(sources.size());
        frontEndSources.clear();
        frontEnd->AddWaitSources(frontEndSources);
        for (const FrontEndWaitSource& source : frontEndSources) {
            sources.push_back(TwWaitSource{source.handle, source.readable, source.writable});
        }
    }
    firstOf.push_back(sources.size());
    TwWaitForEvents(NextLoopDeadline(), sources);
    for (size_t i = 0; i < frontEnds.size(); ++i) {
        ready.clear();
        for (size_t s = firstOf[i]; s < firstOf[i + 1]; ++s) {
            if (sources[s].ready) {
                ready.push_back(sources[s].handle);
            }
        }
        frontEnds[i]->SetReadySources(ready);
    }
}

}  // namespace

void CatchConsoleInterruptsForTheLoop() {
    TwCatchConsoleInterrupts(OnInterrupt);
}

int64_t NextLoopDeadline() {
    // Every timer a part, the application or a front end has set.
    return LoopTimer::Earliest();
}

LoopStatistics RunApp(KeyboardEmulatorApp& app, const std::vector<FrontEnd*>& frontEnds) {
    LoopStatistics statistics;
    TurnCounter counter;
    LoopWait wait;
    while (!app.QuitRequested()) {
        ++statistics.turns;
        counter.Count(statistics.turns);
        HoldTheTelling();
        TakeInputWireFirst(app, frontEnds);
        TakeInterrupts(app);
        app.Supervise();
        TellWhatHappened();
        bool ended = false;
        for (FrontEnd* frontEnd : frontEnds) {
            frontEnd->Show(app);
            ended = ended || frontEnd->EndsTheLoop();
        }
        const bool lastTurn = ended || app.QuitRequested();
        EndTheTelling(lastTurn);
        if (lastTurn) {
            break;
        }
        wait.Wait(app, frontEnds);
    }
    for (FrontEnd* frontEnd : frontEnds) {
        frontEnd->ForgetReadySources();
    }
    return statistics;
}
