// The yardstick for the idle benchmark: a loop that does nothing but sleep 1 ms per turn,
// as the program's main loop does when nothing happens.
#include <time.h>

int main() {
    const timespec oneMs = {0, 1000000};
    for (;;) {
        nanosleep(&oneMs, nullptr);
    }
}
