// Full-width katakana and Japanese signs to the half-width forms the FM77AV types. A voiced
// kana becomes its letter and ﾞ, a semi-voiced one its letter and ﾟ. The small ヮヵヶ have no
// half-width form and become their full-size letters. ヰ, ヱ, ヸ and ヹ have none at all and
// are left out, so they stay as they are and count as not typable.
#include "half_width_table_data.h"

// clang-format off
const HalfWidthForm kHalfWidthTable[kHalfWidthTableRows] = {
    {U'ァ', U"ｧ"}, {U'ア', U"ｱ"}, {U'ィ', U"ｨ"}, {U'イ', U"ｲ"}, {U'ゥ', U"ｩ"},
    {U'ウ', U"ｳ"}, {U'ェ', U"ｪ"}, {U'エ', U"ｴ"}, {U'ォ', U"ｫ"}, {U'オ', U"ｵ"},

    {U'カ', U"ｶ"}, {U'ガ', U"ｶﾞ"}, {U'キ', U"ｷ"}, {U'ギ', U"ｷﾞ"}, {U'ク', U"ｸ"},
    {U'グ', U"ｸﾞ"}, {U'ケ', U"ｹ"}, {U'ゲ', U"ｹﾞ"}, {U'コ', U"ｺ"}, {U'ゴ', U"ｺﾞ"},

    {U'サ', U"ｻ"}, {U'ザ', U"ｻﾞ"}, {U'シ', U"ｼ"}, {U'ジ', U"ｼﾞ"}, {U'ス', U"ｽ"},
    {U'ズ', U"ｽﾞ"}, {U'セ', U"ｾ"}, {U'ゼ', U"ｾﾞ"}, {U'ソ', U"ｿ"}, {U'ゾ', U"ｿﾞ"},

    {U'タ', U"ﾀ"}, {U'ダ', U"ﾀﾞ"}, {U'チ', U"ﾁ"}, {U'ヂ', U"ﾁﾞ"}, {U'ッ', U"ｯ"},
    {U'ツ', U"ﾂ"}, {U'ヅ', U"ﾂﾞ"}, {U'テ', U"ﾃ"}, {U'デ', U"ﾃﾞ"}, {U'ト', U"ﾄ"},
    {U'ド', U"ﾄﾞ"},

    {U'ナ', U"ﾅ"}, {U'ニ', U"ﾆ"}, {U'ヌ', U"ﾇ"}, {U'ネ', U"ﾈ"}, {U'ノ', U"ﾉ"},

    {U'ハ', U"ﾊ"}, {U'バ', U"ﾊﾞ"}, {U'パ', U"ﾊﾟ"},
    {U'ヒ', U"ﾋ"}, {U'ビ', U"ﾋﾞ"}, {U'ピ', U"ﾋﾟ"},
    {U'フ', U"ﾌ"}, {U'ブ', U"ﾌﾞ"}, {U'プ', U"ﾌﾟ"},
    {U'ヘ', U"ﾍ"}, {U'ベ', U"ﾍﾞ"}, {U'ペ', U"ﾍﾟ"},
    {U'ホ', U"ﾎ"}, {U'ボ', U"ﾎﾞ"}, {U'ポ', U"ﾎﾟ"},

    {U'マ', U"ﾏ"}, {U'ミ', U"ﾐ"}, {U'ム', U"ﾑ"}, {U'メ', U"ﾒ"}, {U'モ', U"ﾓ"},

    {U'ャ', U"ｬ"}, {U'ヤ', U"ﾔ"}, {U'ュ', U"ｭ"}, {U'ユ', U"ﾕ"}, {U'ョ', U"ｮ"},
    {U'ヨ', U"ﾖ"},

    {U'ラ', U"ﾗ"}, {U'リ', U"ﾘ"}, {U'ル', U"ﾙ"}, {U'レ', U"ﾚ"}, {U'ロ', U"ﾛ"},

    {U'ヮ', U"ﾜ"}, {U'ワ', U"ﾜ"}, {U'ヲ', U"ｦ"}, {U'ン', U"ﾝ"},
    {U'ヴ', U"ｳﾞ"}, {U'ヵ', U"ｶ"}, {U'ヶ', U"ｹ"}, {U'ヷ', U"ﾜﾞ"}, {U'ヺ', U"ｦﾞ"},

    // signs
    {U'\u3000', U" "},  // ideographic space
    {U'、', U"､"}, {U'。', U"｡"}, {U'「', U"｢"}, {U'」', U"｣"}, {U'・', U"･"}, {U'ー', U"ｰ"},

    // voiced and semi-voiced marks, combining and spacing
    {U'\u3099', U"ﾞ"}, {U'\u309A', U"ﾟ"}, {U'゛', U"ﾞ"}, {U'゜', U"ﾟ"},
};
