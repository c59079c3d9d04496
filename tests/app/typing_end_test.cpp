// The one word on the end of a typing (AppEvents::TypingEnded): said once for every typing that
// started, with whose text it was and how far it got, when its last key is out or at once when
// nothing more of it can go out. Run by the program's loop on the driven clock against a link
// brought to Ready on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_events.h"
#include "app/main_loop.h"
#include "app_test_helpers.h"
#include "events/event_channel.h"
#include "headless_session.h"
#include "support/key_events.h"
#include "support/ready_link.h"

namespace {

using AppEvents::TypingEndReason;

// What was said of the typing, each end with what was still queued when it was said.
struct TypingWords {
    std::vector<AppEvents::TypingStarted> started;
    std::vector<AppEvents::TypingEnded> ended;
    std::vector<size_t> queuedAtEnd;
};

class TypingEnd : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        app = std::make_unique<KeyboardEmulatorApp>();
        device = std::make_unique<PseudoTerminal>();
        ASSERT_TRUE(BringLinkToReady(app->Link(), *device, TestDevice::Pulse));
        player = std::make_unique<TransceiverPlayer>(app->Link(), *device, true);
        subscription = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
            if (const auto* started = std::get_if<AppEvents::TypingStarted>(&event)) {
                words.started.push_back(*started);
            } else if (const auto* ended = std::get_if<AppEvents::TypingEnded>(&event)) {
                words.ended.push_back(*ended);
                words.queuedAtEnd.push_back(app->Scheduler().PendingEventCount());
            }
        });
    }
    void TearDown() override {
        subscription = {};
        player.reset();
        app.reset();
        device.reset();
        words = {};
        EndHeadlessSession();
    }
    void Run(const std::function<bool()>& done, int64_t limitMs = 10'000) {
        ScriptFrontEnd script(
            [&](KeyboardEmulatorApp&) {
                player->Answer();
                return done();
            },
            limitMs);
        RunApp(*app, {&script});
        EXPECT_TRUE(script.finished || app->QuitRequested()) << "not done in " << limitMs << " ms";
    }
    // The loop for `ms` more, whatever happens.
    void Idle(int64_t ms) {
        ScriptFrontEnd script(
            [&](KeyboardEmulatorApp&) {
                player->Answer();
                return false;
            },
            ms);
        RunApp(*app, {&script});
    }
    size_t Presses() const {
        const std::vector<std::string> sent = SentToDevice(app->Link().GetTrafficLog());
        return static_cast<size_t>(std::count_if(
            sent.begin(), sent.end(), [](const auto& s) { return s.rfind("press ", 0) == 0; }));
    }
    void Type(const std::string& text, TypingSource source) {
        app->Perform(Commands::TypeText{
            FileTextToType(std::vector<uint8_t>(text.begin(), text.end())), 0, source});
    }

    std::unique_ptr<KeyboardEmulatorApp> app;
    std::unique_ptr<PseudoTerminal> device;
    std::unique_ptr<TransceiverPlayer> player;
    TypingWords words;
    EventChannel<AppEvent>::Subscription subscription;
};

const std::string kLong = "ABCDEFGHIJKLMNOPQRST";  // each a stroke with SHIFT

TEST_F(TypingEnd, ATextTypedToItsEndIsSaidOnceWhenItsLastKeyIsOut) {
    Type("abc", TypingSource::Web);
    ASSERT_EQ(words.started.size(), 1u);
    EXPECT_EQ(words.started[0], (AppEvents::TypingStarted{TypingSource::Web, 3}));
    EXPECT_EQ(app->TypingSourceNow(), TypingSource::Web);
    Run([&] { return !words.ended.empty(); });
    // The last stroke's release goes out first; a few idle turns say nothing more.
    Idle(500);
    ASSERT_EQ(words.ended.size(), 1u);
    EXPECT_EQ(words.ended[0], (AppEvents::TypingEnded{TypingEndReason::Typed, 3, 3,
                                                      TypingSource::Web, TypingSource::Panel}));
    EXPECT_EQ(words.queuedAtEnd[0], 0u);
    EXPECT_FALSE(app->TypingSourceNow());
    EXPECT_EQ(Presses(), 3u);
}

// Each way a typing is cut short, said once, with how far it got.
TEST_F(TypingEnd, EachWayOfCuttingATypingShortIsSaidOnceWithHowFarItGot) {
    struct Case {
        const char* name;
        std::function<void(KeyboardEmulatorApp&, PseudoTerminal&)> cut;
        TypingEndReason reason;
        bool atOnce;  // said in the same call, not once the stroke in progress is out
    };
    const Case cases[] = {
        {"a stop",
         [](KeyboardEmulatorApp& a, PseudoTerminal&) { a.Perform(Commands::StopTyping{}); },
         TypingEndReason::Stopped, false},
        {"the stop button's command",
         [](KeyboardEmulatorApp& a, PseudoTerminal&) { a.Perform(Commands::PasteClipboard{}); },
         TypingEndReason::Stopped, false},
        {"a quit", [](KeyboardEmulatorApp& a, PseudoTerminal&) { a.Perform(Commands::Quit{}); },
         TypingEndReason::Stopped, true},
        {"the transceiver unplugged",
         [](KeyboardEmulatorApp&, PseudoTerminal& d) { d.CloseMaster(); },
         TypingEndReason::DeviceLost, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Type(kLong, TypingSource::Socket);
        Run([&] { return Presses() >= 3; });
        c.cut(*app, *device);
        EXPECT_EQ(words.ended.size(), c.atOnce ? 1u : 0u);
        Run([&] { return !words.ended.empty() || app->QuitRequested(); });
        Idle(300);
        ASSERT_EQ(words.ended.size(), 1u);
        const AppEvents::TypingEnded& ended = words.ended[0];
        EXPECT_EQ(ended.reason, c.reason);
        EXPECT_EQ(ended.source, TypingSource::Socket);
        EXPECT_EQ(ended.total, 20);
        EXPECT_GE(ended.position, 2);
        EXPECT_LT(ended.position, 20);
        if (c.reason == TypingEndReason::Stopped && !c.atOnce) {
            EXPECT_EQ(words.queuedAtEnd[0], 0u) << "said before the stroke in progress was out";
        }
    }
}

// A new text over a running one ends the old as replaced, at once and by whom; the new one
// then ends as its own.
TEST_F(TypingEnd, ANewTextOverARunningOneEndsItAsReplaced) {
    Type(kLong, TypingSource::Socket);
    Run([&] { return Presses() >= 3; });
    Type("xy", TypingSource::Web);
    ASSERT_EQ(words.ended.size(), 1u);
    const AppEvents::TypingEnded replaced = words.ended[0];
    EXPECT_EQ(replaced.reason, TypingEndReason::Replaced);
    EXPECT_EQ(replaced.source, TypingSource::Socket);
    EXPECT_EQ(replaced.replacedBy, TypingSource::Web);
    EXPECT_GE(replaced.position, 2);
    EXPECT_LT(replaced.position, 20);
    EXPECT_EQ(app->TypingSourceNow(), TypingSource::Web);

    Run([&] { return words.ended.size() == 2; });
    EXPECT_EQ(words.ended[1], (AppEvents::TypingEnded{TypingEndReason::Typed, 2, 2,
                                                      TypingSource::Web, TypingSource::Panel}));
    ASSERT_EQ(words.started.size(), 2u);
    EXPECT_EQ(words.started[1].source, TypingSource::Web);
}

}  // namespace
