// What the page is shown beside the panel's state: the keys held at the FM77AV, the ports and
// keyboards found, the console's last lines, what to do about a condition, how far a stopped
// typing got, and a character that cannot be typed as itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app/app_test_helpers.h"
#include "../app/headless_session.h"
#include "app/main_loop.h"
#include "headless/headless_events.h"
#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"
#include "support/test_environment.h"
#include "web/web_front_end.h"
#include "web/web_state.h"

namespace {

// The app's loop is turned by hand here: a test posts input on the front end's bridge, Turn()
// carries it through the app once, and the state published on the bridge is what gets checked.
// RunUntil hands control to RunApp instead, for tests where typing has to go on until a state is
// reached.
class WebPageStateTest : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        app = std::make_unique<KeyboardEmulatorApp>();
        web = std::make_unique<WebFrontEnd>(WebPanelOptions{});
    }
    // Reverse of SetUp: the front end and the app are destroyed while the headless session they
    // were made in is still up.
    void TearDown() override {
        web.reset();
        app.reset();
        EndHeadlessSession();
    }
    // The pseudo terminal's path is made the one port candidate before Start, so the app has no
    // other port to find. The bring-up is then driven with a Pulse device's answers until the link
    // is Ready.
    void ReadyOn(PseudoTerminal& device) {
        SetPortCandidates({device.SlavePath()});
        app->Start();
        ASSERT_TRUE(
            DriveBringUp(app->Link(), device, LinkState::Ready, AnswersOf(TestDevice::Pulse)));
    }
    // The order matters: input is taken first and the state shown last, so a call posted just
    // before Turn() has already had its effect in the state returned.
    WebState Turn() {
        web->TakeInput(*app);
        app->Supervise();
        web->Show(*app);
        return web->Bridge().State().second;
    }
    void RunUntil(const std::function<bool(const WebState&)>& done, int64_t limitMs) {
        // The script runs in the same loop beside the web front end and looks at the state last
        // published on its bridge, so the condition sees what a page would see.
        ScriptFrontEnd script(
            [this, &done](KeyboardEmulatorApp&) { return done(web->Bridge().State().second); },
            limitMs);
        RunApp(*app, {web.get(), &script});
        ASSERT_TRUE(script.finished);
    }

    std::unique_ptr<KeyboardEmulatorApp> app;
    std::unique_ptr<WebFrontEnd> web;
};

TEST_F(WebPageStateTest, HeldKeysPortsAndTheConsolesLastLines) {
    PseudoTerminal device;
    ReadyOn(device);
    // The leading 1 is the page's number. The key is held in that page's name, which is why
    // PageGone with the same number can let it go below.
    ASSERT_TRUE(web->Bridge().Post(
        WebCalls::PageInput{1, "{\"type\":\"fmkey\",\"name\":\"PF1\",\"stroke\":\"press\"}"}));
    WebState state = Turn();
    EXPECT_EQ(state.heldKeys, std::vector<std::string>{"PF1"});
    ASSERT_EQ(state.ports.size(), 1u);
    EXPECT_EQ(state.ports[0].number, 1);
    EXPECT_EQ(state.ports[0].device, device.SlavePath());
    // No release of PF1 was sent: the page's going has to empty the held keys by itself.
    ASSERT_TRUE(web->Bridge().Post(WebCalls::PageGone{1}));
    EXPECT_TRUE(Turn().heldKeys.empty());

    // The last 50 lines, oldest first, without the traffic lines.
    for (int i = 0; i < 60; ++i) {
        EmitEvent<AppEvent>(AppEvents::TrafficLogSaved{"/tmp/comlog" + std::to_string(i)});
    }
    state = Turn();
    ASSERT_EQ(state.console.size(), 50u);
    // 60 lines were emitted, comlog0 to comlog59, and 50 are kept, so the first ten are dropped
    // and comlog10 is the oldest left.
    EXPECT_EQ(state.console.front(), "Saved traffic log to /tmp/comlog10");
    EXPECT_EQ(state.console.back(), "Saved traffic log to /tmp/comlog59");
    const std::string json = WebStateJson(state);
    EXPECT_NE(json.find("\"heldKeys\":[]"), std::string::npos) << json;
    // The opening bracket in the searched text pins comlog10 as the first element of the array, so
    // the order holds in the JSON too.
    EXPECT_NE(json.find("\"console\":[\"Saved traffic log to /tmp/comlog10\","), std::string::npos);
}

TEST_F(WebPageStateTest, ALostTransceiverSaysToPlugItInAndTheTokenStaysOffThePage) {
    // SetUp's front end has no state directory and was not started. This one replaces it, because
    // a token and the console line about the address come with a started panel.
    WebPanelOptions options;
    options.stateDirectory = TestScratchDir();
    web = std::make_unique<WebFrontEnd>(options);
    ASSERT_TRUE(web->Start());
    // An empty token would be found at position 0 of every line, and the search below would then
    // say nothing about a leak.
    ASSERT_FALSE(web->Token().empty());
    EmitEvent<AppEvent>(AppEvents::LostDevice{1, "/dev/ttyUSB0"});
    WebState state = Turn();
    EXPECT_EQ(state.advice, "No transceiver: plug it in; the box is looking for it");
    for (const std::string& line : state.console) {
        EXPECT_EQ(line.find(web->Token()), std::string::npos) << line;
    }
    // The loop above passes on an empty console, so there must be a line for it to have looked at.
    ASSERT_FALSE(state.console.empty());
    // rfind with position 0 matches at the start of the line alone, which leaves the port after
    // the colon open.
    EXPECT_EQ(state.console.front().rfind("Web panel on http://127.0.0.1:", 0), 0u);
    EmitEvent<AppEvent>(AppEvents::DeviceBack{"/dev/ttyUSB0"});
    // Just the going of the lost device's advice is checked; what takes its place depends on the
    // state of a link that was not started here.
    EXPECT_NE(Turn().advice, "No transceiver: plug it in; the box is looking for it");
    // The link's own word for it does as well.
    EmitEvent<LinkEvent>(DeviceLost{"/dev/ttyUSB0", "it hung up"});
    EXPECT_EQ(Turn().advice, "No transceiver: plug it in; the box is looking for it");
}

