// The input side above any backend: the key, character and mouse queues with their rules, and
// the key states. Backends report events through the TwInput* calls of tw_internal.h.
#include <array>
#include <cstdint>
#include <string_view>

#include "text/utf8.h"
#include "tw_fifo.h"
#include "tw_internal.h"
#include "tw_keymap.h"
#include "tw_system_keys.h"
#include "window/tw.h"

namespace {

constexpr int kQueueLength = 256;
constexpr int kScancodeCount = 256;
constexpr int kWheelNotch = 120;

struct QueuedMouseEvent {
    int kind;
    int left;
    int middle;
    int right;
    int x;
    int y;
    bool shift;  // shift and ctrl only decide whether moves merge
    bool ctrl;
};

struct InputState {
    TwFifo<TwKeyPress, kQueueLength> keys;
    TwFifo<int, kQueueLength> chars;
    TwFifo<QueuedMouseEvent, kQueueLength> mouse;
    std::array<bool, kScancodeCount> scancodeDown{};
    // How many held key codes report each TwKey: Return and keypad Enter both hold ENTER, either
    // shift holds SHIFT.
    std::array<int, TWKEY_NUM_KEYS> heldCount{};
};

InputState input;

// A key press queued in a pump waits for the character the backend may send right after it;
// then the handler hears of the two at once.
struct KeyQueuedHook {
    TwKeyQueuedHandler handler = nullptr;
    void* context = nullptr;
    bool pumping = false;
    bool keyWaiting = false;
    bool calling = false;
};

KeyQueuedHook hook;

bool Held(int twKey) {
    return input.heldCount[twKey] > 0;
}

void CountHeld(int scancode, int delta) {
    const int key = TwKeyMapFromScancode(scancode);
    if (key == TWKEY_NULL) {
        return;
    }
    input.heldCount[key] += delta;
    if (const int common = TwCommonModifierOf(key); common != TWKEY_NULL) {
        input.heldCount[common] += delta;
    }
}

// Keys pressed with the left Alt are system keys on Windows: their characters never reach the
// queue. The right Alt is taken as AltGr, which types characters, with or without Ctrl.
bool AltMenuHeld() {
    return Held(TWKEY_LEFT_ALT) && !Held(TWKEY_RIGHT_ALT);
}

// A press keeps the modifiers held at the moment it happened: by the time a frame reads it, a
// quick chord may have let them go already.
bool QueueKey(int key) {
    return input.keys.Push(TwKeyPress{key, Held(TWKEY_SHIFT), Held(TWKEY_CTRL), Held(TWKEY_ALT)});
}

bool CtrlWithoutAltGr() {
    return Held(TWKEY_CTRL) && !Held(TWKEY_RIGHT_ALT);
}

// Windows makes a key pressed while Alt is held a system key, unless Ctrl is held as well (the
// key itself counts: Ctrl pressed while Alt is held is an ordinary key).
bool SystemKeyPress() {
    return AltMenuHeld() && !Held(TWKEY_CTRL);
}

// The character Windows makes from a key press on its own; 0 for none.
int ControlCodeOf(int twKey, int layoutLetter) {
    if (AltMenuHeld()) {
        return 0;
    }
    return static_cast<int>(TwControlCodeOf(twKey, layoutLetter, CtrlWithoutAltGr()));
}

void PushCharacter(int codePoint) {
    const bool printable = codePoint >= 0x20 && codePoint != 0x7F;
    if (printable && (CtrlWithoutAltGr() || AltMenuHeld())) {
        return;
    }
    input.chars.Push(codePoint);
}

}  // namespace

void TwSetKeyQueuedHandler(TwKeyQueuedHandler handler, void* context) {
    hook.handler = handler;
    hook.context = context;
}

void TwInputPumpBegins() {
    hook.pumping = true;
}

void TwInputPumpEnds() {
    TwInputEndOfKey();
    hook.pumping = false;
}

void TwInputEndOfKey() {
    if (!hook.keyWaiting || hook.calling) {
        return;
    }
    hook.keyWaiting = false;
    if (hook.handler != nullptr) {
        hook.calling = true;
        hook.handler(hook.context);
        hook.calling = false;
    }
}

