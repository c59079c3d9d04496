/*
 * Starts an Xvfb server as a child process and talks to it over one Xlib connection. The
 * constructor reads the display number from the server's output and opens the connection, and the
 * other requests go through it. FindWindow supplies the window ids that the geometry, close, icon
 * and capture calls take. Except for FindWindow, those calls use the connection unchecked, so a
 * test must see Started() return true first.
 */
#include "support/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#include "support/wait_until.h"

// Owns the Xlib connection and keeps Xlib's types out of the header. The pointer stays null until
// an XOpenDisplay succeeds, hence the check before closing.
struct XvfbDisplay::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display)
            XCloseDisplay(display);
    }
};

namespace {

// Windows come and go while a test looks at them (a dialog closes, the program ends): a request
// on a window that just vanished is no reason to end the test process, as Xlib's default does.
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib ignores this value. The failed request still shows in its own result, such as a zero
    // status or a null image, and the callers test that.
    return 0;
}

// Searches depth first below root, which is not itself compared, and returns the first window
// whose name equals the title exactly, or 0.
unsigned long FindByName(Display* display, Window root, const std::string& title) {
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished since its parent was listed fails here and counts as having no match
    // below it.
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* windowName = nullptr;
        if (XFetchName(display, children[i], &windowName) && windowName) {
            if (title == windowName)
                found = children[i];
            XFree(windowName);
        }
        if (!found)
            found = FindByName(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
    // Xvfb picks a free display number itself and writes it to its standard output, so tests
    // running side by side never share a display.
    if (!server.Start(
            {"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"})) {
        return;
    }
    // The position returned lies just past the newline: for "93\n" it is 3, and the cut at end - 1
    // below leaves "93", so the name is ":93".
    size_t end = server.WaitForOutput("\n", 20000);
    if (end == std::string::npos) {
        return;
    }
    name = ":" + server.Output().substr(0, end - 1);
    // The handler holds for the whole process, not for one connection, so it is in place before
    // the first one opens.
    XSetErrorHandler(IgnoreXError);
    connection = std::make_unique<Connection>();
    // Xvfb names the display once it listens; a refused first connection is tried again.
    started = WaitUntil(
        [&] {
            // The wait also ends when the server has exited, since further tries would be
            // pointless. WaitUntil then returns true with no connection, which is why started is
            // combined with the pointer afterwards.
            connection->display = XOpenDisplay(name.c_str());
            return connection->display != nullptr || !server.Running();
        },
        5000);
    started = started && connection->display != nullptr;
}

XvfbDisplay::~XvfbDisplay() {
    // The connection closes while the server still runs. With the server gone first, Xlib would
    // meet an I/O error, and its default answer to that is to exit the process.
    connection.reset();
    server.Signal(15);
    int status = 0;
    server.WaitForExit(5000, status);
}

unsigned long XvfbDisplay::FindWindow(const std::string& title, int timeoutMs) {
    // Without a started server the connection may be null, so this check comes before the first
    // use of it.
    if (!started)
        return 0;
    Display* display = connection->display;
    unsigned long window = 0;
    WaitUntil(
        [&] { return (window = FindByName(display, DefaultRootWindow(display), title)) != 0; },
        timeoutMs);
    return window;
}

bool XvfbDisplay::GetGeometry(unsigned long window, WindowGeometry& geometry) {
    Display* display = connection->display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    Window child;
    int rootX = 0, rootY = 0;
    // The attributes give a position relative to the parent window, which may be a window
    // manager's frame. Translating the window's own corner (0, 0) gives root coordinates whatever
    // the nesting.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    geometry = {rootX, rootY, attributes.width, attributes.height};
    return true;
}

bool XvfbDisplay::RequestClose(unsigned long window) {
    Display* display = connection->display;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means the payload is read as the longs in data.l: the protocol's atom, then a
    // timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask and no propagation, the event goes to the client that created the
    // window.
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request, and no later call here may push it out. The status
    // returned does not say that the program has acted on it.
    XFlush(display);
    return sent != 0;
}

std::vector<uint32_t> XvfbDisplay::Icon(unsigned long window) {
    Display* display = connection->display;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<uint32_t> icon;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Format 32 comes as longs, whatever their size.
        const long* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            icon.push_back(static_cast<uint32_t>(values[i]));
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return icon;
}

bool XvfbDisplay::Capture(unsigned long window, Screenshot& shot) {
    Display* display = connection->display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    // The X server refuses an image of a window that is not wholly on the screen. The error
    // handler lets that pass, and the null image makes Capture return false.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            shot.pixels[static_cast<size_t>(y) * shot.width + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return true;
}

bool XvfbDisplay::CaptureScreen(Screenshot& shot) {
    return Capture(DefaultRootWindow(connection->display), shot);
}

bool Screenshot::SavePpm(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Binary PPM: a text header, then three bytes a pixel in the order red, green, blue. 0x102030
    // is written as 10 20 30.
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (uint32_t pixel : pixels) {
        unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                static_cast<unsigned char>(pixel >> 8),
                                static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    // Closing flushes what is still buffered, so a disk that fills up at the end shows here.
    return std::fclose(file) == 0;
}
