/*
 * Turns the text of one live-key message into a LiveKeyFrame, or into nothing when any part of it
 * does not fit. ParseLiveKeyFrame first has FlatObjectReader read the whole object into a map from
 * field name to value, then picks the fields its "type" calls for. The reader keeps one position
 * in the text that its methods move forward, and the first failure ends the parse for good, so
 * nothing has to step back. The Get functions tell an absent field, which leaves the default, from
 * one of the wrong kind, which refuses the frame.
 */
#include "live_key_frame.h"

#include <cstdlib>
#include <map>
#include <variant>

#include "keyboard/fm77av_keys.h"
#include "text/utf8.h"

namespace {

using JsonValue = std::variant<std::monostate, bool, double, std::u32string>;

// A flat JSON object: strings, numbers, true, false and null; nothing nested.
class FlatObjectReader {
  public:
    // Holds a view, not a copy: the text must outlive the reader.
    explicit FlatObjectReader(std::string_view text) : s(text) {}

    // True only when the object closes and nothing but blanks follows it. After false, `fields`
    // may still hold the pairs read before the failure, so the caller must not use it.
    bool Read(std::map<std::string, JsonValue>& fields) {
        Blank();
        if (!Take('{')) {
            return false;
        }
        Blank();
        // {} is a good object here; ParseLiveKeyFrame refuses it later for having no type.
        if (Take('}')) {
            return AtEnd();
        }
        for (;;) {
            std::u32string name;
            Blank();
            if (!String(name)) {
                return false;
            }
            Blank();
            if (!Take(':')) {
                return false;
            }
            Blank();
            JsonValue value;
            if (!Value(value)) {
                return false;
            }
            // The names looked up are plain ASCII, so any other character may become '?': "kéy" is
            // kept as "k?y", which matches none of them and is passed over like an unknown field.
            std::string ascii;
            for (const char32_t c : name) {
                ascii += c < 0x80 ? static_cast<char>(c) : '?';
            }
            // A name given twice keeps its last value.
            fields[ascii] = std::move(value);
            Blank();
            if (Take('}')) {
                return AtEnd();
            }
            // After a comma the loop asks for a name again, so {"a":true,} fails at the closing
            // brace.
            if (!Take(',')) {
                return false;
            }
        }
    }

  private:
    bool AtEnd() {
        Blank();
        return at == s.size();
    }
    void Blank() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) {
            ++at;
        }
    }
    // Moves on only when the character matches, so a failed Take leaves the position for the next
    // try.
    bool Take(char c) {
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // `at` is never past the end, so substr cannot throw; near the end it gives a shorter piece,
    // which does not match. What follows the word is left to Read: in "truex" the x is neither a
    // comma nor a brace, and the object fails.
    bool Word(std::string_view word) {
        if (s.substr(at, word.size()) == word) {
            at += word.size();
            return true;
        }
        return false;
    }
    // Chooses by the first character. A '{' or '[' is no string and no word, so it reaches Number,
    // which finds no digits: that is how nested values are refused.
    bool Value(JsonValue& value) {
        if (at >= s.size()) {
            return false;
        }
        if (s[at] == '"') {
            std::u32string text;
            if (!String(text)) {
                return false;
            }
            value = std::move(text);
            return true;
        }
        if (Word("true")) {
            value = true;
            return true;
        }
        if (Word("false")) {
            value = false;
            return true;
        }
        if (Word("null")) {
            value = std::monostate{};
            return true;
        }
        return Number(value);
    }
    // Gathers every character a number can have and lets strtod judge them: it must use them all,
    // so 1.2.3 fails because strtod stops after 1.2. No getter takes a number, so one passes only
    // in a field the frame's type does not use.
    bool Number(JsonValue& value) {
        const size_t start = at;
        Take('-');
        size_t digits = 0;
        while (at < s.size() && ((s[at] >= '0' && s[at] <= '9') || s[at] == '.' || s[at] == 'e' ||
                                 s[at] == 'E' || s[at] == '+' || s[at] == '-')) {
            ++at;
            ++digits;
        }
        if (digits == 0) {
            return false;
        }
        // A copy, because strtod needs a terminating zero and a view has none.
        const std::string number(s.substr(start, at - start));
        char* end = nullptr;
        value = std::strtod(number.c_str(), &end);
        return end == number.c_str() + number.size();
    }
    int Hex4() {
        if (at + 4 > s.size()) {
            return -1;
        }
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s[at++];
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                v |= c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                v |= c - 'A' + 10;
            } else {
                return -1;
            }
        }
        return v;
    }
    // Reads a quoted string into code points, undoing escapes. It adds to `out`, so callers pass
    // an empty one.
    bool String(std::u32string& out) {
        if (!Take('"')) {
            return false;
        }
        while (at < s.size()) {
            const char c = s[at];
            if (c == '"') {
                ++at;
                return true;
            }
            // JSON lets control characters into a string only as escapes.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                char32_t codePoint = 0;
                const size_t length = DecodeUtf8At(s, at, codePoint);
                if (length == 0) {
                    return false;
                }
                out += codePoint;
                at += length;
                continue;
            }
            ++at;
            if (at >= s.size()) {
                return false;
            }
            const char escaped = s[at++];
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    out += static_cast<char32_t>(escaped);
                    break;
                case 'b':
                    out += U'\b';
                    break;
                case 'f':
                    out += U'\f';
                    break;
                case 'n':
                    out += U'\n';
                    break;
                case 'r':
                    out += U'\r';
                    break;
                case 't':
                    out += U'\t';
                    break;
                case 'u': {
                    const int unit = Hex4();
                    if (unit < 0) {
                        return false;
                    }
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        if (!Word("\\u")) {
                            return false;
                        }
                        const int low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF) {
                            return false;
                        }
                        out += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) +
                                                     (low - 0xDC00));
                    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        // A low half with no high one before it is no character.
                        return false;
                    } else {
                        out += static_cast<char32_t>(unit);
                    }
                    break;
                }
                default:
                    return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view s;
    size_t at = 0;
};

