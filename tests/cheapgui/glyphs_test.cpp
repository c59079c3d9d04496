// The linked glyph table: its layout, its blanks, and one distinct shape per printable code.
#include <gtest/gtest.h>

#include <cstring>

#include "window/glyphs16x24.h"

namespace {

bool IsBlank(int code) {
    for (unsigned char byte : TwGlyph16x24[code]) {
        if (byte != 0) {
            return false;
        }
    }
    return true;
}

TEST(Glyphs, SpaceAndNonPrintablesAreBlank) {
    for (int code = 0; code < 256; ++code) {
        bool printable = code > 0x20 && code < 0x7F;
        EXPECT_NE(IsBlank(code), printable) << "code " << code;
    }
}

TEST(Glyphs, PrintablesAreDistinct) {
    for (int first = 0x21; first < 0x7F; ++first) {
        for (int second = first + 1; second < 0x7F; ++second) {
            EXPECT_NE(std::memcmp(TwGlyph16x24[first], TwGlyph16x24[second], 96), 0)
                << char(first) << " and " << char(second);
        }
    }
}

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
