// What --type says when the running instance's socket cannot be reached: for a refusal, the
// group to join.
#include "typeservice/type_client.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(TypeClient, AnUnreachableInstanceIsSaidWithTheFix) {
    struct Case {
        int error;
        std::string group;
        std::string text;
    };
    const std::string at = "Cannot reach the running instance at /run/fm77av-keyboard/s: ";
    const Case cases[] = {
        {EACCES, "dialout",
         at + "Permission denied; join the dialout group (sudo usermod -aG dialout $USER), then "
              "log in again."},
        {EPERM, "fm77av",
         at + "Operation not permitted; join the fm77av group (sudo usermod -aG fm77av $USER), "
              "then log in again."},
        // Joining root's group is no fix, nor is any group for a refusal of another kind.
        {EACCES, "root", at + "Permission denied."},
        {EACCES, "", at + "Permission denied."},
        {ECONNREFUSED, "dialout", at + "Connection refused."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnreachableInstanceText("/run/fm77av-keyboard/s", c.error, c.group), c.text);
    }
}

}  // namespace
