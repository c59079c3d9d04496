// The console lines of typing over the socket, at the instance: the same habits as the
// application's console sink (paths and reasons from outside escaped, printed always).
#pragma once

#include <string>

#include "events/event_channel.h"
#include "typeservice/type_service_events.h"

std::string ConsoleTextOf(const TypeServiceEvent& event);

class TypeServiceConsole {
  public:
    TypeServiceConsole();

  private:
    EventChannel<TypeServiceEvent>::Subscription subscription;
};
