/*
 * Checks the table that gives each half-width katakana its key and shift. One test walks the rows
 * in code order, one pins down the six signs, and one spells romaji in half-width kana and
 * compares the strokes of StrokeForKana with those in the row that FindRomaji returns. The last
 * one also collects the kana it has used, so that a kana left out of its spellings is noticed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kana_table_data.h"
#include "keyboard/character_tables.h"
#include "keyboard/kana_typing.h"

namespace {

using namespace Fm77av;

TEST(KanaTable, HoldsEveryHalfWidthKatakanaInCodeOrderAndNothingElse) {
    for (int i = 0; i < kKanaTableRows; ++i) {
        // Row i must hold the first kana plus i, so a missing, doubled or swapped row shows as a
        // mismatch.
        EXPECT_EQ(static_cast<char32_t>(kKanaTable[i].character), kFirstHalfWidthKana + i);
        EXPECT_NE(kKanaTable[i].code, NULL_KEY) << i;
    }
    EXPECT_EQ(kFirstHalfWidthKana + kKanaTableRows - 1, kLastHalfWidthKana);
    // The first two lie directly before and after the range, which runs from U+FF61 to U+FF9F. The
    // full-width ア must not be taken for its half-width form.
    for (char32_t c : {U'\uFF60', U'\uFFA0', U'A', U'ア', U'\0'}) {
        EXPECT_EQ(StrokeForKana(c).code, NULL_KEY) << static_cast<unsigned>(c);
    }
}

// The signs have no romaji; they follow the JIS kana layout.
TEST(KanaTable, SignsFollowTheJisKanaLayout) {
    struct Case {
        char32_t kana;
        Fm77avKey code;
        int32_t shift;
    };
    const Case cases[] = {
        {U'｡', DOT, 1},
        {U'｢', LEFT_SQUARE_BRACKET, 1},
        {U'｣', RIGHT_SQUARE_BRACKET, 1},
        {U'､', COMMA, 1},
        {U'･', SLASH, 1},
        {U'ｰ', YEN, 0},
    };
    for (const Case& c : cases) {
        const CharacterStroke stroke = StrokeForKana(c.kana);
        EXPECT_EQ(stroke.code, c.code) << static_cast<unsigned>(c.kana);
        EXPECT_EQ(stroke.shift, c.shift) << static_cast<unsigned>(c.kana);
    }
}

// Each romaji spelled in half-width kana: typing those kana must give the romaji row's strokes,
// so the two tables never differ. Together the spellings use every letter and both marks.
TEST(KanaTable, LettersTypeAsTheRomajiTableTypesThem) {
    struct Case {
        const char* romaji;
        const char32_t* kana;
    };
    // clang-format off
    const Case cases[] = {
        {"a", U"ｱ"}, {"i", U"ｲ"}, {"u", U"ｳ"}, {"e", U"ｴ"}, {"o", U"ｵ"},
        {"xa", U"ｧ"}, {"xi", U"ｨ"}, {"xu", U"ｩ"}, {"xe", U"ｪ"}, {"xo", U"ｫ"},
        {"ka", U"ｶ"}, {"ki", U"ｷ"}, {"ku", U"ｸ"}, {"ke", U"ｹ"}, {"ko", U"ｺ"},
        {"ga", U"ｶﾞ"}, {"gi", U"ｷﾞ"}, {"gu", U"ｸﾞ"}, {"ge", U"ｹﾞ"}, {"go", U"ｺﾞ"},
        {"sa", U"ｻ"}, {"shi", U"ｼ"}, {"su", U"ｽ"}, {"se", U"ｾ"}, {"so", U"ｿ"},
        {"za", U"ｻﾞ"}, {"ji", U"ｼﾞ"}, {"zu", U"ｽﾞ"}, {"ze", U"ｾﾞ"}, {"zo", U"ｿﾞ"},
        {"ta", U"ﾀ"}, {"chi", U"ﾁ"}, {"tsu", U"ﾂ"}, {"te", U"ﾃ"}, {"to", U"ﾄ"},
        {"da", U"ﾀﾞ"}, {"di", U"ﾁﾞ"}, {"du", U"ﾂﾞ"}, {"de", U"ﾃﾞ"}, {"do", U"ﾄﾞ"},
        {"na", U"ﾅ"}, {"ni", U"ﾆ"}, {"nu", U"ﾇ"}, {"ne", U"ﾈ"}, {"no", U"ﾉ"},
        {"ha", U"ﾊ"}, {"hi", U"ﾋ"}, {"fu", U"ﾌ"}, {"he", U"ﾍ"}, {"ho", U"ﾎ"},
        {"ba", U"ﾊﾞ"}, {"bi", U"ﾋﾞ"}, {"bu", U"ﾌﾞ"}, {"be", U"ﾍﾞ"}, {"bo", U"ﾎﾞ"},
        {"pa", U"ﾊﾟ"}, {"pi", U"ﾋﾟ"}, {"pu", U"ﾌﾟ"}, {"pe", U"ﾍﾟ"}, {"po", U"ﾎﾟ"},
        {"ma", U"ﾏ"}, {"mi", U"ﾐ"}, {"mu", U"ﾑ"}, {"me", U"ﾒ"}, {"mo", U"ﾓ"},
        {"ya", U"ﾔ"}, {"yu", U"ﾕ"}, {"yo", U"ﾖ"},
        {"xya", U"ｬ"}, {"xyu", U"ｭ"}, {"xyo", U"ｮ"},
        {"ra", U"ﾗ"}, {"ri", U"ﾘ"}, {"ru", U"ﾙ"}, {"re", U"ﾚ"}, {"ro", U"ﾛ"},
        {"wa", U"ﾜ"}, {"wo", U"ｦ"}, {"nn", U"ﾝ"}, {"xtu", U"ｯ"}, {"kk", U"ｯ"},
        {"kya", U"ｷｬ"}, {"sho", U"ｼｮ"}, {"ju", U"ｼﾞｭ"}, {"cha", U"ﾁｬ"}, {"nya", U"ﾆｬ"},
        {"pya", U"ﾋﾟｬ"}, {"fa", U"ﾌｧ"}, {"thi", U"ﾃｨ"}, {"dhu", U"ﾄﾞｩ"}, {"dya", U"ﾃﾞｬ"},
        {"vu", U"ｳﾞｩ"}, {"va", U"ｳﾞｧ"}, {"wi", U"ｳｨ"}, {"we", U"ｳｪ"},
    };
    // clang-format on
    std::set<char32_t> used;
    for (const Case& c : cases) {
        const RomajiEntry row = FindRomaji(c.romaji);
        ASSERT_STRNE(row.romaji, "") << c.romaji;
        std::vector<std::pair<Fm77avKey, int32_t>> expected;
        for (const RomajiStroke& stroke : row.strokes) {
            // Slots that a row does not use hold NULL_KEY and are left out, so that both lists
            // have the same length. "ga" leaves T and AT, the strokes of ｶ and ﾞ.
            if (stroke.code != NULL_KEY) {
                expected.emplace_back(stroke.code, stroke.shift);
            }
        }
        std::vector<std::pair<Fm77avKey, int32_t>> typed;
        for (const char32_t* k = c.kana; *k != 0; ++k) {
            const CharacterStroke stroke = StrokeForKana(*k);
            // A kana without a key would add NULL_KEY here, which the expected list never holds,
            // so it cannot pass unnoticed.
            typed.emplace_back(stroke.code, stroke.shift);
            used.insert(*k);
        }
        EXPECT_EQ(typed, expected) << c.romaji;
    }
    for (char32_t k = kFirstHalfWidthKana; k <= kLastHalfWidthKana; ++k) {
        // The range holds 63 codes. Five signs come first, up to ･, and ｰ is the sixth. The other
        // 57, with both voice marks, must have been typed above, so removing the only spelling
        // that uses a kana fails here.
        const bool sign = k <= U'･' || k == U'ｰ';
        EXPECT_EQ(used.count(k), sign ? 0u : 1u) << "U+" << std::hex << static_cast<unsigned>(k);
    }
}

}  // namespace
