// A console interrupt ends the main loop's wait at once, even when the signal is taken on
// another thread (or just before the wait began), where it cannot interrupt the wait itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

std::atomic<int> interrupts{0};

TEST(ConsoleInterrupts, ASignalOnAnotherThreadEndsTheWaitAtOnce) {
    TwHeadlessResetAll();
    TwUseRealClock();
    TwCatchConsoleInterrupts([](int) { interrupts.fetch_add(1); });
    // raise() delivers to the calling thread: the waiting thread sees no EINTR.
    std::thread other([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::raise(SIGINT);
    });
    const auto start = std::chrono::steady_clock::now();
    TwWaitForEvents(TwNow() + 10'000 * kTwTicksPerMs);
    const auto waited = std::chrono::steady_clock::now() - start;
    other.join();
    EXPECT_EQ(interrupts.load(), 1);
    EXPECT_LT(waited, std::chrono::seconds(5)) << "the wait ran to its deadline";
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        std::signal(signal, SIG_DFL);
    }
    TwHeadlessResetAll();
}

}  // namespace
