// The one console sink: every event of the serial port, the link, the keyboard emulation, the
// window's platform layer and the application becomes the line the program has always printed
// for it, in the order the events come; the front ends above the application (the kernel
// keyboards, the type socket) have their lines printed by the same sink through Follow, their
// texts written where the program is put together (program/front_end_console_lines.h).
// Traffic lines (each typed character, the bytes sent and received, pulse trains, the
// heartbeat) are left out while the console is quiet (-q); the rest is printed always. Text
// from outside (device paths, device bytes, typed characters, file names) is shown escaped. The
// parts' lines are written in console_sink.cpp, the application's in app_console_lines.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_events.h"
#include "events/event_channel.h"
#include "irlink/link_events.h"
#include "keyboard/keyboard_events.h"
#include "serial/serial_events.h"
#include "window/window_events.h"

// What one event puts on the console: whole lines, each with its line end (a piece of a line
// for some traffic). `traffic` gives way to the quiet switch; `flush` sends the text out at
// once, for those who watch the console while the program runs. `error`: why something the
// user asked for cannot be done (a device that cannot be used, a file that cannot be typed or
// created), which the one-shot commands put on standard error.
struct ConsoleText {
    std::string text;
    bool traffic = false;
    bool flush = false;
    bool error = false;
};

ConsoleText ConsoleTextOf(const SerialEvent& event);
ConsoleText ConsoleTextOf(const LinkEvent& event);
ConsoleText ConsoleTextOf(const KeyboardEvent& event);
ConsoleText ConsoleTextOf(const WindowEvent& event);
ConsoleText ConsoleTextOf(const AppEvent& event);

struct ConsoleSinkOptions {
    // The lines that follow every key: each character translated, each command sent, each
    // transmission begun. --type leaves them out unless -v asks for them.
    bool perKeyLines = true;
    // The window program's own lines: the heartbeat, typing stopped by a lost device, which
    // --type says in its own words, and that no port could be opened, where --type ends with
    // the reason.
    bool windowProgramLines = true;
    // Takes the text of each event that is shown (never empty); when unset, standard output,
    // flushed as the text asks.
    std::function<void(const ConsoleText&)> write;
};

// A writer for ConsoleSinkOptions::write, as the commands that end by themselves (--type,
// --list) write: errors on standard error, each line after the program's name; the rest on
// standard output.
void WriteErrorsToStandardError(const ConsoleText& shown);
// `line` (no line end) on standard error after the program's name, as every error of theirs.
void WriteErrorLine(const std::string& line);

class ConsoleSink {
  public:
    // Subscribes to every channel for as long as the sink lives.
    ConsoleSink();
    explicit ConsoleSink(ConsoleSinkOptions options);
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;

    // Prints the events of one more channel, a front end's own, as it prints the parts':
    // `textOf` gives each event's text (ConsoleTextOf for that channel).
    template <typename Event>
    void Follow(ConsoleText (*textOf)(const Event&)) {
        followed.push_back(std::make_shared<typename EventChannel<Event>::Subscription>(
            EventChannel<Event>::SubscribeDeferred(
                [this, textOf](const Event& e) { Show(textOf(e)); })));
    }

  private:
    template <typename Event>
    void Print(const Event& event) const;
    void Show(const ConsoleText& shown) const;

    ConsoleSinkOptions options;
    EventChannel<SerialEvent>::Subscription serial;
    EventChannel<LinkEvent>::Subscription link;
    EventChannel<KeyboardEvent>::Subscription keyboard;
    EventChannel<WindowEvent>::Subscription window;
    EventChannel<AppEvent>::Subscription app;
    std::vector<std::shared_ptr<void>> followed;
};
