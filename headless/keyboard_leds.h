// The keyboards' lights as the panel: Caps Lock shows the FM77AV's CAPS lock as the program
// last set it, Scroll Lock (and the kana light where there is one) the KANA lock, Num Lock
// whether the link is Ready: off while connecting, blinking while the device is lost.
#pragma once

#include <cstdint>

struct KeyboardLeds {
    bool caps = false;
    bool kana = false;  // the Scroll Lock and kana lights
    bool num = false;
    bool operator==(const KeyboardLeds&) const = default;
};

enum class LinkLight { Connecting, Ready, Lost };

constexpr int64_t kLostBlinkMs = 500;

// The lights at `now` (100-ns ticks): while Lost, Num Lock is on in the first half of each
// second and off in the second.
KeyboardLeds DecideLeds(bool capsLock, bool kanaLock, LinkLight link, int64_t now);
// When the lights next change by the clock alone (the blink's next turn), or 0.
int64_t NextLedChange(LinkLight link, int64_t now);
