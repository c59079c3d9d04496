/*
 * Queues key presses and releases and sends them one at a time over the link, spaced in time.
 * Press and Release update heldKeys while queueing, so it describes the keyboard once the queue
 * has drained, not what has been sent so far. Each SendWhenDue call sends at most one code: the
 * oldest queued event, or the newest held key again when none waits.
 */
#include "keyboard/key_scheduler.h"

#include <algorithm>

#include "clock/clock.h"
#include "irlink/ir_link.h"

namespace {

constexpr int64_t kQueuedEventGapMs = 10;
constexpr int64_t kHeldKeyRepeatMs = 18;

// The modifiers pressed with a key, always taken in this order.
struct Modifier {
    Fm77avKey code;
    bool wanted;
};

}  // namespace

KeyScheduler::KeyScheduler() {
    Reset();
}

// The lock flags and heldBeforeReset survive; the restarted clock makes the next queued event wait
// a full gap.
void KeyScheduler::Reset() {
    heldKeys.clear();
    queue.clear();
    lastSendTime = TwNow();
}

void KeyScheduler::ResetReleasingKeysLeftDown() {
    // A key whose release is still queued has left heldKeys but may be down on the FM77AV, so the
    // queue counts too. With CTRL and A held and B's release waiting, the releases go B, A, CTRL.
    std::vector<Fm77avKey> down = heldKeys;
    for (const KeyEvent& event : queue) {
        if (std::find(down.begin(), down.end(), event.code) == down.end()) {
            down.push_back(event.code);
        }
    }
    if (!heldKeys.empty()) {
        // Kept through attempts that held nothing, so that a key pressed again after a failed
        // attempt or two still goes down in its place.
        heldBeforeReset = heldKeys;
    }
    Reset();
    for (auto key = down.rbegin(); key != down.rend(); ++key) {
        if (*key != Fm77av::NULL_KEY) {
            queue.push_back(KeyEvent{false, *key});
        }
    }
}

void KeyScheduler::Press(Fm77avKey code) {
    if (std::find(heldKeys.begin(), heldKeys.end(), code) != heldKeys.end()) {
        return;
    }
    queue.push_back(KeyEvent{true, code});
    heldKeys.push_back(code);
    // Flipped on queueing, so TypeKana sees the new state before the stroke is sent.
    if (code == Fm77av::KANA) {
        kanaLockOn = !kanaLockOn;
    } else if (code == Fm77av::CAPS) {
        capsLockOn = !capsLockOn;
    }
}

void KeyScheduler::Release(Fm77avKey code) {
    // Queued even when the key is not in heldKeys, as the secret message's first event may need.
    queue.push_back(KeyEvent{false, code});
    const auto held = std::find(heldKeys.begin(), heldKeys.end(), code);
    if (held != heldKeys.end()) {
        heldKeys.erase(held);
    }
}

void KeyScheduler::QueueKeyEvent(bool press, Fm77avKey code, bool shift, bool ctrl, bool graph) {
    const Modifier modifiers[] = {
        {Fm77av::LEFT_SHIFT, shift},
        {Fm77av::CTRL, ctrl},
        {Fm77av::GRAPH, graph},
    };
    if (press) {
        for (const Modifier& modifier : modifiers) {
            if (modifier.wanted) {
                Press(modifier.code);
            }
        }
        Press(code);
    } else {
        Release(code);
        for (const Modifier& modifier : modifiers) {
            if (modifier.wanted) {
                Release(modifier.code);
            }
        }
    }
}

void KeyScheduler::TypeKey(Fm77avKey code, bool shift, bool ctrl, bool graph) {
    QueueKeyEvent(true, code, shift, ctrl, graph);
    QueueKeyEvent(false, code, shift, ctrl, graph);
}

void KeyScheduler::ReleaseHeldKeys() {
    while (!heldKeys.empty()) {
        Release(heldKeys.back());
    }
}

void KeyScheduler::SendNext(IrLink& link) {
    if (!link.CanTakeKeyCode()) {
        return;
    }
    KeyEvent event{};
    if (!queue.empty()) {
        event = queue.front();
        queue.pop_front();
        if (noteNextSend) {
            noteNextSend = false;
            notedSendTime = TwNow();
        }
    } else if (!heldKeys.empty()) {
        // Nothing new to say: keep reporting the most recently pressed key that is still held.
        event = KeyEvent{true, heldKeys.back()};
    } else {
        return;
    }
    if (event.code == Fm77av::NULL_KEY) {
        return;
    }
    const IrCodePattern pattern = KeyPattern(event.press, event.code);
    if (!pattern.empty()) {
        link.SendKeyCode(pattern);
    }
    // A code without a pattern still uses up its send slot.
    lastSendTime = TwNow();
}

// Zero means nothing to send. An event queued 12 ms after the last send is due at once; a held key
// alone waits 18.
int64_t KeyScheduler::NextDueTime() const {
    if (!queue.empty()) {
        return lastSendTime + kQueuedEventGapMs * kTwTicksPerMs;
    }
    if (!heldKeys.empty()) {
        return lastSendTime + kHeldKeyRepeatMs * kTwTicksPerMs;
    }
    return 0;
}

void KeyScheduler::SendWhenDue(IrLink& link) {
    const int64_t due = NextDueTime();
    // When the link cannot take a code, SendNext leaves the queue and lastSendTime alone, so the
    // next call tries again.
    if (due != 0 && TwNow() >= due) {
        SendNext(link);
    }
}

int64_t KeyScheduler::MillisecondsSinceLastSend() const {
    return (TwNow() - lastSendTime) / kTwTicksPerMs;
}
