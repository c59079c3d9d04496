// What a test needs from the machine it runs on: a folder of its own for scratch files, and
// the rule for a missing desktop tool.
#pragma once

#include <gtest/gtest.h>

#include <string>

// A fresh, empty folder for the running test's files, inside the build tree and named after
// the test ("Suite.Name"), so tests running side by side never share one.
std::string TestScratchDir();

// Whether the tests run in CI (the environment has CI=true).
bool RunningInCi();

// A tool the set-up script installs (Xvfb, xclip, zenity) is missing: the test is skipped on a
// developer's machine, but fails in CI, where a skip would hide that it never ran.
#define SKIP_OR_FAIL_IN_CI(reason)    \
    do {                              \
        if (RunningInCi()) {          \
            FAIL() << (reason);       \
        } else {                      \
            GTEST_SKIP() << (reason); \
        }                             \
    } while (0)
