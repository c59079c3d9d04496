// Figures and verdicts as the benchmarks print them.
#pragma once

#include <cstddef>
#include <vector>

struct Summary {
    size_t count = 0;
    double min = 0, max = 0, mean = 0, median = 0, p99 = 0;
};

// Percentiles by nearest rank; an empty list gives all zeros.
Summary Summarize(std::vector<double> values);
void PrintSummary(const char* label, const Summary& summary);

// Prints one figure against its budget and says whether it is met. `atMost` false means the
// figure must be at least the budget.
bool Verdict(const char* label, double value, bool atMost, double budget, const char* unit);
