// The control panel: its layout, the action of each control clicked through the headless
// backend, the refresh of its texts and buttons, and saving the traffic log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/keyboard_emulator_app.h"
#include "headless_session.h"
#include "keyboard/fm77av_keys.h"
#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

namespace fs = std::filesystem;
using CheapGUI::CheckBox;
using CheapGUI::Widget;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh application, in a working directory of its own, with no transceiver: the link stays
// Disconnected unless a test brings it to Ready.
class ControlPanel : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        SetPortCandidates({"/dev/fm77av-no-such-device-1", "/dev/fm77av-no-such-device-2",
                           "/dev/fm77av-no-such-device-3"});
        previousDirectory = fs::current_path();
        char pattern[] = "/tmp/control-panel-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directory(root / "program");
        fs::create_directory(root / "started");
        fs::current_path(root / "program");
        app = std::make_unique<KeyboardEmulatorApp>();
        app->startupDirectory = (root / "started").string();
    }
    void TearDown() override {
        app.reset();
        fs::current_path(previousDirectory);
        fs::remove_all(root);
        EndHeadlessSession();
    }

    void Build(std::vector<int> ports, int current) {
        app->foundPorts = std::move(ports);
        app->currentPort = current;
        app->MakePanel();
    }
    // The panel as the first frame shows it.
    void BuildAndRefresh() {
        Build({1}, 1);
        app->RefreshPanel();
        app->panel.needsRedraw = false;
    }
    void Mouse(int kind, int x, int y) {
        TwHeadlessMouse(kind, x, y);
        TwPollEvents();
        app->ProcessUserInput();
    }
    // A left-button release at the widget's centre, then the frame's refresh.
    void Click(const Widget* widget) {
        Mouse(TWMOUSE_LBUTTONUP, widget->x + widget->width / 2, widget->y + widget->height / 2);
        app->RefreshPanel();
    }
    std::vector<int> Events() const {
        std::vector<int> events;
        for (const KeyEvent& event : app->keyScheduler.QueuedEvents()) {
            events.push_back(event.press ? event.code : -event.code);
        }
        return events;
    }
    std::string SaveLog() {
        testing::internal::CaptureStdout();
        app->SaveTrafficLog();
        console = testing::internal::GetCapturedStdout();
        return app->statusLabel->label;
    }

    fs::path previousDirectory;
    fs::path root;
    std::string console;
    std::unique_ptr<KeyboardEmulatorApp> app;
};

struct WidgetRow {
    enum Kind { Text, Push, Box } kind;
    std::string label;
    int x, y, width;
};

