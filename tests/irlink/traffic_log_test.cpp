// The traffic record's bound.
#include "irlink/traffic_log.h"

#include <gtest/gtest.h>

#include "irlink/ir_link.h"

namespace {

TEST(TrafficLog, KeepsTheLatest32768RecordsStartingOnATag) {
    TrafficLog log;
    EXPECT_TRUE(log.GetTrafficLog().empty());
    log.LogTraffic('D', 'D');
    // These 32767 records and the 'D' before them fill the log exactly, 65536 bytes at two each,
    // with nothing dropped yet. The first value is 1; the cast wraps them at 256.
    for (int record = 1; record < 32768; ++record) {
        log.LogTraffic('S', static_cast<uint8_t>(record));
    }
    std::vector<uint8_t> bytes = log.GetTrafficLog();
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_EQ(bytes[0], 'D');

    // One record too many: the 'D' pair goes, and the new pair ends the log.
    log.LogTraffic('R', 0x42);
    bytes = log.GetTrafficLog();
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_EQ(bytes[0], 'S');  // the oldest record went whole
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[65534], 'R');
    EXPECT_EQ(bytes[65535], 0x42);
}

TEST(TrafficLog, AFreshLinkHasAnEmptyLog) {
    EXPECT_TRUE(IrLink().GetTrafficLog().empty());
}

}  // namespace
