// Real-time scheduling for the loop's thread: pacing holds under load only when the loop is
// woken on time.
#pragma once

// Asks for it where the system grants it, and says which way it went
// (AppEvents::RealTimeScheduling). Call it on the thread that runs RunApp, before the loop.
void UseRealTimeSchedulingForTheLoop();
