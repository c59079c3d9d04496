// The SDL2 backend: the window with its OpenGL context, the event pump that turns SDL events
// into the core's TwInput* calls, and the desktop services. SDL is included here and in the
// window handle files (tw_sdl_native_window_*.cpp), nowhere else.
#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clock/realtime.h"
#include "events/event_channel.h"
#include "glyphs16x24.h"
#include "keycodes/tw_keys.h"
#include "tw_file_chooser.h"
#include "tw_internal.h"
#include "tw_keymap.h"
#include "tw_sdl_native_window.h"
#include "window/window_events.h"

// The core's key map is written over USB HID usages; SDL scancodes are those numbers.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_LEFTBRACKET == 0x2F);
static_assert(SDL_SCANCODE_KP_ENTER == 0x58 && SDL_SCANCODE_INTERNATIONAL4 == 0x8A);
static_assert(SDL_SCANCODE_LCTRL == 0xE0 && SDL_SCANCODE_RALT == 0xE6);
static_assert(SDL_SCANCODE_NONUSHASH == 0x32 && SDL_SCANCODE_INTERNATIONAL1 == 0x87);

namespace {

SDL_Window* window = nullptr;
SDL_GLContext glContext = nullptr;
Uint32 buttonsHeld = 0;  // SDL_BUTTON_*MASK, as the events left them
// The size the window was opened with, in which the panel is drawn.
int panelWidth = 0;
int panelHeight = 0;

// The whole factor the panel is drawn at, for the monitor's DPI (on Windows; the desktops of
// Linux scale a window themselves): the window is that many times the panel's size.
int pixelScale = 1;

void ApplyPixelScale() {
    const int scale = TwPixelScaleForDpi(TwSdlWindowDpi(window));
    if (window == nullptr || scale == pixelScale) {
        return;
    }
    const bool growing = scale > pixelScale;
    pixelScale = scale;
    const int width = panelWidth * scale;
    const int height = panelHeight * scale;
    if (growing) {
        SDL_SetWindowMaximumSize(window, width, height);
        SDL_SetWindowMinimumSize(window, width, height);
    } else {
        SDL_SetWindowMinimumSize(window, width, height);
        SDL_SetWindowMaximumSize(window, width, height);
    }
    SDL_SetWindowSize(window, width, height);
    glLineWidth(static_cast<float>(scale));
}

// A window manager may resize the window all the same; the drawing then stretches over it, and
// a position in the window goes through the same scale back to the panel's pixels.
void WindowToPanel(int& x, int& y) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    x = TwWindowToPanel(x, width, panelWidth);
    y = TwWindowToPanel(y, height, panelHeight);
}

// What the wait watches for the window system.
TwSdlDisplayWait display;
// When the last key or text event came (program clock): an input method answers a key on a
// connection of its own (D-Bus), which SDL reads only when it pumps, so for a while after typing
// the wait is kept short; but only once such an input method has shown itself by text that came
// without a key in the same pump, so that without one a key costs no extra wake-ups. The cap
// stays for that: the wait cannot watch the input method's connection, which SDL keeps to itself,
// and nothing else would wake it for the text the input method commits after a key.
int64_t lastKeyEventTime = 0;
bool inputMethodSeen = false;
constexpr int64_t kInputMethodWatchTicks = 250 * kTwTicksPerMs;
constexpr int64_t kShortWaitTicks = 5 * kTwTicksPerMs;
// With no descriptor to watch (another video driver), the wait is the old 1 ms turn.
constexpr int64_t kBlindWaitTicks = kTwTicksPerMs;

// While the program pumps, each event is taken as SDL makes it, inside SDL_PumpEvents (see
// TakeAsMade); `pumpThread` is the thread that pumps.
bool takingAsMade = false;
SDL_threadID pumpThread = 0;
// Whether a key went down in this pump, before any text that came.
bool keyDownInPump = false;
// A move may have put the window on a monitor of another DPI: the size is changed after the
// pump, not inside SDL's handling of its events.
bool pixelScaleToCheck = false;

