// Automatic typing: one character or command per step, taken only while the scheduler's
// queue is empty.
#include "keyboard/auto_typer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "clock/clock.h"
#include "keyboard/character_tables.h"
#include "keyboard/kana_typing.h"
#include "text/line_ends.h"

namespace {

constexpr int64_t kStepMs = 50;
constexpr std::u32string_view kWaitCommand = U"\\\\\\WAIT";
constexpr size_t kCommandPrefixLength = 3;
// Longer than every key name, so that a name's terminator is always among the characters
// looked at.
constexpr size_t kLongestNameLooked = 31;

// The lines of a text: each line end ends one, and text after the last line end is one more.
int64_t CountLines(const TypingCharacters& text) {
    int64_t lines = 0;
    bool lineOpen = false;
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        const size_t lineEnd = text.LineEndAt(i);
        if (lineEnd > 0) {
            ++lines;
            lineOpen = false;
            i += lineEnd - 1;
        } else {
            lineOpen = true;
        }
    }
    return lines + (lineOpen ? 1 : 0);
}

}  // namespace

AutoTyper::AutoTyper(KeyScheduler& keyScheduler) : scheduler(keyScheduler) {
    lastStepTime = TwNow();
}

void AutoTyper::StartText(TypingCharacters characters, int32_t lineDelay,
                          std::vector<size_t> nameEnds) {
    PutKanaLockBack();
    kanaLockAtStart = scheduler.KanaLockOn();
    position = 0;
    text = std::move(characters);
    keyNameEnds = std::move(nameEnds);
    text.push_back(0);
    lineDelayMs = lineDelay;
    lastStepTime = TwNow();
    stepAwaitsSend = false;
    stepDelayTicks = 0;
    lineCount = CountLines(text);
    linesEnded = 0;
    KeepNextStep();
}

void AutoTyper::Start(const std::vector<uint8_t>& bytes, int32_t lineDelay) {
    StartText(std::u32string(bytes.begin(), bytes.end()), lineDelay);
}

void AutoTyper::Stop() {
    PutKanaLockBack();
    text.clear();
    keyNameEnds.clear();
    position = 0;
    lineDelayMs = 0;
    lastStepTime = TwNow();
    stepAwaitsSend = false;
    stepDelayTicks = 0;
    lineCount = 0;
    linesEnded = 0;
    nextStep.Clear();
}

TypingProgress AutoTyper::Progress() const {
    if (lineCount > 1) {
        return {true, linesEnded, lineCount};
    }
    // Up to the closing zero (a clipboard text brings one of its own).
    size_t end = 0;
    while (end < text.size() && text[end] != 0) {
        ++end;
    }
    const auto characters = static_cast<int64_t>(end);
    return {false, std::min(position, characters), characters};
}

// Typing under way (or just at its end) turns the lock back; with no text there is nothing to
// put back.
void AutoTyper::PutKanaLockBack() {
    if (!text.empty() && scheduler.KanaLockOn() != kanaLockAtStart) {
        scheduler.TypeKey(Fm77av::KANA, false, false, false);
    }
}

bool AutoTyper::IsTyping() const {
    return position < static_cast<int64_t>(text.size());
}

int64_t AutoTyper::Characters() const {
    size_t count = text.size();
    while (count > 0 && text[count - 1] == 0) {
        --count;
    }
    return static_cast<int64_t>(count);
}

int64_t AutoTyper::StepBase() const {
    if (stepAwaitsSend && scheduler.NotedSendTime() != 0) {
        return std::max(lastStepTime, scheduler.NotedSendTime() + stepDelayTicks);
    }
    return lastStepTime;
}

int64_t AutoTyper::NextStepTime() const {
    return IsTyping() ? StepBase() + kStepMs * kTwTicksPerMs : 0;
}

void AutoTyper::KeepNextStep() {
    nextStep.SetAt(NextStepTime());
}

