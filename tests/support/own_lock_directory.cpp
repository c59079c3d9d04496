// Every test program that links this opens its serial ports with lock files in a folder of its
// own run: a pseudo-terminal another program on the machine locked under the same name (the
// kernel reuses /dev/pts numbers) would otherwise look busy, and a lock file of ours could be
// left behind in /run/lock. See support/own_lock_directory.h.
#include "support/own_lock_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "serial/lock_directories.h"

std::string OwnLockDirectory() {
    return std::string(FM77AV_TEST_SCRATCH_ROOT) + "/locks-" + std::to_string(getpid());
}

namespace {

class OwnLockDirectoryEnvironment : public testing::Environment {
  public:
    void SetUp() override { UseOwnLockDirectory(); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(OwnLockDirectory(), ignored);
    }
};

// Registered before main() runs the tests.
[[maybe_unused]] testing::Environment* const kRegistered =
    testing::AddGlobalTestEnvironment(new OwnLockDirectoryEnvironment);

}  // namespace

void UseOwnLockDirectory() {
    std::error_code ignored;
    std::filesystem::create_directories(OwnLockDirectory(), ignored);
    SetUucpLockDirectories({OwnLockDirectory()});
}
