// The encoders: code packets and pulse trains, computed without a port.
#include <gtest/gtest.h>

#include "irlink/ir_encoding.h"
#include "irlink/ir_link.h"
#include "link_fixture.h"

namespace {

// What BuildPulseTrain tells of its workings.
PulseTrainBuilt Workings(const std::string& slots, bool verbose) {
    const LinkEvents told = LinkEventsOf([&] { BuildPulseTrain(slots, verbose); });
    EXPECT_EQ(told.size(), 1u);
    const auto* built = told.empty() ? nullptr : std::get_if<PulseTrainBuilt>(&told[0]);
    return built != nullptr ? *built : PulseTrainBuilt{};
}

struct TrainCase {
    std::string slots;
    std::vector<uint8_t> pending;
};

TEST(BuildPulseTrain, TurnsSlotsIntoRunCountsEndedByOneTerminator) {
    const TrainCase cases[] = {
        {"110100",
         {0x04, 0x98, 0x02, 0x4C, 0x02, 0x4C, 0xFF, 0xFF}},  // ends in "0": its run is dropped
        {"1111", {0x09, 0x30, 0xFF, 0xFF}},                  // ends in "1": terminator appended
        {"0110", {0x00, 0x00, 0x02, 0x4C, 0x04, 0x98, 0xFF, 0xFF}},  // empty leading run of "1"
        {"", {0x00, 0x00, 0xFF, 0xFF}},
        // 16 equal slots: 0x24C3, whose high byte the adjustment does not look at.
        {std::string(16, '1') + "01", {0x24, 0xC3, 0x02, 0x4D, 0x02, 0x4C, 0xFF, 0xFF}},
    };
    for (const TrainCase& train : cases) {
        SCOPED_TRACE(train.slots);
        EXPECT_EQ(BuildPulseTrain(train.slots, false), train.pending);
        const PulseTrainBuilt workings = Workings(train.slots, false);
        EXPECT_EQ(workings.train, train.pending);
        EXPECT_EQ(workings.adjusted, std::vector<bool>(workings.counts.size(), false));
    }
}

TEST(BuildPulseTrain, LowersACountWhoseLowByteIsADollarAndTheNextMakesUpForIt) {
    // 71 slots give 41764 = 0xA324 counts; 0xA323 goes out and the next run counts 589, not 588.
    const PulseTrainBuilt workings = Workings(std::string(71, '1') + "01", false);
    EXPECT_EQ(workings.train,
              (std::vector<uint8_t>{0xA3, 0x23, 0x02, 0x4D, 0x02, 0x4D, 0xFF, 0xFF}));
    EXPECT_EQ(workings.counts, (std::vector<int64_t>{0xA323, 589, 589}));
    EXPECT_EQ(workings.adjusted, (std::vector<bool>{true, false, false}));
}

// The counts are told as computed: the last one before the terminator takes its place.
TEST(BuildPulseTrain, TellsItsEdgesCountsAndTrain) {
    const PulseTrainBuilt workings = Workings("110100", true);
    EXPECT_EQ(workings.edges, (std::vector<double>{200.0, 300.0, 400.0, 600.0}));
    EXPECT_EQ(workings.counts, (std::vector<int64_t>{1176, 588, 588, 1177}));
    EXPECT_EQ(workings.train,
              (std::vector<uint8_t>{0x04, 0x98, 0x02, 0x4C, 0x02, 0x4C, 0xFF, 0xFF}));
    EXPECT_TRUE(workings.verbose);
    EXPECT_FALSE(Workings("110100", false).verbose);
}

TEST(PackCode, PacksCharacterIIntoBitIMod8OfByteIDiv8) {
    std::string pattern(30, '0');
    pattern[0] = '1';
    pattern[8] = '1';
    pattern[17] = '1';
    pattern[29] = '1';
    EXPECT_EQ(PackCode(pattern), (std::vector<uint8_t>{0x01, 0x01, 0x02, 0x20}));
    EXPECT_EQ(PackCode(std::string(30, '1')),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x3F}));  // bits 6, 7 of the last stay clear
}

TEST(SamplerForm, EachGroupOfThreeRepeatsItsLastCharacter) {
    EXPECT_EQ(SamplerForm("000111"), "00001111");
    EXPECT_EQ(SamplerForm("1000"), "1000");  // an incomplete group is dropped
}

TEST(SendKeyCode, NothingIsStagedOrStartedOutsideReady) {
    IrLink link;
    EXPECT_FALSE(link.CanTakeKeyCode());
    EXPECT_EQ(LinkEventsOf([&] { link.SendKeyCode(std::string(30, '1')); }), LinkEvents{});
    EXPECT_EQ(link.GetPendingSize(), 0u);
    EXPECT_EQ(link.GetState(), LinkState::Disconnected);
}

struct TerminateCase {
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
};

TEST(TerminatePulseTrain, EndsAtExactlyOneTerminator) {
    const TerminateCase cases[] = {
        {{}, {0xFF, 0xFF}},
        {{0xFF}, {0xFF, 0xFF}},  // odd: last byte dropped
        {{0x01, 0x02, 0x03}, {0x01, 0x02, 0xFF, 0xFF}},
        {{0x01, 0x02, 0xFF, 0xFF}, {0x01, 0x02, 0xFF, 0xFF}},  // already terminated
        {{0x01, 0x02, 0xFF, 0xFF, 0x03, 0x04, 0xFF, 0xFF}, {0x01, 0x02, 0xFF, 0xFF}},
        {{0xFF, 0xFF, 0x01, 0x02}, {0xFF, 0xFF}},
        {{0x02, 0xFF, 0xFF, 0x01},
         {0x02, 0xFF, 0xFF, 0x01, 0xFF, 0xFF}},  // 0xFFFF only on even offsets
    };
    for (const TerminateCase& train : cases) {
        std::vector<uint8_t> bytes = train.before;
        TerminatePulseTrain(bytes);
        EXPECT_EQ(bytes, train.after);
    }
}

}  // namespace
