// Automatic typing of a file or the clipboard's text: one character or command per step of
// 50 ms or more, taken only while the scheduler's queue is empty.
#include <cstring>
#include <utility>

#include "app/keyboard_emulator_app.h"
#include "keyboard/character_tables.h"
#include "keyboard/typing_sources.h"
#include "window/tw.h"

namespace {

constexpr int64_t kStepMs = 50;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr char kWaitCommand[] = "\\\\\\WAIT";
constexpr size_t kWaitCommandLength = sizeof kWaitCommand - 1;
constexpr size_t kCommandPrefixLength = 3;

}  // namespace

void KeyboardEmulatorApp::StartTypingFile(const char* path, int32_t lineDelay) {
    // A cancelled dialog gives no path; it ends any typing in progress all the same.
    if (path == nullptr || path[0] == '\0') {
        StopTyping();
        return;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFileToType(path, bytes)) {
        StopTyping();
        return;
    }
    typingPosition = 0;
    typingText = std::move(bytes);
    typingText.push_back(0);
    lineDelayMs = lineDelay;
    lastTypingStepTime = TwNow();
}

void KeyboardEmulatorApp::StartTypingText(const std::vector<uint8_t>& bytes, int32_t lineDelay) {
    typingPosition = 0;
    typingText = bytes;
    typingText.push_back(0);
    lineDelayMs = lineDelay;
    lastTypingStepTime = TwNow();
}

void KeyboardEmulatorApp::StopTyping() {
    typingText.clear();
    typingPosition = 0;
    lineDelayMs = 0;
    lastTypingStepTime = TwNow();
}

bool KeyboardEmulatorApp::IsTyping() const {
    return typingPosition < static_cast<int64_t>(typingText.size());
}

void KeyboardEmulatorApp::TypingStep() {
    if ((TwNow() - lastTypingStepTime) / kTwTicksPerMs < kStepMs) {
        return;
    }
    lastTypingStepTime = TwNow();

    const size_t size = typingText.size();
    if (IsTyping() && keyScheduler.PendingEventCount() == 0) {
        const size_t i = static_cast<size_t>(typingPosition);
        const uint8_t b = typingText[i];
        // typingText always ends in a zero byte, so the text after i is zero-terminated.
        const char* text = reinterpret_cast<const char*>(typingText.data()) + i;
        const bool threeBackslashes =
            i + kCommandPrefixLength <= size && std::memcmp(text, "\\\\\\", 3) == 0;
        Fm77avKey namedKey = Fm77av::NULL_KEY;
        if (threeBackslashes) {
            namedKey = KeyFromName(text + kCommandPrefixLength);
        }

        if (b == kCarriageReturn || b == kLineFeed) {
            // A line feed reaching this rule follows no carriage return (a CR takes its LF
            // along), so it ends a line too: text written on Linux ends its lines with LF alone.
            keyScheduler.TypeKey(Fm77av::RETURN, false, false, false);
            lastTypingStepTime += lineDelayMs * kTwTicksPerMs;
            const bool crLf =
                b == kCarriageReturn && i + 1 < size && typingText[i + 1] == kLineFeed;
            typingPosition += crLf ? 2 : 1;
        } else if (i + kWaitCommandLength <= size &&
                   std::memcmp(text, kWaitCommand, kWaitCommandLength) == 0) {
            typingPosition += static_cast<int64_t>(kWaitCommandLength);
        } else if (namedKey != Fm77av::NULL_KEY) {
            keyScheduler.TypeKey(namedKey, false, false, false);
            typingPosition += static_cast<int64_t>(kCommandPrefixLength + KeyName(namedKey).size());
        } else if (b == 0) {
            typingPosition += 1;
        } else {
            const CharacterStroke stroke = StrokeForCharacter(b);
            if (stroke.code != Fm77av::NULL_KEY) {
                keyScheduler.TypeKey(stroke.code, stroke.shift != 0, false, false);
            }
            typingPosition += 1;
        }
    }

    if (!IsTyping()) {
        StopTyping();
    }
}
