// The instance's side of typing over the socket, its clients at the other end of socket pairs,
// run by the program's own loop on the driven clock against a link brought to Ready on a
// pseudo-terminal: what the FM77AV is sent, what each client hears, and when.
#include "typeservice/type_service.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_test_helpers.h"
#include "app/headless_session.h"
#include "app/main_loop.h"
#include "support/key_events.h"
#include "support/ready_link.h"
#include "web/web_front_end.h"

namespace {

// A client's end of the connection.
struct TestClient {
    // Owned by this struct; -1 once closed.
    int socket = -1;
    TypeMessageReader reader{TypeProtocolSide::Client};
    std::vector<TypeMessage> heard;
    bool hungUp = false;

    void Send(const TypeMessage& message) { SendBytes(EncodeTypeMessage(message)); }
    // The socket does not block, so the whole message has to fit in its buffer at once.
    // MSG_NOSIGNAL turns a hung-up peer into a failed assertion instead of a signal that ends the
    // test process.
    void SendBytes(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Takes what has arrived without waiting, then decodes it, so a last message sent just before
    // the hang-up is still heard in the same call.
    void Hear() {
        uint8_t chunk[4096];
        ssize_t count;
        while ((count = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) {
            reader.Take(chunk, static_cast<size_t>(count));
        }
        // A count of 0 means that the service closed its end; -1 means that nothing is there now.
        // Once set, the flag stays set.
        hungUp = hungUp || count == 0;
        while (std::optional<TypeMessage> message = reader.Next()) {
            heard.push_back(std::move(*message));
        }
    }
    // The newest message of this type, or null. The pointer leads into `heard`, so it must not be
    // kept across a Run, where a new message may move the vector's contents.
    template <typename M>
    const M* Last() const {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
            if (const M* found = std::get_if<M>(&*it)) {
                return found;
            }
        }
        return nullptr;
    }
    // Ended and Refused are the two messages that settle a request.
    bool Answered() const {
        return Last<TypeMessages::Ended>() != nullptr || Last<TypeMessages::Refused>() != nullptr;
    }
    // Can be called twice: a test closes early to play a client that goes away, and the destructor
    // calls it again.
    void Close() {
        if (socket >= 0) {
            close(socket);
            socket = -1;
        }
    }
    ~TestClient() { Close(); }
};

// A request without the line delay option, its text taken byte for byte.
TypeMessage Request(const std::string& text) {
    return TypeMessages::TypeRequest{false, std::vector<uint8_t>(text.begin(), text.end())};
}

class TypeServiceTest : public testing::Test {
  protected:
    // Leaves the link without a transceiver; a test that needs one calls BringToReady. The app and
    // the service first meet in Run.
    void SetUp() override {
        StartHeadlessSession();
        app = std::make_unique<KeyboardEmulatorApp>();
        device = std::make_unique<PseudoTerminal>();
        service = std::make_unique<TypeService>();
    }
    // The clients hang up first. The player was built on the app's link and the device, so it goes
    // before both. Some tests call this and SetUp again between cases, so everything a test may
    // have made is reset here.
    void TearDown() override {
        clients.clear();
        web.reset();
        service.reset();
        player.reset();
        app.reset();
        device.reset();
        EndHeadlessSession();
    }
    // A failed assertion returns from this method alone, not from the test; the player then stays
    // null.
    void BringToReady() {
        ASSERT_TRUE(BringLinkToReady(app->Link(), *device, TestDevice::Pulse));
        player = std::make_unique<TransceiverPlayer>(app->Link(), *device, true);
    }
    // Makes a connected pair of sockets, gives one end to the service and keeps the other. The
    // reference stays valid as more clients join, because the vector holds pointers and the
    // clients themselves do not move.
    TestClient& Connect() {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
        // This end now belongs to the service; the fixture does not close it.
        service->AddClient(pair[0]);
        clients.push_back(std::make_unique<TestClient>());
        clients.back()->socket = pair[1];
        return *clients.back();
    }
    // The loop until `done` says so (checked after every turn, each client having heard what
    // was sent) or `limitMs` have gone; the turns it took.
    int Run(const std::function<bool()>& done, int64_t limitMs = 60'000) {
        ScriptFrontEnd script(
            [&](KeyboardEmulatorApp&) {
                // Without BringToReady there is no player, and the device stays silent.
                if (player) {
                    player->Answer();
                }
                // The clients listen before `done` is asked, so a condition on what they heard
                // sees this turn's messages.
                for (auto& client : clients) {
                    client->Hear();
                }
                return done();
            },
            limitMs);
        std::vector<FrontEnd*> frontEnds = {service.get()};
        if (web) {
            frontEnds.push_back(web.get());
        }
        // The script stands behind the front ends it watches.
        frontEnds.push_back(&script);
        RunApp(*app, frontEnds);
        // A run out of time is a failure but does not stop the test, so the tests still check
        // their pointers before following them.
        EXPECT_TRUE(script.finished) << "not done in " << limitMs << " ms";
        return script.turns;
    }
    std::vector<std::string> Sent() const { return SentToDevice(app->Link().GetTrafficLog()); }
    // Replays the presses and releases sent to the device: no key may be left down, and none
    // released that was not pressed. An empty scheduler shows that nothing more is about to be
    // sent.
    void ExpectNothingHeld() const {
        std::vector<std::string> keys;
        for (const std::string& line : Sent()) {
            if (line.rfind("press ", 0) == 0 || line.rfind("release ", 0) == 0) {
                keys.push_back(line);
            }
        }
        std::vector<std::string> releasedUnpressed;
        EXPECT_TRUE(KeysLeftHeld(keys, &releasedUnpressed).empty());
        EXPECT_TRUE(releasedUnpressed.empty());
        EXPECT_EQ(app->Scheduler().PendingEventCount(), 0u);
    }
    // Counts key presses, not characters: SHIFT has its own, so a capital letter makes two.
    size_t Presses() const {
        const std::vector<std::string> sent = Sent();
        return static_cast<size_t>(std::count_if(
            sent.begin(), sent.end(), [](const auto& s) { return s.rfind("press ", 0) == 0; }));
    }

