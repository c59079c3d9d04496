// The control panel: its layout, the action of each control clicked through the headless
// backend, the refresh of its texts and buttons, and saving the traffic log.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/traffic_log_file.h"
#include "app_test_helpers.h"
#include "headless_session.h"
#include "keyboard/fm77av_keys.h"
#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"
#include "test_program.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

namespace fs = std::filesystem;
using CheapGUI::CheckBox;
using CheapGUI::Widget;

// Runs a whole application on the headless window backend and compares its widgets, translator
// state, queued key events and saved files with what is expected. Input enters through the
// TwHeadless calls, TwPollEvents delivers it and ProcessUserInput acts on it; RefreshPanel then
// carries the program's state back to the widgets, so a label or check read before the refresh may
// be the previous one. The base fixture supplies that cycle and two separate directories for the
// log, and the derived ones bring the link to Ready over a pseudo-terminal. Working directory,
// port candidates, focus and file size limit belong to the process, not to one program object.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh application, in a working directory of its own, with no transceiver: the link stays
// Disconnected unless a test brings it to Ready.
class ControlPanel : public testing::Test {
  protected:
    // The session, the port candidates and the working directory are all in place before the
    // program is constructed. The program is told it was started in "started" while the process
    // stands in "program", so a save test can tell from the file's place which of the two was
    // used.
    void SetUp() override {
        StartHeadlessSession();
        // Names chosen to match no device, so a search for ports finds nothing even on a machine
        // that has serial adapters.
        SetPortCandidates({"/dev/fm77av-no-such-device-1", "/dev/fm77av-no-such-device-2",
                           "/dev/fm77av-no-such-device-3"});
        previousDirectory = fs::current_path();
        // mkdtemp overwrites the six X's with the name it picks, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/control-panel-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directory(root / "program");
        fs::create_directory(root / "started");
        fs::current_path(root / "program");
        app = std::make_unique<TestProgram>((root / "started").string());
    }
    // The program goes first, while its session and directories still exist. The process then
    // leaves the temporary tree before the tree is deleted. Some tests call TearDown and SetUp
    // themselves inside a loop, so the pair has to work repeatedly on one fixture object.
    void TearDown() override {
        app.reset();
        fs::current_path(previousDirectory);
        fs::remove_all(root);
        EndHeadlessSession();
    }

    void Build(const std::vector<int>& ports, int current) { app->Panel().Build(ports, current); }
    // Ports 1, 2 and 3 found on pseudo-terminals and the highest connected, as at start.
    void StartOnThreePorts() {
        for (auto& terminal : terminals) {
            terminal = std::make_unique<PseudoTerminal>();
            ASSERT_TRUE(terminal->IsOpen());
        }
        // A port's number is its place in this list counted from 1, so terminals[0] is port 1 and
        // terminals[2] is port 3, the one Start is expected to choose.
        SetPortCandidates(
            {terminals[0]->SlavePath(), terminals[1]->SlavePath(), terminals[2]->SlavePath()});
        app->Start();
        ASSERT_EQ(app->Scanner().FoundPorts(), (std::vector<int>{1, 2, 3}));
        ASSERT_EQ(app->Scanner().CurrentPort(), 3);
    }
    // From now on `port` cannot be opened (unplugged, or taken by another program).
    void MakeUnopenable(int port) {
        // The whole list is replaced, but the other two ports keep their places and therefore
        // their numbers: for port 2 it becomes terminal 1, the missing device, terminal 3.
        std::vector<std::string> paths;
        for (int i = 1; i <= 3; ++i) {
            paths.push_back(i == port ? "/dev/fm77av-no-such-device"
                                      : terminals[i - 1]->SlavePath());
        }
        SetPortCandidates(paths);
    }
    // A missing label is recorded as a failure without ending the test, and null comes back.
    // Callers that go on to dereference the result check it first.
    const Widget* Find(const std::string& label) const {
        const Widget* widget = app->Panel().Find(label);
        EXPECT_NE(widget, nullptr) << label;
        return widget;
    }
    // The cast of a null pointer gives null, so a missing label is reported here as well as in
    // Find, and a label on some other kind of widget is reported here alone.
    const CheckBox* Box(const std::string& label) const {
        const auto* box = dynamic_cast<const CheckBox*>(Find(label));
        EXPECT_NE(box, nullptr) << label;
        return box;
    }
    // The answers come in the order of the labels asked for. A missing box reads as unchecked, but
    // Box has already failed the test by then.
    std::vector<bool> Checks(const std::vector<std::string>& labels) const {
        std::vector<bool> checks;
        for (const std::string& label : labels) {
            const CheckBox* box = Box(label);
            checks.push_back(box != nullptr && box->IsChecked());
        }
        return checks;
    }
    // The panel as the first frame shows it.
    void BuildAndRefresh() {
        // The redraw flag is cleared last, after the building and the first refresh, so a flag
        // found set later comes from what the test itself did.
        Build({1}, 1);
        app->RefreshPanel();
        app->Panel().ClearRedraw();
    }
    // Stops short of the refresh, so a test can send a press and a release separately and look at
    // the queued events with no frame in between.
    void Mouse(int kind, int x, int y) {
        TwHeadlessMouse(kind, x, y);
        TwPollEvents();
        app->ProcessUserInput();
    }
    // A left-button release at the widget's centre, then the frame's refresh.
    void Click(const std::string& label) { Click(Find(label)); }
    // Sends no press before the release. That matters for the typing buttons: a press would cancel
    // the set-aside release, and the tests of that rule rely on Click leaving it in force. A
    // failed ASSERT here returns from this helper only, not from the calling test.
    void Click(const Widget* widget) {
        ASSERT_NE(widget, nullptr);
        const PanelPoint at = CentreOf(*widget);
        Mouse(TWMOUSE_LBUTTONUP, at.x, at.y);
        app->RefreshPanel();
    }
    // Folds press and release into the sign: one stroke of CAPS reads {CAPS, -CAPS}. The queue is
    // only read, not emptied, so tests call Scheduler().Reset() before looking at the next click's
    // events.
    std::vector<int> Events() const {
        std::vector<int> events;
        for (const KeyEvent& event : app->Scheduler().QueuedEvents()) {
            events.push_back(event.press ? event.code : -event.code);
        }
        return events;
    }
    // The save's status line; what it said on the way is in `saveEvents`.
    std::string SaveLog() {
        // The recorder lives just for this call, and its events replace those of the save before,
        // so Saved() reports on the latest save alone. No refresh runs here, so the returned label
        // is the one the save itself wrote.
        AppEventRecorder recorder;
        app->SaveTrafficLog();
        saveEvents = recorder.events;
        return app->Panel().StatusLine().label;
    }
    // The paths of the save's events of one kind.
    template <typename Event>
    std::vector<std::string> Saved() const {
        // Keeps the order in which the events were recorded, so a test on one kind also checks
        // which directory was tried first. The order between different kinds is not visible here.
        std::vector<std::string> paths;
        for (const AppEvent& event : saveEvents) {
            if (const auto* e = std::get_if<Event>(&event)) {
                paths.push_back(e->path);
            }
        }
        return paths;
    }

