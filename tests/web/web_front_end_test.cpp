// The web front end inside the program's loop: what the server's threads queue is performed on
// the loop's turn, and what the page sees is the loop's copy of the state. The server itself is
// not started here; the bridge stands in for it.
#include "web/web_front_end.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../app/app_test_helpers.h"
#include "../app/headless_session.h"
#include "app/main_loop.h"
#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"
#include "support/test_environment.h"
#include "test_program.h"

namespace {

bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

TEST(WebBridge, CallsArriveInOrderAndWakeTheLoopUntilTaken) {
    WebBridge bridge;
    EXPECT_FALSE(Readable(bridge.WakeHandle()));
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&bridge, t] {
            for (int i = 0; i < 10; ++i) {
                EXPECT_TRUE(bridge.Post(AppCommand{Commands::ChoosePort{t * 100 + i}}));
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_TRUE(Readable(bridge.WakeHandle()));
    const std::vector<WebCall> calls = bridge.TakeCalls();
    EXPECT_FALSE(Readable(bridge.WakeHandle()));
    ASSERT_EQ(calls.size(), 40u);
    // Each sender's calls keep their order.
    int last[4] = {-1, -1, -1, -1};
    for (const WebCall& call : calls) {
        const int port = std::get<Commands::ChoosePort>(std::get<AppCommand>(call)).port;
        EXPECT_GT(port % 100, last[port / 100]);
        last[port / 100] = port % 100;
    }
}

// At most one text waits for the loop: a newer one takes its place (and is counted, for the
// page's notice), while the other calls keep theirs, also in a full queue.
TEST(WebBridge, ANewerTextReplacesTheOneWaiting) {
    WebBridge bridge;
    const auto text = [](char32_t c) {
        TextToType prepared;
        prepared.text = std::u32string(1000, c);
        return AppCommand{Commands::TypeText{prepared, 0}};
    };
    EXPECT_TRUE(bridge.Post(text(U'a')));
    EXPECT_TRUE(bridge.Post(AppCommand{Commands::ChoosePort{1}}));
    EXPECT_TRUE(bridge.Post(text(U'b')));
    for (size_t i = 2; i < WebBridge::kMaxQueuedCalls; ++i) {
        EXPECT_TRUE(bridge.Post(AppCommand{Commands::ChoosePort{2}}));
    }
    EXPECT_FALSE(bridge.Post(AppCommand{Commands::ChoosePort{3}}));
    EXPECT_TRUE(bridge.Post(text(U'c')));
    EXPECT_EQ(bridge.TakeReplacedTexts(), 2);
    EXPECT_EQ(bridge.TakeReplacedTexts(), 0);
    const std::vector<WebCall> calls = bridge.TakeCalls();
    ASSERT_EQ(calls.size(), WebBridge::kMaxQueuedCalls);
    std::vector<char32_t> texts;
    for (const WebCall& call : calls) {
        if (const auto* typed = std::get_if<Commands::TypeText>(&std::get<AppCommand>(call))) {
            texts.push_back(typed->text.text[0]);
        }
    }
    EXPECT_EQ(texts, std::vector<char32_t>{U'c'});
    EXPECT_EQ(std::get<Commands::ChoosePort>(std::get<AppCommand>(calls.front())).port, 1);
}

TEST(WebBridge, AWaitingStreamWakesForANewStateOrTheClose) {
    WebBridge bridge;
    WebState state;
    state.status = "Handshake";
    bridge.Publish(state);
    const uint64_t first = bridge.State().first;
    // The same state again is no news.
    bridge.Publish(state);
    EXPECT_EQ(bridge.State().first, first);

    std::thread loop([&bridge, state]() mutable {
        state.status = "Ready";
        bridge.Publish(state);
    });
    const auto [version, seen] = bridge.WaitForState(first, std::chrono::seconds(10));
    loop.join();
    EXPECT_GT(version, first);
    EXPECT_EQ(seen.status, "Ready");

    std::thread closer([&bridge] { bridge.Close(); });
    const auto start = std::chrono::steady_clock::now();
    bridge.WaitForState(version, std::chrono::seconds(10));
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(bridge.Closed());
    EXPECT_FALSE(bridge.Post(AppCommand{Commands::StopTyping{}}));
}

// The page's condition line is the panel's, whatever the link and the port scan say.
TEST(WebState, TheConditionLineIsThePanels) {
    const std::vector<std::pair<const char*, std::function<void(TestProgram&)>>> cases = {
        {"no port could be opened",
         [](TestProgram& program) {
             SetPortCandidates({"/dev/fm77av-no-such-device"});
             program.Start();
         }},
        {"the transceiver not found",
         [](TestProgram& program) { program.Link().ReportDeviceNotFound(); }},
        {"all well", [](TestProgram&) {}},
    };
    std::set<std::string> lines;
    for (const auto& [name, bringAbout] : cases) {
        StartHeadlessSession();
        {
            TestProgram program;
            program.Panel().Build({1}, 1);
            bringAbout(program);
            program.RefreshPanel();
            EXPECT_EQ(WebStateOf(program.app).condition, program.Panel().ConditionLine().label)
                << name;
            lines.insert(program.Panel().ConditionLine().label);
        }
        EndHeadlessSession();
    }
    EXPECT_EQ(lines.size(), 3u) << "each case its own line";
}

class WebFrontEndTest : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        app = std::make_unique<KeyboardEmulatorApp>();
        web = std::make_unique<WebFrontEnd>(WebPanelOptions{});
    }
    void TearDown() override {
        web.reset();
        app.reset();
        EndHeadlessSession();
    }
    void ReadyOn(PseudoTerminal& device) {
        SetPortCandidates({device.SlavePath()});
        app->Start();
        ASSERT_TRUE(
            DriveBringUp(app->Link(), device, LinkState::Ready, AnswersOf(TestDevice::Pulse)));
    }
    // One turn of the loop as RunApp takes it, for the web front end alone.
    WebState Turn() {
        web->TakeInput(*app);
        app->Supervise();
        web->Show(*app);
        return web->Bridge().State().second;
    }
    // The loop until `done` says so or `limitMs` of the driven clock have passed.
    void RunUntil(const std::function<bool(const WebState&)>& done, int64_t limitMs) {
        ScriptFrontEnd script(
            [this, &done](KeyboardEmulatorApp&) { return done(web->Bridge().State().second); },
            limitMs);
        RunApp(*app, {web.get(), &script});
        EXPECT_TRUE(script.finished);
    }
    void Post(AppCommand command) { ASSERT_TRUE(web->Bridge().Post(std::move(command))); }

