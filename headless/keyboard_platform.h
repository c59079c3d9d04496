// The system's side of the kernel keyboards, thin: finding them (libudev), following them
// being plugged in and out (its monitor), opening, grabbing and lighting them (evdev ioctls and
// LED events). The front end's logic reaches the system through this alone, so tests give it
// a platform of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "keyboard_leds.h"

struct KeyboardDevice {
    std::string path;  // the device node
    bool operator==(const KeyboardDevice&) const = default;
};

struct KeyboardChange {
    bool added = false;  // plugged in; otherwise taken out
    std::string path;
};

struct OpenedKeyboard {
    int fd = -1;  // -1 when it could not be opened
    std::string name;
    std::string reason;  // why not
};

enum class GrabResult { Done, NotYet, Failed };

class KeyboardPlatform {
  public:
    virtual ~KeyboardPlatform() = default;
    // Every keyboard the system has now.
    virtual std::vector<KeyboardDevice> ListKeyboards() = 0;
    // Starts following keyboards plugged in and out; false when it cannot.
    virtual bool StartMonitor() = 0;
    // What the loop waits on for the monitor, or -1.
    virtual int MonitorHandle() const = 0;
    virtual std::vector<KeyboardChange> ReadChanges() = 0;
    virtual OpenedKeyboard Open(const std::string& path) = 0;
    virtual void Close(int fd) = 0;
    // Takes the keyboard from the console (or gives it back); NotYet while one of its keys is
    // down, so that the console sees that key come up. Done at once for what is no device.
    virtual GrabResult Grab(int fd, bool on, std::string& reason) = 0;
    virtual void WriteLeds(int fd, const KeyboardLeds& leds) = 0;
};

// The Linux one: libudev and evdev.
std::unique_ptr<KeyboardPlatform> MakeLinuxKeyboardPlatform();