    fs::path previousDirectory;
    // Parent of "program" and "started", removed with everything in it by TearDown.
    fs::path root;
    std::vector<AppEvent> saveEvents;
    // Null unless StartOnThreePorts has run; the index is the port number less one.
    std::unique_ptr<PseudoTerminal> terminals[3];
    std::unique_ptr<TestProgram> app;
};

// One expected widget. Height is left out because the layout test expects 32 for them all.
struct WidgetRow {
    enum Kind { Text, Push, Box } kind;
    std::string label;
    int x, y, width;
};

std::vector<WidgetRow> ExpectedLayout(const std::vector<int>& ports) {
    // Two or more ports get a row of their own at y 138, which pushes the rows below it from 138
    // down to 172. One port, or none, leaves them at 138.
    const bool portRow = ports.size() >= 2;
    const int m = portRow ? 172 : 138;
    std::vector<WidgetRow> rows = {
        {WidgetRow::Text, "FM77AV Keyboard Emulator", 8, 8, 400},
        {WidgetRow::Text, "PC keyboard to FM77AV over infrared", 8, 40, 400},
        {WidgetRow::Text, "STATUS", 8, 72, 400},
        {WidgetRow::Text, "CONDITION:OK", 8, 104, 400},
    };
    if (portRow) {
        rows.push_back({WidgetRow::Text, "PORT:", 8, 138, 64});
        for (size_t i = 0; i < ports.size(); ++i) {
            // Boxes stand 40 apart and are 32 wide, so three ports land at x 96, 136 and 176 with
            // a gap of 8 between them.
            rows.push_back(
                {WidgetRow::Box, std::to_string(ports[i]), 96 + 40 * static_cast<int>(i), 138, 32});
        }
    } else if (ports.size() == 1) {
        // At the end of the status row, the rows below in their places.
        rows.push_back({WidgetRow::Text, "PORT:", 440, 72, 64});
        rows.push_back({WidgetRow::Box, std::to_string(ports[0]), 528, 72, 32});
    }
    // Rows follow each other at 34, two more than a widget's height. The three rows with empty
    // labels are lines filled in later: the romaji line at x 580 and the two version lines at x 8
    // and 88.
    const std::vector<WidgetRow> rest = {
        {WidgetRow::Box, "TRANSLATION", 8, m, 240},
        {WidgetRow::Box, "DIRECT", 258, m, 160},
        {WidgetRow::Box, "RKANA", 428, m, 140},
        {WidgetRow::Push, "EXIT(Shift+ESC)", 8, m + 34, 300},
        {WidgetRow::Push, "77AV SECRET MSG", 328, m + 34, 300},
        {WidgetRow::Push, "CAPS", 8, m + 68, 128},
        {WidgetRow::Push, "KANA", 144, m + 68, 128},
        {WidgetRow::Text, "LOCK OFF", 280, m + 68, 160},
        {WidgetRow::Text, "", 580, m + 68, 72},
        {WidgetRow::Box, "PAUSE", 8, m + 102, 112},
        {WidgetRow::Box, "AUTO-STOP", 128, m + 102, 150},
        {WidgetRow::Box, "AUTO-FIRE", 286, m + 102, 150},
        {WidgetRow::Push, "AUTO-TYPE", 8, m + 136, 150},
        {WidgetRow::Push, "AUTO-TYPE(BASIC)", 176, m + 136, 260},
        {WidgetRow::Push, "PASTE", 440, m + 136, 112},
        {WidgetRow::Text, "ZXC:", 8, m + 170, 112},
        {WidgetRow::Box, "L-M-R SPACE", 112, m + 170, 200},
        {WidgetRow::Text, "ARROW:", 8, m + 204, 112},
        {WidgetRow::Box, "ARROW", 128, m + 204, 112},
        {WidgetRow::Box, "2468", 256, m + 204, 112},
        {WidgetRow::Box, "12346789", 384, m + 204, 160},
        {WidgetRow::Text, "", 8, m + 238, 80},
        {WidgetRow::Text, "", 88, m + 238, 80},
        {WidgetRow::Push, "Save COM Log for Debugging", 8, m + 272, 440},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// Whatever is neither a check box nor a push button counts as Text, so a new widget class would
// pass for plain text until it gets a test of its own here.
WidgetRow::Kind KindOf(const Widget* widget) {
    if (dynamic_cast<const CheckBox*>(widget) != nullptr) {
        return WidgetRow::Box;
    }
    if (dynamic_cast<const CheapGUI::PushButton*>(widget) != nullptr) {
        return WidgetRow::Push;
    }
    return WidgetRow::Text;
}

TEST_F(ControlPanel, LayoutWithOneAndWithThreePorts) {
    const std::vector<std::vector<int>> portLists = {{4}, {3, 5, 7}};
    for (const std::vector<int>& ports : portLists) {
        // The framework has already run SetUp once for this test, so each round first ends that
        // program and then starts another. The last one is left for the framework's own TearDown.
        TearDown();
        SetUp();
        Build(ports, ports.back());
        EXPECT_TRUE(app->Panel().NeedsRedraw());
        const std::vector<WidgetRow> expected = ExpectedLayout(ports);
        const auto& widgets = app->Panel().Widgets().Widgets();
        ASSERT_EQ(widgets.size(), expected.size()) << ports.size() << " ports";
        // Compared by index, so the order in which the panel creates its widgets is checked along
        // with their places. The size was asserted first, which keeps the index in range for both
        // lists.
        for (size_t i = 0; i < expected.size(); ++i) {
            const Widget* widget = widgets[i].get();
            EXPECT_EQ(KindOf(widget), expected[i].kind) << expected[i].label;
            EXPECT_EQ(widget->label, expected[i].label) << i;
            EXPECT_EQ(widget->x, expected[i].x) << expected[i].label;
            EXPECT_EQ(widget->y, expected[i].y) << expected[i].label;
            EXPECT_EQ(widget->width, expected[i].width) << expected[i].label;
            EXPECT_EQ(widget->height, 32) << expected[i].label;
        }
        // The save button stays inside the 640 x 480 window.
        const Widget* saveLogButton = Find("Save COM Log for Debugging");
        ASSERT_NE(saveLogButton, nullptr);
        // With three ports the button's top is 172 + 272 = 444 and its bottom 476, leaving 4
        // pixels. With one port the bottom is at 442. Another row of 34 would not fit below the
        // port row.
        EXPECT_LE(saveLogButton->y + saveLogButton->height, 480);
        for (int port : ports) {
            EXPECT_NE(app->Panel().Find(std::to_string(port)), nullptr) << "port " << port;
        }
    }
}

TEST_F(ControlPanel, HandlesNameTheirWidgets) {
    Build({3, 5, 7}, 5);
    const std::vector<std::pair<const Widget*, const char*>> lines = {
        {&app->Panel().TitleLine(), "FM77AV Keyboard Emulator"},
        {&app->Panel().StatusLine(), "STATUS"},
        {&app->Panel().ConditionLine(), "CONDITION:OK"},
    };
    for (const auto& [widget, label] : lines) {
        EXPECT_EQ(widget->label, label);
    }
    for (const char* label :
         {"5", "TRANSLATION", "DIRECT", "RKANA", "EXIT(Shift+ESC)", "77AV SECRET MSG", "CAPS",
          "KANA", "PAUSE", "AUTO-STOP", "AUTO-FIRE", "AUTO-TYPE", "AUTO-TYPE(BASIC)", "PASTE",
          "L-M-R SPACE", "ARROW", "2468", "12346789", "Save COM Log for Debugging"}) {
        const Widget* widget = Find(label);
        ASSERT_NE(widget, nullptr) << label;
        EXPECT_EQ(widget->label, label);
    }
    // These lines are built with empty labels, so they are recognised by their x positions from
    // ExpectedLayout instead of by a text.
    EXPECT_EQ(app->Panel().RomajiLine().x, 580);
    EXPECT_EQ(app->Panel().DeviceVersionLine().x, 8);
    EXPECT_EQ(app->Panel().SamplerVersionLine().x, 88);

    // The widgets only DIRECT mode shows: exactly these are hidden outside it.
    app->RefreshPanel();
    const std::vector<std::string> directOnly = {
        "ZXC:", "L-M-R SPACE", "ARROW:", "ARROW", "2468", "12346789"};
    std::vector<std::string> hidden;
    // Every widget is visited rather than just the six names looked up, so one hidden by mistake
    // fails the comparison too. The expected list has to be in creation order.
    for (const auto& widget : app->Panel().Widgets().Widgets()) {
        if (widget->hidden) {
            hidden.push_back(widget->label);
        }
    }
    EXPECT_EQ(hidden, directOnly);
}

TEST_F(ControlPanel, InitialChecksAndRadioGroups) {
    Build({3, 5, 7}, 5);
    EXPECT_EQ(Checks({"3", "5", "7"}), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Checks({"TRANSLATION", "DIRECT", "RKANA"}), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Checks({"ARROW", "2468", "12346789"}), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Checks({"PAUSE", "AUTO-STOP", "AUTO-FIRE", "L-M-R SPACE"}),
              (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(app->Translator().Paused());
    // Gives the members of the box's radio group, itself included, in creation order. An empty
    // group belongs to a box that is switched on and off by itself, such as PAUSE.
    auto group = [this](const std::string& label) {
        const CheckBox* box = Box(label);
        return box != nullptr ? std::vector<const CheckBox*>(box->group.begin(), box->group.end())
                              : std::vector<const CheckBox*>{};
    };
    EXPECT_EQ(group("3"), (std::vector<const CheckBox*>{Box("3"), Box("5"), Box("7")}));
    EXPECT_EQ(group("RKANA"),
              (std::vector<const CheckBox*>{Box("TRANSLATION"), Box("DIRECT"), Box("RKANA")}));
    EXPECT_EQ(group("2468"),
              (std::vector<const CheckBox*>{Box("ARROW"), Box("2468"), Box("12346789")}));
    EXPECT_TRUE(group("PAUSE").empty());
    EXPECT_TRUE(group("L-M-R SPACE").empty());
    // Checked with no refresh done: the condition line is already in its normal green as built.
    EXPECT_EQ(app->Panel().ConditionLine().g, 128);
}

TEST_F(ControlPanel, DirectOnlyWidgetsFollowTheMode) {
    BuildAndRefresh();
    // One answer per label, in the order listed. A missing widget counts as not shown, after Find
    // has recorded the failure.
    auto shown = [this] {
        std::vector<bool> states;
        for (const char* label : {"ZXC:", "L-M-R SPACE", "ARROW:", "ARROW", "2468", "12346789"}) {
            const Widget* widget = Find(label);
            states.push_back(widget != nullptr && !widget->hidden);
        }
        return states;
    };
    const std::vector<bool> all(6, true), none(6, false);
    EXPECT_EQ(shown(), none) << "the first refresh hides them";
    Click("DIRECT");
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Direct);
    EXPECT_EQ(shown(), all);
    Click("RKANA");
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Rkana);
    EXPECT_EQ(shown(), none);
    Click("DIRECT");
    Click("TRANSLATION");
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Translation);
    EXPECT_EQ(shown(), none);

    // A failed connection: no mode lit, no direct options.
    Click("DIRECT");
    // The mode is changed behind the panel's back here, not by a click, so the boxes follow only
    // once RefreshPanel has run. DIRECT was clicked first so that there are visible options to be
    // hidden again.
    app->Translator().SetMode(TranslationMode::None);
    app->RefreshPanel();
    EXPECT_EQ(shown(), none);
    EXPECT_EQ(Checks({"TRANSLATION", "DIRECT", "RKANA"}), (std::vector<bool>{false, false, false}));
}

TEST_F(ControlPanel, ClickingTheCheckedModeAgainDrawsNothing) {
    BuildAndRefresh();
    // TRANSLATION is already checked from the start. Clicking it must not uncheck it, as a box
    // outside a group would, and neither the click nor the refresh after it may raise the redraw
    // flag.
    Click("TRANSLATION");
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Translation);
    EXPECT_FALSE(app->Panel().NeedsRedraw());
}