bool EnvironmentSet(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool DisplayAvailable() {
    return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

// SDL falls back on drivers that show nothing (offscreen, dummy): the program would run with a
// window nobody can see or type into. Unless SDL_VIDEODRIVER names drivers, only those with a
// real display are tried.
void AskForVisibleDrivers() {
#if SDL_VERSION_ATLEAST(2, 0, 22)
    if (EnvironmentSet("SDL_VIDEODRIVER")) {
        return;
    }
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name != "offscreen" && name != "dummy") {
            drivers += (drivers.empty() ? "" : ",") + name;
        }
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
#endif
    // Older SDL (Debian 11, Ubuntu 22.04) takes no list of drivers; it tries the visible ones
    // first, and a missing display is refused before it is asked.
}

void AskForPixelFormat(int depthBits) {
    // Double-buffered whatever mode was asked for; single-buffered drawing goes to the front.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);
    // Immediate mode (glBegin, glBitmap) needs a compatibility context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// Window and context together: with EGL the format is fixed when the window is made, so a
// refused depth means making the window again.
bool CreateWindowWithContext(int x, int y, int width, int height) {
    for (const int depthBits : {32, 24}) {
        AskForPixelFormat(depthBits);
        // The panel is laid out in pixels of this size: the window keeps it.
        window = SDL_CreateWindow("Main Window", x, y, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (window == nullptr) {
            continue;
        }
        SDL_SetWindowMinimumSize(window, width, height);
        SDL_SetWindowMaximumSize(window, width, height);
        TwSdlPlaceWindow(window, x, y);
        panelWidth = width;
        panelHeight = height;
        glContext = SDL_GL_CreateContext(window);
        if (glContext != nullptr && SDL_GL_MakeCurrent(window, glContext) == 0) {
            return true;
        }
        if (glContext != nullptr) {
            SDL_GL_DeleteContext(glContext);
            glContext = nullptr;
        }
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    return false;
}

// One unit is one pixel, the origin the top-left corner, y downwards.
void SetInitialGlState(int width, int height) {
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClearDepth(1.0);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<float>(width - 1), static_cast<float>(height - 1), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_FLAT);
    glPointSize(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3ub(0, 0, 0);
}

// The letter the active layout puts on the key, for Ctrl+letter. A layout without Latin
// letters there (Cyrillic, Greek) falls back to the key's US letter, as Windows does.
int LayoutLetterOf(const SDL_Keysym& key) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        return static_cast<int>(key.sym);
    }
    const bool nonLatinCharacter = key.sym >= 0x80 && (key.sym & SDLK_SCANCODE_MASK) == 0;
    if (nonLatinCharacter && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
        return 'a' + (key.scancode - SDL_SCANCODE_A);
    }
    return 0;
}

// Whether the JIS ] key is down under the backslash's code: its release then matches its
// press, even if the layout changed meanwhile.
bool jisBracketDown = false;

int PlaceOfKeyDown(const SDL_Keysym& key) {
    const char32_t unshifted =
        (key.sym & SDLK_SCANCODE_MASK) == 0 ? static_cast<char32_t>(key.sym) : 0;
    const int place = TwUnfoldedScancode(key.scancode, unshifted);
    if (key.scancode == SDL_SCANCODE_BACKSLASH) {
        jisBracketDown = place != key.scancode;
    }
    return place;
}

int PlaceOfKeyUp(const SDL_Keysym& key) {
    if (key.scancode == SDL_SCANCODE_BACKSLASH && jisBracketDown) {
        jisBracketDown = false;
        return SDL_SCANCODE_NONUSHASH;
    }
    return key.scancode;
}

int Pressed(Uint32 buttons, Uint32 mask) {
    return (buttons & mask) != 0 ? 1 : 0;
}

void ReportMouse(int kind, int x, int y) {
    WindowToPanel(x, y);
    TwInputMouse(kind, Pressed(buttonsHeld, SDL_BUTTON_LMASK),
                 Pressed(buttonsHeld, SDL_BUTTON_MMASK), Pressed(buttonsHeld, SDL_BUTTON_RMASK), x,
                 y);
}

void ReportMouseButton(const SDL_MouseButtonEvent& event) {
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    int kind = TWMOUSE_NONE;
    Uint32 mask = 0;
    switch (event.button) {
        case SDL_BUTTON_LEFT:
            kind = down ? TWMOUSE_LBUTTONDOWN : TWMOUSE_LBUTTONUP;
            mask = SDL_BUTTON_LMASK;
            break;
        case SDL_BUTTON_MIDDLE:
            kind = down ? TWMOUSE_MBUTTONDOWN : TWMOUSE_MBUTTONUP;
            mask = SDL_BUTTON_MMASK;
            break;
        case SDL_BUTTON_RIGHT:
            kind = down ? TWMOUSE_RBUTTONDOWN : TWMOUSE_RBUTTONUP;
            mask = SDL_BUTTON_RMASK;
            break;
        default:
            return;  // side buttons have no event of ours
    }
    buttonsHeld = down ? (buttonsHeld | mask) : (buttonsHeld & ~mask);
    ReportMouse(kind, event.x, event.y);
}

void ReportWheel(const SDL_MouseWheelEvent& event) {
    // One notch is 120. Fractional (smooth) wheels give smaller distances, each of which
    // still counts as at least one step.
#if SDL_VERSION_ATLEAST(2, 0, 18)
    const float notches = event.preciseY;
#else
    const float notches = static_cast<float>(event.y);
#endif
    int distance = static_cast<int>(std::lround(notches * 120.0f));
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
        distance = -distance;
    }
    TwInputWheel(distance);
}

void ReportWindowEvent(const SDL_WindowEvent& event) {
    if (window == nullptr || event.windowID != SDL_GetWindowID(window)) {
        return;
    }
    switch (event.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:  // a resized back buffer holds nothing yet
            TwInputExpose();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            TwInputCloseRequest();
            break;
        case SDL_WINDOWEVENT_MOVED:  // perhaps onto a monitor of another DPI
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            pixelScaleToCheck = true;
            break;
        default:
            break;
    }
}

void Report(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT ||
        event.type == SDL_TEXTEDITING) {
        lastKeyEventTime = TwNow();
    }
    switch (event.type) {
        case SDL_QUIT:  // SIGINT and SIGTERM: the program closes as from its close box
            TwInputCloseRequest();
            break;
        case SDL_WINDOWEVENT:
            ReportWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:  // automatic repeats too
            TwInputKeyDown(PlaceOfKeyDown(event.key.keysym), LayoutLetterOf(event.key.keysym));
            break;
        case SDL_KEYUP:
            TwInputKeyUp(PlaceOfKeyUp(event.key.keysym));
            break;
        case SDL_TEXTINPUT:  // typed and input-method committed text alike
            TwInputText(event.text.text);
            break;
        case SDL_MOUSEMOTION:
            buttonsHeld = event.motion.state;
            ReportMouse(TWMOUSE_MOVE, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ReportMouseButton(event.button);
            break;
        case SDL_MOUSEWHEEL:
            ReportWheel(event.wheel);
            break;
        default:
            break;
    }
}

void Take(const SDL_Event& event) {
    keyDownInPump = keyDownInPump || event.type == SDL_KEYDOWN;
    if (!keyDownInPump && (event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING)) {
        inputMethodSeen = true;
    }
    // SDL sends the text a key typed right after the key.
    if (event.type != SDL_TEXTINPUT) {
        TwInputEndOfKey();
    }
    Report(event);
}

// The event filter: SDL calls it as it makes each event, before it goes on with its pump (on
// X11, after a key and its text, the window's _NET_WM_USER_TIME written to the server, its
// answer read and the connection looked at again). A key and its character reach the core, and
// through the key handler the wire, before all that. Events made on another thread, or outside
// our pump (by a call of ours that resizes the window, say), wait in SDL's queue as before.
int SDLCALL TakeAsMade(void*, SDL_Event* event) {
    if (!takingAsMade || SDL_ThreadID() != pumpThread) {
        return 1;
    }
    Take(*event);
    return 0;
}

void TakeQueued() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        Take(event);
    }
}

