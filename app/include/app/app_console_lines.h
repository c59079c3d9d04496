// The application's events as the console has always shown them, letter for letter.
#pragma once

#include <string>

#include "app/app_events.h"
#include "events/event_channel.h"

// The console line of `event` with its line end, or empty for an event the console does not
// show (the panel's status, a reset).
std::string AppConsoleLine(const AppEvent& event);
// Whether the line is a traffic line, which the quiet switch leaves out (the heartbeat).
bool IsAppTrafficLine(const AppEvent& event);

// Prints the application's events on standard output while it lives.
class AppConsoleSink {
  public:
    AppConsoleSink();

  private:
    EventChannel<AppEvent>::Subscription subscription;
};
