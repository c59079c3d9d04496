// The key events the FM77AV was sent, as the simulated transceiver prints them ("press A",
// "release LEFT_SHIFT"), and what they add up to.
#pragma once

#include <set>
#include <string>
#include <vector>

// The key events in a simulator's output, in order.
std::vector<std::string> KeyEvents(const std::string& transceiverOutput);

// The keys the events leave down at the FM77AV: pressed and not released since. A release of a
// key that is not down is noted in `releasedUnpressed` when given.
std::set<std::string> KeysLeftHeld(const std::vector<std::string>& events,
                                   std::vector<std::string>* releasedUnpressed = nullptr);

// The events of one stroke of `key`, with SHIFT held around it when `shift`.
std::vector<std::string> StrokeEvents(const std::string& key, bool shift = false);
// The events of these strokes, one after the other.
std::vector<std::string> StrokeEvents(const std::vector<std::vector<std::string>>& strokes);

// Key events folded into the keys struck, SHIFT noted on the key it was held for: "KANA",
// "Shift+DOT".
std::vector<std::string> KeyStrokes(const std::vector<std::string>& events);
