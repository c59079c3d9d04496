// fm77av-bench: runs the real program under its own Xvfb display against the simulated
// transceiver and prints start-up time, key latency, pacing and typing time against their
// budgets. Exit status 0 when every budget held, 1 when one did not, 2 when a run failed.
// headless measures --headless's latency from a kernel keyboard's event instead (no display),
// without and with --web.
// prepare measures --type making a 16 MiB text ready (memory and time; no display).
// memory what --headless holds under a flood of keys and of web uploads (no display).
// web, only when asked, from a keydown in the web page (Debian's chromium through Playwright).
//   fm77av-bench [startup] [latency] [typing] [headless] [prepare] [memory] [web]
//                [--code | --pulse] [--runs N]
//                [--samples N]
//                [--emulator PROGRAM]   (default: the fm77av-keyboard of this build) [--load]
//                [--confirm-delay MS]
// --load runs one busy loop per core beside the programs, for the figures under full load.
// --confirm-delay makes the simulator hold each confirmation MS ms, as an adapter's latency
// timer does; the budgets stay those of an adapter that answers at once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "cpu_load.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool startup = false, latency = false, typing = false, headless = false, prepare = false;
    bool memory = false, web = false;
    std::vector<bool> kinds = {false, true};  // code device, pulse device
    int runs = 5, samples = 300;
    bool load = false;
    int confirmDelayMs = 0;
    std::string emulator;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "startup") {
            startup = true;
        } else if (argument == "latency") {
            latency = true;
        } else if (argument == "typing") {
            typing = true;
        } else if (argument == "headless") {
            headless = true;
        } else if (argument == "prepare") {
            prepare = true;
        } else if (argument == "memory") {
            memory = true;
        } else if (argument == "web") {
            web = true;
        } else if (argument == "--code") {
            kinds = {false};
        } else if (argument == "--pulse") {
            kinds = {true};
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--emulator" && i + 1 < argc) {
            emulator = argv[++i];
        } else if (argument == "--load") {
            load = true;
        } else if (argument == "--confirm-delay" && i + 1 < argc) {
            confirmDelayMs = std::clamp(std::atoi(argv[++i]), 0, 10000);
        } else if (argument == "--samples" && i + 1 < argc) {
            samples = std::max(10, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "Usage: fm77av-bench [startup] [latency] [typing] [headless] [prepare]"
                         " [memory] [web] [--code | --pulse]"
                         " [--runs N] [--samples N] [--emulator PROGRAM] [--load]"
                         " [--confirm-delay MS]\n");
            return 2;
        }
    }
    if (!startup && !latency && !typing && !headless && !prepare && !memory && !web) {
        startup = latency = typing = headless = prepare = memory = true;
    }

    BenchDisplay display;
    if (!emulator.empty()) {
        display.emulatorPath = emulator;
    }
    display.confirmDelayMs = confirmDelayMs;
    // --headless alone needs no display.
    if ((startup || latency || typing) && !display.Start()) {
        std::fprintf(stderr, "fm77av-bench: no Xvfb display with the XTest extension\n");
        return 2;
    }
    CpuLoad busyLoops;
    if (load) {
        std::printf("under load: %d busy loops, one per core\n", busyLoops.Start());
    }
    bool met = true;
    if (prepare) {
        met = BenchPrepare(display.emulatorPath) && met;
    }
    for (bool pulse : kinds) {
        if (startup) {
            met = BenchStartup(display, pulse, runs) && met;
        }
        if (latency) {
            met = BenchLatencyAndPacing(display, pulse, samples) && met;
        }
        if (typing) {
            met = BenchTyping(display, pulse) && met;
        }
        if (web) {
            met = BenchWebLatency(display, pulse, samples) && met;
        }
        if (headless) {
            met = BenchHeadless(display, pulse, samples) && met;
        }
    }
    if (memory) {
        met = BenchMemory() && met;
    }
    std::printf("\n%s\n", met ? "every budget held" : "a budget was missed (or a run failed)");
    return met ? 0 : 1;
}
