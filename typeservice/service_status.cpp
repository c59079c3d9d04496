/*
 * Puts the application's events into one-line status texts for systemd. ServiceStatusOf does the
 * wording alone and has no side effects, while a ServiceStatus object does the telling: ready when
 * it is made, a new status at each event that has a text, stopping when it is destroyed. It has to
 * live as long as the service runs, since its subscription goes with it.
 */
#include "typeservice/service_status.h"

#include <systemd/sd-daemon.h>

#include <type_traits>

namespace {

// The 0 keeps the notify socket's variable in the environment, so later calls still reach systemd;
// started without one, sd_notify does nothing.
void Notify(const std::string& state) {
    sd_notify(0, state.c_str());
}

}  // namespace

std::optional<std::string> ServiceStatusOf(const AppEvent& event) {
    using namespace AppEvents;
    return std::visit(
        [](const auto& e) -> std::optional<std::string> {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ReadyOnPort>) {
                return "Ready on " + e.path;
            } else if constexpr (std::is_same_v<E, TryingPort>) {
                return "Trying " + e.path;
            } else if constexpr (std::is_same_v<E, LostDevice>) {
                return "Lost " + e.path + ", waiting for it to come back";
            } else if constexpr (std::is_same_v<E, DeviceBack>) {
                return "Connecting to " + e.path + " again";
            } else if constexpr (std::is_same_v<E, NoTransceiverAnswered>) {
                return "No transceiver answered on " + e.path;
            } else if constexpr (std::is_same_v<E, DeviceFailedStartingUp>) {
                return "The device at " + e.path + " failed starting up";
            } else if constexpr (std::is_same_v<E, PortNotOpened>) {
                return "Cannot open " + e.path;
            } else if constexpr (std::is_same_v<E, WaitingForAdapter>) {
                return std::string(kWaitingForAdapter);
            } else if constexpr (std::is_same_v<E, WaitingForFreePort>) {
                return WaitingForFreePortText(e.path, e.holderProgram, e.holderPid);
            } else if constexpr (std::is_same_v<E, PortFreeAgain>) {
                return "Connecting to " + e.path;
            } else if constexpr (std::is_same_v<E, NoPortOpened>) {
                return std::string("No serial device could be opened");
            } else {
                // An event without a text here gives nothing, so the constructor's subscriber
                // sends nothing and the last status stands.
                return std::nullopt;
            }
        },
        event);
}

ServiceStatus::ServiceStatus()
    : subscription(EventChannel<AppEvent>::Subscribe([](const AppEvent& event) {
          if (const std::optional<std::string> status = ServiceStatusOf(event)) {
              Notify("STATUS=" + *status);
          }
      })) {
    // Ready means the service is up, not the transceiver: it is said before any port is known to
    // answer.
    Notify("READY=1\nSTATUS=Looking for the transceiver");
}

ServiceStatus::~ServiceStatus() {
    Notify("STOPPING=1\nSTATUS=Stopping");
}
