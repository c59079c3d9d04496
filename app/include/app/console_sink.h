// The console's side of the parts' events: every event of the serial port, the link and the
// keyboard emulation becomes the line the program has always printed for it, in the order the
// events come. Traffic lines (each typed character, the bytes sent and received, pulse trains)
// are left out while the console is quiet (-q); the rest is printed always. Text from outside
// (device paths, device bytes, typed characters, file names) is shown escaped.
#pragma once

#include "events/event_channel.h"
#include "irlink/link_events.h"
#include "keyboard/keyboard_events.h"
#include "serial/serial_events.h"

class ConsoleSink {
  public:
    // Subscribes to the three channels for as long as the sink lives.
    ConsoleSink();
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;

    static void Print(const SerialEvent& event);
    static void Print(const LinkEvent& event);
    static void Print(const KeyboardEvent& event);

  private:
    EventChannel<SerialEvent>::Subscription serial;
    EventChannel<LinkEvent>::Subscription link;
    EventChannel<KeyboardEvent>::Subscription keyboard;
};
