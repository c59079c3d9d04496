// The headless backend: no display, no window, no OpenGL. Tests script the events through
// tw_headless.h; they reach the core's rules at once, as the SDL backend's events would.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "keycodes/tw_keys.h"
#include "tw_internal.h"
#include "tw_keymap.h"
#include "window/tw_headless.h"

namespace {

struct HeadlessState {
    bool focused = true;
    int width = 0;
    int height = 0;
    int pointerX = 0;
    int pointerY = 0;
    int left = 0;
    int middle = 0;
    int right = 0;
    std::string clipboardText;
    std::string chosenFile;
    std::string chooserStartDirectory;
    bool chooserHeld = false;
    bool chooserOpen = false;
    int choosersClosed = 0;
    std::function<void()> duringNextPump;
};

HeadlessState headless;

// The letter a key carries on the US layout, which the headless keyboard has.
int UsLetterOf(int twKey) {
    return twKey >= TWKEY_A && twKey <= TWKEY_Z ? 'a' + (twKey - TWKEY_A) : 0;
}

}  // namespace

extern "C" const int TwBackendLinked = 1;

// ---- Services for the core ------------------------------------------------------------------

TwPlatformOpenResult TwPlatformOpenWindow(int, int, int width, int height, bool) {
    headless.width = width;
    headless.height = height;
    return kTwPlatformOpened;
}

void TwPlatformDestroyWindow() {}

// Scripted events have reached the core already, but for those a test gave this pump.
void TwPlatformPumpEvents() {
    if (const std::function<void()> events = std::exchange(headless.duringNextPump, nullptr)) {
        events();
    }
}

void TwPlatformSwapBuffers() {}

// No window system: only the extra handle and the time-out.
bool TwPlatformWaitForEvents(int64_t timeoutTicks, std::span<TwWaitSource> extras) {
    return TwSystemWait(-1, extras, timeoutTicks);
}

void TwPlatformGetWindowSize(int& width, int& height) {
    width = headless.width;
    height = headless.height;
}

bool TwPlatformHasFocus() {
    return headless.focused;
}

void TwPlatformSetWindowIcon(int, int, const uint32_t*) {}

void TwPlatformGetPointer(int& x, int& y, int& left, int& middle, int& right) {
    x = headless.pointerX;
    y = headless.pointerY;
    left = headless.left;
    middle = headless.middle;
    right = headless.right;
}

// Standard error carries the text; there is nobody to click OK.
void TwPlatformShowMessageBox(const char*, const char*) {}

// Nothing to draw on.
void TwPlatformClearFrame() {}
void TwPlatformSetViewport(int, int, int, int) {}
void TwPlatformSetColor(int, int, int, int) {}
void TwPlatformDrawRectangle(int, int, int, int, bool) {}
void TwPlatformSetRasterPosition(int, int) {}
void TwPlatformDrawGlyph(const unsigned char*) {}

std::string TwPlatformGetClipboardText() {
    return headless.clipboardText;
}

// As a chooser that runs inside the program may (the Windows one does), it leaves the working
// directory where the user browsed to: the chosen file's folder, or the root when that folder
// does not exist (a cancel leaves it). Callers that must keep their directory have to restore it.
bool TwPlatformOpenFileChooser(const char*, const char* startDirectory) {
    if (headless.chooserOpen) {
        return false;
    }
    headless.chooserStartDirectory = startDirectory != nullptr ? startDirectory : "";
    headless.chooserOpen = true;
    return true;
}

bool TwPlatformFileChooserOpen() {
    return headless.chooserOpen;
}

// The answer comes as soon as it is asked for, unless the test holds the chooser open.
bool TwPlatformFileChooserAnswer(std::string& path) {
    if (!headless.chooserOpen || headless.chooserHeld) {
        return false;
    }
    headless.chooserOpen = false;
    path = headless.chosenFile;
    if (path.empty()) {
        return true;
    }
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash != std::string::npos && slash > 0 ? path.substr(0, slash) : "/";
    if (chdir(folder.c_str()) != 0 && chdir("/") != 0) {
        std::perror("chdir");
    }
    return true;
}

void TwPlatformCloseFileChooser() {
    if (headless.chooserOpen) {
        headless.chooserOpen = false;
        ++headless.choosersClosed;
    }
}

intptr_t TwPlatformFileChooserWaitHandle() {
    return -1;
}

// ---- Script interface -----------------------------------------------------------------------

void TwHeadlessKeyDown(int twKey) {
    const int scancode = TwKeyMapToScancode(twKey);
    if (scancode == 0) {
        return;
    }
    TwInputKeyDown(scancode, UsLetterOf(twKey));
}

void TwHeadlessKeyUp(int twKey) {
    const int scancode = TwKeyMapToScancode(twKey);
    if (scancode != 0) {
        TwInputKeyUp(scancode);
    }
}

void TwHeadlessScancodeDown(int scancode) {
    TwInputKeyDown(scancode, UsLetterOf(TwKeyMapFromScancode(scancode)));
}

void TwHeadlessScancodeUp(int scancode) {
    TwInputKeyUp(scancode);
}

void TwHeadlessTypeChar(int codePoint) {
    TwInputCharacter(codePoint);
}

void TwHeadlessTypeText(const std::string& utf8) {
    TwInputText(utf8.c_str());
}

void TwHeadlessMouse(int twMouseEvent, int x, int y) {
    switch (twMouseEvent) {
        case TWMOUSE_LBUTTONDOWN:
        case TWMOUSE_LBUTTONUP:
            headless.left = twMouseEvent == TWMOUSE_LBUTTONDOWN ? 1 : 0;
            break;
        case TWMOUSE_MBUTTONDOWN:
        case TWMOUSE_MBUTTONUP:
            headless.middle = twMouseEvent == TWMOUSE_MBUTTONDOWN ? 1 : 0;
            break;
        case TWMOUSE_RBUTTONDOWN:
        case TWMOUSE_RBUTTONUP:
            headless.right = twMouseEvent == TWMOUSE_RBUTTONDOWN ? 1 : 0;
            break;
        case TWMOUSE_MOVE:
            break;
        default:
            return;  // not a mouse event
    }
    headless.pointerX = x;
    headless.pointerY = y;
    TwInputMouse(twMouseEvent, headless.left, headless.middle, headless.right, x, y);
}

void TwHeadlessWheel(int distance) {
    TwInputWheel(distance);
}

void TwHeadlessSetFocus(bool focused) {
    headless.focused = focused;
}

void TwHeadlessRequestClose() {
    TwInputCloseRequest();
}

void TwHeadlessExpose() {
    TwInputExpose();
}

void TwHeadlessSetClipboardText(const std::string& utf8) {
    headless.clipboardText = utf8;
}

void TwHeadlessSetChosenFile(const std::string& path) {
    headless.chosenFile = path;
}

std::string TwHeadlessChooserStartDirectory() {
    return headless.chooserStartDirectory;
}

void TwHeadlessHoldChooserOpen(bool held) {
    headless.chooserHeld = held;
}

int TwHeadlessChoosersClosed() {
    return headless.choosersClosed;
}

void TwHeadlessDuringNextPump(std::function<void()> events) {
    headless.duringNextPump = std::move(events);
}

void TwHeadlessResetAll() {
    headless = HeadlessState{};
    TwCoreResetAll();
}