    std::unique_ptr<KeyboardEmulatorApp> app;
    std::unique_ptr<WebFrontEnd> web;
};

TEST_F(WebFrontEndTest, QueuedCommandsArePerformedOnTheLoopsTurnAndShown) {
    PseudoTerminal device;
    ReadyOn(device);
    Post(Commands::SetMode{TranslationMode::Direct});
    Post(Commands::SetZxcSpaces{true});
    Post(Commands::SetArrows{ArrowChoice::NumPad2468});
    // In order: the stroke before the pause that would refuse it.
    Post(Commands::StrokeKey{Fm77av::CAPS});
    Post(Commands::SetPaused{true});
    Post(Commands::StrokeKey{Fm77av::KANA});
    // Nothing happens before the loop takes them.
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Translation);
    const WebState state = Turn();
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Direct);
    EXPECT_EQ(state.mode, "DIRECT");
    EXPECT_TRUE(state.zxcSpaces);
    EXPECT_EQ(state.arrows, "2468");
    EXPECT_TRUE(state.paused);
    EXPECT_TRUE(state.capsLock);
    EXPECT_FALSE(state.kanaLock);
    EXPECT_EQ(state.status, "Ready");
    EXPECT_TRUE(state.takesKeys);
    EXPECT_EQ(state.devicePath, device.SlavePath());
    EXPECT_EQ(state.deviceVersion, "V123");
    EXPECT_EQ(state.samplerVersion, "S01");
}

