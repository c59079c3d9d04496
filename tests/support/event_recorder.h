// Records what one layer tells on its event channel, so tests check events rather than text.
#pragma once

#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "events/event_channel.h"

template <typename Event>
class EventRecorder {
  public:
    EventRecorder()
        : subscription(EventChannel<Event>::Subscribe(
              [this](const Event& event) { events.push_back(event); })) {}
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    const std::vector<Event>& Events() const { return events; }
    // The events recorded so far, which are then forgotten.
    std::vector<Event> Take() { return std::exchange(events, {}); }
    void Clear() { events.clear(); }

    // The events of one kind, in order.
    template <typename Alternative>
    std::vector<Alternative> All() const {
        std::vector<Alternative> found;
        for (const Event& event : events) {
            if (const auto* alternative = std::get_if<Alternative>(&event)) {
                found.push_back(*alternative);
            }
        }
        return found;
    }
    template <typename Alternative>
    size_t Count() const {
        return All<Alternative>().size();
    }

  private:
    std::vector<Event> events;
    typename EventChannel<Event>::Subscription subscription;
};

// The events `action` tells on the channel of `Event`.
template <typename Event>
std::vector<Event> EventsOf(const std::function<void()>& action) {
    EventRecorder<Event> recorder;
    action();
    return recorder.Take();
}

// How many events of one kind a list holds.
template <typename Alternative, typename Event>
size_t CountOf(const std::vector<Event>& events) {
    size_t count = 0;
    for (const Event& event : events) {
        count += std::holds_alternative<Alternative>(event) ? 1 : 0;
    }
    return count;
}
