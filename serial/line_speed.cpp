#include "line_speed.h"

#include "events/event_channel.h"
#include "serial/serial_events.h"

namespace {

constexpr int kFallbackSpeeds[] = {38400, 57600, 115200, 128000, 256000, 921600, 1280000, 1600000};

}  // namespace

void ApplyLineSpeed(int32_t baudRate, const std::function<bool(int)>& trySpeed) {
    if (baudRate != 0 && trySpeed(baudRate)) {
        return;
    }
    EmitEvent<SerialEvent>(SpeedFallbackStarted{});
    int lastTaken = 0;
    bool lastWasTaken = false;
    for (int speed : kFallbackSpeeds) {
        lastWasTaken = trySpeed(speed);
        if (lastWasTaken) {
            lastTaken = speed;
        } else {
            EmitEvent<SerialEvent>(SpeedRefused{speed});
        }
    }
    // A refused speed may have left the driver's nearest choice behind; go back to the last
    // speed that was really taken.
    if (!lastWasTaken && lastTaken != 0) {
        trySpeed(lastTaken);
    }
}