TEST_F(ControlPanel, KeyButtonsAndPause) {
    BuildAndRefresh();
    Click("CAPS");
    // One click queues the whole stroke, press and release. The queue is reset after each button
    // so the next comparison sees that button's events alone.
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS}));
    app->Scheduler().Reset();
    Click("KANA");
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::KANA, -Fm77av::KANA}));
    app->Scheduler().Reset();
    Click("77AV SECRET MSG");
    // Only the presence of events is checked, so the wording of the message can change without
    // touching this test.
    EXPECT_GT(app->Scheduler().PendingEventCount(), 0u);
    app->Scheduler().Reset();

    Click("PAUSE");
    EXPECT_TRUE(app->Translator().Paused());
    EXPECT_EQ(app->Panel().TitleLine().label, "FM77AV Keyboard Emulator (PAUSED)");
    // None of the three buttons may leave an event behind while paused. One count after all of
    // them is enough, since the queue was empty before.
    Click("CAPS");
    Click("KANA");
    Click("77AV SECRET MSG");
    EXPECT_EQ(app->Scheduler().PendingEventCount(), 0u) << "paused";
    Click("PAUSE");
    EXPECT_FALSE(app->Translator().Paused());
    EXPECT_EQ(app->Panel().TitleLine().label, "FM77AV Keyboard Emulator");
}

