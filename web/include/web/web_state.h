// What the web page shows of the application, taken on the loop's thread after each turn and
// handed to the server's thread as a copy: the server never reads the application itself.
#pragma once

#include <cstdint>
#include <string>

class KeyboardEmulatorApp;

struct WebState {
    std::string status;      // the panel's status line: "Ready", "Handshake", ...
    std::string condition;   // the condition line without "CONDITION:", empty when all is well
    bool takesKeys = false;  // the link can take keys (Ready, or busy with one)
    // What the program waits for while it has no transceiver ("Waiting for a USB serial
    // adapter"), empty otherwise.
    std::string waiting;
    int port = -1;
    std::string devicePath;
    std::string deviceVersion;
    std::string samplerVersion;
    std::string mode;  // "TRANSLATION", "DIRECT", "RKANA" or "" (none)
    bool paused = false;
    bool autoStop = false;
    bool autoFire = false;
    bool lmrSpace = false;
    std::string arrows;  // "ARROW", "2468", "12346789"
    bool kanaLock = false;
    bool capsLock = false;
    bool typing = false;
    int64_t typed = 0;
    int64_t total = 0;
    bool inLines = false;
    // The last typing ran to its end (not stopped, not cut short by a lost device).
    bool finished = false;
    // The application's last message that the page shows (a refusal, a stop, a save), and a
    // count that moves with each, so the same text twice shows twice.
    std::string notice;
    int64_t noticeCount = 0;
    bool operator==(const WebState&) const = default;
};

WebState WebStateOf(const KeyboardEmulatorApp& app);

// The state as the API and the event stream send it: one JSON object on one line.
std::string WebStateJson(const WebState& state);

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
