// FM77AV_SEND_TIMES=FILE records each command written to the transceiver as "<ms> <bytes>
// <first byte in hex>", by the clock that paces the keys, for fm77av-bench's pacing figures.
#pragma once

#include "irlink/ir_link.h"

void RecordSendTimesIfAsked(IrLink& link);
