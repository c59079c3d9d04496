// The backend is found wherever its library sits on the link line: this test program names
// window_headless before the library that uses the core and refers to nothing of the backend
// itself.
#include <gtest/gtest.h>

#include "link_probe.h"

namespace {

TEST(LinkOrderTest, BackendListedFirstStillServesTheCore) {
    EXPECT_EQ(LinkProbeOpenAndCheckExposure(), 1);
}

}  // namespace