    std::unique_ptr<KeyboardEmulatorApp> app;
    std::unique_ptr<TypeService> service;
    // A second front end in the same loop, when a test has one.
    std::unique_ptr<WebFrontEnd> web;
    // The simulated transceiver's end of the line; closing its master plays an unplugged device.
    std::unique_ptr<PseudoTerminal> device;
    std::unique_ptr<TransceiverPlayer> player;
    // In the order of connecting, which the test of the client bound relies on.
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(TypeServiceTest, TypesAClientsTextTellingItTheStartTheProgressAndTheEnd) {
    BringToReady();
    TestClient& client = Connect();
    client.Send(TypeMessages::TypeRequest{true, {'a', 'b', '\r', 'c', 'd', 'e', 'f', 'g'}});
    Run([&] { return client.hungUp; });

    ASSERT_FALSE(client.heard.empty());
    EXPECT_EQ(client.heard.front(), TypeMessage{TypeMessages::Started{}});
    const auto* ended = client.Last<TypeMessages::Ended>();
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->outcome, TypeOutcome::Typed);
    // The carriage return counts as a character, hence 8.
    EXPECT_EQ(ended->position, 8);
    // Eight steps of 50 ms and the line delay of --basic.
    EXPECT_GE(ended->elapsedMs, 8 * 50 + kBasicLineDelayMs);
    // The progress climbs, no faster than every 100 ms.
    int64_t position = 0;
    // Counted to check the rate: a run of 650 ms may bring at most 650 / 100 + 1 = 7 progress
    // messages.
    int progressCount = 0;
    for (const TypeMessage& message : client.heard) {
        if (const auto* progress = std::get_if<TypeMessages::Progress>(&message)) {
            EXPECT_GE(progress->position, position);
            position = progress->position;
            ++progressCount;
        }
    }
    EXPECT_GE(progressCount, 3);
    EXPECT_LE(progressCount, ended->elapsedMs / TypeService::kProgressMs + 1);

    const std::vector<std::string> sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "press RETURN"), 1);
    // Lower-case letters need no SHIFT, so there is one press for each character, RETURN included.
    EXPECT_EQ(Presses(), 8u);
    ExpectNothingHeld();
    // The service drops the client itself once the end has been sent.
    EXPECT_EQ(service->ClientCount(), 0u);
}