// SDL makes the repeats of a held key itself on Wayland, when it pumps.
bool KeyHeldOnWayland() {
    if (display.display == nullptr) {
        return false;
    }
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return std::any_of(keys, keys + count, [](Uint8 down) { return down != 0; });
}

}  // namespace

extern "C" const int TwBackendLinked = 1;

TwPlatformOpenResult TwPlatformOpenWindow(int x, int y, int width, int height, bool doubleBuffer) {
    // One close request per click on the close box, not a second one as SDL_QUIT.
    // By name: older SDL has no macro for it, and closing is ours to decide in any case.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    // A control panel has no business keeping the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    AskForVisibleDrivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return kTwPlatformNoWindow;
    }
    if (!CreateWindowWithContext(x, y, width, height)) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        // A plain window that opens tells that only the OpenGL format was refused.
        SDL_Window* plain = SDL_CreateWindow("Main Window", x, y, width, height, SDL_WINDOW_HIDDEN);
        if (plain == nullptr) {
            return kTwPlatformNoWindow;
        }
        SDL_DestroyWindow(plain);
        return kTwPlatformNoPixelFormat;
    }

    int depthBits = 0;
    int stencilBits = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
    EmitEvent<WindowEvent>(WindowEvents::GlFormatChosen{depthBits, stencilBits});

    // The loop paces itself and draws only on change: a swap must not wait for the display.
    SDL_GL_SetSwapInterval(0);
    if (!doubleBuffer) {
        glDrawBuffer(GL_FRONT);
    }
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    SetInitialGlState(drawableWidth, drawableHeight);
    ApplyPixelScale();
    SDL_StartTextInput();
    display = TwSdlDisplayWaitSource(window);
    SDL_SetEventFilter(TakeAsMade, nullptr);
    return kTwPlatformOpened;
}

