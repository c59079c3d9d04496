// The measurements; each prints its figures and verdicts and returns whether every budget held.
#pragma once

#include "bench_rig.h"

// Launch to "Raw Sampling Mode", `runs` times, against the waits the port and the link impose.
bool BenchStartup(BenchDisplay& display, bool pulseDevice, int runs);
// X key event to the code at the transceiver; gaps of queued events; gaps of held-key repeats.
bool BenchLatencyAndPacing(BenchDisplay& display, bool pulseDevice, int samples);
// A 500-character text typed by PASTE, against the schedule of one step per 50 ms.
bool BenchTyping(BenchDisplay& display, bool pulseDevice);
