// The console lines of the front ends above the application: the kernel keyboards' (found,
// lost, the layout, each command chord) and the type socket's (its clients' texts), letter for
// letter, printed by the one console sink once it follows them.
#pragma once

#include "app/console_sink.h"
#include "headless/headless_events.h"
#include "typeservice/type_service_events.h"

ConsoleText ConsoleTextOf(const HeadlessEvent& event);
ConsoleText ConsoleTextOf(const TypeServiceEvent& event);

// The sink prints these front ends' lines too.
inline void FollowFrontEndLines(ConsoleSink& sink) {
    sink.Follow<HeadlessEvent>(&ConsoleTextOf);
    sink.Follow<TypeServiceEvent>(&ConsoleTextOf);
}
