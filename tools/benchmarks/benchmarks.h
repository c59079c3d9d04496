// The measurements; each prints its figures and verdicts and returns whether every budget held.
#pragma once

#include <string>

#include "bench_report.h"
#include "bench_rig.h"

// Launch to "Raw Sampling Mode", `runs` times, against the waits the port and the link impose.
bool BenchStartup(BenchDisplay& display, bool pulseDevice, int runs);
// X key event to the code at the transceiver and to the program's write, in blocks alternating
// with its floor, bare-x-client (a process of its own taking the same key events in a window
// of its own, writing each press's command and recording its write as the program does); the
// write against the floor's; gaps of queued events; gaps of held-key repeats.
bool BenchLatencyAndPacing(BenchDisplay& display, bool pulseDevice, int samples);
// --headless without and with --web, the two at once: a kernel keyboard's event (through a
// FIFO) to each program's write and to the code at the transceiver, in blocks taking turns with
// their one floor, bare-relay (a process of its own that reads the same records from a FIFO and
// writes each press's command, recording its write as the program does); the writes against
// the floor's.
bool BenchHeadless(BenchDisplay& display, bool pulseDevice, int samples);
// --type making a 16 MiB text ready: its peak memory against the file's size, its time against
// iconv(1) decoding the same file.
bool BenchPrepare(const std::string& emulator);
// The web page: a live-keys frame on the WebSocket to the port write, against a kernel
// keyboard's event to the write in the same run; then a keydown in Debian's chromium (driven by
// Playwright) to the write and to the code at the transceiver.
bool BenchWebLatency(BenchDisplay& display, bool pulseDevice, int samples);
// A 500-character text typed by PASTE, against the schedule of one step per 50 ms.
bool BenchTyping(BenchDisplay& display, bool pulseDevice);
// What --headless holds: a kernel keyboard flooded for 10 s (peak resident memory, a key
// struck after it heard, nothing left held) and eight 1 MiB texts posted to the web panel at
// once (peak resident memory).
bool BenchMemory();
