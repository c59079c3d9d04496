// Where the console window goes beside the panel (window/ only; Windows moves its console by
// it). Rectangles as the system gives them: right and bottom just outside.
#pragma once

struct TwScreenRect {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The console's new top-left corner, inside the monitor's work area (the screen without the
// taskbar): right of the panel, its top level with the panel's, when it fits there; else below
// the panel as far as the work area lets it, over the panel's lower edge if it must. A console
// larger than the work area keeps its top-left corner on it.
void TwPlaceConsole(const TwScreenRect& panel, const TwScreenRect& console,
                    const TwScreenRect& work, int& x, int& y);