TEST_F(ControlPanel, OptionBoxesSetTheFlags) {
    BuildAndRefresh();
    Click("AUTO-STOP");
    Click("AUTO-FIRE");
    EXPECT_TRUE(app->Translator().AutoStop());
    EXPECT_TRUE(app->Translator().AutoFire());
    // Switching one option off leaves the other on: the two flags are independent and not a radio
    // pair.
    Click("AUTO-STOP");
    EXPECT_FALSE(app->Translator().AutoStop());
    EXPECT_TRUE(app->Translator().AutoFire());
}

TEST_F(ControlPanel, DirectKeyOptionsChangeTheKeyMap) {
    BuildAndRefresh();
    Click("DIRECT");
    // A newly constructed map holds the starting assignments, so "back to the start" can be
    // checked without naming the key code here.
    const DirectKeyMap initial;
    // A reference to the translator's live map, so the lambda and the checks below see each
    // click's change without fetching it again.
    const DirectKeyMap& keyMap = app->Translator().KeyMap();
    auto zxc = [&keyMap] {
        return std::vector<int>{keyMap.Get(TWKEY_Z), keyMap.Get(TWKEY_X), keyMap.Get(TWKEY_C)};
    };
    Click("L-M-R SPACE");
    EXPECT_EQ(zxc(),
              (std::vector<int>{Fm77av::LEFT_SPACE, Fm77av::MID_SPACE, Fm77av::RIGHT_SPACE}));
    // The same box clicked again unchecks it, and Z, X and C get their own keys back.
    Click("L-M-R SPACE");
    EXPECT_EQ(zxc(), (std::vector<int>{Fm77av::Z, Fm77av::X, Fm77av::C}));

    Click("2468");
    EXPECT_EQ(keyMap.Get(TWKEY_UP), Fm77av::NUM_8);
    EXPECT_EQ(app->Translator().Arrows(), ArrowChoice::NumPad2468);
    Click("12346789");
    // The NUM_8 of the previous choice must not linger: under 12346789 the map holds 0 for the up
    // key.
    EXPECT_EQ(keyMap.Get(TWKEY_UP), 0);
    EXPECT_EQ(app->Translator().Arrows(), ArrowChoice::NumPad12346789);
    EXPECT_EQ(Checks({"2468"}), (std::vector<bool>{false}));
    Click("ARROW");
    EXPECT_EQ(keyMap.Get(TWKEY_UP), initial.Get(TWKEY_UP));
    EXPECT_EQ(app->Translator().Arrows(), ArrowChoice::CursorKeys);
}

TEST_F(ControlPanel, TypingButtonsDoNothingUnlessTheLinkIsReady) {
    BuildAndRefresh();
    // Both sources hold real text, so the state of the link is the only thing left to stop the
    // typing. The unnamed stream is destroyed at the end of the statement, which closes the file
    // before a click can read it.
    std::ofstream(root / "program" / "text.txt") << "AB";
    TwHeadlessSetChosenFile((root / "program" / "text.txt").string());
    TwHeadlessSetClipboardText("AB");
    for (const char* button : {"AUTO-TYPE", "AUTO-TYPE(BASIC)", "PASTE"}) {
        Click(button);
        EXPECT_FALSE(app->Typer().IsTyping()) << button;
        // No release is set aside: the next one is a click.
        Click("CAPS");
        // With a ready link the release after a typing button is swallowed. Here the very first
        // CAPS click has to type.
        EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS})) << button;
        app->Scheduler().Reset();
    }
}

TEST_F(ControlPanel, ExitAndShiftOrCtrlEscapeQuit) {
    struct Case {
        const char* name;
        int modifier;  // TWKEY_NULL for ESC alone
        bool letGo;    // both keys come up before a frame reads the presses
        bool quits;
    };
    const Case cases[] = {
        {"ESC alone", TWKEY_NULL, false, false},
        {"Shift+ESC", TWKEY_LEFT_SHIFT, false, true},
        {"Ctrl+ESC", TWKEY_RIGHT_CTRL, false, true},
        {"a quick Shift+ESC", TWKEY_LEFT_SHIFT, true, true},
    };
    for (const Case& c : cases) {
        // Each case needs a program of its own, or a quit requested in one case would still be
        // found in the next.
        TearDown();
        SetUp();
        BuildAndRefresh();
        if (c.modifier != TWKEY_NULL) {
            TwHeadlessKeyDown(c.modifier);
        }
        TwHeadlessKeyDown(TWKEY_ESC);
        // Both keys are up again before the program first looks, so the combination has to be
        // recognised from the recorded presses and not from which keys are held at that moment.
        if (c.letGo) {
            TwHeadlessKeyUp(TWKEY_ESC);
            TwHeadlessKeyUp(c.modifier);
        }
        // The answer is read after three frames, so a quit that takes more than one frame to come
        // through is counted, and ESC alone must not cause one in any of them.
        for (int frame = 0; frame < 3; ++frame) {
            TwPollEvents();
            app->ProcessUserInput();
        }
        EXPECT_EQ(app->QuitRequested(), c.quits) << c.name;
    }
    Click("EXIT(Shift+ESC)");
    EXPECT_TRUE(app->QuitRequested()) << "EXIT button";
}

TEST_F(ControlPanel, ReleaseAfterATypingButtonIsIgnoredUnlessAPressComesFirst) {
    BuildAndRefresh();
    const Widget* caps = Find("CAPS");
    ASSERT_NE(caps, nullptr);
    // A point 10 pixels inside the button's corner. Mouse is used in place of Click because this
    // test decides itself when a press comes first.
    const int x = caps->x + 10;
    const int y = caps->y + 10;
    // Sets the mark directly, as if a typing button had just been clicked, so no link or file
    // dialog is needed.
    app->Panel().IgnoreNextRelease();
    Mouse(TWMOUSE_LBUTTONUP, x, y);
    EXPECT_EQ(app->Scheduler().PendingEventCount(), 0u);
    // Only the one release was set aside.
    Mouse(TWMOUSE_LBUTTONUP, x, y);
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS}));

    app->Scheduler().Reset();
    app->Panel().IgnoreNextRelease();
    // A press starts a new click, so the release after it belongs to that click and is no longer
    // the one to ignore. Without this a user's next real click could be lost.
    Mouse(TWMOUSE_LBUTTONDOWN, x, y);
    Mouse(TWMOUSE_LBUTTONUP, x, y);
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS}));
}