std::vector<WidgetRow> ExpectedLayout(const std::vector<int>& ports) {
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
            rows.push_back(
                {WidgetRow::Box, std::to_string(ports[i]), 96 + 40 * static_cast<int>(i), 138, 32});
        }
    }
    const std::vector<WidgetRow> rest = {
        {WidgetRow::Box, "TRANSLATION", 8, m, 240},
        {WidgetRow::Box, "DIRECT", 258, m, 160},
        {WidgetRow::Box, "RKANA", 428, m, 140},
        {WidgetRow::Push, "EXIT(Shift+ESC)", 8, m + 34, 300},
        {WidgetRow::Push, "77AV SECRET MSG", 328, m + 34, 300},
        {WidgetRow::Push, "CAPS", 8, m + 68, 128},
        {WidgetRow::Push, "KANA", 144, m + 68, 128},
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

WidgetRow::Kind KindOf(Widget* widget) {
    if (dynamic_cast<CheckBox*>(widget) != nullptr) {
        return WidgetRow::Box;
    }
    if (dynamic_cast<CheapGUI::PushButton*>(widget) != nullptr) {
        return WidgetRow::Push;
    }
    return WidgetRow::Text;
}

TEST_F(ControlPanel, LayoutWithOneAndWithThreePorts) {
    const std::vector<std::vector<int>> portLists = {{4}, {3, 5, 7}};
    for (const std::vector<int>& ports : portLists) {
        TearDown();
        SetUp();
        Build(ports, ports.back());
        EXPECT_TRUE(app->panel.needsRedraw);
        const std::vector<WidgetRow> expected = ExpectedLayout(ports);
        const auto& widgets = app->panel.Widgets();
        ASSERT_EQ(widgets.size(), expected.size()) << ports.size() << " ports";
        for (size_t i = 0; i < expected.size(); ++i) {
            Widget* widget = widgets[i].get();
            EXPECT_EQ(KindOf(widget), expected[i].kind) << expected[i].label;
            EXPECT_EQ(widget->label, expected[i].label) << i;
            EXPECT_EQ(widget->x, expected[i].x) << expected[i].label;
            EXPECT_EQ(widget->y, expected[i].y) << expected[i].label;
            EXPECT_EQ(widget->width, expected[i].width) << expected[i].label;
            EXPECT_EQ(widget->height, 32) << expected[i].label;
        }
        // The save button stays inside the 640 x 480 window.
        EXPECT_LE(app->saveLogButton->y + app->saveLogButton->height, 480);
        EXPECT_EQ(app->portButtons.size(), ports.size() >= 2 ? ports.size() : 0u);
    }
}

TEST_F(ControlPanel, HandlesNameTheirWidgets) {
    Build({3, 5, 7}, 5);
    const std::vector<std::pair<Widget*, const char*>> handles = {
        {app->titleLabel, "FM77AV Keyboard Emulator"},
        {app->statusLabel, "STATUS"},
        {app->conditionLabel, "CONDITION:OK"},
        {app->portButtons[1], "5"},
        {app->modeButtons[0], "TRANSLATION"},
        {app->modeButtons[1], "DIRECT"},
        {app->modeButtons[2], "RKANA"},
        {app->exitButton, "EXIT(Shift+ESC)"},
        {app->secretMessageButton, "77AV SECRET MSG"},
        {app->capsButton, "CAPS"},
        {app->kanaButton, "KANA"},
        {app->pauseBox, "PAUSE"},
        {app->autoStopBox, "AUTO-STOP"},
        {app->autoFireBox, "AUTO-FIRE"},
        {app->autoTypeButton, "AUTO-TYPE"},
        {app->autoTypeBasicButton, "AUTO-TYPE(BASIC)"},
        {app->pasteButton, "PASTE"},
        {app->lmrSpaceBox, "L-M-R SPACE"},
        {app->arrowBox, "ARROW"},
        {app->numPad2468Box, "2468"},
        {app->numPad12346789Box, "12346789"},
        {app->saveLogButton, "Save COM Log for Debugging"},
    };
    for (const auto& [widget, label] : handles) {
        ASSERT_NE(widget, nullptr) << label;
        EXPECT_EQ(widget->label, label);
    }
    EXPECT_EQ(app->romajiLabel->x, 580);
    EXPECT_EQ(app->deviceVersionLabel->x, 8);
    EXPECT_EQ(app->samplerVersionLabel->x, 88);
    const std::vector<std::string> directOnly = {
        "ZXC:", "L-M-R SPACE", "ARROW:", "ARROW", "2468", "12346789"};
    ASSERT_EQ(app->directOnlyWidgets.size(), directOnly.size());
    for (size_t i = 0; i < directOnly.size(); ++i) {
        EXPECT_EQ(app->directOnlyWidgets[i]->label, directOnly[i]);
    }
}

TEST_F(ControlPanel, InitialChecksAndRadioGroups) {
    app->paused = true;
    Build({3, 5, 7}, 5);
    auto checked = [](const std::vector<CheckBox*>& boxes) {
        std::vector<bool> states;
        for (CheckBox* box : boxes) {
            states.push_back(box->IsChecked());
        }
        return states;
    };
    EXPECT_EQ(checked(app->portButtons), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(checked(app->modeButtons), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(checked({app->arrowBox, app->numPad2468Box, app->numPad12346789Box}),
              (std::vector<bool>{true, false, false}));
    EXPECT_EQ(checked({app->pauseBox, app->autoStopBox, app->autoFireBox, app->lmrSpaceBox}),
              (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(app->portButtons[0]->group, app->portButtons);
    EXPECT_EQ(app->modeButtons[2]->group, app->modeButtons);
    EXPECT_EQ(app->numPad2468Box->group.size(), 3u);
    EXPECT_TRUE(app->pauseBox->group.empty());
    EXPECT_TRUE(app->lmrSpaceBox->group.empty());
    EXPECT_EQ(app->conditionLabel->g, 128);
}

TEST_F(ControlPanel, DirectOnlyWidgetsFollowTheMode) {
    BuildAndRefresh();
    auto shown = [this] {
        std::vector<bool> states;
        for (Widget* widget : app->directOnlyWidgets) {
            states.push_back(!widget->hidden);
        }
        return states;
    };
    const std::vector<bool> all(6, true), none(6, false);
    EXPECT_EQ(shown(), none) << "the first refresh hides them";
    Click(app->modeButtons[1]);
    EXPECT_EQ(app->translationMode, 2);
    EXPECT_EQ(shown(), all);
    Click(app->modeButtons[2]);
    EXPECT_EQ(app->translationMode, 3);
    EXPECT_EQ(shown(), none);
    Click(app->modeButtons[1]);
    Click(app->modeButtons[0]);
    EXPECT_EQ(app->translationMode, 1);
    EXPECT_EQ(shown(), none);

    // A failed connection: no mode lit, no direct options.
    Click(app->modeButtons[1]);
    app->translationMode = 4;
    app->RefreshPanel();
    EXPECT_EQ(shown(), none);
    for (CheckBox* button : app->modeButtons) {
        EXPECT_FALSE(button->IsChecked()) << button->label;
    }
}

TEST_F(ControlPanel, ClickingTheCheckedModeAgainDrawsNothing) {
    BuildAndRefresh();
    Click(app->modeButtons[0]);
    EXPECT_EQ(app->translationMode, 1);
    EXPECT_FALSE(app->panel.needsRedraw);
}

TEST_F(ControlPanel, KeyButtonsAndPause) {
    BuildAndRefresh();
    Click(app->capsButton);
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS}));
    app->keyScheduler.Reset();
    Click(app->kanaButton);
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::KANA, -Fm77av::KANA}));
    app->keyScheduler.Reset();
    Click(app->secretMessageButton);
    EXPECT_GT(app->keyScheduler.PendingEventCount(), 0u);
    app->keyScheduler.Reset();

    Click(app->pauseBox);
    EXPECT_TRUE(app->paused);
    EXPECT_EQ(app->titleLabel->label, "FM77AV Keyboard Emulator (PAUSED)");
    Click(app->capsButton);
    Click(app->kanaButton);
    Click(app->secretMessageButton);
    EXPECT_EQ(app->keyScheduler.PendingEventCount(), 0u) << "paused";
    Click(app->pauseBox);
    EXPECT_FALSE(app->paused);
    EXPECT_EQ(app->titleLabel->label, "FM77AV Keyboard Emulator");
}