// Absent fields read as their default; a field of another kind fails.
bool GetText(const std::map<std::string, JsonValue>& fields, const char* name,
             std::u32string& out) {
    // null counts as another kind here and fails, unlike in GetBool.
    const auto found = fields.find(name);
    if (found == fields.end()) {
        return true;
    }
    const auto* text = std::get_if<std::u32string>(&found->second);
    if (text == nullptr) {
        return false;
    }
    out = *text;
    return true;
}

bool GetAscii(const std::map<std::string, JsonValue>& fields, const char* name, std::string& out) {
    // Asked before GetText, which also returns true for an absent field: without this test the
    // empty `text` would overwrite a default such as the "tap" of `stroke`.
    if (fields.find(name) == fields.end()) {
        return true;
    }
    std::u32string text;
    if (!GetText(fields, name, text)) {
        return false;
    }
    std::string ascii;
    for (const char32_t c : text) {
        // Passes 0x21 to 0x7E, so a space fails too. An empty string passes and sets `out` to "".
        if (c <= 0x20 || c >= 0x7F) {
            return false;
        }
        ascii += static_cast<char>(c);
    }
    out = std::move(ascii);
    return true;
}

// Absent and null both leave `out` as it was; a string such as "true" or a number fails.
bool GetBool(const std::map<std::string, JsonValue>& fields, const char* name, bool& out) {
    const auto found = fields.find(name);
    if (found == fields.end() || std::holds_alternative<std::monostate>(found->second)) {
        return true;
    }
    const bool* on = std::get_if<bool>(&found->second);
    if (on == nullptr) {
        return false;
    }
    out = *on;
    return true;
}

}  // namespace

std::optional<LiveKeyFrame> ParseLiveKeyFrame(std::string_view text) {
    std::map<std::string, JsonValue> fields;
    if (!FlatObjectReader(text).Read(fields)) {
        return std::nullopt;
    }
    // Stays empty when the field is absent, matches no type below and so ends at the last return.
    std::string type;
    if (!GetAscii(fields, "type", type)) {
        return std::nullopt;
    }
    LiveKeyFrame frame;
    using Kind = LiveKeyFrame::Kind;
    if (type == "keydown" || type == "keyup") {
        // Both kinds read the same fields, so a keyup with a "repeat" that is not a boolean is
        // refused too, although only a keydown needs it.
        frame.kind = type == "keydown" ? Kind::KeyDown : Kind::KeyUp;
        if (!GetAscii(fields, "code", frame.code) || !GetText(fields, "key", frame.key) ||
            !GetBool(fields, "repeat", frame.repeat)) {
            return std::nullopt;
        }
        return frame;
    }
    if (type == "text") {
        frame.kind = Kind::Text;
        if (!GetText(fields, "text", frame.text)) {
            return std::nullopt;
        }
        return frame;
    }
    if (type == "fmkey") {
        frame.kind = Kind::FmKey;
        std::string name;
        // What a frame without "stroke" means.
        std::string stroke = "tap";
        if (!GetAscii(fields, "name", name) || !GetAscii(fields, "stroke", stroke) ||
            !GetBool(fields, "shift", frame.shift) || !GetBool(fields, "ctrl", frame.ctrl) ||
            !GetBool(fields, "graph", frame.graph)) {
            return std::nullopt;
        }
        frame.fmKey = KeyFromName(name.c_str());
        // A frame of kind FmKey never leaves here with NULL_KEY, so an unknown name is refused at
        // this point.
        if (frame.fmKey == Fm77av::NULL_KEY) {
            return std::nullopt;
        }
        if (stroke == "tap") {
            frame.stroke = Commands::KeyStroke::PressAndRelease;
        } else if (stroke == "press") {
            frame.stroke = Commands::KeyStroke::Press;
        } else if (stroke == "release") {
            frame.stroke = Commands::KeyStroke::Release;
        } else {
            return std::nullopt;
        }
        return frame;
    }
    // This type and "beat" look at no other field, but the whole text still had to be a good flat
    // object.
    if (type == "release") {
        frame.kind = Kind::ReleaseAll;
        return frame;
    }
    if (type == "beat") {
        frame.kind = Kind::Heartbeat;
        return frame;
    }
    return std::nullopt;
}
