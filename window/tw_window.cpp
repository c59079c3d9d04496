// The window's rules above any backend: opening once, the exposure flag, the close request,
// the pump's re-entry guard, presenting frames and the fatal errors.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tw_internal.h"
#include "window/tw.h"

namespace {

struct WindowState {
    bool open = false;
    bool doubleBuffered = false;
    int exposed = 0;
    TwCloseWindowHandler closeHandler = nullptr;
    void* closeContext = nullptr;
    bool pumping = false;
};

WindowState window;

}  // namespace

void TwFatalError(const char* caption, const char* text) {
    fflush(stdout);
    // Standard error first: the box may never show (no display) or wait long for its OK.
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    TwPlatformShowMessageBox(caption, text);
    exit(1);
}

void TwOpenWindow(int x, int y, int width, int height, bool doubleBuffer) {
    if (!TwTryOpenWindow(x, y, width, height, doubleBuffer)) {
        TwFatalError("Error!", "Error! Could not open a window.");
    }
}

bool TwTryOpenWindow(int x, int y, int width, int height, bool doubleBuffer) {
    if (window.open) {
        TwFatalError("Error!", "Error! Window already exists.");
    }
    window.doubleBuffered = doubleBuffer;
    switch (TwPlatformOpenWindow(x, y, width, height, doubleBuffer)) {
        case kTwPlatformNoWindow:
            return false;
        case kTwPlatformNoPixelFormat:
            TwFatalError("Error", "Error In JxSetPixelFormat.");
        case kTwPlatformOpened:
            break;
    }
    window.open = true;
    // A new window has never been drawn: the first TwCheckExposure reports it.
    window.exposed = 1;
    return true;
}

bool TwWindowIsOpen() {
    return window.open;
}

void TwSetWindowIcon(int width, int height, const uint32_t* pixels) {
    if (window.open && width > 0 && height > 0 && pixels != nullptr) {
        TwPlatformSetWindowIcon(width, height, pixels);
    }
}

bool TwHasKeyboardFocus() {
    return window.open && TwPlatformHasFocus();
}

void TwSetCloseWindowHandler(TwCloseWindowHandler handler, void* context) {
    window.closeHandler = handler;
    window.closeContext = context;
}

void TwInputCloseRequest() {
    if (window.closeHandler != nullptr && !window.closeHandler(window.closeContext)) {
        return;
    }
    TwPlatformDestroyWindow();
    window.open = false;
    exit(0);
}

void TwInputExpose() {
    window.exposed = 1;
}

int TwCheckExposure() {
    const int wasExposed = window.exposed;
    window.exposed = 0;
    return wasExposed;
}

// Code run from an event (a close handler, say) may call the pump again: that call returns.
void TwPollEvents() {
    if (window.pumping) {
        return;
    }
    window.pumping = true;
    TwInputPumpBegins();
    TwPlatformPumpEvents();
    TwInputPumpEnds();
    window.pumping = false;
}

void TwGetWindowSize(int& width, int& height) {
    width = 0;
    height = 0;
    if (window.open) {
        TwPlatformGetWindowSize(width, height);
    }
}

void TwSwapBuffers() {
    if (!window.open) {
        return;  // nothing to present yet
    }
    if (!window.doubleBuffered) {
        TwFatalError("Error!", "Error! TwSwapBuffers used in the single-buffered mode.");
    }
    TwPlatformSwapBuffers();
}

void TwCoreResetAll() {
    window = WindowState{};
    TwResetInputState();
    TwUseRealClock();
}

int TwPixelScaleForDpi(int dpi) {
    return dpi <= 96 ? 1 : (2 * dpi + 96) / 192;
}

std::vector<unsigned char> TwScaledGlyph(const unsigned char* glyph, int scale) {
    constexpr int kWidth = 16;
    constexpr int kHeight = 24;
    constexpr int kStride = 4;
    const int stride = (kWidth * scale / 8 + 3) / 4 * 4;
    std::vector<unsigned char> scaled(static_cast<size_t>(stride * kHeight * scale), 0);
    for (int row = 0; row < kHeight * scale; ++row) {
        const unsigned char* from = glyph + (row / scale) * kStride;
        unsigned char* to = scaled.data() + row * stride;
        for (int column = 0; column < kWidth * scale; ++column) {
            const int source = column / scale;
            if (from[source / 8] & (0x80 >> (source % 8))) {
                to[column / 8] =
                    static_cast<unsigned char>(to[column / 8] | (0x80 >> (column % 8)));
            }
        }
    }
    return scaled;
}

int TwWindowToPanel(int position, int windowSize, int panelSize) {
    if (windowSize <= 0 || panelSize <= 0 || windowSize == panelSize) {
        return position;
    }
    // Rounded down, as the pixel the position lies in; 64 bits for positions far outside.
    const int64_t scaled = static_cast<int64_t>(position) * panelSize;
    const int64_t panel =
        scaled >= 0 ? scaled / windowSize : -((-scaled + windowSize - 1) / windowSize);
    return static_cast<int>(panel);
}
