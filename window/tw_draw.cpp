// Drawing for the program: the backend draws, so nothing above window/ touches OpenGL.
#include "tw_internal.h"
#include "window/tw.h"

void TwClearFrame() {
    TwPlatformClearFrame();
}

void TwSetViewport(int x, int y, int width, int height) {
    TwPlatformSetViewport(x, y, width, height);
}

void TwSetColor(int red, int green, int blue, int alpha) {
    TwPlatformSetColor(red, green, blue, alpha);
}

void TwDrawRectangle(int x, int y, int width, int height) {
    TwPlatformDrawRectangle(x, y, width, height, false);
}

void TwFillRectangle(int x, int y, int width, int height) {
    TwPlatformDrawRectangle(x, y, width, height, true);
}
