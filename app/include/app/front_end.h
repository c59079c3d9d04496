// A front end: one way of using the application (the window with its panel, --type at the
// console, the kernel keyboards, the type socket, the web panel). The loop (RunApp) gives every
// front end its part of each turn; a front end turns what its user does into the application's
// commands and input, and shows what it wants of the application's state. The application
// knows none of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

class KeyboardEmulatorApp;

// Something of a front end's that the loop's wait watches: a file descriptor (on Windows a
// waitable HANDLE). When `readable`, its input wakes the wait; when `writable`, room for output
// does; its hang-up or failure always does.
struct FrontEndWaitSource {
    intptr_t handle = -1;
    bool readable = false;
    bool writable = false;
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Before the application's supervision: take what the user asked for since the last turn.
    virtual void TakeInput(KeyboardEmulatorApp& app) = 0;
    // After it: show the application's state. What a front end has to do by the clock it
    // keeps in LoopTimers (clock/loop_timer.h), which the loop's wait ends for.
    virtual void Show(KeyboardEmulatorApp& app) = 0;
    // What the loop's wait watches for this front end beside its deadline (a keyboard's
    // device, a socket); the window's own events are waited on by the loop in any case.
    virtual void AddWaitSources(std::vector<FrontEndWaitSource>& sources) const { (void)sources; }
    // The loop tells which of the sources added were ready when its wait ended. TakeInput looks
    // at a source only when SourceReady says so: a read or an accept on the chance of input
    // would come before the key's write in the turn that takes a key.
    void SetReadySources(std::span<const intptr_t> handles) {
        readyKnown = true;
        ready.assign(handles.begin(), handles.end());
    }
    // Readiness is the loop's word for its next turn: once the loop has ended, every source is
    // looked at again.
    void ForgetReadySources() {
        readyKnown = false;
        ready.clear();
    }
    // Until a wait has told (the first turn, a test that calls TakeInput itself), every source.
    bool SourceReady(intptr_t handle) const {
        return !readyKnown || std::find(ready.begin(), ready.end(), handle) != ready.end();
    }
    // Whether a wait has told: a source it found ready needs no look of its own before a read.
    bool ReadinessKnown() const { return readyKnown; }
    // Whether this front end has ended the loop without ending the program (a test's script
    // does; one front end could hand over to another so).
    virtual bool EndsTheLoop() const { return false; }

  private:
    bool readyKnown = false;
    std::vector<intptr_t> ready;
};
