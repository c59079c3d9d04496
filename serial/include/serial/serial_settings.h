// The line settings a serial port is opened with. Keep leaves the port's current setting as it
// is; the other choices mean what their names say.
#pragma once

#include <cstdint>

enum class SerialDataBits : int32_t { Keep = 0, Seven = 1, Eight = 2 };
enum class SerialStopBits : int32_t { Keep = 0, One = 1, OneAndAHalf = 2, Two = 3 };
enum class SerialParity : int32_t { Keep = 0, None = 1, Even = 2, Odd = 3, Mark = 4, Space = 5 };
// CtsHandshake: output waits for CTS; XonXoff: software flow control both ways.
enum class SerialFlowControl : int32_t { Keep = 0, None = 1, CtsHandshake = 2, XonXoff = 3 };
