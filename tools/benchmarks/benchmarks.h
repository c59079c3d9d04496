// The measurements; each prints its figures and verdicts and returns whether every budget held.
#pragma once

#include "bench_report.h"
#include "bench_rig.h"

// Launch to "Raw Sampling Mode", `runs` times, against the waits the port and the link impose.
bool BenchStartup(BenchDisplay& display, bool pulseDevice, int runs);
// The same key events taken by a bare X client that writes one byte to a pseudo-terminal: the
// least the rig itself takes. Fills `floor`; false when the rig could not be set up.
bool BenchRigFloor(BenchDisplay& display, int samples, Summary& floor);
// X key event to the code at the transceiver, also as the part above the rig's floor (when
// measured); gaps of queued events; gaps of held-key repeats.
bool BenchLatencyAndPacing(BenchDisplay& display, bool pulseDevice, int samples,
                           const Summary* floor);
// --headless: the same records taken by a bare relay from a FIFO to a pseudo-terminal, the
// least that rig takes (fills `floor`); then a kernel keyboard's event (through a FIFO) to the
// code at the transceiver, also as the part above that floor.
bool BenchHeadlessFloor(int samples, Summary& floor);
bool BenchHeadlessLatency(BenchDisplay& display, bool pulseDevice, int samples,
                          const Summary* floor);
// A 500-character text typed by PASTE, against the schedule of one step per 50 ms.
bool BenchTyping(BenchDisplay& display, bool pulseDevice);
// What --headless holds: a kernel keyboard flooded for 10 s (peak resident memory, a key
// struck after it heard, nothing left held) and eight 1 MiB texts posted to the web panel at
// once (peak resident memory).
bool BenchMemory();
