// How the parts say what happens without printing: each layer declares its events as a
// std::variant of small structs and emits them on its channel; sinks (the console, a front
// end's progress, a test's recorder) subscribe to the channels they want. Emitting is
// synchronous on the loop's thread: every sink has seen an event before Emit returns, so
// lines reach the console in the order things happened, whichever layer said them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Sinks that only tell what happened (the console, systemd's status) need not hear of it
// before the turn's work on the wire is done: while the loop holds delivery, what they are
// sent waits here, in the order it was emitted across every channel, until the loop lets it go.
class DeferredDelivery {
  public:
    static void Hold() { holding = true; }
    // Delivers everything held, and what those deliveries emit in turn; delivery stays held.
    static void Release() {
        for (size_t i = 0; i < waiting.size(); ++i) {
            const std::function<void()> deliver = std::move(waiting[i]);
            deliver();
        }
        waiting.clear();
    }
    // Delivers what is held and goes back to delivering at once.
    static void Stop() {
        Release();
        holding = false;
    }
    static bool Holding() { return holding; }
    static void Defer(std::function<void()> delivery) { waiting.push_back(std::move(delivery)); }

  private:
    static inline std::vector<std::function<void()>> waiting;
    static inline bool holding = false;
};

template <typename Event>
class EventChannel {
  public:
    using Sink = std::function<void(const Event&)>;

    // Keeps a sink subscribed for as long as it lives.
    class Subscription {
      public:
        Subscription() = default;
        explicit Subscription(uint64_t sinkId) : id(sinkId) {}
        Subscription(Subscription&& other) noexcept : id(std::exchange(other.id, 0)) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                Reset();
                id = std::exchange(other.id, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { Reset(); }
        void Reset() {
            if (id != 0) {
                EventChannel::Unsubscribe(id);
                id = 0;
            }
        }

      private:
        uint64_t id = 0;
    };

    [[nodiscard]] static Subscription Subscribe(Sink sink) {
        const uint64_t id = ++lastId;
        sinks.push_back({id, std::move(sink)});
        return Subscription(id);
    }
    // A sink that only tells what happened: while DeferredDelivery holds, its events reach it
    // when the loop releases them, not as they are emitted.
    [[nodiscard]] static Subscription SubscribeDeferred(Sink sink) {
        const uint64_t id = ++lastId;
        deferred.push_back(id);
        sinks.push_back({id, std::move(sink)});
        return Subscription(id);
    }

    static void Emit(const Event& event) {
        // By index and by copy: a sink may subscribe or unsubscribe sinks while it runs; those
        // that leave are only blanked until the outermost Emit is over.
        ++dispatching;
        for (size_t i = 0; i < sinks.size(); ++i) {
            if (!sinks[i].second) {
                continue;
            }
            const uint64_t id = sinks[i].first;
            if (DeferredDelivery::Holding() && IsDeferred(id)) {
                DeferredDelivery::Defer([id, event] { DeliverTo(id, event); });
                continue;
            }
            const Sink sink = sinks[i].second;
            sink(event);
        }
        if (--dispatching == 0) {
            std::erase_if(sinks, [](const auto& entry) { return !entry.second; });
        }
    }

  private:
    static bool IsDeferred(uint64_t id) {
        return std::find(deferred.begin(), deferred.end(), id) != deferred.end();
    }
    // A deferred event reaches its sink only if the sink is still subscribed.
    static void DeliverTo(uint64_t id, const Event& event) {
        for (const auto& [sinkId, sink] : sinks) {
            if (sinkId == id && sink) {
                const Sink copy = sink;
                copy(event);
                return;
            }
        }
    }
    static void Unsubscribe(uint64_t id) {
        std::erase(deferred, id);
        for (auto it = sinks.begin(); it != sinks.end(); ++it) {
            if (it->first == id) {
                if (dispatching > 0) {
                    it->second = nullptr;
                } else {
                    sinks.erase(it);
                }
                return;
            }
        }
    }

    static inline std::vector<std::pair<uint64_t, Sink>> sinks;
    static inline std::vector<uint64_t> deferred;
    static inline uint64_t lastId = 0;
    static inline int dispatching = 0;
};

// Emits `event` on the channel of the variant it belongs to.
template <typename Event, typename Alternative>
void EmitEvent(Alternative&& alternative) {
    EventChannel<Event>::Emit(Event(std::forward<Alternative>(alternative)));
}
