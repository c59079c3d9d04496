// One frame of a page's live keys: a JSON object of the page's own making, read strictly. The
// page sends, each as one object:
//   {"type":"keydown","code":"KeyA","key":"a","repeat":false}  KeyboardEvent.code and .key
//   {"type":"keyup","code":"KeyA"}
//   {"type":"text","text":"かな"}     what an input method committed
//   {"type":"fmkey","name":"PF1","stroke":"tap","shift":false,"ctrl":false,"graph":false}
//                                     an on-screen FM77AV key: "tap", "press" or "release"
//   {"type":"release"}                the page let go of everything (it lost the focus)
//   {"type":"beat"}                   the page is still there
// Fields the type does not use, and unknown fields, are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_commands.h"

struct LiveKeyFrame {
    enum class Kind { KeyDown, KeyUp, Text, FmKey, ReleaseAll, Heartbeat };
    Kind kind = Kind::Heartbeat;
    std::string code;     // KeyboardEvent.code (KeyDown, KeyUp)
    std::u32string key;   // KeyboardEvent.key (KeyDown)
    bool repeat = false;  // the browser's own repeat (KeyDown)
    std::u32string text;  // Text
    Fm77avKey fmKey = 0;  // FmKey: a key of the table, by its name
    Commands::KeyStroke stroke = Commands::KeyStroke::PressAndRelease;
    bool shift = false;
    bool ctrl = false;
    bool graph = false;
};

// Empty for a frame that is no such object: not JSON, not an object, nested values, an
// unknown type, a field of the wrong kind, an FM77AV key with no such name.
std::optional<LiveKeyFrame> ParseLiveKeyFrame(std::string_view frame);
