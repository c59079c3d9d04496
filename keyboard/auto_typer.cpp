// Automatic typing: one character or command per step, taken only while the scheduler's
// queue is empty.
#include "keyboard/auto_typer.h"

#include <cstring>
#include <utility>

#include "clock/clock.h"
#include "keyboard/character_tables.h"

namespace {

constexpr int64_t kStepMs = 50;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr char kWaitCommand[] = "\\\\\\WAIT";
constexpr size_t kWaitCommandLength = sizeof kWaitCommand - 1;
constexpr size_t kCommandPrefixLength = 3;

}  // namespace

AutoTyper::AutoTyper(KeyScheduler& keyScheduler) : scheduler(keyScheduler) {
    lastStepTime = TwNow();
}

void AutoTyper::Start(std::vector<uint8_t> bytes, int32_t lineDelay) {
    position = 0;
    text = std::move(bytes);
    text.push_back(0);
    lineDelayMs = lineDelay;
    lastStepTime = TwNow();
}

void AutoTyper::Stop() {
    text.clear();
    position = 0;
    lineDelayMs = 0;
    lastStepTime = TwNow();
}

bool AutoTyper::IsTyping() const {
    return position < static_cast<int64_t>(text.size());
}

int64_t AutoTyper::NextStepTime() const {
    return IsTyping() ? lastStepTime + kStepMs * kTwTicksPerMs : 0;
}

void AutoTyper::Step() {
    if ((TwNow() - lastStepTime) / kTwTicksPerMs < kStepMs) {
        return;
    }
    lastStepTime = TwNow();

    const size_t size = text.size();
    if (IsTyping() && scheduler.PendingEventCount() == 0) {
        const size_t i = static_cast<size_t>(position);
        const uint8_t b = text[i];
        // text always ends in a zero byte, so the text after i is zero-terminated.
        const char* rest = reinterpret_cast<const char*>(text.data()) + i;
        const bool threeBackslashes =
            i + kCommandPrefixLength <= size && std::memcmp(rest, "\\\\\\", 3) == 0;
        Fm77avKey namedKey = Fm77av::NULL_KEY;
        if (threeBackslashes) {
            namedKey = KeyFromName(rest + kCommandPrefixLength);
        }

        if (b == kCarriageReturn || b == kLineFeed) {
            // A line feed reaching this rule follows no carriage return (a CR takes its LF
            // along), so it ends a line too: text written on Linux ends its lines with LF alone.
            scheduler.TypeKey(Fm77av::RETURN, false, false, false);
            lastStepTime += lineDelayMs * kTwTicksPerMs;
            const bool crLf = b == kCarriageReturn && i + 1 < size && text[i + 1] == kLineFeed;
            position += crLf ? 2 : 1;
        } else if (i + kWaitCommandLength <= size &&
                   std::memcmp(rest, kWaitCommand, kWaitCommandLength) == 0) {
            position += static_cast<int64_t>(kWaitCommandLength);
        } else if (namedKey != Fm77av::NULL_KEY) {
            scheduler.TypeKey(namedKey, false, false, false);
            position += static_cast<int64_t>(kCommandPrefixLength + KeyName(namedKey).size());
        } else if (b == 0) {
            position += 1;
        } else {
            const CharacterStroke stroke = StrokeForCharacter(b);
            if (stroke.code != Fm77av::NULL_KEY) {
                scheduler.TypeKey(stroke.code, stroke.shift != 0, false, false);
            }
            position += 1;
        }
    }

    if (!IsTyping()) {
        Stop();
    }
}
