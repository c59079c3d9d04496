/*
 * Works out the lights purely from the arguments, with no stored state, so equal inputs give equal
 * lights.
 */
#include "keyboard_leds.h"

#include "clock/clock.h"

namespace {

constexpr int64_t kBlinkTicks = kLostBlinkMs * kTwTicksPerMs;

}  // namespace

KeyboardLeds DecideLeds(bool capsLock, bool kanaLock, LinkLight link, int64_t now) {
    KeyboardLeds leds;
    leds.caps = capsLock;
    leds.kana = kanaLock;
    switch (link) {
        case LinkLight::Ready:
            leds.num = true;
            break;
        case LinkLight::Connecting:
            leds.num = false;
            break;
        case LinkLight::Lost:
            leds.num = (now / kBlinkTicks) % 2 == 0;
            break;
    }
    return leds;
}

int64_t NextLedChange(LinkLight link, int64_t now) {
    if (link != LinkLight::Lost) {
        return 0;
    }
    // With 5,000,000 ticks per half, now = 12,000,000 gives 15,000,000; exactly on a turn, it
    // gives the following one.
    return (now / kBlinkTicks + 1) * kBlinkTicks;
}