void AutoTyper::Step() {
    if ((TwNow() - StepBase()) / kTwTicksPerMs < kStepMs) {
        // Not yet: a step's first key that left late has put the next step off.
        KeepNextStep();
        return;
    }
    lastStepTime = TwNow();

    if (IsTyping() && scheduler.PendingEventCount() == 0) {
        stepAwaitsSend = false;
        stepDelayTicks = 0;
        TakeStep();
        if (scheduler.PendingEventCount() > 0) {
            stepAwaitsSend = true;
            scheduler.NoteNextSend();
        }
    }

    if (!IsTyping()) {
        Stop();
    } else {
        KeepNextStep();
    }
}

bool AutoTyper::WaitCommandAt(size_t i) const {
    return text.HasAt(i, kWaitCommand);
}

// The key named after three backslashes at `i`, or NULL_KEY. Names are ASCII: the characters
// after the backslashes are handed to KeyFromName as bytes up to the name's end, any other
// character as one that ends no name.
Fm77avKey AutoTyper::CommandKeyAt(size_t i) const {
    if (!text.HasAt(i, U"\\\\\\")) {
        return Fm77av::NULL_KEY;
    }
    std::string name;
    const auto nameEnd = std::upper_bound(keyNameEnds.begin(), keyNameEnds.end(), i);
    const size_t end = nameEnd != keyNameEnds.end() ? *nameEnd : text.size();
    for (size_t k = i + kCommandPrefixLength;
         k < end && !IsKeyNameTerminator(text[k]) && name.size() < kLongestNameLooked; ++k) {
        if (text[k] >= 0x80) {
            name.push_back('\x7f');
            break;
        }
        name.push_back(static_cast<char>(text[k]));
    }
    return KeyFromName(name.c_str());
}

void AutoTyper::TakeStep() {
    const size_t i = static_cast<size_t>(position);
    const char32_t c = text[i];
    const Fm77avKey namedKey = CommandKeyAt(i);
    const size_t lineEnd = text.LineEndAt(i);

    if (lineEnd > 0) {
        // A line feed reaching this rule follows no carriage return (a CR takes its LF
        // along), so it ends a line too: text written on Linux ends its lines with LF alone.
        scheduler.TypeKey(Fm77av::RETURN, false, false, false);
        stepDelayTicks = lineDelayMs * kTwTicksPerMs;
        lastStepTime += stepDelayTicks;
        ++linesEnded;
        position += static_cast<int64_t>(lineEnd);
    } else if (WaitCommandAt(i)) {
        position += static_cast<int64_t>(kWaitCommand.size());
    } else if (namedKey != Fm77av::NULL_KEY) {
        // A named key is typed as it is named, whatever the lock: `\\\KANA` turns it.
        scheduler.TypeKey(namedKey, false, false, false);
        position += static_cast<int64_t>(kCommandPrefixLength + KeyName(namedKey).size());
    } else if (c == 0) {
        position += 1;
    } else {
        TypeCharacter(c);
    }
}

void AutoTyper::TypeCharacter(char32_t c) {
    const TypingStroke planned = StrokeForTypedCharacter(c);
    if (planned.code != Fm77av::NULL_KEY &&
        KanaToggleNeeded(planned.lock, scheduler.KanaLockOn())) {
        // The turn takes this step; the character comes with the next one.
        scheduler.TypeKey(Fm77av::KANA, false, false, false);
        return;
    }
    if (IsHalfWidthKana(c)) {
        scheduler.TypeKey(planned.code, planned.shift != 0, false, false);
    } else if (c <= 0xFF) {
        // Through the character table as always, telling the character (CharacterTranslated).
        const CharacterStroke stroke = StrokeForCharacter(static_cast<uint8_t>(c));
        if (stroke.code != Fm77av::NULL_KEY) {
            scheduler.TypeKey(stroke.code, stroke.shift != 0, false, false);
        }
    }
    position += 1;
}
