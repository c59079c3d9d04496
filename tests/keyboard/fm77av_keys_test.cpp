/*
 * Checks how keys are found by name and named by code, what shape their press and release patterns
 * have, and how SamplerPattern stretches a pattern from 30 to 40 characters. Keys are plain
 * integers, so the tests loop from 1 to LAST_KEY and also try 0, -1 and 101, which have no
 * pattern. What PressPattern and ReleasePattern return is fed on into SamplerPattern, so a wrong
 * pattern can fail tests of both kinds. The tests share no state and may run in any order.
 */
#include "keyboard/fm77av_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace Fm77av;

// Characters 5 to 12 of a pattern (1-based), read as a number with the first as top bit.
int FieldValue(const IrCodePattern& pattern) {
    int value = 0;
    // Indexes 4 to 11 are read unchecked, so the pattern must have at least 12 characters. BREAK's
    // press has 10101010 there, which gives 128 + 32 + 8 + 2 = 170; its release has 01001010,
    // which gives 74.
    for (size_t i = 4; i < 12; ++i) {
        value = value * 2 + (pattern[i] == '1' ? 1 : 0);
    }
    return value;
}

TEST(KeyFromName, EdgeCases) {
    struct Case {
        const char* text;
        Fm77avKey expected;
    };
    // clang-format off
    const Case cases[] = {
        {"LEFT_SHIFT", LEFT_SHIFT},  // not LEFT: an underscore is no terminator
        {"LEFT", LEFT},
        {"PF1", PF1},
        {"PF10", PF10},
        {"PF1 ", NULL_KEY},  // a blank is no terminator
        {"pf1", NULL_KEY},   // names are case-sensitive
        {"PF1\\x", PF1},
        {"CLS\r\n", CLS},
        {"RETURN\n", RETURN},
        {"NULL", NULL_KEY},
        {"0", KEY_0},
        {"9\\", KEY_9},
        {"NUM_9", NUM_9},
        {"BREAKX", NULL_KEY},
        {"", NULL_KEY},
        {nullptr, NULL_KEY},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(KeyFromName(c.text), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(KeyFromName, FindsEveryKeyByItsName) {
    // Key 0 is left out because KeyFromName answers NULL_KEY for unknown names too. Two keys with
    // the same name would fail here, as one name can give only one code.
    for (Fm77avKey key = 1; key <= LAST_KEY; ++key) {
        EXPECT_EQ(KeyFromName(KeyName(key).c_str()), key) << KeyName(key);
    }
    EXPECT_EQ(KeyName(NULL_KEY), "NULL");
    EXPECT_EQ(KeyName(KEY_0), "0");
    EXPECT_EQ(KeyName(LEFT_SQUARE_BRACKET), "LEFT_SQUARE_BRACKET");
    EXPECT_EQ(KeyName(101), "");
    EXPECT_EQ(KeyName(-1), "");
}

TEST(KeyPatterns, OutsideTheKeysThereIsNoPattern) {
    EXPECT_EQ(PressPattern(0), "");
    EXPECT_EQ(PressPattern(101), "");
    EXPECT_EQ(ReleasePattern(0), "");
    EXPECT_EQ(ReleasePattern(-1), "");
    EXPECT_EQ(KeyPattern(true, 0), "");
    EXPECT_EQ(KeyPattern(false, 101), "");
}

TEST(KeyPatterns, AllTwoHundredPatternsAreDistinctAndWellFormed) {
    std::set<IrCodePattern> presses;
    std::set<IrCodePattern> releases;
    for (Fm77avKey key = 1; key <= LAST_KEY; ++key) {
        const IrCodePattern press = PressPattern(key);
        const IrCodePattern release = ReleasePattern(key);
        // ASSERT ends the test on a wrong length, because press.back() below is undefined on an
        // empty pattern.
        ASSERT_EQ(press.size(), 30u) << key;
        ASSERT_EQ(release.size(), 30u) << key;
        EXPECT_EQ(press.substr(0, 6), "101010") << key;
        EXPECT_EQ(press.back(), '1') << key;
        EXPECT_EQ(press.find_first_not_of("01"), std::string::npos) << key;
        EXPECT_EQ(KeyPattern(true, key), press);
        EXPECT_EQ(KeyPattern(false, key), release);
        presses.insert(press);
        releases.insert(release);
    }
    // A set drops duplicates, so fewer than 100 entries means that two keys share a pattern.
    EXPECT_EQ(presses.size(), 100u);
    EXPECT_EQ(releases.size(), 100u);
    for (const IrCodePattern& release : releases) {
        EXPECT_EQ(presses.count(release), 0u) << release;
    }
}

// The press/release field of each key, by the groups the FM77AV uses.
TEST(KeyPatterns, FieldValuesOfPressAndRelease) {
    // Ranges include both ends, so {51, 51} is the single key 51. In each group press minus
    // release is 96, since the field's first three characters go from 101 to 010.
    struct Group {
        std::vector<std::pair<Fm77avKey, Fm77avKey>> ranges;
        int press;
        int release;
    };
    const Group groups[] = {
        {{{1, 4}, {12, 21}, {51, 51}, {64, 64}, {76, 80}, {82, 82}, {88, 94}, {97, 97}}, 170, 74},
        {{{5, 11}}, 169, 73},
        {{{22, 50}, {52, 53}}, 182, 86},
        {{{54, 63}, {65, 75}, {81, 81}, {83, 87}, {95, 96}, {98, 100}}, 181, 85},
    };
    int keysSeen = 0;
    for (const Group& group : groups) {
        for (const auto& [first, last] : group.ranges) {
            for (Fm77avKey key = first; key <= last; ++key) {
                ++keysSeen;
                const IrCodePattern press = PressPattern(key);
                const IrCodePattern release = ReleasePattern(key);
                EXPECT_EQ(FieldValue(press), group.press) << KeyName(key);
                EXPECT_EQ(FieldValue(release), group.release) << KeyName(key);
                // Only characters 5 to 12 differ.
                EXPECT_EQ(release.substr(0, 4), press.substr(0, 4)) << KeyName(key);
                EXPECT_EQ(release.substr(12), press.substr(12)) << KeyName(key);
            }
        }
    }
    // The ranges add up to 30 + 7 + 31 + 32 keys, so a range cut short shows here instead of
    // leaving keys unchecked.
    EXPECT_EQ(keysSeen, 100);
}

// One key from each group of the field test: BREAK has 170, PF4 169, ESC 182 and NUM_9 181.
TEST(KeyPatterns, ReleaseExamples) {
    EXPECT_EQ(PressPattern(BREAK), "101010101010101001001010110101");
    EXPECT_EQ(ReleasePattern(BREAK), "101001001010101001001010110101");
    EXPECT_EQ(ReleasePattern(ESC), "101001010110110110110110101001");
    EXPECT_EQ(ReleasePattern(NUM_9), "101001010101001001001010110101");
    EXPECT_EQ(ReleasePattern(PF4), "101001001001010110110110110101");
}

TEST(SamplerPattern, EachGroupOfThreeRepeatsItsLastCharacter) {
    // BREAK: 101 010 101 010 101 001 001 010 110 101
    EXPECT_EQ(SamplerPattern(PressPattern(BREAK)), "1011010010110100101100110011010011001011");
    EXPECT_EQ(SamplerPattern("000111"), "00001111");
    for (Fm77avKey key = 1; key <= LAST_KEY; ++key) {
        for (bool press : {true, false}) {
            const IrCodePattern sampler = SamplerPattern(KeyPattern(press, key));
            ASSERT_EQ(sampler.size(), 40u);
            // The last character of a pattern is 1 and gets doubled, so the sampler form ends in
            // 11.
            EXPECT_EQ(sampler.substr(38), "11") << KeyName(key);
        }
    }
}

// Characters 5 to 12 lie in groups 2 to 4, which become sampler characters 5 to 16.
TEST(SamplerPattern, PressAndReleaseDifferOnlyWhereTheFieldLands) {
    for (Fm77avKey key = 1; key <= LAST_KEY; ++key) {
        const IrCodePattern press = SamplerPattern(PressPattern(key));
        const IrCodePattern release = SamplerPattern(ReleasePattern(key));
        EXPECT_EQ(press.substr(0, 4), release.substr(0, 4)) << KeyName(key);
        EXPECT_EQ(press.substr(16), release.substr(16)) << KeyName(key);
    }
    // The loop above would pass even if press and release were the same, so one pair is checked to
    // differ. PF4's second group is 010 in the press and 001 in the release, which gives 0100
    // against 0011.
    EXPECT_NE(SamplerPattern(PressPattern(PF4)), SamplerPattern(ReleasePattern(PF4)));
}

}  // namespace
