#include "web_live_keys.h"

#include <optional>

#include "browser_key_table.h"
#include "clock/clock.h"
#include "live_key_frame.h"

namespace {

// The one character KeyboardEvent.key names, or 0 for a key's name ("Shift", "Dead",
// "Process", ...).
char32_t CharacterOfKey(const std::u32string& key) {
    return key.size() == 1 ? key[0] : 0;
}

}  // namespace

void WebLiveKeys::OnFrame(KeyboardEmulatorApp& app, uint64_t id, const std::string& text) {
    Page& page = pages[id];
    page.lastHeard = TwNow();
    const std::optional<LiveKeyFrame> frame = ParseLiveKeyFrame(text);
    if (!frame) {
        return;
    }
    using Kind = LiveKeyFrame::Kind;
    switch (frame->kind) {
        case Kind::KeyDown:
            if (!frame->repeat) {
                KeyDown(app, page, frame->code, frame->key);
            }
            break;
        case Kind::KeyUp:
            KeyUp(app, page, frame->code);
            break;
        case Kind::Text:
            // As the window's input method hands over what it committed: one character a turn,
            // with no key.
            for (const char32_t c : frame->text) {
                Deliver(app, c, TWKEY_NULL);
            }
            break;
        case Kind::FmKey: {
            const Fm77avKey key = frame->fmKey;
            if (frame->stroke == Commands::KeyStroke::Release) {
                const auto held = page.fmHeld.find(key);
                if (held == page.fmHeld.end()) {
                    break;  // not pressed by this page
                }
                const auto [shift, ctrl, graph] = held->second;
                page.fmHeld.erase(held);
                app.Perform(
                    Commands::StrokeKey{key, shift, ctrl, graph, Commands::KeyStroke::Release});
                break;
            }
            if (frame->stroke == Commands::KeyStroke::Press) {
                if (page.fmHeld.count(key) != 0) {
                    break;
                }
                page.fmHeld[key] = {frame->shift, frame->ctrl, frame->graph};
            }
            app.Perform(
                Commands::StrokeKey{key, frame->shift, frame->ctrl, frame->graph, frame->stroke});
            break;
        }
        case Kind::ReleaseAll:
            ReleaseAll(app, page);
            break;
        case Kind::Heartbeat:
            break;
    }
}

void WebLiveKeys::OnPageGone(KeyboardEmulatorApp& app, uint64_t id) {
    const auto found = pages.find(id);
    if (found == pages.end()) {
        return;
    }
    ReleaseAll(app, found->second);
    pages.erase(found);
}

void WebLiveKeys::EndTurn(KeyboardEmulatorApp& app) {
    const int64_t now = TwNow();
    for (auto& [id, page] : pages) {
        if ((!page.held.empty() || !page.fmHeld.empty()) &&
            now - page.lastHeard >= kSilenceMs * kTwTicksPerMs) {
            ReleaseAll(app, page);
        }
    }
    if (!deliveredThisTurn) {
        for (int k = 1; k < TWKEY_NUM_KEYS; ++k) {
            if (heldCount[k] > 0) {
                Deliver(app, 0, TWKEY_NULL);
                break;
            }
        }
    }
    deliveredThisTurn = false;
}

int64_t WebLiveKeys::NextDueTime() const {
    int64_t due = 0;
    for (const auto& [id, page] : pages) {
        if (!page.held.empty() || !page.fmHeld.empty()) {
            const int64_t silentAt = page.lastHeard + kSilenceMs * kTwTicksPerMs;
            if (due == 0 || silentAt < due) {
                due = silentAt;
            }
        }
    }
    return due;
}

bool WebLiveKeys::AnyKeyDown(uint64_t id) const {
    const auto found = pages.find(id);
    return found != pages.end() && (!found->second.held.empty() || !found->second.fmHeld.empty());
}

void WebLiveKeys::ReleaseAll(KeyboardEmulatorApp& app, Page& page) {
    const bool released = !page.held.empty();
    for (const auto& [code, twKey] : page.held) {
        Count(twKey, -1);
    }
    page.held.clear();
    if (released) {
        Deliver(app, 0, TWKEY_NULL);
    }
    for (const auto& [key, modifiers] : page.fmHeld) {
        app.Perform(Commands::StrokeKey{key, modifiers[0], modifiers[1], modifiers[2],
                                        Commands::KeyStroke::Release});
    }
    page.fmHeld.clear();
}

void WebLiveKeys::Count(int twKey, int delta) {
    if (twKey == TWKEY_NULL) {
        return;
    }
    heldCount[twKey] += delta;
    if (const int common = TwCommonModifierOf(twKey); common != TWKEY_NULL) {
        heldCount[common] += delta;
    }
}

void WebLiveKeys::KeyDown(KeyboardEmulatorApp& app, Page& page, const std::string& code,
                          const std::u32string& key) {
    // Only the keys of the table are held: a page cannot make the set grow with made-up codes.
    int twKey = TwKeyOfBrowserCode(code);
    if (twKey == TWKEY_BACKSLASH) {
        // The JIS ] key has the backslash's code too: its layout types ] there (} with Shift).
        const char32_t typed = key.size() == 1 ? key[0] : 0;
        twKey = TwKeyAtTheBackslashCode(typed == U'}' ? U']' : typed);
    }
    if (twKey != TWKEY_NULL) {
        if (!page.held.emplace(code, twKey).second) {
            return;  // down already: a repeat the page did not mark
        }
        Count(twKey, +1);
    }
    const char32_t character = CharacterOfKey(key);
    // Ctrl takes the layout's letter, or the letter at the key's place on a layout without
    // Latin letters. A key the table does not name (the JIS Ro key, the ISO key left of Z) is
    // no key to the window, but its text still comes.
    int letter = 0;
    if (character >= U'a' && character <= U'z') {
        letter = static_cast<int>(character);
    } else if (character >= U'A' && character <= U'Z') {
        letter = static_cast<int>(character - U'A' + U'a');
    } else if (character >= 0x80 && twKey >= TWKEY_A && twKey <= TWKEY_Z) {
        letter = 'a' + (twKey - TWKEY_A);
    }
    const char32_t typed = TwTypedCharacterOf(twKey, letter, character, Held(TWKEY_LEFT_ALT),
                                              Held(TWKEY_RIGHT_ALT), Held(TWKEY_CTRL));
    if (twKey == TWKEY_NULL && typed == 0) {
        return;
    }
    const int common = TwCommonModifierOf(twKey);
    Deliver(app, typed, common != TWKEY_NULL ? common : twKey);
}

void WebLiveKeys::KeyUp(KeyboardEmulatorApp& app, Page& page, const std::string& code) {
    const auto down = page.held.find(code);
    if (down == page.held.end()) {
        return;  // not down for this page
    }
    Count(down->second, -1);
    page.held.erase(down);
    Deliver(app, 0, TWKEY_NULL);
}

void WebLiveKeys::Deliver(KeyboardEmulatorApp& app, char32_t character, int twKey) {
    deliveredThisTurn = true;
    app.OnCharacter(character);
    app.OnKeyPress(twKey, KeyModifiers{Held(TWKEY_SHIFT), Held(TWKEY_CTRL), Held(TWKEY_ALT)});
    PcKeyStates keys{};
    for (int k = 1; k < TWKEY_NUM_KEYS; ++k) {
        keys[k] = heldCount[k] > 0;
    }
    app.OnKeyStates(keys, KeyboardEmulatorApp::KeySource::WebPages);
}