TEST_F(TypeServiceTest, ASecondClientIsRefusedWhileOneTypesAndTheFirstGoesOn) {
    BringToReady();
    TestClient& first = Connect();
    first.Send(Request("abcdef"));
    // A progress message proves that the first text is being typed before the second client asks.
    Run([&] { return first.Last<TypeMessages::Progress>() != nullptr; });
    TestClient& second = Connect();
    second.Send(Request("xyz"));
    Run([&] { return first.Answered() && second.hungUp; });

    const auto* refused = second.Last<TypeMessages::Refused>();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->reason,
              "Another client is typing at the running instance; try again when it is done.");
    EXPECT_EQ(second.Last<TypeMessages::Started>(), nullptr);
    ASSERT_NE(first.Last<TypeMessages::Ended>(), nullptr);
    EXPECT_EQ(first.Last<TypeMessages::Ended>()->outcome, TypeOutcome::Typed);
    // Six presses are the first text alone; nothing of "xyz" reached the device.
    EXPECT_EQ(Presses(), 6u);

    // Once the first is done, the next client types.
    TestClient& third = Connect();
    third.Send(Request("xyz"));
    Run([&] { return third.Answered(); });
    ASSERT_NE(third.Last<TypeMessages::Ended>(), nullptr);
    EXPECT_EQ(third.Last<TypeMessages::Ended>()->outcome, TypeOutcome::Typed);
}

TEST_F(TypeServiceTest, AStopLetsTheStrokeInProgressOutThenEnds) {
    BringToReady();
    TestClient& client = Connect();
    client.Send(Request("ABCDEFGHIJKLMNOPQRST"));  // each a stroke with SHIFT
    // At two presses a letter, the fifth press falls after two whole strokes, so the stop comes
    // well inside the text.
    Run([&] { return Presses() >= 5; });
    client.Send(TypeMessages::StopRequest{});
    // The mark for "not recorded yet". The count is taken in the first turn that has an answer,
    // since by the time of the hang-up the queue could have emptied anyway.
    size_t pendingWhenEnded = 99;
    Run([&] {
        if (client.Answered() && pendingWhenEnded == 99) {
            pendingWhenEnded = app->Scheduler().PendingEventCount();
        }
        return client.hungUp;
    });
    const auto* ended = client.Last<TypeMessages::Ended>();
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->outcome, TypeOutcome::StoppedByClient);
    // Strictly between the two ends: something was typed, and the rest was dropped.
    EXPECT_GT(ended->position, 0);
    EXPECT_LT(ended->position, 20);
    // Told only once every key is released.
    EXPECT_EQ(pendingWhenEnded, 0u);
    ExpectNothingHeld();
    // All twenty letters would make 40 presses.
    EXPECT_LT(Presses(), 40u);
    EXPECT_FALSE(app->Typer().IsTyping());
}

TEST_F(TypeServiceTest, AClientThatGoesAwayWhileTypingStopsItWithNothingHeld) {
    BringToReady();
    TestClient& client = Connect();
    client.Send(Request("ABCDEFGHIJKLMNOPQRST"));
    Run([&] { return Presses() >= 5; });
    // No stop request is sent; the closed connection is the sole sign the service gets.
    client.Close();
    // The closed client can hear nothing more, so the service is watched instead. Both conditions
    // are needed, as key releases may still be scheduled when the client is already dropped.
    Run([&] { return service->ClientCount() == 0 && app->Scheduler().PendingEventCount() == 0; });
    EXPECT_FALSE(app->Typer().IsTyping());
    ExpectNothingHeld();
    EXPECT_LT(Presses(), 40u);
}

