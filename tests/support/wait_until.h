// Waiting in real time for something no descriptor announces (a window appearing, a pixel, the
// owner of the clipboard): the condition is tried again until it holds or the time is up.
#pragma once

#include <functional>

// Tries `condition` every `pollMs` until it holds (true) or `timeoutMs` of real time have passed
// (false, after one last try).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 20);
