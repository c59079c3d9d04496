// Notices of tty devices on Linux: libudev's monitor where udev runs (its events come once udev
// has made the node and set its permissions, so an adapter announced can be opened at once);
// without udev, the kernel's own nodes appearing in /dev, through inotify.
#include <libudev.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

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

// Entries made in a folder (/dev, or the tests' folder of stand-ins), named with `prefix`.
class FolderWatch : public SerialDeviceWatch {
  public:
    FolderWatch(int inotifyFd, std::string namePrefix)
        : fd(inotifyFd), prefix(std::move(namePrefix)) {}
    ~FolderWatch() override { close(fd); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    intptr_t WaitHandle() const override { return fd; }

    bool TakeArrivals() override {
        bool arrived = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                return arrived;  // EAGAIN: nothing more for now
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len == 0 ||
                    std::strncmp(event->name, prefix.c_str(), prefix.size()) == 0) {
                    arrived = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd;
    std::string prefix;
};

std::unique_ptr<SerialDeviceWatch> WatchFolder(const char* folder, const char* prefix) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return std::make_unique<NoNotices>();
    }
    if (inotify_add_watch(fd, folder, IN_CREATE | IN_MOVED_TO | IN_ATTRIB) < 0) {
        close(fd);
        return std::make_unique<NoNotices>();
    }
    return std::make_unique<FolderWatch>(fd, prefix);
}

}  // namespace

std::unique_ptr<SerialDeviceWatch> OpenSystemSerialDeviceWatch() {
    // The tests' stand-ins for adapters (FM77AV_SERIAL_DEVICE_DIR) are entries of a folder.
    const char* standIns = std::getenv("FM77AV_SERIAL_DEVICE_DIR");
    if (standIns != nullptr && *standIns != '\0') {
        return WatchFolder(standIns, "");
    }
    // Without udev running (a container, an early boot) its monitor would never say anything.
    if (access("/run/udev/control", F_OK) != 0) {
        return WatchFolder("/dev", "tty");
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