TEST_F(ControlPanel, OptionBoxesSetTheFlags) {
    BuildAndRefresh();
    Click(app->autoStopBox);
    Click(app->autoFireBox);
    EXPECT_TRUE(app->autoStop);
    EXPECT_TRUE(app->autoFire);
    Click(app->autoStopBox);
    EXPECT_FALSE(app->autoStop);
    EXPECT_TRUE(app->autoFire);
}

TEST_F(ControlPanel, DirectKeyOptionsChangeTheKeyMap) {
    BuildAndRefresh();
    Click(app->modeButtons[1]);
    const DirectKeyMap initial;
    auto zxc = [this] {
        return std::vector<int>{app->directKeyMap.Get(TWKEY_Z), app->directKeyMap.Get(TWKEY_X),
                                app->directKeyMap.Get(TWKEY_C)};
    };
    Click(app->lmrSpaceBox);
    EXPECT_EQ(zxc(),
              (std::vector<int>{Fm77av::LEFT_SPACE, Fm77av::MID_SPACE, Fm77av::RIGHT_SPACE}));
    Click(app->lmrSpaceBox);
    EXPECT_EQ(zxc(), (std::vector<int>{Fm77av::Z, Fm77av::X, Fm77av::C}));

    Click(app->numPad2468Box);
    EXPECT_EQ(app->directKeyMap.Get(TWKEY_UP), Fm77av::NUM_8);
    EXPECT_FALSE(app->eightWayArrows);
    Click(app->numPad12346789Box);
    EXPECT_EQ(app->directKeyMap.Get(TWKEY_UP), 0);
    EXPECT_TRUE(app->eightWayArrows);
    EXPECT_FALSE(app->numPad2468Box->IsChecked());
    Click(app->arrowBox);
    EXPECT_EQ(app->directKeyMap.Get(TWKEY_UP), initial.Get(TWKEY_UP));
    EXPECT_FALSE(app->eightWayArrows);
}

