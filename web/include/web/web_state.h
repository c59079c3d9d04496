// What the web page shows of the application, taken on the loop's thread after each turn and
// handed to the server's thread as a copy: the server never reads the application itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    bool zxcSpaces = false;  // L-M-R SPACE; "lmrSpace" in the JSON the page reads
    std::string arrows;      // "ARROW", "2468", "12346789"
    bool kanaLock = false;
    bool capsLock = false;
    bool typing = false;
    int64_t typed = 0;
    int64_t total = 0;
    bool inLines = false;
    // Whose text is being typed: "panel", "web", "socket" (a --type client), "console", or "".
    std::string typingSource;
    // The last typing ran to its end (not stopped, not cut short by a lost device).
    bool finished = false;
    // The text typed before was replaced by another (the one typing now, when one is).
    bool replaced = false;
    // The application's last message that the page shows (a refusal, a stop, a save), and a
    // count that moves with each, so the same text twice shows twice.
    std::string notice;
    int64_t noticeCount = 0;
    // What to do about the status and condition, in a user's words; empty when Ready.
    std::string advice;
    // How far the last typing got when it was stopped (stoppedOf 0: it was not stopped).
    int64_t stoppedAt = 0;
    int64_t stoppedOf = 0;
    bool stoppedInLines = false;
    // The FM77AV keys held now, by name.
    std::vector<std::string> heldKeys;
    struct Port {
        int number = 0;
        std::string device;
        bool operator==(const Port&) const = default;
    };
    std::vector<Port> ports;  // found by the scan
    struct Keyboard {
        std::string path;
        std::string name;
        bool grabbed = true;
        bool operator==(const Keyboard&) const = default;
    };
    std::vector<Keyboard> keyboards;   // the kernel keyboards open (--headless)
    std::vector<std::string> console;  // the last console lines, oldest first, no line ends
    bool operator==(const WebState&) const = default;
};

// The advice the page shows for a status and condition as WebStateOf gives them.
std::string AdviceOf(const std::string& status, const std::string& condition);

WebState WebStateOf(const KeyboardEmulatorApp& app);

// The state as the API and the event stream send it: one JSON object on one line.
std::string WebStateJson(const WebState& state);

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