TEST_F(TypeServiceTest, AFaultyRequestIsRefusedWithItsReasonAndTheServiceGoesOn) {
    BringToReady();
    struct Faulty {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    // The six bytes of the first case are fewer than a header and are refused all the same. The
    // length 0x01000002 of the second is 16777218: the options byte and 16777217 bytes of text,
    // none of which is sent.
    const Faulty faults[] = {
        {"another program's",
         {'h', 'e', 'l', 'l', 'o', '\n'},
         "The running instance refused not a message of fm77av-keyboard's."},
        {"past the bound",
         {'F', '7', 1, 1, 0x01, 0x00, 0x00, 0x02},
         "The running instance refused a text of 16777217 bytes, more than the 16777216 that "
         "can be typed."},
        {"another version",
         {'F', '7', 9, 1, 0, 0, 0, 1, 0},
         "The running instance refused protocol version 9, where this program speaks 1."},
    };
    // One service takes all the faults in turn, so a fault that damaged it would show in a later
    // case or in the sound request at the end.
    for (const Faulty& fault : faults) {
        SCOPED_TRACE(fault.name);
        TestClient& client = Connect();
        client.SendBytes(fault.bytes);
        Run([&] { return client.hungUp; });
        const auto* refused = client.Last<TypeMessages::Refused>();
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->reason, fault.reason);
    }
    EXPECT_EQ(Presses(), 0u);
    TestClient& sound = Connect();
    sound.Send(Request("ok"));
    Run([&] { return sound.Answered(); });
    ASSERT_NE(sound.Last<TypeMessages::Ended>(), nullptr);
    // One press for each letter of "ok", and none from the faulty requests before it.
    EXPECT_EQ(Presses(), 2u);
}

TEST_F(TypeServiceTest, ClientsAreNotKeptWaitingForever) {
    // No transceiver: a request waits for Ready, then is refused.
    TestClient& waiting = Connect();
    waiting.Send(Request("abc"));
    const int64_t start = TwNow();
    // The number of turns is kept to show that the loop sleeps through the wait and does not spin.
    const int turns = Run([&] { return waiting.hungUp; });
    ASSERT_NE(waiting.Last<TypeMessages::Refused>(), nullptr);
    EXPECT_EQ(waiting.Last<TypeMessages::Refused>()->reason,
              "The running instance's transceiver is not ready.");
    // The clock counts in ticks, so the bound in milliseconds is converted.
    EXPECT_GE(TwNow() - start, TypeService::kReadyWaitMs * kTwTicksPerMs);
    EXPECT_LT(turns, 100);

    // Half a request, then nothing.
    TestClient& stalled = Connect();
    const std::vector<uint8_t> frame = EncodeTypeMessage(Request("abc"));
    // Five of the header's eight bytes: they are correct so far and the length is still unknown,
    // so there is nothing to refuse but the silence.
    stalled.SendBytes(std::vector<uint8_t>(frame.begin(), frame.begin() + 5));
    const int64_t stalledAt = TwNow();
    Run([&] { return stalled.hungUp; });
    ASSERT_NE(stalled.Last<TypeMessages::Refused>(), nullptr);
    const int64_t waitedMs = (TwNow() - stalledAt) / kTwTicksPerMs;
    EXPECT_GT(waitedMs, TypeService::kStalledClientMs);
    EXPECT_LT(waitedMs, TypeService::kStalledClientMs + 1000);
    EXPECT_EQ(service->ClientCount(), 0u);
}

// Past the bound the newest client is refused and let go at once; those before it are kept.
TEST_F(TypeServiceTest, AClientPastTheBoundIsRefusedAndTheOthersKept) {
    // The returned references are not needed; the clients stay connected through the fixture's
    // vector.
    for (size_t i = 0; i < TypeService::kMaxClients; ++i) {
        Connect();
    }
    TestClient& extra = Connect();
    // The short limit makes "at once" part of the test: the refusal must not wait for the time
    // allowed to a stalled client.
    Run([&] { return extra.hungUp; }, 1000);
    ASSERT_NE(extra.Last<TypeMessages::Refused>(), nullptr);
    EXPECT_EQ(extra.Last<TypeMessages::Refused>()->reason,
              "Too many clients are connected to the running instance.");
    EXPECT_EQ(service->ClientCount(), TypeService::kMaxClients);
    // The extra client sits at index kMaxClients, just past this range.
    for (size_t i = 0; i < TypeService::kMaxClients; ++i) {
        EXPECT_FALSE(clients[i]->hungUp) << "client " << i;
    }
}

