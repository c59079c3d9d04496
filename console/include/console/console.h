// The console: where the program says what happens. Two kinds of lines go there: traffic lines,
// which follow every key stroke (the characters typed, the bytes sent, byte dumps, the
// heartbeat) and which the quiet switch (-q) leaves out; and every other line, printed always,
// which needs nothing from here.
#pragma once

// Whether traffic lines are left out; off unless the program is started with -q.
void SetConsoleQuiet(bool quiet);
bool ConsoleQuiet();

// printf for one traffic line (or a piece of one): nothing is printed while quiet.
void TrafficPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
