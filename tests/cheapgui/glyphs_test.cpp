// The linked glyph table's layout (its blanks and distinct shapes are checked when it compiles).
#include <gtest/gtest.h>

#include "glyphs16x24.h"

namespace {

TEST(Glyphs, FillerBytesAreZero) {
    for (int code = 0; code < 256; ++code) {
        for (int row = 0; row < 24; ++row) {
            EXPECT_EQ(TwGlyph16x24[code][row * 4 + 2], 0) << code;
            EXPECT_EQ(TwGlyph16x24[code][row * 4 + 3], 0) << code;
        }
    }
}

TEST(Glyphs, RowsRunBottomUpWithTheLeftmostPixelInBitSeven) {
    // 'L': the stem in columns 2-3 above a foot of columns 2-13 on the two lowest ink rows,
    // which stand 5 and 6 rows above the cell's bottom.
    const unsigned char* glyph = TwGlyph16x24[static_cast<unsigned char>('L')];
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(glyph[row * 4], 0) << row;
        EXPECT_EQ(glyph[row * 4 + 1], 0) << row;
    }
    for (int row = 5; row <= 6; ++row) {
        EXPECT_EQ(glyph[row * 4], 0x3F) << row;
        EXPECT_EQ(glyph[row * 4 + 1], 0xFC) << row;
    }
    for (int row = 7; row <= 20; ++row) {
        EXPECT_EQ(glyph[row * 4], 0x30) << row;
        EXPECT_EQ(glyph[row * 4 + 1], 0x00) << row;
    }
    for (int row = 21; row < 24; ++row) {
        EXPECT_EQ(glyph[row * 4], 0) << row;
    }
}

}  // namespace