TEST_F(ControlPanel, CharactersBeyondOneByteTypeNothing) {
    BuildAndRefresh();
    // U+0142 and the kanji U+4E42 would read as 'B' if cut down to their low byte.
    for (int codePoint : {0x142, 0x4E42, 0x1F642}) {
        // The third code point also ends in the byte 0x42, and cut to 16 bits it would be 0xF642,
        // so it covers characters beyond the 16-bit range as well.
        TwHeadlessTypeChar(codePoint);
        TwPollEvents();
        app->ProcessUserInput();
        EXPECT_EQ(app->Scheduler().PendingEventCount(), 0u) << codePoint;
    }
    // The counter-check: a plain 'B' sent the same way does type, so the zeros above come from the
    // characters themselves and not from input that never arrived.
    TwHeadlessTypeChar('B');
    TwPollEvents();
    app->ProcessUserInput();
    EXPECT_GT(app->Scheduler().PendingEventCount(), 0u);
}

TEST_F(ControlPanel, AQuietFrameDrawsNothing) {
    Build({1}, 1);
    app->RefreshPanel();
    EXPECT_EQ(app->Panel().StatusLine().label, "Disconnected");
    EXPECT_EQ(app->Panel().StatusLine().r, 200);
    // The "CONDITION:OK" the panel is built with is already gone after the first refresh, as there
    // is nothing to report.
    EXPECT_EQ(app->Panel().ConditionLine().label, "");
    app->Panel().ClearRedraw();
    // Nothing changed since the refresh before, so writing the same texts and colours again must
    // not count as a change.
    app->RefreshPanel();
    EXPECT_FALSE(app->Panel().NeedsRedraw());
}

TEST_F(ControlPanel, AutoTypingReplacesTheConditionLine) {
    BuildAndRefresh();
    const Widget& condition = app->Panel().ConditionLine();
    // Starting the typer directly goes round the buttons, which do nothing on a link that is not
    // ready. No step is taken, so the count stays at 0 of the 2 characters.
    app->Typer().Start({'A', 'B'}, 500);
    app->RefreshPanel();
    EXPECT_EQ(condition.label, "AUTO TYPING 0/2 CHARS");
    // Dark green: readable on the white panel.
    EXPECT_EQ((std::vector<int>{condition.r, condition.g, condition.b, condition.a}),
              (std::vector<int>{0, 128, 0, 255}));
    app->Typer().Stop();
    app->RefreshPanel();
    EXPECT_EQ(condition.label, "");
    EXPECT_EQ(condition.g, 128);
}

TEST_F(ControlPanel, DeviceNotFoundShowsInRed) {
    BuildAndRefresh();
    // This changes the link alone; both lines take it up at the refresh that follows.
    app->Link().ReportDeviceNotFound();
    app->RefreshPanel();
    const Widget& status = app->Panel().StatusLine();
    const Widget& condition = app->Panel().ConditionLine();
    EXPECT_EQ(status.label, "Device I/O Error");
    EXPECT_EQ(condition.label, "CONDITION:IR-DEVICE NOT FOUND");
    EXPECT_EQ((std::vector<int>{status.r, status.g, condition.r, condition.g}),
              (std::vector<int>{255, 0, 255, 0}));
}

// A port click connects anew, and every choice on the panel starts over with the connection.
TEST_F(ControlPanel, PortButtonConnectsAndResetsThePanelChoices) {
    StartOnThreePorts();
    // Done before the click on 1, so that connecting fails and the test can also see the panel
    // without a mode.
    MakeUnopenable(1);
    app->RefreshPanel();
    // DIRECT comes first because L-M-R SPACE and 12346789 are shown only in that mode.
    Click("DIRECT");
    for (const char* option : {"PAUSE", "AUTO-STOP", "AUTO-FIRE", "L-M-R SPACE", "12346789"}) {
        Click(option);
    }
    const KeyboardTranslator& translator = app->Translator();
    // Proves that each choice really moved away from its starting value; otherwise the checks
    // after the port click would pass without any reset.
    ASSERT_TRUE(translator.Paused() && translator.AutoStop() && translator.AutoFire() &&
                translator.Arrows() == ArrowChoice::NumPad12346789);

    Click("1");
    EXPECT_EQ(app->Scanner().CurrentPort(), 1);
    // The chosen port stays current although it failed: a click asks for that one port and does
    // not set off a scan to the others.
    EXPECT_FALSE(app->Scanner().Scanning());
    EXPECT_EQ(Checks({"1", "3"}), (std::vector<bool>{true, false}));
    EXPECT_FALSE(translator.Paused() || translator.AutoStop() || translator.AutoFire() ||
                 translator.Arrows() != ArrowChoice::CursorKeys);
    for (const char* box : {"PAUSE", "AUTO-STOP", "AUTO-FIRE", "L-M-R SPACE", "2468", "12346789"}) {
        EXPECT_EQ(Checks({box}), (std::vector<bool>{false})) << box;
    }
    EXPECT_EQ(Checks({"ARROW"}), (std::vector<bool>{true}));
    EXPECT_EQ(app->Panel().TitleLine().label, "FM77AV Keyboard Emulator");
    const DirectKeyMap initial;
    // The key map is compared as well as the boxes, since a cleared box with the old keys still
    // assigned would look right and type wrong.
    EXPECT_EQ(translator.KeyMap().Get(TWKEY_UP), initial.Get(TWKEY_UP));
    EXPECT_EQ(translator.KeyMap().Get(TWKEY_Z), initial.Get(TWKEY_Z));
    // The port could not be opened: no mode lit, and the direct options go with DIRECT.
    EXPECT_EQ(translator.Mode(), TranslationMode::None);
    ASSERT_NE(Find("L-M-R SPACE"), nullptr);
    EXPECT_TRUE(Find("L-M-R SPACE")->hidden);
}

