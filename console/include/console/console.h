// The console: where the program says what happens. Two kinds of lines go there: traffic lines,
// which follow every key stroke (the characters typed, the bytes sent, byte dumps, the
// heartbeat) and which the quiet switch (-q) leaves out; and every other line, printed always.
// The console sink (app/) asks the switch for each traffic line.
#pragma once

// Whether traffic lines are left out; off unless the program is started with -q.
void SetConsoleQuiet(bool quiet);
bool ConsoleQuiet();
