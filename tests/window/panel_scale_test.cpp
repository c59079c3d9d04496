// Positions in a window that a window manager resized, back in the pixels of the panel that is
// stretched over it.
#include <gtest/gtest.h>

#include "tw_internal.h"

namespace {

TEST(WindowToPanel, FollowsTheStretchOfTheDrawing) {
    struct Case {
        int position, windowSize, panelSize, panel;
    };
    const Case cases[] = {
        {72, 640, 640, 72},     // the size it was opened with: unchanged
        {112, 1000, 640, 71},   // CAPS's centre (72) drawn at 112.5 in a 1000 wide window
        {999, 1000, 640, 639},  // the last pixel is the panel's last
        {47, 300, 480, 75},     // a smaller window
        {-10, 1280, 640, -5},   // outside the window, left of it
        {-1, 1280, 640, -1},   {100, 0, 640, 100},  // a size not known (yet)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwWindowToPanel(c.position, c.windowSize, c.panelSize), c.panel)
            << c.position << " in " << c.windowSize;
    }
}

// Windows' scale settings (100 % to 300 %) as the whole factor the panel is drawn at.
TEST(PixelScale, IsTheNearestWholeFactorHalvesUp) {
    const struct {
        int dpi, scale;
    } cases[] = {{0, 1},   {96, 1},  {120, 1}, {143, 1}, {144, 2},
                 {168, 2}, {192, 2}, {240, 3}, {288, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(TwPixelScaleForDpi(c.dpi), c.scale) << c.dpi;
    }
}

// Each pixel becomes a square of scale x scale pixels, rows still from the bottom and padded to
// 4 bytes, as glBitmap reads them.
TEST(PixelScale, AGlyphDrawnLargerKeepsEveryPixelInPlace) {
    unsigned char glyph[96] = {};
    glyph[0] = 0x80;           // bottom row, leftmost pixel
    glyph[23 * 4 + 1] = 0x01;  // top row, rightmost pixel
    for (const int scale : {2, 3}) {
        const std::vector<unsigned char> big = TwScaledGlyph(glyph, scale);
        const int stride = (2 * scale + 3) / 4 * 4;
        ASSERT_EQ(big.size(), static_cast<size_t>(stride * 24 * scale)) << scale;
        auto lit = [&](int row, int column) {
            return (big[static_cast<size_t>(row * stride + column / 8)] & (0x80 >> (column % 8))) !=
                   0;
        };
        int count = 0;
        for (int row = 0; row < 24 * scale; ++row) {
            for (int column = 0; column < 16 * scale; ++column) {
                count += lit(row, column) ? 1 : 0;
            }
        }
        EXPECT_EQ(count, 2 * scale * scale) << scale;
        EXPECT_TRUE(lit(0, 0) && lit(scale - 1, scale - 1)) << scale;
        EXPECT_TRUE(lit(24 * scale - 1, 16 * scale - 1) && lit(23 * scale, 15 * scale)) << scale;
    }
}

}  // namespace