TEST_F(ControlPanel, ScanMovesThePortCheck) {
    StartOnThreePorts();
    app->RefreshPanel();
    ASSERT_EQ(Checks({"1", "2", "3"}), (std::vector<bool>{false, false, true}));
    // Port 3 fails: the scan moves down to 2.
    MakeUnopenable(3);
    // Connecting to 3 fails because its path is now missing, and the next step of the scan goes to
    // the next lower port, 2. Neither call touches the widgets; the refresh below moves the check.
    app->Scanner().Connect(3);
    app->Scanner().ScanNextPort();
    ASSERT_EQ(app->Scanner().CurrentPort(), 2);
    app->RefreshPanel();
    EXPECT_EQ(Checks({"1", "2", "3"}), (std::vector<bool>{false, true, false}));
    // The panel now shows port 2: a refresh on the same port leaves it alone.
    app->Panel().ClearRedraw();
    app->RefreshPanel();
    EXPECT_FALSE(app->Panel().NeedsRedraw());
    EXPECT_EQ(Checks({"1", "2", "3"}), (std::vector<bool>{false, true, false}));
}

// Keys reach the program only while its window has the keyboard focus: the title shows which,
// in its blue or greyed, its text unchanged, and the panel is drawn again when it changes.
TEST_F(ControlPanel, TheTitleShowsWhetherTheWindowHasTheKeyboardFocus) {
    BuildAndRefresh();
    const Widget& title = app->Panel().TitleLine();
    const auto colour = [&] { return std::vector<int>{title.r, title.g, title.b}; };
    EXPECT_EQ(colour(), (std::vector<int>{0, 0, 255}));
    // The window starts with the focus, so this order makes each round a change from the one
    // before, and each must raise the redraw flag once.
    for (const bool focused : {false, true, false}) {
        SCOPED_TRACE(focused);
        TwHeadlessSetFocus(focused);
        app->Panel().ClearRedraw();
        app->RefreshPanel();
        const std::vector<int> expected =
            focused ? std::vector<int>{0, 0, 255} : std::vector<int>{160, 160, 160};
        EXPECT_EQ(colour(), expected);
        EXPECT_TRUE(app->Panel().NeedsRedraw());
        EXPECT_EQ(title.label, "FM77AV Keyboard Emulator");
        // Unchanged: nothing to draw again.
        app->Panel().ClearRedraw();
        app->RefreshPanel();
        EXPECT_FALSE(app->Panel().NeedsRedraw());
    }
    // The focus is held by the backend and not by the program under test, so it is given back
    // before the test ends.
    TwHeadlessSetFocus(true);
}

TEST_F(ControlPanel, SaveLogWhereNothingCanBeCreated) {
    BuildAndRefresh();
    // A directory already holding the name stops a file from being put there even when the tests
    // run as root, which missing write permission would not.
    fs::create_directory(root / "program" / "comlog.bin");
    fs::create_directory(root / "started" / "comlog.bin");
    EXPECT_EQ(SaveLog(), "Cannot open log file.");
    const Widget& status = app->Panel().StatusLine();
    EXPECT_EQ((std::vector<int>{status.r, status.g, status.b}), (std::vector<int>{255, 0, 0}));
}

TEST_F(ControlPanel, SaveLogFallsBackToTheStartingDirectory) {
    BuildAndRefresh();
    fs::create_directory(root / "program" / "comlog.bin");
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
    EXPECT_TRUE(fs::is_regular_file(root / "started" / "comlog.bin"));
    // The two kinds together tell the story of the fallback: the program's own directory is
    // reported as failed, the starting directory as saved, each with its full path.
    EXPECT_EQ(Saved<AppEvents::TrafficLogSaved>(),
              std::vector<std::string>{(root / "started" / "comlog.bin").string()});
    EXPECT_EQ(Saved<AppEvents::TrafficLogNotCreated>(),
              std::vector<std::string>{(root / "program" / "comlog.bin").string()});
}

// An installed program (its folder a system one, here the real /usr/bin, the working directory
// the window program moves to) saves where it was started, even when it could write beside
// itself (as root).
TEST_F(ControlPanel, SaveLogOfAnInstalledProgramGoesToTheStartingDirectory) {
    BuildAndRefresh();
    const fs::path installed = "/usr/bin/comlog.bin";
    // The cleanup below deletes this path, so the test refuses to run when a file is there that it
    // did not make.
    ASSERT_FALSE(fs::exists(installed)) << "left by someone else";
    // TearDown brings the process back from here before it removes the temporary tree.
    fs::current_path("/usr/bin");
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
    // Looked up before the removal, so a stray file is cleaned away from the system directory and
    // still fails the test.
    const bool leftUnderUsr = fs::exists(installed);
    fs::remove(installed);
    EXPECT_FALSE(leftUnderUsr);
    EXPECT_TRUE(fs::is_regular_file(root / "started" / "comlog.bin"));
    EXPECT_EQ(Saved<AppEvents::TrafficLogSaved>(),
              std::vector<std::string>{(root / "started" / "comlog.bin").string()});
    // Nothing was tried under /usr: no "Cannot create" line before the save.
    EXPECT_TRUE(Saved<AppEvents::TrafficLogNotCreated>().empty());
}

