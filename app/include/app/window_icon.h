// The window's icon, as the window system shows it in the task bar and the window list: the
// installed icon's dark keyboard with its infrared diode, drawn small.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kWindowIconSize = 32;

// kWindowIconSize x kWindowIconSize pixels, 0xAARRGGBB, row by row from the top.
std::vector<uint32_t> WindowIconPixels();
