// No notices of arrivals yet on Windows: the rescan lists the ports again.
#include "serial/serial_device_watch.h"

namespace {

class NoNotices : public SerialDeviceWatch {
  public:
    intptr_t WaitHandle() const override { return -1; }
    bool TakeArrivals() override { return false; }
};

}  // namespace

std::unique_ptr<SerialDeviceWatch> OpenSystemSerialDeviceWatch() {
    return std::make_unique<NoNotices>();
}
