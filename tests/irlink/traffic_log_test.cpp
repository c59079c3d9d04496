// The traffic record's bound and the console dumps.
#include "irlink/traffic_log.h"

#include <gtest/gtest.h>

#include "irlink/ir_link.h"
#include "link_fixture.h"

namespace {

TEST(TrafficLog, KeepsTheLatest32768RecordsStartingOnATag) {
    TrafficLog log;
    EXPECT_TRUE(log.GetTrafficLog().empty());
    log.LogTraffic('D', 'D');
    for (int record = 1; record < 32768; ++record) {
        log.LogTraffic('S', static_cast<uint8_t>(record));
    }
    std::vector<uint8_t> bytes = log.GetTrafficLog();
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_EQ(bytes[0], 'D');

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

TEST(DumpBytes, PrintsHexDecimalAndPrintableCharactersOnly) {
    const uint8_t ok[] = {'O', 'K'};
    EXPECT_EQ(ConsoleOf([&] { DumpBytes(2, ok); }), "4f(79)'O'4b(75)'K'\n");
    const uint8_t edges[] = {0x1F, 0x20, 0x7F, 0x80, 0xFF};
    EXPECT_EQ(ConsoleOf([&] { DumpBytes(5, edges); }),
              "1f(31)20(32)' '7f(127)'\\x7f'80(128)ff(255)\n");
}

TEST(PrintPulseCounts, BreaksAfterEveryTwelfthValueAndLeavesTheTerminatorOutOfTheTotal) {
    std::vector<uint8_t> train;
    for (int i = 0; i < 13; ++i) {
        train.push_back(0x02);
        train.push_back(0x4C);
    }
    train.push_back(0xFF);
    train.push_back(0xFF);
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        expected += "  588 ";
    }
    expected += "\n  588 65535 \n7644 counts\n";
    EXPECT_EQ(ConsoleOf([&] { PrintPulseCounts(train); }), expected);
}

}  // namespace
