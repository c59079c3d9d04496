// Paces every FM77AV key stroke: producers queue press and release events here; the send step
// hands at most one event at a time to the link and repeats the most recent held key.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "keyboard/fm77av_keys.h"

class IrLink;

struct KeyEvent {
    bool press;
    Fm77avKey code;
};

class KeyScheduler {
  public:
    KeyScheduler();
    void Reset();
    // Reset for a new connection: the device may have been left holding any key held here or
    // named by a queued event (the old one went before they were let go), so the new queue
    // begins with a release of each, the last pressed first. The keys held are remembered in
    // the order they were pressed, for whoever presses them again (TakeKeysHeldBeforeReset).
    void ResetReleasingKeysLeftDown();
    // The keys held when a connection was last reset, in the order they were pressed (the last
    // is the one that was repeating), until taken.
    std::vector<Fm77avKey> TakeKeysHeldBeforeReset() { return std::exchange(heldBeforeReset, {}); }
    void Press(Fm77avKey code);
    void Release(Fm77avKey code);
    void QueueKeyEvent(bool press, Fm77avKey code, bool shift, bool ctrl, bool graph);
    void TypeKey(Fm77avKey code, bool shift, bool ctrl, bool graph);
    // Queues a release of every held key, the last pressed first, behind what is queued: the
    // FM77AV has no keyboard of its own to let them go once the program ends.
    void ReleaseHeldKeys();
    void SendNext(IrLink& link);
    // The pacing: queued events leave 10 ms or more apart, and a held key repeats every 18 ms or
    // more. When the next event may go, or 0 when none waits.
    int64_t NextDueTime() const;
    // Hands the next event to the link when the pacing lets it go.
    void SendWhenDue(IrLink& link);
    int64_t MillisecondsSinceLastSend() const;
    // When the first queued event sent after NoteNextSend left, or 0 until it has.
    void NoteNextSend() {
        noteNextSend = true;
        notedSendTime = 0;
    }
    int64_t NotedSendTime() const { return notedSendTime; }
    size_t PendingEventCount() const { return queue.size(); }
    bool HasHeldKeys() const { return !heldKeys.empty(); }

    // The FM77AV's KANA lock as the presses of KANA queued since the connection began leave it
    // (each press turns it). The FM77AV cannot tell us, so a new connection takes it as off;
    // Reset leaves it alone, as it leaves the FM77AV alone.
    bool KanaLockOn() const { return kanaLockOn; }
    void TakeKanaLockAsOff() { kanaLockOn = false; }
    // The FM77AV's CAPS lock the same way, by the presses of CAPS.
    bool CapsLockOn() const { return capsLockOn; }
    void TakeCapsLockAsOff() { capsLockOn = false; }

    const std::deque<KeyEvent>& QueuedEvents() const { return queue; }
    const std::vector<Fm77avKey>& HeldKeys() const { return heldKeys; }

  private:
    int64_t lastSendTime = 0;
    bool noteNextSend = false;
    int64_t notedSendTime = 0;
    std::deque<KeyEvent> queue;
    std::vector<Fm77avKey> heldKeys;
    std::vector<Fm77avKey> heldBeforeReset;
    bool kanaLockOn = false;
    bool capsLockOn = false;
};
