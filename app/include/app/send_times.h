// The pacing's record for the benchmarks and the timing tests: each command written to the
// transceiver with the time it left, by the program's own clock.
#pragma once

#include "irlink/ir_link.h"

// With FM77AV_SEND_TIMES=FILE, each command `link` writes is recorded in FILE as "<ms> <bytes>
// <first byte in hex>", by the clock that paces the keys; a FILE that cannot be created is
// said on the console.
void RecordSendTimesIfAsked(IrLink& link);
