// The speed a port is set to: the one asked for, or else the fastest of the usual speeds the
// driver takes. Shared by the platforms; each supplies the call that sets one speed.
#pragma once

#include <cstdint>
#include <functional>

// `trySpeed` sets the line to one speed and says whether the driver took it. Tells of the
// fallback and of each refused fallback speed (SpeedFallbackStarted, SpeedRefused).
void ApplyLineSpeed(int32_t baudRate, const std::function<bool(int)>& trySpeed);
