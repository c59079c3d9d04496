// A front end: one way of using the application (the window with its panel, --type at the
// console, the kernel keyboards, the type socket, the web panel). The loop (RunApp) gives every
// front end its part of each turn; a front end turns what its user does into the application's
// commands and input, and shows what it wants of the application's state. The application
// knows none of them.
#pragma once

#include <cstdint>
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
    // Whether this front end has ended the loop without ending the program (a test's script
    // does; one front end could hand over to another so).
    virtual bool EndsTheLoop() const { return false; }
};