TEST_F(ControlPanel, TypingButtonsDoNothingUnlessTheLinkIsReady) {
    BuildAndRefresh();
    std::ofstream(root / "program" / "text.txt") << "AB";
    TwHeadlessSetChosenFile((root / "program" / "text.txt").string());
    TwHeadlessSetClipboardText("AB");
    for (Widget* button :
         {static_cast<Widget*>(app->autoTypeButton), static_cast<Widget*>(app->autoTypeBasicButton),
          static_cast<Widget*>(app->pasteButton)}) {
        Click(button);
        EXPECT_FALSE(app->IsTyping()) << button->label;
        EXPECT_FALSE(app->ignoreNextRelease) << button->label;
    }
}

TEST_F(ControlPanel, ExitAndShiftOrCtrlEscapeQuit) {
    struct Case {
        const char* name;
        int modifier;  // TWKEY_NULL for ESC alone
        bool quits;
    };
    const Case cases[] = {
        {"ESC alone", TWKEY_NULL, false},
        {"Shift+ESC", TWKEY_LEFT_SHIFT, true},
        {"Ctrl+ESC", TWKEY_RIGHT_CTRL, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        BuildAndRefresh();
        if (c.modifier != TWKEY_NULL) {
            TwHeadlessKeyDown(c.modifier);
        }
        TwHeadlessKeyDown(TWKEY_ESC);
        for (int frame = 0; frame < 3; ++frame) {
            TwPollEvents();
            app->ProcessUserInput();
        }
        EXPECT_EQ(app->QuitRequested(), c.quits) << c.name;
    }
    Click(app->exitButton);
    EXPECT_TRUE(app->QuitRequested()) << "EXIT button";
}

TEST_F(ControlPanel, ReleaseAfterATypingButtonIsIgnoredUnlessAPressComesFirst) {
    BuildAndRefresh();
    const int x = app->capsButton->x + 10;
    const int y = app->capsButton->y + 10;
    app->ignoreNextRelease = true;
    Mouse(TWMOUSE_LBUTTONUP, x, y);
    EXPECT_EQ(app->keyScheduler.PendingEventCount(), 0u);
    EXPECT_FALSE(app->ignoreNextRelease);
    Mouse(TWMOUSE_LBUTTONUP, x, y);
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS}));

    app->keyScheduler.Reset();
    app->ignoreNextRelease = true;
    Mouse(TWMOUSE_LBUTTONDOWN, x, y);
    EXPECT_FALSE(app->ignoreNextRelease);
    Mouse(TWMOUSE_LBUTTONUP, x, y);
    EXPECT_EQ(Events(), (std::vector<int>{Fm77av::CAPS, -Fm77av::CAPS}));
}

