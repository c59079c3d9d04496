// What systemd is told of a headless instance run as a service (Type=notify): ready once it
// runs, then a status line that follows the transceiver ("Ready on /dev/ttyUSB0", or what it
// waits for), shown by `systemctl status`; stopping when it ends. Outside systemd nothing is
// sent.
#pragma once

#include <optional>
#include <string>

#include "app/app_events.h"
#include "events/event_channel.h"

// The status line an application event leaves, or none for an event that changes nothing.
std::optional<std::string> ServiceStatusOf(const AppEvent& event);

class ServiceStatus {
  public:
    // Tells systemd the instance is ready, looking for its transceiver.
    ServiceStatus();
    // Tells it the instance is stopping.
    ~ServiceStatus();
    ServiceStatus(const ServiceStatus&) = delete;
    ServiceStatus& operator=(const ServiceStatus&) = delete;

  private:
    EventChannel<AppEvent>::Subscription subscription;
};
