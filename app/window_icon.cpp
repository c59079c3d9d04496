// The window's icon as pixel art, one character a pixel, in the colours of the installed SVG:
//   '.' clear   '#' the keyboard's edge   'b' its body   'k' a key
//   'r' the infrared diode   'o' the waves it sends
#include "app/window_icon.h"

#include <cstddef>

namespace {

// clang-format off
constexpr const char* kArt[kWindowIconSize] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "..................oooooooo......",
    ".................o........o.....",
    "................o..oooooo..o....",
    "...................o....o.......",
    "......................o.........",
    ".....................ooo........",
    "....................rrrrr.......",
    "....................rrrrr.......",
    "..##########################....",
    ".#bbbbbbbbbbbbbbbbbbbbbbbbbb#...",
    "#bbbbbbbbbbbbbbbbbbbbbbbbbbbb#..",
    "#bkkbkkbkkbkkbkkbkkbkkbkkbkkb#..",
    "#bkkbkkbkkbkkbkkbkkbkkbkkbkkb#..",
    "#bbbbbbbbbbbbbbbbbbbbbbbbbbbb#..",
    "#bbkkbkkbkkbkkbkkbkkbkkbkkbbb#..",
    "#bbkkbkkbkkbkkbkkbkkbkkbkkbbb#..",
    "#bbbbbbbbbbbbbbbbbbbbbbbbbbbb#..",
    "#bbbkkbkkbkkbkkbkkbkkbkkbkkbb#..",
    "#bbbkkbkkbkkbkkbkkbkkbkkbkkbb#..",
    "#bbbbbbbbbbbbbbbbbbbbbbbbbbbb#..",
    "#bbbbbbkkkkkkkkkkkkkkkkbbbbbb#..",
    "#bbbbbbkkkkkkkkkkkkkkkkbbbbbb#..",
    "#bbbbbbbbbbbbbbbbbbbbbbbbbbbb#..",
    ".#bbbbbbbbbbbbbbbbbbbbbbbbbb#...",
    "..##########################....",
    "................................",
    "................................",
    "................................",
};
// clang-format on

uint32_t Colour(char pixel) {
    // The top byte is FF for each drawn colour and 00 for clear, so it alone tells drawn pixels
    // from background.
    switch (pixel) {
        case '#':
            return 0xFF111114;
        case 'b':
            return 0xFF34343A;
        case 'k':
            return 0xFFE4E0D4;
        case 'r':
            return 0xFFB01E12;
        case 'o':
            return 0xFFE8412C;
        default:
            // Takes '.' and also a character outside the legend: a mistyped letter in the art
            // leaves a clear hole, not an error.
            return 0x00000000;
    }
}

}  // namespace

// Pixels run row by row from the top left with no padding, so column x of row y is at y *
// kWindowIconSize + x. The '#' that opens row 14, counted from 0, is at 14 * kWindowIconSize.
std::vector<uint32_t> WindowIconPixels() {
    std::vector<uint32_t> pixels;
    // Reserving the full square first means the pushes below never reallocate.
    pixels.reserve(static_cast<size_t>(kWindowIconSize) * kWindowIconSize);
    for (const char* row : kArt) {
        for (int x = 0; x < kWindowIconSize; ++x) {
            // The loop goes by kWindowIconSize, not by the string's end, so each row of the art
            // must have at least that many characters; a shorter one would be read past its end.
            pixels.push_back(Colour(row[x]));
        }
    }
    return pixels;
}
