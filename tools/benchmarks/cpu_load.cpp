/*
 * Forks spinning children and keeps their ids, so that the destructor can kill and reap them.
 */
#include "cpu_load.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

int CpuLoad::Start() {
    // hardware_concurrency may return 0 when the number is unknown; one child then runs.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Spins until killed; the volatile keeps the loop from being optimised away.
            volatile unsigned long turns = 0;
            for (;;) {
                turns = turns + 1;
            }
        }
        // A failed fork's -1 must stay out of the list: kill with -1 signals every process it may.
        if (child > 0) {
            children.push_back(child);
        }
    }
    return static_cast<int>(children.size());
}

CpuLoad::~CpuLoad() {
    for (const pid_t child : children) {
        kill(child, SIGKILL);
    }
    for (const pid_t child : children) {
        waitpid(child, nullptr, 0);
    }
}
