// Bitmap text: one 16 x 24 glyph per byte, side by side from the raster position.
#include "glyphs16x24.h"
#include "tw_internal.h"
#include "window/tw.h"

void TwDrawText16x24(const char* text) {
    if (text == nullptr) {
        return;
    }
    for (const auto* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0; ++byte) {
        TwPlatformDrawGlyph(TwGlyph16x24[*byte]);
    }
}

// The position is set after the colour, as OpenGL takes the text's colour with it.
void TwDrawText16x24At(int x, int y, const char* text) {
    TwPlatformSetRasterPosition(x, y);
    TwDrawText16x24(text);
}
