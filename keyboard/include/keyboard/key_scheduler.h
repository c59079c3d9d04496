// Paces every FM77AV key stroke: producers queue press and release events here; the send step
// hands at most one event at a time to the link and repeats the most recent held key.
#pragma once

#include <cstdint>
#include <deque>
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
    void Press(Fm77avKey code);
    void Release(Fm77avKey code);
    void QueueKeyEvent(bool press, Fm77avKey code, bool shift, bool ctrl, bool graph);
    void TypeKey(Fm77avKey code, bool shift, bool ctrl, bool graph);
    // Queues a release of every held key, in the order they were pressed, so that nothing is
    // left held on the FM77AV before the device is closed.
    void ReleaseAllHeld();
    void SendNext(IrLink& link);
    // The pacing: queued events leave 10 ms or more apart, and a held key repeats every 18 ms or
    // more. When the next event may go, or 0 when none waits.
    int64_t NextDueTime() const;
    // Hands the next event to the link when the pacing lets it go.
    void SendWhenDue(IrLink& link);
    int64_t MillisecondsSinceLastSend() const;
    int64_t LastSendTime() const { return lastSendTime; }
    size_t PendingEventCount() const { return queue.size(); }
    bool HasHeldKeys() const { return !heldKeys.empty(); }

    const std::deque<KeyEvent>& QueuedEvents() const { return queue; }
    const std::vector<Fm77avKey>& HeldKeys() const { return heldKeys; }

  private:
    int64_t lastSendTime = 0;
    std::deque<KeyEvent> queue;
    std::vector<Fm77avKey> heldKeys;
};