TEST_F(WebPageStateTest, TheKeyboardsOpenAndWhetherTheyAreGrabbed) {
    using namespace HeadlessEvents;
    EmitEvent<HeadlessEvent>(KeyboardOpened{"/dev/input/event3", "AT keyboard"});
    EmitEvent<HeadlessEvent>(KeyboardOpened{"/dev/input/event7", ""});
    EmitEvent<HeadlessEvent>(KeyboardNotGrabbed{"/dev/input/event7", "busy"});
    WebState state = Turn();
    // A keyboard counts as grabbed from its opening until KeyboardNotGrabbed names it, so event3
    // has true and event7 false. An empty name is kept as it is.
    EXPECT_EQ(state.keyboards,
              (std::vector<WebState::Keyboard>{{"/dev/input/event3", "AT keyboard", true},
                                               {"/dev/input/event7", "", false}}));
    EmitEvent<HeadlessEvent>(KeyboardLost{"/dev/input/event3"});
    // The chord's true marks the keyboards still open as grabbed: event7 goes from false to true,
    // though its grab was refused before.
    EmitEvent<HeadlessEvent>(ChordTaken{Chord::Grab, true});
    state = Turn();
    EXPECT_EQ(state.keyboards, (std::vector<WebState::Keyboard>{{"/dev/input/event7", "", true}}));
}

TEST_F(WebPageStateTest, AStopSaysHowFarItGotAndASkippedCharacterIsShownAsItself) {
    PseudoTerminal device;
    ReadyOn(device);
    std::vector<uint8_t> lines;
    // 40 lines of two characters each, so that a count in lines (40) cannot be mistaken for one in
    // characters (80).
    for (int i = 0; i < 40; ++i) {
        lines.insert(lines.end(), {'1', '\n'});
    }
    ASSERT_TRUE(web->Bridge().Post(
        AppCommand{Commands::TypeText{FileTextToType(lines), kBasicLineDelayMs}}));
    // The stop is posted with 3 counted and most of the text still to come, so the typing cannot
    // have ended by itself.
    RunUntil([](const WebState& s) { return s.typing && s.typed == 3; }, 10'000);
    ASSERT_TRUE(web->Bridge().Post(AppCommand{Commands::StopTyping{}}));
    // The end is told once the keys under way are out.
    RunUntil([](const WebState& s) { return s.stoppedOf > 0; }, 5'000);
    const WebState stopped = web->Bridge().State().second;
    EXPECT_FALSE(stopped.typing);
    // One past the 3 seen before the stop was posted, since what is under way is finished first.
    EXPECT_EQ(stopped.stoppedAt, 4);
    EXPECT_EQ(stopped.stoppedOf, 40);
    EXPECT_TRUE(stopped.stoppedInLines);

    // A text typed to its end says nothing of a stop.
    ASSERT_TRUE(web->Bridge().Post(
        AppCommand{Commands::TypeText{FileTextToType({'A', 0xE6, 0xBC, 0xA2, 'B'}), 0}}));
    const WebState started = Turn();
    // The bytes E6 BC A2 are the UTF-8 form of one character, U+6F22. The notice therefore counts
    // 1 and not 3, and quotes the character and not its bytes.
    EXPECT_EQ(started.notice,
              "1 character cannot be typed: \u201c\u6f22\u201d on line 1; it is "
              "skipped.");
    RunUntil([](const WebState& s) { return s.finished; }, 5'000);
    // The earlier stop left 40 here; a new text that runs to its end has to leave 0, or the page
    // would go on telling of the old stop.
    EXPECT_EQ(web->Bridge().State().second.stoppedOf, 0);
}

TEST(WebAdvice, EachConditionSaysWhatToDo) {
    // Under Disconnected the condition picks the words, and two conditions share one advice. The
    // other rows have no condition, so the status alone decides, and Ready gives an empty advice.
    const struct {
        const char* status;
        const char* condition;
        const char* advice;
    } cases[] = {
        {"Ready", "", ""},
        {"Disconnected", "CONDITION:IR-DEVICE NOT FOUND",
         "No transceiver: plug it in; the box is looking for it"},
        {"Disconnected", "CONDITION:NO SUCH DEVICE",
         "No transceiver: plug it in; the box is looking for it"},
        {"Disconnected", "CONDITION:PORT IN USE",
         "Port busy: another program has the transceiver's port; close it, or connect to "
         "another port below"},
        {"Disconnected", "CONDITION:NO PERMISSION",
         "No permission for the port: add this user to the dialout group, then log in again"},
        {"Device I/O Error", "",
         "The transceiver failed: plug it in again; the box is looking for it"},
        {"Handshake", "", "Connecting to the transceiver: wait a moment"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AdviceOf(c.status, c.condition), c.advice) << c.condition;
    }
}

}  // namespace
