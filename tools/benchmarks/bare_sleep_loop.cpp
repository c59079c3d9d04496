// The yardstick for the idle benchmark: a loop that does nothing but sleep 1 ms per turn,
// as the program's main loop does when nothing happens. On Windows it raises the timer's
// resolution as the program does, or a 1 ms sleep would last a whole 15.6 ms tick.
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

int main() {
    timeBeginPeriod(1);
    for (;;) {
        Sleep(1);
    }
}
#else
#include <time.h>

int main() {
    const timespec oneMs = {0, 1000000};
    for (;;) {
        nanosleep(&oneMs, nullptr);
    }
}
#endif