void TwPlatformDestroyWindow() {
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

// Takes what one pump brings, so a stream of new events cannot hold us here: first what waits
// in SDL's queue (made before, it comes first), then each event as the pump makes it, then what
// came meanwhile from elsewhere. The cap on timer messages per pump has no counterpart: SDL
// queues no timer messages for us.
void TwPlatformPumpEvents() {
    keyDownInPump = false;
    TakeQueued();
    pumpThread = SDL_ThreadID();
    takingAsMade = true;
    SDL_PumpEvents();
    takingAsMade = false;
    if (pixelScaleToCheck) {
        pixelScaleToCheck = false;
        ApplyPixelScale();
    }
    TakeQueued();
}

bool TwPlatformWaitForEvents(int64_t timeoutTicks, std::span<TwWaitSource> extras) {
    // Xlib may already have read events off the connection (while drawing, say), where polling
    // its descriptor cannot see them: a pump takes them into SDL's queue, for the next pump.
    // Under Windows (Wine above all) a pump is some tens of calls into the system, and the
    // message queue's wait sees what is there: none is needed.
    if (display.readAhead) {
        SDL_PumpEvents();
    }
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
        // Only a look at the other sources, so that the next turn knows which to read.
        TwSystemWait(-1, extras, 0);
        return true;
    }
    int64_t longest = -1;
    if (!display.watched) {
        longest = kBlindWaitTicks;
    } else if ((inputMethodSeen && TwNow() - lastKeyEventTime < kInputMethodWatchTicks) ||
               KeyHeldOnWayland()) {
        longest = kShortWaitTicks;
    }
    if (longest >= 0 && (timeoutTicks < 0 || timeoutTicks > longest)) {
        timeoutTicks = longest;
    }
    if (display.flush != nullptr) {
        display.flush(display.display);
    }
    return TwSystemWait(display.handle, extras, timeoutTicks);
}

void TwPlatformSwapBuffers() {
    glFlush();
    SDL_GL_SwapWindow(window);
}

void TwPlatformGetWindowSize(int& width, int& height) {
    SDL_GL_GetDrawableSize(window, &width, &height);
}

bool TwPlatformHasFocus() {
    return window != nullptr && SDL_GetKeyboardFocus() == window;
}

