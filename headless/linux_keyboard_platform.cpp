// libudev and the evdev ioctls; nothing here decides anything. Devices that are not character
// devices (a FIFO in the tests) are read only: no grab, no lights.
#include <fcntl.h>
#include <libudev.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "keyboard_platform.h"

namespace {

bool IsKeyboard(udev_device* device) {
    const char* keyboard = udev_device_get_property_value(device, "ID_INPUT_KEYBOARD");
    const char* node = udev_device_get_devnode(device);
    // The node test keeps only the evdev interface: "/dev/input/event3" passes, while a device
    // without a node, or with another kind of node, does not.
    return keyboard != nullptr && std::strcmp(keyboard, "1") == 0 && node != nullptr &&
           std::strncmp(node, "/dev/input/event", 16) == 0;
}

bool IsCharacterDevice(int fd) {
    struct stat about {};
    // A failed fstat counts as no device, so Grab then answers Done and WriteLeds does nothing.
    return fstat(fd, &about) == 0 && S_ISCHR(about.st_mode);
}

// Works without udev as well: if udev_new fails, ListKeyboards finds nothing and StartMonitor
// returns false, while opening, grabbing and lighting a keyboard by its path do not need the
// context.
class LinuxKeyboardPlatform : public KeyboardPlatform {
  public:
    LinuxKeyboardPlatform() : context(udev_new()) {}
    ~LinuxKeyboardPlatform() override {
        // Both unref calls accept null, so this holds whether or not the monitor was ever started.
        udev_monitor_unref(monitor);
        udev_unref(context);
    }
    LinuxKeyboardPlatform(const LinuxKeyboardPlatform&) = delete;
    LinuxKeyboardPlatform& operator=(const LinuxKeyboardPlatform&) = delete;

    std::vector<KeyboardDevice> ListKeyboards() override {
        std::vector<KeyboardDevice> found;
        if (context == nullptr) {
            return found;
        }
        udev_enumerate* enumerate = udev_enumerate_new(context);
        udev_enumerate_add_match_subsystem(enumerate, "input");
        udev_enumerate_add_match_property(enumerate, "ID_INPUT_KEYBOARD", "1");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            udev_device* device =
                udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            // The device may have gone between the scan and this lookup, which gives null; the
            // unref below accepts that.
            if (device != nullptr && IsKeyboard(device)) {
                found.push_back(KeyboardDevice{udev_device_get_devnode(device)});
            }
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
        return found;
    }

    bool StartMonitor() override {
        if (context == nullptr) {
            return false;
        }
        // The "udev" source delivers events after udev's rules have run, so that ID_INPUT_KEYBOARD
        // is already set when IsKeyboard looks for it.
        monitor = udev_monitor_new_from_netlink(context, "udev");
        if (monitor == nullptr ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor, "input", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor) < 0) {
            udev_monitor_unref(monitor);
            // Cleared so that MonitorHandle answers -1 and the destructor does not unref it a
            // second time.
            monitor = nullptr;
            return false;
        }
        return true;
    }

    int MonitorHandle() const override {
        return monitor != nullptr ? udev_monitor_get_fd(monitor) : -1;
    }

    std::vector<KeyboardChange> ReadChanges() override {
        std::vector<KeyboardChange> changes;
        if (monitor == nullptr) {
            return changes;
        }
        // The monitor's socket is non-blocking: this ends when nothing is left.
        while (udev_device* device = udev_monitor_receive_device(monitor)) {
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            if (action != nullptr && node != nullptr) {
                if (std::strcmp(action, "add") == 0 && IsKeyboard(device)) {
                    changes.push_back(KeyboardChange{true, node});
                } else if (std::strcmp(action, "remove") == 0) {
                    changes.push_back(KeyboardChange{false, node});
                }
            }
            udev_device_unref(device);
        }
        return changes;
    }

    OpenedKeyboard Open(const std::string& path) override {
        OpenedKeyboard opened;
        // Read-write for the lights where it is a device; a FIFO opened so would be its own
        // writer and never end.
        struct stat about {};
        const bool device = stat(path.c_str(), &about) == 0 && S_ISCHR(about.st_mode);
        opened.fd = open(path.c_str(), (device ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
        // Without permission to write, the keys can still be read; only the lights are lost.
        if (opened.fd < 0 && device && errno == EACCES) {
            opened.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        if (opened.fd < 0) {
            // Describes the last open tried, and must be read before another call can change
            // errno.
            opened.reason = std::strerror(errno);
            return opened;
        }
        char name[256] = {};
        // One byte less than the buffer is offered, so the zero at its end survives even a name
        // that fills it. A device that gives no name is still opened, with the name left empty.
        if (device && ioctl(opened.fd, EVIOCGNAME(sizeof name - 1), name) >= 0) {
            opened.name = name;
        }
        return opened;
    }

    void Close(int fd) override { close(fd); }

    GrabResult Grab(int fd, bool on, std::string& reason) override {
        if (!IsCharacterDevice(fd)) {
            return GrabResult::Done;
        }
        if (on) {
            // One bit per key code: KEY_MAX is 767, so 767 / 8 + 1 = 96 bytes hold codes 0 to 767.
            // Any byte that is not zero means a key is down.
            unsigned char keys[KEY_MAX / 8 + 1] = {};
            // If the key state cannot be read, the grab is tried anyway.
            if (ioctl(fd, EVIOCGKEY(sizeof keys), keys) >= 0) {
                for (const unsigned char byte : keys) {
                    if (byte != 0) {
                        return GrabResult::NotYet;
                    }
                }
            }
        }
        // Only a failed grab is reported; a failure to let go still returns Done and leaves the
        // reason untouched.
        if (ioctl(fd, EVIOCGRAB, on ? 1 : 0) < 0 && on) {
            reason = std::strerror(errno);
            return GrabResult::Failed;
        }
        return GrabResult::Done;
    }

    void WriteLeds(int fd, const KeyboardLeds& leds) override {
        if (!IsCharacterDevice(fd)) {
            return;
        }
        const struct {
            unsigned short code;
            bool on;
        } lights[] = {{LED_CAPSL, leds.caps},
                      {LED_SCROLLL, leds.kana},
                      {LED_KANA, leds.kana},
                      {LED_NUML, leds.num}};
        // Four lights and the closing report fill the five slots exactly; another light needs a
        // larger array.
        input_event events[5] = {};
        int count = 0;
        for (const auto& light : lights) {
            events[count].type = EV_LED;
            events[count].code = light.code;
            events[count].value = light.on ? 1 : 0;
            ++count;
        }
        // The report marks the end of the batch, so the light changes before it belong together.
        events[count].type = EV_SYN;
        events[count].code = SYN_REPORT;
        ++count;
        // A keyboard opened read-only, or one going away, keeps its lights: nothing to say.
        [[maybe_unused]] const ssize_t written =
            write(fd, events, sizeof(input_event) * static_cast<size_t>(count));
    }

  private:
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
};

}  // namespace

// The caller owns the platform, and destroying it releases udev but does not close keyboards still
// open: each descriptor from Open needs its own Close.
std::unique_ptr<KeyboardPlatform> MakeLinuxKeyboardPlatform() {
    return std::make_unique<LinuxKeyboardPlatform>();
}
