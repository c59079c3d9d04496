// A library that uses the framework's core alone, as every library but the program does.
#include "link_probe.h"

#include "window/tw.h"

int LinkProbeOpenAndCheckExposure() {
    TwOpenWindow(0, 0, 640, 480, true);
    TwPollEvents();
    return TwCheckExposure();
}
