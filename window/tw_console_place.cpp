#include "tw_console_place.h"

#include <algorithm>

namespace {

// `start` moved so that `length` from it ends inside [low, high), but never before `low`.
int Inside(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

}  // namespace

void TwPlaceConsole(const TwScreenRect& panel, const TwScreenRect& console,
                    const TwScreenRect& work, int& x, int& y) {
    if (panel.right + console.Width() <= work.right) {
        x = panel.right;
        y = Inside(panel.top, console.Height(), work.top, work.bottom);
        return;
    }
    x = Inside(panel.left, console.Width(), work.left, work.right);
    y = Inside(panel.bottom, console.Height(), work.top, work.bottom);
}