TEST_F(ControlPanel, CharactersBeyondOneByteTypeNothing) {
    BuildAndRefresh();
    // U+0142 and U+3042 would read as 'B' if cut down to their low byte.
    for (int codePoint : {0x142, 0x3042, 0x1F642}) {
        TwHeadlessTypeChar(codePoint);
        TwPollEvents();
        app->ProcessUserInput();
        EXPECT_EQ(app->keyScheduler.PendingEventCount(), 0u) << codePoint;
    }
    TwHeadlessTypeChar('B');
    TwPollEvents();
    app->ProcessUserInput();
    EXPECT_GT(app->keyScheduler.PendingEventCount(), 0u);
}

TEST_F(ControlPanel, AQuietFrameDrawsNothing) {
    Build({1}, 1);
    app->RefreshPanel();
    EXPECT_EQ(app->statusLabel->label, "Disconnected");
    EXPECT_EQ(app->statusLabel->r, 200);
    EXPECT_EQ(app->conditionLabel->label, "");
    app->panel.needsRedraw = false;
    app->RefreshPanel();
    EXPECT_FALSE(app->panel.needsRedraw);
}

TEST_F(ControlPanel, AutoTypingReplacesTheConditionLine) {
    BuildAndRefresh();
    app->StartTypingText({'A', 'B'}, 500);
    app->RefreshPanel();
    EXPECT_EQ(app->conditionLabel->label, "AUTO TYPING...");
    EXPECT_EQ((std::vector<int>{app->conditionLabel->r, app->conditionLabel->g,
                                app->conditionLabel->b, app->conditionLabel->a}),
              (std::vector<int>{0, 255, 0, 255}));
    app->StopTyping();
    app->RefreshPanel();
    EXPECT_EQ(app->conditionLabel->label, "");
    EXPECT_EQ(app->conditionLabel->g, 128);
}

TEST_F(ControlPanel, DeviceNotFoundShowsInRed) {
    BuildAndRefresh();
    app->link.ReportDeviceNotFound();
    app->RefreshPanel();
    EXPECT_EQ(app->statusLabel->label, "Device I/O Error");
    EXPECT_EQ(app->conditionLabel->label, "CONDITION:IR-DEVICE NOT FOUND");
    EXPECT_EQ((std::vector<int>{app->statusLabel->r, app->statusLabel->g, app->conditionLabel->r,
                                app->conditionLabel->g}),
              (std::vector<int>{255, 0, 255, 0}));
}

// A port click connects anew, and every choice on the panel starts over with the connection.
TEST_F(ControlPanel, PortButtonConnectsAndResetsThePanelChoices) {
    Build({1, 2, 3}, 3);
    app->RefreshPanel();
    Click(app->modeButtons[1]);
    for (Widget* option :
         {static_cast<Widget*>(app->pauseBox), static_cast<Widget*>(app->autoStopBox),
          static_cast<Widget*>(app->autoFireBox), static_cast<Widget*>(app->lmrSpaceBox),
          static_cast<Widget*>(app->numPad12346789Box)}) {
        Click(option);
    }
    ASSERT_TRUE(app->paused && app->autoStop && app->autoFire && app->eightWayArrows);

    testing::internal::CaptureStdout();
    Click(app->portButtons[0]);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->currentPort, 1);
    EXPECT_FALSE(app->autoScan);
    EXPECT_TRUE(app->portButtons[0]->IsChecked());
    EXPECT_FALSE(app->portButtons[2]->IsChecked());
    EXPECT_FALSE(app->paused || app->autoStop || app->autoFire || app->eightWayArrows);
    for (CheckBox* box : {app->pauseBox, app->autoStopBox, app->autoFireBox, app->lmrSpaceBox,
                          app->numPad2468Box, app->numPad12346789Box}) {
        EXPECT_FALSE(box->IsChecked()) << box->label;
    }
    EXPECT_TRUE(app->arrowBox->IsChecked());
    EXPECT_EQ(app->titleLabel->label, "FM77AV Keyboard Emulator");
    const DirectKeyMap initial;
    EXPECT_EQ(app->directKeyMap.Get(TWKEY_UP), initial.Get(TWKEY_UP));
    EXPECT_EQ(app->directKeyMap.Get(TWKEY_Z), initial.Get(TWKEY_Z));
    // The port could not be opened: no mode lit, and the direct options go with DIRECT.
    EXPECT_EQ(app->translationMode, 4);
    EXPECT_TRUE(app->lmrSpaceBox->hidden);
}

