// libudev's monitor of tty devices. Events of the "udev" source come once udev has made the
// node and set its permissions, so an adapter announced here can be opened at once.
#include <libudev.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "serial/serial_device_watch.h"

namespace {

class NoNotices : public SerialDeviceWatch {
  public:
    intptr_t WaitHandle() const override { return -1; }
    bool TakeArrivals() override { return false; }
};

class UdevWatch : public SerialDeviceWatch {
  public:
    UdevWatch(udev* udevContext, udev_monitor* udevMonitor)
        : context(udevContext), monitor(udevMonitor) {}
    ~UdevWatch() override {
        udev_monitor_unref(monitor);
        udev_unref(context);
    }
    UdevWatch(const UdevWatch&) = delete;
    UdevWatch& operator=(const UdevWatch&) = delete;

    intptr_t WaitHandle() const override { return udev_monitor_get_fd(monitor); }

    bool TakeArrivals() override {
        bool arrived = false;
        // The monitor's descriptor is non-blocking: this ends once the queue is empty.
        while (udev_device* device = udev_monitor_receive_device(monitor)) {
            const char* action = udev_device_get_action(device);
            if (action != nullptr &&
                (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0 ||
                 std::strcmp(action, "bind") == 0)) {
                arrived = true;
            }
            udev_device_unref(device);
        }
        return arrived;
    }

  private:
    udev* context;
    udev_monitor* monitor;
};

}  // namespace

std::unique_ptr<SerialDeviceWatch> OpenSystemSerialDeviceWatch() {
    // Without udev running (a container, an early boot) the monitor would never say anything.
    if (access("/run/udev/control", F_OK) != 0) {
        return std::make_unique<NoNotices>();
    }
    udev* context = udev_new();
    udev_monitor* monitor =
        context != nullptr ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (monitor == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        return std::make_unique<NoNotices>();
    }
    return std::make_unique<UdevWatch>(context, monitor);
}
