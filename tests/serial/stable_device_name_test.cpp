// Without device arguments the adapter named by the udev rule is tried before the others.
#include "stable_device_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary directory in place of /dev, filled with small ordinary files
// named like serial devices. There is no ttyUSB7, so a link to it dangles.
class StableDeviceName : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place and the name is read back
        // from it.
        char pattern[] = "/tmp/stable-device-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dev = pattern;
        for (const char* name : {"ttyS0", "ttyUSB0", "ttyUSB1", "ttyACM0"}) {
            std::ofstream(dev / name).put('\n');
        }
    }
    void TearDown() override { fs::remove_all(dev); }

    std::string Dev(const std::string& name) const { return (dev / name).string(); }

    fs::path dev;
};

// The link is expected at the end of the list, with the device it resolves to taken out: three
// entries stay three for ttyUSB0 and become four for ttyACM0, which was not listed.
TEST_F(StableDeviceName, TheLinkTakesTheHighestNumberInPlaceOfItsDevice) {
    const std::string link = Dev("fm77av-transceiver");
    const std::vector<std::string> listed = {Dev("ttyS0"), Dev("ttyUSB0"), Dev("ttyUSB1")};
    struct Case {
        const char* what;
        const char* target;  // what the link points to; empty: no link
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no link: the system's list", "", {Dev("ttyS0"), Dev("ttyUSB0"), Dev("ttyUSB1")}},
        {"the first adapter", "ttyUSB0", {Dev("ttyS0"), Dev("ttyUSB1"), link}},
        {"the last adapter", "ttyUSB1", {Dev("ttyS0"), Dev("ttyUSB0"), link}},
        {"a device the system does not list",
         "ttyACM0",
         {Dev("ttyS0"), Dev("ttyUSB0"), Dev("ttyUSB1"), link}},
        {"a stale link to an unplugged device",
         "ttyUSB7",
         {Dev("ttyS0"), Dev("ttyUSB0"), Dev("ttyUSB1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link, not its target, and does nothing when there is none. A link left by
        // the case before would make create_symlink throw.
        fs::remove(link);
        if (*c.target) {
            fs::create_symlink(c.target, link);  // relative, as udev makes them
        }
        EXPECT_EQ(PutStableDeviceFirst(listed, link), c.expected);
    }
}

}  // namespace
