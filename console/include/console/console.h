// The console: where the program says what happens. Two kinds of lines go there: traffic lines,
// which follow every key stroke (the characters typed, the bytes sent, byte dumps, the
// heartbeat) and which the quiet switch (-q) leaves out; and every other line, printed always.
// The console sink (app/) asks the switch for each traffic line.
#pragma once

// Whether traffic lines are left out; off unless the program is started with -q.
void SetConsoleQuiet(bool quiet);
bool ConsoleQuiet();

// The loop writes the console once a turn, after the turn's work on the wire: while it holds
// the console, FlushConsoleOutput leaves the text in standard output's buffer, and
// ReleaseConsole sends it all at once.
void HoldConsole();
void ReleaseConsole();
// Sends standard output's text now, unless the console is held.
void FlushConsoleOutput();
