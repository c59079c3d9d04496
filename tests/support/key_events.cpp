/*
 * Parsed text comes in and lists of key names go out: KeyEvents cuts simulator output down to
 * "press X" and "release X" strings, and KeysLeftHeld and KeyStrokes replay such a list in order.
 * StrokeEvents works the other way and builds a list in the same spelling, so expected and
 * observed events can be compared directly. No state is kept between calls.
 */
#include "support/key_events.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::vector<std::string> KeyEvents(const std::string& transceiverOutput) {
    std::vector<std::string> events;
    size_t start = 0;
    while (start < transceiverOutput.size()) {
        const size_t end = transceiverOutput.find('\n', start);
        // A last line without its newline is left out, as it may be half written: "press A" could
        // still become "press APOSTROPHE".
        if (end == std::string::npos) {
            break;
        }
        const std::string line = transceiverOutput.substr(start, end - start);
        size_t at = line.find("press ");
        if (at == std::string::npos) {
            at = line.find("release ");
        }
        // Text before the event is cut off, and a line with neither word is skipped.
        if (at != std::string::npos) {
            events.push_back(line.substr(at));
        }
        start = end + 1;
    }
    return events;
}

std::set<std::string> KeysLeftHeld(const std::vector<std::string>& events,
                                   std::vector<std::string>* releasedUnpressed) {
    std::set<std::string> held;
    for (const std::string& event : events) {
        if (StartsWith(event, "press ")) {
            // 6 and 8 are the lengths of "press " and "release ". A key pressed twice is held
            // once, so one release frees it.
            held.insert(event.substr(6));
        } else if (StartsWith(event, "release ")) {
            if (held.erase(event.substr(8)) == 0 && releasedUnpressed != nullptr) {
                releasedUnpressed->push_back(event.substr(8));
            }
        }
    }
    return held;
}

std::vector<std::string> StrokeEvents(const std::string& key, bool shift) {
    if (shift) {
        return {"press LEFT_SHIFT", "press " + key, "release " + key, "release LEFT_SHIFT"};
    }
    return {"press " + key, "release " + key};
}

std::vector<std::string> StrokeEvents(const std::vector<std::vector<std::string>>& strokes) {
    std::vector<std::string> all;
    for (const auto& stroke : strokes) {
        all.insert(all.end(), stroke.begin(), stroke.end());
    }
    return all;
}

std::vector<std::string> KeyStrokes(const std::vector<std::string>& events) {
    std::vector<std::string> strokes;
    bool shift = false;
    for (const std::string& event : events) {
        if (event == "press LEFT_SHIFT" || event == "release LEFT_SHIFT") {
            shift = event[0] == 'p';
        } else if (StartsWith(event, "press ")) {
            // "press LEFT_SHIFT", "press DOT" gives "Shift+DOT"; releases of other keys add
            // nothing.
            strokes.push_back((shift ? "Shift+" : "") + event.substr(6));
        }
    }
    return strokes;
}
