// Start-up: from launching the program to "Raw Sampling Mode" on its console. The waits that
// the port and the link impose, with a device that answers at once:
//   opening the port (DTR and RTS pulsed, 4 x 200 ms)      800
//   Initializing, before the reset "R"                      300
//   Entering the Sampler Mode, before "S"                   300
//   Final Configuration, five steps of 250 and one of 300  1550
// together 2950 ms. The simulator's time stamps split a run at the "R" and the "S" it received.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_report.h"
#include "benchmarks.h"

namespace {
constexpr double kToResetMs = 800 + 300;
constexpr double kResetToSamplerMs = 300;
constexpr double kSamplerToReadyMs = 5 * 250 + 300;
constexpr double kImposedMs = kToResetMs + kResetToSamplerMs + kSamplerToReadyMs;
constexpr double kBudgetRatio = 1.05;
}  // namespace

bool BenchStartup(BenchDisplay& display, bool pulseDevice, int runs) {
    std::printf("\nstart-up, %s device, %d runs (imposed waits %.0f ms)\n",
                pulseDevice ? "pulse" : "code", runs, kImposedMs);
    std::vector<double> totals;
    for (int i = 1; i <= runs; ++i) {
        BenchRun run(display, pulseDevice);
        if (!run.Start() || !run.WaitReady(20000)) {
            std::printf("  run %d failed: %s\n", i, run.failure.c_str());
            return false;
        }
        const TimedLine* reset = run.FindLine("reset answered");
        const TimedLine* sampler = run.FindLine("sampler mode");
        const double total = run.readyMs - run.launchedMs;
        totals.push_back(total);
        if (reset == nullptr || sampler == nullptr) {
            std::printf("  run %d: %8.1f ms\n", i, total);
            continue;
        }
        std::printf(
            "  run %d: %8.1f ms = to \"R\" %.1f (%.0f) + \"R\" to \"S\" %.1f (%.0f)"
            " + \"S\" to ready %.1f (%.0f)\n",
            i, total, reset->ms - run.launchedMs, kToResetMs, sampler->ms - reset->ms,
            kResetToSamplerMs, run.readyMs - sampler->ms, kSamplerToReadyMs);
    }
    const Summary summary = Summarize(totals);
    std::printf("  mean %.1f ms, worst %.1f ms\n", summary.mean, summary.max);
    const bool meanMet =
        Verdict("mean / imposed", summary.mean / kImposedMs, true, kBudgetRatio, "");
    const bool worstMet =
        Verdict("worst / imposed", summary.max / kImposedMs, true, kBudgetRatio, "");
    return meanMet && worstMet;
}
