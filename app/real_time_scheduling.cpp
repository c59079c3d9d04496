/*
 * Asks for real-time scheduling and emits the outcome as an application event.
 */
#include "app/real_time_scheduling.h"

#include "app/app_events.h"
#include "clock/realtime.h"
#include "events/event_channel.h"

void UseRealTimeSchedulingForTheLoop() {
    EmitEvent<AppEvent>(AppEvents::RealTimeScheduling{TwUseRealTimeScheduling()});
}