TEST_F(ControlPanel, ScanMovesThePortCheck) {
    Build({1, 2, 3}, 3);
    app->RefreshPanel();
    app->currentPort = 2;
    app->RefreshPanel();
    EXPECT_EQ((std::vector<bool>{app->portButtons[0]->IsChecked(), app->portButtons[1]->IsChecked(),
                                 app->portButtons[2]->IsChecked()}),
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ(app->shownPort, 2);
}

TEST_F(ControlPanel, SaveLogWhereNothingCanBeCreated) {
    BuildAndRefresh();
    fs::create_directory(root / "program" / "comlog.bin");
    fs::create_directory(root / "started" / "comlog.bin");
    EXPECT_EQ(SaveLog(), "Cannot open log file.");
}

TEST_F(ControlPanel, SaveLogFallsBackToTheStartingDirectory) {
    BuildAndRefresh();
    fs::create_directory(root / "program" / "comlog.bin");
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
    EXPECT_TRUE(fs::is_regular_file(root / "started" / "comlog.bin"));
    EXPECT_NE(console.find("Saved traffic log to " + (root / "started" / "comlog.bin").string()),
              std::string::npos)
        << console;
}

// With a transceiver brought to Ready on a pseudo-terminal, as a code device.
class ControlPanelReady : public ControlPanel {
  protected:
    virtual TestDevice Kind() const { return TestDevice::Code; }
    void SetUp() override {
        ControlPanel::SetUp();
        ASSERT_TRUE(device.IsOpen());
        testing::internal::CaptureStdout();
        bool ready = BringLinkToReady(app->link, device, Kind());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ready);
        BuildAndRefresh();
    }
    PseudoTerminal device;
};

TEST_F(ControlPanelReady, TypingButtonsStartTypingAndIgnoreTheNextRelease) {
    std::ofstream(root / "program" / "text.txt") << "AB";
    TwHeadlessSetChosenFile((root / "program" / "text.txt").string());
    TwHeadlessSetClipboardText("CD");
    struct Case {
        Widget* button;
        int64_t lineDelay;
        uint8_t firstByte;
    };
    const Case cases[] = {
        {app->autoTypeButton, 0, 'A'},
        {app->autoTypeBasicButton, 500, 'A'},
        {app->pasteButton, 500, 'C'},
    };
    for (const Case& c : cases) {
        app->StopTyping();
        app->ignoreNextRelease = false;
        Click(c.button);
        EXPECT_TRUE(app->IsTyping()) << c.button->label;
        EXPECT_EQ(app->lineDelayMs, c.lineDelay) << c.button->label;
        ASSERT_FALSE(app->typingText.empty());
        EXPECT_EQ(app->typingText[0], c.firstByte) << c.button->label;
        EXPECT_TRUE(app->ignoreNextRelease) << c.button->label;
        EXPECT_EQ(app->conditionLabel->label, "AUTO TYPING...");
    }
    // A cancelled dialog starts nothing and stops the typing in progress.
    TwHeadlessSetChosenFile("");
    app->ignoreNextRelease = false;
    Click(app->autoTypeButton);
    EXPECT_FALSE(app->IsTyping());
    EXPECT_TRUE(app->ignoreNextRelease);
}

