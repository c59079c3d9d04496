// The channels' promises: every subscribed sink sees each event in order, a subscription ends
// with its owner, and a sink may unsubscribe itself while an event is being handed out.
#include "events/event_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

struct Said {
    std::string what;
};
struct Counted {
    int count = 0;
};
using TestEvent = std::variant<Said, Counted>;

TEST(EventChannel, SinksSeeEveryEventInOrderWhileSubscribed) {
    std::vector<std::string> first, second;
    auto a = EventChannel<TestEvent>::Subscribe([&](const TestEvent& e) {
        first.push_back(std::holds_alternative<Said>(e) ? std::get<Said>(e).what : "count");
    });
    {
        auto b =
            EventChannel<TestEvent>::Subscribe([&](const TestEvent&) { second.push_back("seen"); });
        EmitEvent<TestEvent>(Said{"one"});
        EmitEvent<TestEvent>(Counted{2});
    }
    EmitEvent<TestEvent>(Said{"three"});
    EXPECT_EQ(first, (std::vector<std::string>{"one", "count", "three"}));
    EXPECT_EQ(second.size(), 2u);
}

TEST(EventChannel, ASinkMayEndItsOwnSubscriptionWhileHandlingAnEvent) {
    int seen = 0;
    std::optional<EventChannel<TestEvent>::Subscription> self;
    int laterSeen = 0;
    self = EventChannel<TestEvent>::Subscribe([&](const TestEvent&) {
        ++seen;
        self.reset();
    });
    auto later = EventChannel<TestEvent>::Subscribe([&](const TestEvent&) { ++laterSeen; });
    EmitEvent<TestEvent>(Counted{1});
    EmitEvent<TestEvent>(Counted{2});
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(laterSeen, 2);
    EXPECT_FALSE(self.has_value());
}

}  // namespace
