/*
 * Sorts its own copy of the samples to reduce them to one summary, and prints summaries and budget
 * checks in aligned columns.
 */
#include "bench_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

Summary Summarize(std::vector<double> values) {
    Summary summary;
    if (values.empty()) {
        return summary;
    }
    std::sort(values.begin(), values.end());
    // Ranks count from 1: with 10 values, 0.5 gives rank 5, index 4, and 0.99 gives ceil(9.9) =
    // 10, the largest. With fewer than 100 values the p99 is therefore the maximum.
    const auto rank = [&](double fraction) {
        const size_t at =
            static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
        return values[std::clamp<size_t>(at, 1, values.size()) - 1];
    };
    summary.count = values.size();
    summary.min = values.front();
    summary.max = values.back();
    summary.mean =
        std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    summary.median = rank(0.5);
    summary.p99 = rank(0.99);
    return summary;
}

void PrintSummary(const char* label, const Summary& s) {
    std::printf("  %-28s n=%zu  min %.3f  median %.3f  mean %.3f  p99 %.3f  max %.3f ms\n", label,
                s.count, s.min, s.median, s.mean, s.p99, s.max);
}

bool Verdict(const char* label, double value, bool atMost, double budget, const char* unit) {
    // A value equal to the budget meets it in either direction.
    const bool met = atMost ? value <= budget : value >= budget;
    std::printf("  %-28s %9.3f %-3s (budget %s %.3f)  %s\n", label, value, unit,
                atMost ? "<=" : ">=", budget, met ? "ok" : "MISSED");
    return met;
}