TEST_F(ControlPanelReady, StateLineStaysReadyWhileAKeyIsConfirmed) {
    EXPECT_EQ(app->statusLabel->label, "Ready");
    EXPECT_EQ(app->statusLabel->g, 128);
    EXPECT_EQ(app->deviceVersionLabel->label, "A277");
    EXPECT_EQ(app->samplerVersionLabel->label, "S77");

    // A save message stays while the link only moves on to waiting for the confirmation.
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
    app->TypeKeyFromPanel(Fm77av::A, false, false, false);
    app->keyScheduler.SendNext(app->link);
    ASSERT_EQ(app->link.GetState(), LinkState::AwaitingConfirmation);
    app->deviceVersionLabel->label = "stale";
    app->RefreshPanel();
    EXPECT_EQ(app->statusLabel->label, "Saved comlog.bin");
    EXPECT_EQ(app->deviceVersionLabel->label, "A277") << "rewritten at the move";

    device.Write("C");
    app->link.Update();
    ASSERT_EQ(app->link.GetState(), LinkState::Ready);
    app->RefreshPanel();
    EXPECT_EQ(app->statusLabel->label, "Ready");
}

TEST_F(ControlPanelReady, AConfirmedKeyStrokeRedrawsNothing) {
    app->panel.needsRedraw = false;
    app->TypeKeyFromPanel(Fm77av::A, false, false, false);
    app->keyScheduler.SendNext(app->link);
    ASSERT_EQ(app->link.GetState(), LinkState::AwaitingConfirmation);
    app->RefreshPanel();
    device.Write("C");
    app->link.Update();
    ASSERT_EQ(app->link.GetState(), LinkState::Ready);
    app->RefreshPanel();
    EXPECT_FALSE(app->panel.needsRedraw);
    EXPECT_EQ(app->statusLabel->label, "Ready");
}

class ControlPanelPulseDevice : public ControlPanelReady {
  protected:
    TestDevice Kind() const override { return TestDevice::Pulse; }
};

TEST_F(ControlPanelPulseDevice, StateLineStaysUntouchedWhilePulsesAreSent) {
    EXPECT_EQ(app->statusLabel->label, "Ready");
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
    app->TypeKeyFromPanel(Fm77av::A, false, false, false);
    app->keyScheduler.SendNext(app->link);
    ASSERT_EQ(app->link.GetState(), LinkState::TransmittingPulses);
    app->RefreshPanel();
    EXPECT_EQ(app->statusLabel->label, "Saved comlog.bin");
    for (int i = 0; i < 10 && app->link.GetState() != LinkState::Ready; ++i) {
        TwAdvanceDrivenClockMs(1);
        app->link.Update();
    }
    ASSERT_EQ(app->link.GetState(), LinkState::Ready);
    app->RefreshPanel();
    EXPECT_EQ(app->statusLabel->label, "Saved comlog.bin");
}

TEST_F(ControlPanelReady, SavingTwiceWritesTheSameLog) {
    const std::vector<uint8_t> log = app->link.GetTrafficLog();
    ASSERT_FALSE(log.empty());
    const std::string expected(log.begin(), log.end());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SaveLog(), "Saved comlog.bin") << i;
        EXPECT_EQ(ReadFile(root / "program" / "comlog.bin"), expected) << i;
        app->RefreshPanel();
        EXPECT_EQ(app->statusLabel->label, "Saved comlog.bin") << "kept by the refresh";
    }
    EXPECT_NE(console.find("Saved traffic log to " + (root / "program" / "comlog.bin").string()),
              std::string::npos)
        << console;
    EXPECT_FALSE(fs::exists(root / "started" / "comlog.bin"));
}

TEST_F(ControlPanelReady, SaveLogToAFullDeviceIsAWriteError) {
    fs::create_symlink("/dev/full", root / "program" / "comlog.bin");
    EXPECT_EQ(SaveLog(), "File write error.");
    // The log is untouched and can be saved again elsewhere.
    fs::remove(root / "program" / "comlog.bin");
    EXPECT_EQ(SaveLog(), "Saved comlog.bin");
}

}  // namespace
