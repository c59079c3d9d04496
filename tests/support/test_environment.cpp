/*
 * Names a scratch folder after the running test and empties it, and reads the CI variable, which
 * has to be exactly "true".
 */
#include "support/test_environment.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

std::string TestScratchDir() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                       : std::string("no-test");
    for (char& c : name) {
        if (c == '/') {
            c = '_';  // parameterised tests
        }
    }
    const std::filesystem::path folder = std::filesystem::path(FM77AV_TEST_SCRATCH_ROOT) / name;
    std::error_code ignored;
    // Leftovers of an earlier run go first. A failure here is ignored, but one in
    // create_directories throws and so fails the test.
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder.string();
}

bool RunningInCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}
