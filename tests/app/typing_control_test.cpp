// Starting, stopping and following automatic typing from the panel: a click while typing stops
// it, a click while the link is busy with a key waits for Ready, a click before Ready is
// refused (and told); the condition line counts lines or characters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

const char* const kTypingButtons[] = {"AUTO-TYPE", "AUTO-TYPE(BASIC)", "PASTE"};

// The program started in "started" and moved into "program"; a file to type lies in each.
class TypingControl : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        previousDirectory = fs::current_path();
        char pattern[] = "/tmp/typing-control-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directory(root / "program");
        fs::create_directory(root / "started");
        fs::current_path(root / "program");
        std::ofstream(root / "started" / "listing.txt") << "10 A\n20 B\n";
        TwHeadlessSetChosenFile((root / "started" / "listing.txt").string());
        TwHeadlessSetClipboardText("XY");
        ASSERT_TRUE(device.IsOpen());
        SetPortCandidates({device.SlavePath()});
        app = std::make_unique<TestProgram>((root / "started").string());
        recorder = std::make_unique<AppEventRecorder>();
        app->Panel().Build({1}, 1);
        app->RefreshPanel();
    }
    void TearDown() override {
        app.reset();
        fs::current_path(previousDirectory);
        fs::remove_all(root);
        EndHeadlessSession();
    }

    void BringToReady(TestDevice kind = TestDevice::Code) {
        ASSERT_TRUE(BringLinkToReady(app->Link(), device, kind));
    }
    // A click on the button's centre and the frame's input handling.
    void Click(const std::string& label) {
        QueueClickOn(app->Panel(), label);
        InputFrame();
    }
    void InputFrame() {
        TwPollEvents();
        app->ProcessUserInput();
        app->RefreshPanel();
    }
    // The application's supervision, which takes a typing start that waited for the link.
    void SuperviseFrame() {
        app->Supervise();
        app->RefreshPanel();
    }
    // The link sends one key stroke and waits for its confirmation (or sends its pulses).
    void MakeLinkBusy() {
        app->Translator().TypeKeyFromPanel(Fm77av::A, false, false, false);
        app->Scheduler().SendNext(app->Link());
        app->Scheduler().Reset();
        ASSERT_NE(app->Link().GetState(), LinkState::Ready);
    }
    void LetLinkFinishTheKey() {
        device.Write("C");
        for (int i = 0; i < 20 && app->Link().GetState() != LinkState::Ready; ++i) {
            TwAdvanceDrivenClockMs(1);
            app->Link().Update();
        }
        ASSERT_EQ(app->Link().GetState(), LinkState::Ready);
    }
    // The queue as +code for a press and -code for a release.
    std::vector<int> Events() const {
        std::vector<int> events;
        for (const KeyEvent& event : app->Scheduler().QueuedEvents()) {
            events.push_back(event.press ? event.code : -event.code);
        }
        return events;
    }
    void TypeOneStep() {
        TwAdvanceDrivenClockMs(50);
        app->Typer().Step();
    }

    fs::path previousDirectory;
    fs::path root;
    PseudoTerminal device;
    std::unique_ptr<TestProgram> app;
    std::unique_ptr<AppEventRecorder> recorder;
};

TEST_F(TypingControl, AClickOnAnyTypingButtonStopsTypingAtOnceWithoutAChooser) {
    BringToReady();
    for (const char* button : kTypingButtons) {
        app->Scheduler().Reset();
        // A text of three lines is being typed: the RETURN of its first line is on its way
        // and the line delay runs.
        app->Typer().Start({'1', '\n', 'A', '\n', 'B'}, 500);
        TypeOneStep();
        app->Scheduler().Reset();
        TypeOneStep();
        ASSERT_EQ(Events(), (std::vector<int>{Fm77av::RETURN, -Fm77av::RETURN})) << button;
        // The chooser would answer with a file and the clipboard holds text: neither is asked.
        Click(button);
        EXPECT_FALSE(app->Typer().IsTyping()) << button;
        EXPECT_EQ(recorder->All<AppEvents::TypingStopped>().size(), 1u) << button;
        // The stroke under way still ends, so nothing stays held; no further step types.
        EXPECT_TRUE(app->Scheduler().HeldKeys().empty()) << button;
        EXPECT_EQ(Events(), (std::vector<int>{Fm77av::RETURN, -Fm77av::RETURN})) << button;
        app->Scheduler().Reset();
        TwAdvanceDrivenClockMs(1000);
        app->Typer().Step();
        EXPECT_TRUE(Events().empty()) << button;
        EXPECT_EQ(app->Panel().ConditionLine().label, "") << button;
        recorder = std::make_unique<AppEventRecorder>();
    }
}

TEST_F(TypingControl, AClickWhileTheLinkIsBusyWithAKeyIsTakenWhenItIsReadyAgain) {
    struct Case {
        TestDevice kind;
        const char* button;
        int64_t length;  // of the text then typed
    };
    const Case cases[] = {
        {TestDevice::Code, "PASTE", 4},  // "XY", the clipboard's zero and the closing one
        {TestDevice::Code, "AUTO-TYPE(BASIC)", 11},
        {TestDevice::Pulse, "AUTO-TYPE", 11},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        BringToReady(c.kind);
        MakeLinkBusy();
        Click(c.button);
        EXPECT_FALSE(app->Typer().IsTyping()) << c.button;
        if (c.kind == TestDevice::Code) {
            // (A pulse device's train goes out in the turn's update, which makes it Ready.)
            SuperviseFrame();
            EXPECT_FALSE(app->Typer().IsTyping()) << c.button << ": still busy";
        }
        if (c.kind == TestDevice::Code) {
            LetLinkFinishTheKey();
        } else {
            for (int i = 0; i < 20 && app->Link().GetState() != LinkState::Ready; ++i) {
                TwAdvanceDrivenClockMs(1);
                app->Link().Update();
            }
        }
        SuperviseFrame();
        // The chooser, opened once the link is Ready, answers with the next turn's input.
        InputFrame();
        EXPECT_TRUE(app->Typer().IsTyping()) << c.button;
        EXPECT_EQ(app->Typer().Length(), c.length) << c.button;
        EXPECT_TRUE(recorder->All<AppEvents::TypingRefusedNotReady>().empty()) << c.button;
    }
}