TEST(TrafficLogDirectories, TheProgramsOwnFolderOnlyWhenItIsNotInstalled) {
    struct Case {
        std::string program, started, bindir, home;
        // The directories expected, in the order they are to be tried. Empty when none is left, as
        // for a program in /usr/bin started in / with no home known.
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        // A build tree or an unpacked archive: beside itself, then where it was started.
        {"/work/x/build/app",
         "/home/u",
         "/usr/local/bin",
         "/home/u",
         {"/work/x/build/app", "/home/u"}},
        {"/home/u/fm77av", "/home/u/fm77av/", "/usr/local/bin", "/home/u", {"/home/u/fm77av"}},
        // Installed: by the package, by a prefix of one's own, under /opt.
        {"/usr/bin", "/home/u/work", "/usr/bin", "/home/u", {"/home/u/work"}},
        {"/home/u/.local/bin", "/home/u", "/home/u/.local/bin", "/home/u", {"/home/u"}},
        {"/opt/fm77av/bin", "/tmp", "/usr/local/bin", "/root", {"/tmp"}},
        // Started in a system directory itself (a desktop entry run from /, or from /usr/bin).
        {"/usr/bin", "/", "/usr/bin", "/root", {"/root"}},
        {"/usr/bin", "/usr/bin", "/usr/bin", "/root", {"/root"}},
        {"/usr/bin", "/", "/usr/bin", "", {}},
        // Only whole names count: /usrlocal is no system directory.
        {"/usrlocal/bin", "/tmp", "/usr/bin", "/root", {"/usrlocal/bin", "/tmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " started in " + c.started);
        // All inputs are passed in, so no real directory is needed. Started in "/" with home
        // "/root", an installed program gets {"/root"}; "/home/u/fm77av" and "/home/u/fm77av/" are
        // one directory and appear once, without the trailing slash.
        EXPECT_EQ(TrafficLogDirectories(c.program, c.started, c.bindir, c.home), c.tried);
    }
}

// With a transceiver brought to Ready on a pseudo-terminal, as a code device.
class ControlPanelReady : public ControlPanel {
  protected:
    // SetUp calls this after construction, so a derived fixture's override is in effect and picks
    // the device the link is brought up with.
    virtual TestDevice Kind() const { return TestDevice::Code; }
    void SetUp() override {
        // The base comes first because it creates the program whose link is used here.
        // BuildAndRefresh comes last, so the widgets start out showing the Ready state with the
        // redraw flag clear.
        ControlPanel::SetUp();
        ASSERT_TRUE(device.IsOpen());
        ASSERT_TRUE(BringLinkToReady(app->Link(), device, Kind()));
        BuildAndRefresh();
    }
    // Opened when the fixture is constructed, which is why SetUp only checks it. It outlives the
    // program, since TearDown destroys that before the fixture's members go.
    PseudoTerminal device;
};

TEST_F(ControlPanelReady, TypingButtonsStartTypingAndIgnoreTheNextRelease) {
    std::ofstream(root / "program" / "text.txt") << "AB";
    TwHeadlessSetChosenFile((root / "program" / "text.txt").string());
    TwHeadlessSetClipboardText("CD");
    // The release that ends the click is set aside, once: a click on CAPS after it types.
    auto nextReleaseIsIgnored = [this](const std::string& name) {
        // The first click stands for the button's own release and must queue nothing; the second
        // must type. Together they show that exactly one release is ignored. The reset leaves an
        // empty queue for the check of the typed text.
        Click("CAPS");
        EXPECT_TRUE(Events().empty()) << name;
        Click("CAPS");
        EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS})) << name;
        app->Scheduler().Reset();
    };
    struct Case {
        const char* button;
        int64_t lineDelay;
        Fm77avKey firstKey;  // of the text's first character, typed with SHIFT
    };
    const Case cases[] = {
        {"AUTO-TYPE", 0, Fm77av::A},
        {"AUTO-TYPE(BASIC)", 500, Fm77av::A},
        {"PASTE", 500, Fm77av::C},
    };
    for (const Case& c : cases) {
        // A typing button clicked during typing stops it instead of starting, so the typing of the
        // previous round has to be ended first.
        app->Typer().Stop();
        Click(c.button);
        EXPECT_TRUE(app->Typer().IsTyping()) << c.button;
        EXPECT_EQ(app->Typer().LineDelayMs(), c.lineDelay) << c.button;
        EXPECT_EQ(app->Panel().ConditionLine().label, "AUTO TYPING 0/2 CHARS");
        nextReleaseIsIgnored(c.button);
        // The text typed is the file's or the clipboard's: its first step types its first byte.
        ASSERT_GT(app->Typer().Length(), 0) << c.button;
        // No frame loop runs here, so the test moves the clock on and takes the typer's first step
        // by hand.
        TwAdvanceDrivenClockMs(50);
        app->Typer().Step();
        // SHIFT encloses the key: pressed before it and released after it. For "AB" that is SHIFT
        // down, A down, A up, SHIFT up; for "CD" the same with C, which shows the text came from
        // the clipboard.
        EXPECT_EQ(Events(), (std::vector<int>{Fm77av::LEFT_SHIFT, c.firstKey, -c.firstKey,
                                              -Fm77av::LEFT_SHIFT}))
            << c.button;
        app->Scheduler().Reset();
    }
    // A cancelled dialog starts nothing (a click while typing stops the typing, without a
    // dialog).
    app->Typer().Stop();
    TwHeadlessSetChosenFile("");
    Click("AUTO-TYPE");
    EXPECT_FALSE(app->Typer().IsTyping());
    nextReleaseIsIgnored("cancelled");
}

TEST_F(ControlPanelReady, StateLineStaysReadyWhileAKeyIsConfirmed) {
    const Widget& status = app->Panel().StatusLine();
    const Widget& deviceVersion = app->Panel().DeviceVersionLine();
    EXPECT_EQ(status.label, "Ready");
    EXPECT_EQ(status.g, 128);
    EXPECT_EQ(deviceVersion.label, "A277");
    EXPECT_EQ(app->Panel().SamplerVersionLine().label, "S77");

    // A save message stays while the link only moves on to waiting for the confirmation.
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
    // The key is only queued here. SendNext then passes an event to the link, and that takes the
    // link out of Ready until the device answers.
    app->Translator().TypeKeyFromPanel(Fm77av::A, false, false, false);
    app->Scheduler().SendNext(app->Link());
    ASSERT_EQ(app->Link().GetState(), LinkState::AwaitingConfirmation);
    // The panel lends its lines out read-only; the test spoils this one to see it rewritten.
    const_cast<Widget&>(deviceVersion).label = "stale";
    app->RefreshPanel();
    EXPECT_EQ(status.label, "Saved comlog.bin");
    EXPECT_EQ(deviceVersion.label, "A277") << "rewritten at the move";

    // The device's answer, written from the far side of the terminal. The link takes it in at
    // Update, not at the moment of writing.
    device.Write("C");
    app->Link().Update();
    ASSERT_EQ(app->Link().GetState(), LinkState::Ready);
    app->RefreshPanel();
    // Coming back to Ready writes the state again, and that ends the stay of the save message.
    EXPECT_EQ(status.label, "Ready");
}

// The flag is cleared once and checked after both refreshes, so neither leaving Ready nor
// returning to it may cause a redraw. With no save message in the way, the status reads "Ready"
// before and after.
TEST_F(ControlPanelReady, AConfirmedKeyStrokeRedrawsNothing) {
    app->Panel().ClearRedraw();
    app->Translator().TypeKeyFromPanel(Fm77av::A, false, false, false);
    app->Scheduler().SendNext(app->Link());
    ASSERT_EQ(app->Link().GetState(), LinkState::AwaitingConfirmation);
    app->RefreshPanel();
    device.Write("C");
    app->Link().Update();
    ASSERT_EQ(app->Link().GetState(), LinkState::Ready);
    app->RefreshPanel();
    EXPECT_FALSE(app->Panel().NeedsRedraw());
    EXPECT_EQ(app->Panel().StatusLine().label, "Ready");
}

// Repeats the set-up of the ready fixture with the other kind of device, whose keys are sent as
// pulses over time with no confirmation state in between.
class ControlPanelPulseDevice : public ControlPanelReady {
  protected:
    TestDevice Kind() const override { return TestDevice::Pulse; }
};

