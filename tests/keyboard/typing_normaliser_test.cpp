#include "keyboard/typing_normaliser.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <map>
#include <string>

#include "keyboard/kana_typing.h"

namespace {

// ICU's NFKC maps each half-width form to its full-width character, so it checks the other
// way round: what we type must come back under NFKC as what was written.
std::u32string Nfkc(const std::u32string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    const icu::UnicodeString in = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    const icu::UnicodeString out = nfkc->normalize(in, status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::u32string result(static_cast<size_t>(out.countChar32()), U'\0');
    out.toUTF32(reinterpret_cast<UChar32*>(result.data()), static_cast<int32_t>(result.size()),
                status);
    return result;
}

bool Typable(const std::u32string& text) {
    for (char32_t c : text) {
        if (!(c >= 0x20 && c < 0x7F) && !IsHalfWidthKana(c)) {
            return false;
        }
    }
    return true;
}

// Hiragana ぁ..ゖ are their katakana to the FM77AV; NFKC keeps the two apart.
char32_t AsKatakana(char32_t c) {
    return c >= U'ぁ' && c <= U'ゖ' ? c + 0x60 : c;
}

bool InJapaneseBlocks(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF00 && c <= 0xFFEF);
}

std::string Name(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// Where there is no exact half-width form, the nearest: the small ヮヵヶ as full-size letters
// and the spacing voiced marks, which NFKC makes a blank and a combining mark.
const std::map<char32_t, std::u32string> kNearest = {
    {U'ヮ', U"ﾜ"}, {U'ヵ', U"ｶ"}, {U'ヶ', U"ｹ"}, {U'ゎ', U"ﾜ"},
    {U'ゕ', U"ｶ"}, {U'ゖ', U"ｹ"}, {U'゛', U"ﾞ"}, {U'゜', U"ﾟ"},
};

TEST(NormaliseForTyping, WhatChangesComesBackUnderNfkcAsItWas) {
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::u32string in(1, c);
        const std::u32string out = NormaliseForTyping(in);
        if (!InJapaneseBlocks(c)) {
            EXPECT_EQ(out, in) << Name(c);
            continue;
        }
        if (kNearest.count(c) != 0) {
            EXPECT_EQ(out, kNearest.at(c)) << Name(c);
            continue;
        }
        if (out != in) {
            EXPECT_TRUE(Typable(out)) << Name(c);
            EXPECT_EQ(Nfkc(out), Nfkc(std::u32string(1, AsKatakana(c)))) << Name(c);
        }
    }
}

// The converse: every character that NFKC equates with an ASCII character, a half-width kana
// or a half-width kana with its mark is turned into something typable.
TEST(NormaliseForTyping, EverythingWithATypableFormGetsIt) {
    std::map<std::u32string, std::u32string> typableByNfkc;
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        typableByNfkc.emplace(Nfkc(std::u32string(1, c)), std::u32string(1, c));
    }
    for (char32_t k = kFirstHalfWidthKana; k <= kLastHalfWidthKana; ++k) {
        for (const std::u32string& form :
             {std::u32string{k}, std::u32string{k, U'ﾞ'}, std::u32string{k, U'ﾟ'}}) {
            typableByNfkc.emplace(Nfkc(form), form);
        }
    }
    int typable = 0;
    for (char32_t c = 0x3000; c <= 0xFFEF; ++c) {
        if (!InJapaneseBlocks(c) ||
            typableByNfkc.count(Nfkc(std::u32string(1, AsKatakana(c)))) == 0) {
            continue;
        }
        ++typable;
        EXPECT_TRUE(Typable(NormaliseForTyping(std::u32string(1, c)))) << Name(c);
    }
    EXPECT_GT(typable, 300);  // the kana of both kinds, full-width ASCII, signs
}

TEST(NormaliseForTyping, Texts) {
    struct Case {
        std::u32string in;
        std::u32string out;
    };
    const Case cases[] = {
        {U"Ｈｅｌｌｏ　ガッコウ。", U"Hello ｶﾞｯｺｳ｡"},
        {U"ひらがな、「カナ」・ー", U"ﾋﾗｶﾞﾅ､｢ｶﾅ｣･ｰ"},
        {U"ヴァ ぱ", U"ｳﾞｧ ﾊﾟ"},
        {U"カ\u3099ハ\u309A", U"ｶﾞﾊﾟ"},  // decomposed text, as some systems store it
        {U"ヰ漢\U0001F600", U"ヰ漢\U0001F600"},
        {U"a\r\nb\rc\n", U"a\r\nb\rc\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormaliseForTyping(c.in), c.out);
    }
}

}  // namespace