void TwInputKeyDown(int scancode, int layoutLetter) {
    TwInputEndOfKey();
    if (scancode >= 0 && scancode < kScancodeCount && !input.scancodeDown[scancode]) {
        input.scancodeDown[scancode] = true;
        CountHeld(scancode, +1);
    }
    const int key = TwKeyMapFromScancode(scancode);
    if (key == TWKEY_NULL) {
        return;
    }
    // The queue carries the common modifier; the sided ones serve TwIsKeyDown alone.
    const int common = TwCommonModifierOf(key);
    const int queued = common != TWKEY_NULL ? common : key;
    if (SystemKeyPress() && !TwKeptFromTheSystemWithAlt(queued)) {
        // The system's key: Alt+F4 asks the window to close, as Windows' default handling
        // does; the rest (Alt+Space, Alt+Tab, Alt+arrows ...) reach nobody here.
        if (queued == TWKEY_F4) {
            TwInputCloseRequest();
        }
        return;
    }
    QueueKey(queued);
    if (const int code = ControlCodeOf(key, layoutLetter); code != 0) {
        input.chars.Push(code);
    }
    hook.keyWaiting = hook.pumping;
}

void TwInputKeyUp(int scancode) {
    TwInputEndOfKey();
    if (scancode >= 0 && scancode < kScancodeCount && input.scancodeDown[scancode]) {
        input.scancodeDown[scancode] = false;
        CountHeld(scancode, -1);
    }
}

void TwInputCharacter(int codePoint) {
    PushCharacter(codePoint);
    TwInputEndOfKey();
}

void TwInputText(const char* utf8) {
    if (utf8 == nullptr) {
        return;
    }
    const std::string_view text(utf8);
    size_t i = 0;
    while (i < text.size()) {
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8At(text, i, codePoint);
        if (length == 0) {
            ++i;  // a broken sequence is skipped, one byte at a time
            continue;
        }
        PushCharacter(static_cast<int>(codePoint));
        i += length;
    }
    TwInputEndOfKey();
}

void TwInputMouse(int twMouseEvent, int left, int middle, int right, int x, int y) {
    TwInputEndOfKey();
    if (input.mouse.Full()) {
        return;
    }
    // Positions travel as the Windows message packs them: 16 bits each, unsigned.
    const QueuedMouseEvent event{
        twMouseEvent,    left, middle, right, x & 0xFFFF, y & 0xFFFF, Held(TWKEY_SHIFT),
        Held(TWKEY_CTRL)};
    QueuedMouseEvent* newest = input.mouse.Newest();
    if (event.kind == TWMOUSE_MOVE && newest != nullptr && newest->kind == TWMOUSE_MOVE &&
        newest->left == event.left && newest->middle == event.middle &&
        newest->right == event.right && newest->shift == event.shift &&
        newest->ctrl == event.ctrl) {
        newest->x = event.x;
        newest->y = event.y;
        return;
    }
    input.mouse.Push(event);
}

void TwInputWheel(int distance) {
    TwInputEndOfKey();
    const int key = distance > 0 ? TWKEY_WHEELUP : TWKEY_WHEELDOWN;
    const int64_t magnitude = distance > 0 ? distance : -static_cast<int64_t>(distance);
    for (int64_t notches = (magnitude + kWheelNotch - 1) / kWheelNotch; notches > 0; --notches) {
        if (!QueueKey(key)) {
            return;
        }
    }
}

void TwResetInputState() {
    input = InputState{};
    hook = KeyQueuedHook{};
}

TwKeyPress TwReadKeyPress() {
    TwKeyPress press{TWKEY_NULL, false, false, false};
    input.keys.Pop(press);
    return press;
}

int TwReadKey() {
    return TwReadKeyPress().key;
}

int TwReadChar() {
    int code = 0;
    return input.chars.Pop(code) ? code : 0;
}

int TwIsKeyDown(int key) {
    if (key <= TWKEY_NULL || key >= TWKEY_NUM_KEYS || !TwPlatformHasFocus()) {
        return 0;
    }
    return Held(key) ? 1 : 0;
}

int TwReadMouseEvent(int& left, int& middle, int& right, int& x, int& y) {
    QueuedMouseEvent event{};
    if (input.mouse.Pop(event)) {
        left = event.left;
        middle = event.middle;
        right = event.right;
        x = event.x;
        y = event.y;
        return event.kind;
    }
    // Nothing queued: the present state. The position is real even behind another window;
    // the buttons count only while our window has the focus.
    TwPlatformGetPointer(x, y, left, middle, right);
    if (!TwPlatformHasFocus()) {
        left = 0;
        middle = 0;
        right = 0;
    }
    return TWMOUSE_NONE;
}

bool TwMouseEventQueued() {
    return !input.mouse.Empty();
}

bool TwInputPending() {
    return !input.keys.Empty() || !input.chars.Empty() || !input.mouse.Empty();
}
