/*
 * Turns a position in the text being typed into what the console says about it: the line reached,
 * tenths done, time left, closing sentence and exit status. The constructor scans the text once
 * for its line starts, and later questions are answered from those starts and the length alone, so
 * the text itself is not needed again. Positions count characters from 0, while lines are counted
 * from 1.
 */
#include "app/typing_progress.h"

#include <algorithm>
#include <cstdio>

#include "text/line_ends.h"

TextProgress::TextProgress(const TypingCharacters& text)
    : length(static_cast<int64_t>(text.size())) {
    lineStarts.push_back(0);
    for (size_t i = text.NextLineEnd(0); i < text.size(); i = text.NextLineEnd(i)) {
        i += text.LineEndAt(i);
        // A line end that closes the text starts no line of its own.
        if (i < text.size()) {
            lineStarts.push_back(static_cast<int64_t>(i));
        }
    }
}

int32_t TextProgress::LineAt(int64_t position) const {
    const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), position);
    return static_cast<int32_t>(after - lineStarts.begin());
}

// Rounds down, so 10 means wholly done: 7 of 20 characters gives 3. An empty text counts as done,
// which also keeps the division from a zero length.
int32_t TextProgress::TenthsDone(int64_t position) const {
    if (length == 0) {
        return 10;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(position, 0, length) * 10 / length);
}

// The time left assumes the average pace so far: 50 of 200 characters in 10000 ms leaves 30000 ms,
// shown as 0:30.
std::string TextProgress::Describe(int64_t position, int64_t elapsedMs) const {
    position = std::clamp<int64_t>(position, 0, length);
    // Nothing typed yet gives no pace to go by.
    const std::string left =
        position == 0 ? "--:--" : FormatDuration(elapsedMs * (length - position) / position);
    return "Line " + std::to_string(LineAt(position)) + " of " + std::to_string(LineCount()) +
           ", " + std::to_string(position) + " of " + CountOf(length, "character") + ", " + left +
           " left";
}

std::string TypeEndLine(const TextProgress& progress, const TypeEndReport& report) {
    const int64_t position = std::clamp<int64_t>(report.position, 0, progress.Characters());
    const std::string where = "line " + std::to_string(progress.LineAt(position)) + " of " +
                              std::to_string(progress.LineCount());
    switch (report.end) {
        case TypeEnd::Typed:
            return "Typed " + CountOf(progress.Characters(), "character") + ", " +
                   CountOf(progress.LineCount(), "line") + ", in " +
                   FormatDuration(report.elapsedMs) + ".";
        case TypeEnd::Interrupted:
            return "Typing stopped at " + where + ".";
        case TypeEnd::TransceiverFailed:
            // Counted as the window program counts a lost device: in characters.
            return "Typing stopped after " + std::to_string(position) + " of " +
                   std::to_string(progress.Characters()) + " characters: the transceiver failed.";
        case TypeEnd::StoppedByInstance:
            return "Typing stopped at " + where + " by the running instance.";
        case TypeEnd::Replaced:
            return "Typing replaced at " + where + " by a text from " + report.replacedBy + ".";
    }
    return "";
}

// An interrupted end takes its status from signalNumber, so the report must carry the signal.
int TypeEndExitStatus(const TypeEndReport& report) {
    switch (report.end) {
        case TypeEnd::Typed:
            return kTypeExitTyped;
        case TypeEnd::Interrupted:
            return TypeExitStatusOfSignal(report.signalNumber);
        default:
            return kTypeExitFailed;
    }
}

std::string CountOf(int64_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Part seconds are dropped and negative times count as zero: 59999 ms gives 0:59, 3725000 ms gives
// 1:02:05.
std::string FormatDuration(int64_t milliseconds) {
    const long long seconds = static_cast<long long>(std::max<int64_t>(milliseconds, 0) / 1000);
    char text[48];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return text;
}
