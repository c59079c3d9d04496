// The 16 x 24 bitmap font: 256 glyphs indexed by the unsigned byte value, each 24 rows of
// 4 bytes, bottom row first; bytes 0 and 1 hold the 16 pixels (bit 7 of byte 0 leftmost),
// bytes 2 and 3 are filler. The layout glBitmap reads with the default unpack alignment.
#pragma once

extern const unsigned char TwGlyph16x24[256][96];