// The benchmark's record of a live-keys frame's read time is written after the key's port
// write, never before it, and the key puts the same bytes on the wire as an unrecorded one.
TEST_F(WebFrontEndTest, AFramesReadTimeIsRecordedAfterItsKeyIsOnTheWire) {
    const auto contents = [](const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    std::vector<uint8_t> wire[2];
    for (const bool recorded : {true, false}) {
        TearDown();
        SetUp();
        const std::string scratch = TestScratchDir() + (recorded ? "/recorded" : "/plain");
        WebPanelOptions options;
        options.stateDirectory = scratch;
        options.frameTimesPath = recorded ? scratch + "-frame-times" : "";
        web = std::make_unique<WebFrontEnd>(options);
        ASSERT_TRUE(web->Start());
        PseudoTerminal device;
        ReadyOn(device);
        device.Read(BringUpBytes(false).size());
        ASSERT_TRUE(web->Bridge().Post(
            WebCalls::PageInput{1, "{\"type\":\"keydown\",\"code\":\"KeyA\",\"key\":\"a\"}",
                                recorded ? 123456789 : 0}));
        web->TakeInput(*app);
        EXPECT_EQ(contents(options.frameTimesPath), "") << "nothing before the key's write";
        app->SendKeysDue();
        wire[recorded] = device.Read(1);
        web->Show(*app);
        if (recorded) {
            EXPECT_EQ(contents(options.frameTimesPath), "12345.6789\n");
        }
    }
    EXPECT_FALSE(wire[true].empty());
    EXPECT_EQ(wire[true], wire[false]);
}

TEST_F(WebFrontEndTest, OnlyThePortsTheScanFoundCanBeChosen) {
    PseudoTerminal device;
    ReadyOn(device);
    Post(Commands::ChoosePort{7});
    Turn();
    EXPECT_EQ(app->Scanner().CurrentPort(), 1);
    EXPECT_EQ(app->Link().GetState(), LinkState::Ready);
}

TEST_F(WebFrontEndTest, TheLogDownloadIsTheBytesThePanelSaves) {
    PseudoTerminal device;
    ReadyOn(device);
    auto reply = std::make_shared<std::promise<std::vector<uint8_t>>>();
    std::future<std::vector<uint8_t>> answer = reply->get_future();
    ASSERT_TRUE(web->Bridge().Post(WebCalls::ReadTrafficLog{reply}));
    reply.reset();
    Turn();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const std::vector<uint8_t> bytes = answer.get();
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, app->Link().GetTrafficLog());
}

TEST_F(WebFrontEndTest, ThePageSeesTheApplicationsMessagesEachTime) {
    // No link: typing is refused, twice, and the page is told twice.
    Post(Commands::TypeText{FileTextToType({'A'}), 0});
    const WebState once = Turn();
    EXPECT_EQ(once.notice, "Not typing: the transceiver is not Ready.");
    Post(Commands::TypeText{FileTextToType({'A'}), 0});
    const WebState twice = Turn();
    EXPECT_EQ(twice.notice, once.notice);
    EXPECT_EQ(twice.noticeCount, once.noticeCount + 1);
}

TEST_F(WebFrontEndTest, TypingShowsItsProgressAndWhetherItRanToItsEnd) {
    PseudoTerminal device;
    ReadyOn(device);
    Post(Commands::TypeText{FileTextToType({'1', '\n', '2', '\n'}), kBasicLineDelayMs});
    int64_t mostTyped = -1;
    RunUntil(
        [&](const WebState& state) {
            if (state.typing) {
                EXPECT_TRUE(state.inLines);
                EXPECT_EQ(state.total, 2);
                mostTyped = std::max(mostTyped, state.typed);
            }
            return state.finished;
        },
        5'000);
    EXPECT_GE(mostTyped, 1);

    // A new text, stopped: not finished.
    Post(Commands::TypeText{FileTextToType(std::vector<uint8_t>(50, 'A')), 0});
    RunUntil([](const WebState& state) { return state.typing && state.typed > 2; }, 5'000);
    EXPECT_FALSE(web->Bridge().State().second.finished);
    Post(Commands::StopTyping{});
    RunUntil([](const WebState& state) { return !state.typing; }, 1'000);
    const WebState stopped = web->Bridge().State().second;
    EXPECT_FALSE(stopped.finished);
    EXPECT_EQ(stopped.notice, "Automatic typing stopped.");
}

// A text from the page while another typing runs (the panel's, --type's or the page's) takes
// its place, as a new AUTO-TYPE does; the page then shows the new one.
TEST_F(WebFrontEndTest, ANewTextReplacesTheOneBeingTyped) {
    PseudoTerminal device;
    ReadyOn(device);
    app->Perform(Commands::TypeText{FileTextToType(std::vector<uint8_t>(80, 'A')), 0});
    RunUntil([](const WebState& state) { return state.typing && state.typed > 2; }, 5'000);
    Post(Commands::TypeText{FileTextToType({'B', 'C'}), 0});
    RunUntil([](const WebState& state) { return state.typing && state.total == 2; }, 1'000);
    RunUntil([](const WebState& state) { return state.finished; }, 5'000);
}

}  // namespace
