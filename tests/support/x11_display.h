// An Xvfb display for end-to-end tests, and the few things tests ask of the X server directly:
// finding our window, its client geometry, a close request as a window manager sends it, and
// the window's pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;  // client area, in root coordinates
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool SavePpm(const std::string& path) const;
};

class XvfbDisplay {
  public:
    XvfbDisplay();
    ~XvfbDisplay();
    bool Started() const { return started; }
    const std::string& Name() const { return name; }  // ":93"
    std::string EnvEntry() const { return "DISPLAY=" + name; }

    // The id of the top-level window titled `title`, waiting up to timeoutMs; 0 if none.
    unsigned long FindWindow(const std::string& title, int timeoutMs);
    bool GetGeometry(unsigned long window, WindowGeometry& geometry);
    // Sends WM_DELETE_WINDOW, as a window manager does for the close button.
    bool RequestClose(unsigned long window);
    bool Capture(unsigned long window, Screenshot& shot);
    // The whole screen, for a window larger than the screen (which Capture cannot take).
    bool CaptureScreen(Screenshot& shot);
    // The window's _NET_WM_ICON: width, height, then the pixels as 0xAARRGGBB; empty if none.
    std::vector<uint32_t> Icon(unsigned long window);

  private:
    struct Connection;
    ChildProcess server;
    std::string name;
    bool started = false;
    std::unique_ptr<Connection> connection;
};
