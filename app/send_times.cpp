#include "app/send_times.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/app_events.h"
#include "clock/clock.h"
#include "events/event_channel.h"

// For fm77av-bench's pacing figures and the timing tests, which cannot take the
// transceiver's own reading of the time (it may read late).
void RecordSendTimesIfAsked(IrLink& link) {
    const char* path = std::getenv("FM77AV_SEND_TIMES");
    if (path == nullptr || *path == 0) {
        return;
    }
    FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        EmitEvent<AppEvent>(AppEvents::SendTimesNotCreated{path});
        return;
    }
    link.SetSendObserver([file](const uint8_t* bytes, int64_t count) {
        std::fprintf(file, "%.4f %lld %02x\n",
                     static_cast<double>(TwNow()) / static_cast<double>(kTwTicksPerMs),
                     static_cast<long long>(count), bytes[0]);
        std::fflush(file);
    });
}