void TwPlatformSetWindowIcon(int width, int height, const uint32_t* pixels) {
    // SDL copies the pixels; the surface only lends them for the call.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) {
        return;  // a window without its icon works all the same
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void TwPlatformGetPointer(int& x, int& y, int& left, int& middle, int& right) {
    x = 0;
    y = 0;
    left = 0;
    middle = 0;
    right = 0;
    if (window == nullptr) {
        return;
    }
    int screenX = 0;
    int screenY = 0;
    const Uint32 buttons = SDL_GetGlobalMouseState(&screenX, &screenY);
    if (SDL_GetMouseFocus() == window) {
        SDL_GetMouseState(&x, &y);
    } else {
        int windowX = 0;
        int windowY = 0;
        SDL_GetWindowPosition(window, &windowX, &windowY);
        x = screenX - windowX;
        y = screenY - windowY;
    }
    WindowToPanel(x, y);
    left = Pressed(buttons, SDL_BUTTON_LMASK);
    middle = Pressed(buttons, SDL_BUTTON_MMASK);
    right = Pressed(buttons, SDL_BUTTON_RMASK);
}

void TwPlatformShowMessageBox(const char* caption, const char* text) {
    // Without a display SDL would try helper programs that only complain: standard error,
    // written already, is all there is then.
    if (!DisplayAvailable()) {
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, window);
}

void TwPlatformClearFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void TwPlatformSetViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void TwPlatformSetColor(int red, int green, int blue, int alpha) {
    glColor4ub(static_cast<GLubyte>(red), static_cast<GLubyte>(green), static_cast<GLubyte>(blue),
               static_cast<GLubyte>(alpha));
}

// The corners in the order the outline and the fill go round.
void TwPlatformDrawRectangle(int x, int y, int width, int height, bool filled) {
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    const float right = static_cast<float>(x + width);
    const float bottom = static_cast<float>(y + height);
    glBegin(filled ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
    glEnd();
}

void TwPlatformSetRasterPosition(int x, int y) {
    glRasterPos2i(x, y);
}

// A bitmap is drawn in the window's pixels, whatever the projection: at a larger scale the
// glyph itself is made larger, once per glyph and scale.
void TwPlatformDrawGlyph(const unsigned char* glyph) {
    if (pixelScale == 1) {
        glBitmap(16, 24, 0.0f, 0.0f, 16.0f, 0.0f, glyph);
        return;
    }
    static std::vector<std::vector<unsigned char>> scaled(256);
    static int scaledAt = 0;
    if (scaledAt != pixelScale) {
        scaled.assign(256, {});
        scaledAt = pixelScale;
    }
    const size_t code = static_cast<size_t>(glyph - TwGlyph16x24[0]) / sizeof TwGlyph16x24[0];
    if (code >= scaled.size()) {
        return;
    }
    if (scaled[code].empty()) {
        scaled[code] = TwScaledGlyph(glyph, pixelScale);
    }
    const float size = static_cast<float>(16 * pixelScale);
    glBitmap(16 * pixelScale, 24 * pixelScale, 0.0f, 0.0f, size, 0.0f, scaled[code].data());
}

std::string TwPlatformGetClipboardText() {
    if (window == nullptr) {
        return {};
    }
    // On X11 the text comes from its owner, another program, while SDL spins for up to a second:
    // at real-time priority that spin would keep the owner from answering on a single core,
    // and SDL would give up with an empty text and take the clipboard from its owner.
    const TwOrdinarySchedulingScope ordinary;
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

// Attached to our window on X11 and Windows; Wayland offers no way for another program to do
// that.
bool TwPlatformOpenFileChooser(const char* title, const char* startDirectory) {
    return TwStartFileChooser(title, startDirectory, TwSdlNativeWindowHandle(window));
}

bool TwPlatformFileChooserOpen() {
    return TwFileChooserRunning();
}

bool TwPlatformFileChooserAnswer(std::string& path) {
    return TwFileChooserEnded(path);
}

void TwPlatformCloseFileChooser() {
    TwStopFileChooser();
}

intptr_t TwPlatformFileChooserWaitHandle() {
    return TwFileChooserWaitHandle();
}