// The chooser is modal for the panel: clicks and keys wait for its answer, which is typed as a
// file named on the command line would be (refused when the link is no longer Ready by then).
TEST_F(TypingControl, WhileTheChooserIsOpenThePanelAndTheKeysWait) {
    BringToReady();
    TwHeadlessHoldChooserOpen(true);
    Click("AUTO-TYPE(BASIC)");
    ASSERT_TRUE(app->app.ChoosingFile());
    Click("PASTE");
    TwHeadlessKeyDown(TWKEY_A);
    InputFrame();
    TwHeadlessKeyUp(TWKEY_A);
    InputFrame();
    SuperviseFrame();
    EXPECT_FALSE(app->Typer().IsTyping());
    EXPECT_EQ(app->Scheduler().PendingEventCount(), 0);

    TwHeadlessHoldChooserOpen(false);
    InputFrame();
    EXPECT_FALSE(app->app.ChoosingFile());
    EXPECT_TRUE(app->Typer().IsTyping());
    EXPECT_EQ(app->Typer().Length(), 11);
    EXPECT_EQ(app->Typer().LineDelayMs(), kBasicLineDelayMs);

    // Stopped (by a whole click: the release that follows the chooser is ignored), then chosen
    // again while the link goes away.
    const PanelPoint at = CentreOf(app->Panel(), "AUTO-TYPE");
    TwHeadlessMouse(TWMOUSE_LBUTTONDOWN, at.x, at.y);
    InputFrame();
    Click("AUTO-TYPE");
    EXPECT_FALSE(app->Typer().IsTyping());
    TwHeadlessHoldChooserOpen(true);
    Click("AUTO-TYPE");
    ASSERT_TRUE(app->app.ChoosingFile());
    device.CloseMaster();
    for (int i = 0; i < 10 && !app->Link().IsDeviceGone(); ++i) {
        TwAdvanceDrivenClockMs(1);
        SuperviseFrame();
    }
    ASSERT_TRUE(app->Link().IsDeviceGone());
    TwHeadlessHoldChooserOpen(false);
    InputFrame();
    EXPECT_FALSE(app->Typer().IsTyping());
    EXPECT_EQ(recorder->All<AppEvents::TypingRefusedNotReady>().size(), 1u);
}

TEST_F(TypingControl, BeforeTheLinkIsReadyAClickIsRefusedWithALine) {
    for (const char* button : kTypingButtons) {
        Click(button);
        EXPECT_FALSE(app->Typer().IsTyping()) << button;
    }
    EXPECT_EQ(recorder->All<AppEvents::TypingRefusedNotReady>().size(), 3u);
    EXPECT_EQ(recorder->events.size(), 3u);
    // Refused, not kept for later.
    BringToReady();
    InputFrame();
    EXPECT_FALSE(app->Typer().IsTyping());
}

TEST_F(TypingControl, AnEmptyClipboardIsSaidAndTypesNothing) {
    BringToReady();
    TwHeadlessSetClipboardText("");
    Click("PASTE");
    EXPECT_FALSE(app->Typer().IsTyping());
    EXPECT_EQ(recorder->All<AppEvents::NothingToPaste>().size(), 1u);
    EXPECT_TRUE(recorder->All<AppEvents::UntypableText>().empty());
}

TEST_F(TypingControl, TheChooserStartsInTheFolderTheProgramWasStartedFrom) {
    BringToReady();
    Click("AUTO-TYPE");
    EXPECT_EQ(TwHeadlessChooserStartDirectory(), (root / "started").string());
    EXPECT_TRUE(app->Typer().IsTyping());
    EXPECT_EQ(fs::current_path(), root / "program");
}

TEST_F(TypingControl, TheConditionLineCountsLinesOrForOneLineCharacters) {
    struct Case {
        const char* name;
        std::string text;
        int steps;  // steps taken before the panel is looked at
        const char* shown;
    };
    const Case cases[] = {
        {"three lines, at the start", "10 A\r\n20 B\n30 C", 0, "AUTO TYPING 0/3 LINES"},
        {"after the first line end (CR LF is one)", "10 A\r\n20 B\n30 C", 5,
         "AUTO TYPING 1/3 LINES"},
        {"a last line end adds no line", "A\nB\n", 0, "AUTO TYPING 0/2 LINES"},
        {"one line", "ABCDE", 0, "AUTO TYPING 0/5 CHARS"},
        {"one line, two characters in", "ABCDE", 2, "AUTO TYPING 2/5 CHARS"},
        {"one line with its line end", "AB\n", 1, "AUTO TYPING 1/3 CHARS"},
    };
    for (const Case& c : cases) {
        app->Typer().Start({c.text.begin(), c.text.end()}, 0);
        for (int i = 0; i < c.steps; ++i) {
            TypeOneStep();
            app->Scheduler().Reset();
        }
        app->RefreshPanel();
        const CheapGUI::Widget& line = app->Panel().ConditionLine();
        EXPECT_EQ(line.label, c.shown) << c.name;
        EXPECT_EQ((std::vector<int>{line.r, line.g, line.b}), (std::vector<int>{0, 128, 0}))
            << c.name;
    }
}

}  // namespace
