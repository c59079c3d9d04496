// A library between a program and the framework's core, for the link-order test.
#pragma once

// Opens the window, pumps once and answers the first TwCheckExposure.
int LinkProbeOpenAndCheckExposure();