TEST_F(ControlPanelPulseDevice, StateLineStaysUntouchedWhilePulsesAreSent) {
    const Widget& status = app->Panel().StatusLine();
    EXPECT_EQ(status.label, "Ready");
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
    app->Translator().TypeKeyFromPanel(Fm77av::A, false, false, false);
    app->Scheduler().SendNext(app->Link());
    ASSERT_EQ(app->Link().GetState(), LinkState::TransmittingPulses);
    app->RefreshPanel();
    EXPECT_EQ(status.label, "Saved comlog.bin");
    // Sending advances with the driven clock, a millisecond per round. The limit of 10 rounds
    // keeps a link that never finishes from hanging the test; the assertion after the loop then
    // reports it.
    for (int i = 0; i < 10 && app->Link().GetState() != LinkState::Ready; ++i) {
        TwAdvanceDrivenClockMs(1);
        app->Link().Update();
    }
    ASSERT_EQ(app->Link().GetState(), LinkState::Ready);
    app->RefreshPanel();
    // Unlike a confirmed key on a code device, a pulse transmission leaves the save message
    // standing even after the return to Ready.
    EXPECT_EQ(status.label, "Saved comlog.bin");
}

TEST_F(ControlPanelReady, SavingTwiceWritesTheSameLog) {
    const std::vector<uint8_t> log = app->Link().GetTrafficLog();
    ASSERT_FALSE(log.empty());
    // Built from the byte range and not from a C string, so zero bytes stay in. ReadFile opens the
    // file in binary mode to match.
    const std::string expected(log.begin(), log.end());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SaveLog(), "Saved comlog.bin") << i;
        EXPECT_EQ(ReadFile(root / "program" / "comlog.bin"), expected) << i;
        app->RefreshPanel();
        EXPECT_EQ(app->Panel().StatusLine().label, "Saved comlog.bin") << "kept by the refresh";
    }
    // A single path although two saves were made, because SaveLog keeps the events of the last one
    // only.
    EXPECT_EQ(Saved<AppEvents::TrafficLogSaved>(),
              std::vector<std::string>{(root / "program" / "comlog.bin").string()});
    EXPECT_FALSE(fs::exists(root / "started" / "comlog.bin"));
}

// No room for a file of any size (the limit on file sizes at 0 stands in for a full disk); a
// write past it fails instead of raising SIGXFSZ.
class NoRoomForFiles {
  public:
    // The signal is ignored before the limit drops, so no write can meet the limit with the
    // handler still in its old state. Only the soft limit is lowered: a process without privileges
    // may raise that again, up to the hard limit, but could not restore a lowered hard one.
    NoRoomForFiles() {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomForFiles() {
        // Undone in reverse order: the limit is back before the signal gets its old handler again.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    // A copy would restore the limit a second time, or too early, while the original is still
    // meant to hold it at 0.
    NoRoomForFiles(const NoRoomForFiles&) = delete;
    NoRoomForFiles& operator=(const NoRoomForFiles&) = delete;

  private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

// The file is written beside comlog.bin first, so a failed save keeps the previous log; a write
// error falls back to the starting directory as a failed open does, and only when both fail is
// it said, in red.
TEST_F(ControlPanelReady, SaveLogWithNoRoomKeepsThePreviousLog) {
    const std::vector<uint8_t> log = app->Link().GetTrafficLog();
    const std::string expected(log.begin(), log.end());
    const Widget& status = app->Panel().StatusLine();
    auto colour = [&] { return std::vector<int>{status.r, status.g, status.b}; };
    for (const char* folder : {"program", "started"}) {
        // Both directories get an old log, because the fallback tries both and either one could be
        // damaged by the failed save.
        std::ofstream(root / folder / "comlog.bin") << "previous";
    }
    std::string said;
    {
        // The limit holds for the whole process, including test output sent to a file, so it
        // covers the save alone and the result is checked after the block.
        const NoRoomForFiles full;
        said = SaveLog();
    }
    EXPECT_EQ(said, "File write error.");
    EXPECT_EQ(colour(), (std::vector<int>{255, 0, 0}));
    for (const char* folder : {"program", "started"}) {
        EXPECT_EQ(ReadFile(root / folder / "comlog.bin"), "previous") << folder;
        EXPECT_FALSE(fs::exists(root / folder / "comlog.bin.tmp")) << folder;
    }
    // Both attempts are reported, the program's own directory first and the starting directory
    // second.
    EXPECT_EQ(Saved<AppEvents::TrafficLogNotWritten>(),
              (std::vector<std::string>{(root / "program" / "comlog.bin").string(),
                                        (root / "started" / "comlog.bin").string()}));

    // The same program saves normally once there is room, so a failed attempt leaves nothing that
    // blocks the next one.
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
    EXPECT_EQ(colour(), (std::vector<int>{0, 128, 0})) << "the state's colour again";
    EXPECT_EQ(ReadFile(root / "program" / "comlog.bin"), expected);
    EXPECT_FALSE(fs::exists(root / "program" / "comlog.bin.tmp"));
}

// Whatever lies at the temporary name is replaced, never written through: a link planted there
// leaves its target as it was (or not there at all), and a save cut short leaves no trouble.
TEST_F(ControlPanelReady, SaveLogNeverWritesThroughWhatLiesAtTheTemporaryName) {
    const std::vector<uint8_t> log = app->Link().GetTrafficLog();
    const std::string expected(log.begin(), log.end());
    const fs::path temporary = root / "program" / "comlog.bin.tmp";
    const fs::path target = root / "target";
    struct Case {
        const char* name;
        bool link;
        bool targetThere;
    };
    const Case cases[] = {
        {"link to a file", true, true},
        {"link to nothing", true, false},
        {"a save cut short", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left; removing a file that is not there is no error.
        fs::remove(target);
        if (c.targetThere) {
            std::ofstream(target) << "keep me";
        }
        if (c.link) {
            // Creating the link throws if the name is taken, so each case depends on the save
            // before it having cleared the temporary name, which the last check of the loop
            // confirms.
            fs::create_symlink(target, temporary);
        } else {
            std::ofstream(temporary) << "half a log";
        }
        EXPECT_EQ(SaveLog(), "Saved comlog.bin");
        // For the link to nothing this is the telling check: writing through the link would have
        // created the target.
        EXPECT_EQ(fs::exists(target), c.targetThere);
        if (c.targetThere) {
            EXPECT_EQ(ReadFile(target), "keep me");
        }
        // Had the planted link simply been renamed into place, the log itself would now be a link,
        // and its contents would lie in the target.
        EXPECT_FALSE(fs::is_symlink(root / "program" / "comlog.bin"));
        EXPECT_EQ(ReadFile(root / "program" / "comlog.bin"), expected);
        // symlink_status looks at the name itself. Following the link would report a dangling one
        // as absent even though it is still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    }
}

}  // namespace