// The typing ended at the instance: the client is told why, at once.
TEST_F(TypeServiceTest, TheInstanceEndingTheTypingTellsTheClientWhy) {
    struct Case {
        const char* name;
        // What ends the typing, done to the instance or its device while the client's text runs.
        std::function<void(KeyboardEmulatorApp&, PseudoTerminal&)> end;
        TypeOutcome outcome;
    };
    const Case cases[] = {
        {"a stop at the instance",
         [](KeyboardEmulatorApp& a, PseudoTerminal&) { a.Perform(Commands::StopTyping{}); },
         TypeOutcome::StoppedByInstance},
        {"the instance quits", [](KeyboardEmulatorApp& a, PseudoTerminal&) { a.RequestQuit(); },
         TypeOutcome::StoppedByInstance},
        {"the transceiver unplugged",
         [](KeyboardEmulatorApp&, PseudoTerminal& d) { d.CloseMaster(); },
         TypeOutcome::DeviceFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Quitting or unplugging leaves an app that cannot serve the next case, so each case
        // starts from a fresh fixture. The test framework's own SetUp has already run, hence
        // TearDown first.
        TearDown();
        SetUp();
        BringToReady();
        TestClient& client = Connect();
        client.Send(Request("ABCDEFGHIJKLMNOPQRST"));
        Run([&] { return Presses() >= 3; });
        c.end(*app, *device);
        // In the quit case the run may be over as soon as the quit is seen. Nothing reads the
        // client's socket afterwards, so its end must have arrived by then.
        Run([&] { return client.Answered() || app->QuitRequested(); }, 5'000);
        const auto* ended = client.Last<TypeMessages::Ended>();
        ASSERT_NE(ended, nullptr);
        EXPECT_EQ(ended->outcome, c.outcome);
        EXPECT_GT(ended->position, 0);
        EXPECT_LT(ended->position, 20);
    }
}

// Another front end's text over a client's, in the same loop: the client is told its text was
// replaced, by what, and how far it got; the other text is typed.
TEST_F(TypeServiceTest, AClientWhoseTextIsReplacedIsToldByWhatAndHowFar) {
    struct Case {
        const char* name;
        TypingSource by;
    };
    for (const Case& c : {Case{"a text from the web panel", TypingSource::Web},
                          Case{"a file chosen at the panel's AUTO-TYPE", TypingSource::Panel}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BringToReady();
        // Made in both cases: even when the text comes from the panel, the page's state is checked
        // below.
        web = std::make_unique<WebFrontEnd>(WebPanelOptions{});
        const std::string chosen = testing::TempDir() + "/replacing.txt";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is chosen.
        std::ofstream(chosen) << "xy";
        if (c.by == TypingSource::Panel) {
            // The chooser opened before the client came, answered while its text runs.
            app->SetDesktop({[](const std::string&) { return true; }, [] {}, {}});
            app->Perform(Commands::ChooseFileToType{});
            ASSERT_TRUE(app->ChoosingFile());
        }
        TestClient& client = Connect();
        client.Send(Request("ABCDEFGHIJKLMNOPQRST"));
        Run([&] { return Presses() >= 3; });
        if (c.by == TypingSource::Web) {
            ASSERT_TRUE(
                web->Bridge().Post(AppCommand{Commands::TypeText{FileTextToType({'x', 'y'}), 0}}));
        } else {
            app->FileChosen(chosen);
        }
        // Waits for both sides of the replacement: the client's answer and the flag in the state
        // shown on the page.
        Run([&] { return client.Answered() && web->Bridge().State().second.replaced; });
        const auto* ended = client.Last<TypeMessages::Ended>();
        ASSERT_NE(ended, nullptr);
        EXPECT_EQ(ended->outcome, TypeOutcome::Replaced);
        // The message carries the number of the source, not its name.
        EXPECT_EQ(ended->replacedBy, static_cast<uint8_t>(c.by));
        EXPECT_GT(ended->position, 0);
        EXPECT_LT(ended->position, 20);
        // The page says whose text runs now, and that it replaced another.
        const WebState state = web->Bridge().State().second;
        EXPECT_EQ(state.typingSource, c.by == TypingSource::Web ? "web" : "panel");
        // Lets the replacing text run to its end, when the app has no typing source any more.
        Run([&] { return !app->TypingSourceNow(); });
        const std::vector<std::string> sent = Sent();
        // "xy" ends the log with a press and a release for X, then the same for Y, so the fourth
        // line from the end is the press of X.
        EXPECT_EQ(sent[sent.size() - 4], "press X");
        ExpectNothingHeld();
    }
}

// Ctrl+C at the client before the transceiver is Ready: the request ends there, and nothing is
// typed once the transceiver is Ready.
TEST_F(TypeServiceTest, AStopBeforeReadyEndsTheRequestAndNothingIsTyped) {
    TestClient& client = Connect();
    client.Send(Request("abc"));
    // Runs the loop until the service holds the client, so that the stop arrives as a later
    // message.
    Run([&] { return service->ClientCount() == 1 && TwNow() > 0; }, 100);
    client.Send(TypeMessages::StopRequest{});
    Run([&] { return client.Answered(); }, 5'000);
    const auto* ended = client.Last<TypeMessages::Ended>();
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->outcome, TypeOutcome::StoppedByClient);
    // Nothing was typed, but the client still hears an end and not a refusal.
    EXPECT_EQ(ended->position, 0);
    BringToReady();
    const int64_t readyAt = TwNow();
    // Two seconds of the driven clock with the link Ready: a request that had outlived its stop
    // would be typed in this time.
    Run([&] { return TwNow() - readyAt > 2000 * kTwTicksPerMs; });
    EXPECT_EQ(Presses(), 0u);
    EXPECT_FALSE(app->TypingSourceNow());
}

// What the service waits for by the clock is a turn of the loop on time, not at the next
// heartbeat: the give-up on a stalled request, the wait for Ready, the progress.
TEST_F(TypeServiceTest, ItsWaitsEndOnTheirDeadlines) {
    // Half a request, then nothing: given up on one tick past its bound.
    TestClient& stalled = Connect();
    const std::vector<uint8_t> frame = EncodeTypeMessage(Request("abc"));
    stalled.SendBytes(std::vector<uint8_t>(frame.begin(), frame.begin() + 5));
    const int64_t stalledAt = TwNow();  // read in the loop's first turn, at once
    int64_t heardAt = 0;
    // The time is stored in the first turn that has an answer, because && does not evaluate the
    // assignment before that. The comparison with 0 just makes it part of the condition.
    Run([&] { return stalled.Answered() && (heardAt = TwNow()) != 0; });
    ASSERT_NE(stalled.Last<TypeMessages::Refused>(), nullptr);
    // An exact match: the bound itself is still allowed, and the refusal comes at the first
    // millisecond beyond it. A loop that woke at the next heartbeat instead would miss this
    // figure.
    EXPECT_EQ(heardAt - stalledAt, (TypeService::kStalledClientMs + 1) * kTwTicksPerMs);

    // The request read, the transceiver never Ready: refused once the wait is over.
    TestClient& waiting = Connect();
    waiting.Send(Request("abc"));
    const int64_t askedAt = TwNow();
    Run([&] { return waiting.Answered() && (heardAt = TwNow()) != 0; });
    ASSERT_NE(waiting.Last<TypeMessages::Refused>(), nullptr);
    // Counted from the sending of the request, with the same one millisecond beyond the bound.
    EXPECT_EQ(heardAt - askedAt, (TypeService::kReadyWaitMs + 1) * kTwTicksPerMs);

    // Typing: a progress every 100 ms from the start.
    BringToReady();
    TestClient& typing = Connect();
    typing.Send(Request("ABCDEFGHIJKLMNOPQRST"));
    std::vector<int64_t> progressAt;
    // Kept across turns, so each progress message is stamped once, with the time of the turn in
    // which it was heard.
    size_t heard = 0;
    Run([&] {
        for (; heard < typing.heard.size(); ++heard) {
            if (std::holds_alternative<TypeMessages::Progress>(typing.heard[heard])) {
                progressAt.push_back(TwNow());
            }
        }
        return progressAt.size() >= 3;
    });
    ASSERT_GE(progressAt.size(), 3u);
    // The gap is taken between the second and third messages, both well after the start of the
    // typing.
    EXPECT_EQ(progressAt[2] - progressAt[1], TypeService::kProgressMs * kTwTicksPerMs);
}

}  // namespace
