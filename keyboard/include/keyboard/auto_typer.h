// Automatic typing of a text (a file or the clipboard's): one character or command per step of
// 50 ms or more, taken only while the key scheduler's queue is empty. Carriage return, line feed
// and CR LF end a line (RETURN, then the line delay); three backslashes and a key name type
// that key; three backslashes and WAIT take one step without a key. Half-width kana are typed
// with the FM77AV's KANA lock on, characters on keys that carry a kana with it off: a turn of
// the lock is a step of its own, and the lock is put back as it was when the typing stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock/loop_timer.h"
#include "keyboard/key_scheduler.h"
#include "keyboard/typing_characters.h"

struct TypingProgress {
    bool inLines;  // false: in characters
    int64_t done;
    int64_t total;
};

class AutoTyper {
  public:
    explicit AutoTyper(KeyScheduler& scheduler);

    // Starts typing `text` (as NormaliseForTyping leaves it) from its beginning, with
    // `lineDelayMs` after each line end. A start while typing first ends that typing. A key
    // name also ends at each of `keyNameEnds` (TextToType's).
    void StartText(TypingCharacters text, int32_t lineDelayMs,
                   std::vector<size_t> keyNameEnds = {});
    // The same with each byte one character, as the bytes stand (no decoding).
    void Start(const std::vector<uint8_t>& bytes, int32_t lineDelayMs);
    // Ends typing; a KANA lock left otherwise than the typing found it is turned back.
    void Stop();
    bool IsTyping() const;
    // One step, when 50 ms have passed since the last one. The next step's time is kept in a
    // LoopTimer while a text is being typed, set again by each call: a step whose first key
    // leaves late puts the next one off, which the first call after that send sees.
    void Step();

    // Where the typing stands: characters of the text (with its closing zero) and those taken.
    int64_t Position() const { return position; }
    int64_t Length() const { return static_cast<int64_t>(text.size()); }
    // The text's characters, without the zeros that close it (the typer's own and, for the
    // clipboard's text, the clipboard's).
    int64_t Characters() const;
    int64_t LineDelayMs() const { return lineDelayMs; }
    // Progress for the panel: the lines ended so far of the text's lines, or, for a text of
    // one line, the characters taken of its characters.
    TypingProgress Progress() const;

  private:
    void TakeStep();
    void TypeCharacter(char32_t character);
    Fm77avKey CommandKeyAt(size_t i) const;
    bool WaitCommandAt(size_t i) const;
    void PutKanaLockBack();

    KeyScheduler& scheduler;
    TypingCharacters text;
    std::vector<size_t> keyNameEnds;
    int64_t position = 0;
    int64_t lineDelayMs = 0;
    // When the last step was taken (with its line delay on top); once its first key has left,
    // when that key left: a step that went out late puts the next one off as much, so that no
    // step follows the one before it sooner than its interval.
    int64_t StepBase() const;
    // When the next step is due, or 0 when nothing is being typed; kept in nextStep.
    int64_t NextStepTime() const;
    void KeepNextStep();
    int64_t lastStepTime = 0;
    int64_t stepDelayTicks = 0;
    bool stepAwaitsSend = false;
    bool kanaLockAtStart = false;
    int64_t lineCount = 0;
    int64_t linesEnded = 0;
    LoopTimer nextStep;
};
