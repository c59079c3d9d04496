// Finding the transceiver among the ports and ending in order, driven frame by frame with
// pseudo-terminals standing in for the serial devices.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/keyboard_emulator_app.h"
#include "headless_session.h"
#include "serial/serial_port.h"
#include "support/pseudo_terminal.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

class PortConnection : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        app = std::make_unique<KeyboardEmulatorApp>();
    }
    void TearDown() override {
        app.reset();
        terminals.clear();
        EndHeadlessSession();
    }

    // One character per candidate, numbered from 1: '-' a device that is not there, 'x' a
    // device that never answers, 'd' a code device that answers.
    void Candidates(const std::string& layout) {
        std::vector<std::string> paths;
        for (char kind : layout) {
            if (kind == '-') {
                terminals.push_back(nullptr);
                paths.push_back("/dev/fm77av-no-such-device");
            } else {
                terminals.push_back(std::make_unique<PseudoTerminal>());
                ASSERT_TRUE(terminals.back()->IsOpen());
                paths.push_back(terminals.back()->SlavePath());
            }
        }
        answering = layout;
        SetPortCandidates(paths);
    }
    void Start() {
        testing::internal::CaptureStdout();
        app->Start();
        testing::internal::GetCapturedStdout();
    }

    // Port `port`, found at start and connected, can no longer be opened: it is connected again
    // as the scan would, and its opening at start is forgotten.
    void Unplug(int port) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < terminals.size(); ++i) {
            paths.push_back(static_cast<int>(i) + 1 == port || terminals[i] == nullptr
                                ? "/dev/fm77av-no-such-device"
                                : terminals[i]->SlavePath());
        }
        SetPortCandidates(paths);
        testing::internal::CaptureStdout();
        app->Scanner().Connect(port);
        testing::internal::GetCapturedStdout();
        Answer();
        opened.clear();
    }

    // Main-loop turns of `ms` milliseconds each, until `done` holds or `count` turns have run.
    template <typename Done>
    bool RunUntil(Done done, int count, int ms = 1) {
        testing::internal::CaptureStdout();
        bool reached = done();
        for (int i = 0; i < count && !reached && !app->QuitRequested(); ++i) {
            TwPollEvents();
            app->RunFrame();
            Answer();
            NoteLines();
            TwAdvanceDrivenClockMs(ms);
            reached = done();
        }
        testing::internal::GetCapturedStdout();
        return reached;
    }
    void Frames(int count) {
        RunUntil([] { return false; }, count);
    }
    bool UntilState(LinkState state, int count = 5000) {
        return RunUntil([&] { return app->Link().GetState() == state; }, count);
    }

    // Plays the answering devices. What the link wrote is read from its traffic log (one "S"
    // record per byte taken, after a "P" record naming the port), so each answer follows its
    // command whatever the pseudo-terminal's own timing.
    void Answer() {
        const std::vector<uint8_t> log = app->Link().GetTrafficLog();
        for (; logRead + 1 < log.size(); logRead += 2) {
            const uint8_t tag = log[logRead];
            const uint8_t value = log[logRead + 1];
            if (tag == 'P') {
                openPort = value;
                opened.push_back(value);
            } else if (tag == 'D') {
                openPort = -1;
            } else if (tag == 'S' && openPort >= 1 && answering[openPort - 1] == 'd') {
                const char* reply = value == 'R'   ? (answerClose || !Closing() ? "OK" : nullptr)
                                    : value == 'V' ? "A277"
                                    : value == 'S' ? "S77"
                                                   : nullptr;
                if (reply != nullptr) {
                    ASSERT_TRUE(terminals[openPort - 1]->Write(reply));
                }
            }
        }
    }
    // Each new text of the state and condition lines, with its colour.
    void NoteLines() {
        for (auto [label, lines] : {std::pair{&app->Panel().StatusLine(), &statusLines},
                                    std::pair{&app->Panel().ConditionLine(), &conditionLines}}) {
            const std::string line = label->label + " " + std::to_string(label->r) + "," +
                                     std::to_string(label->g) + "," + std::to_string(label->b);
            if (lines->empty() || lines->back() != line) {
                lines->push_back(line);
            }
        }
    }
    bool Closing() const { return app->Link().GetState() == LinkState::ClosingConnection; }

    std::vector<bool> PortChecks() const {
        std::vector<bool> checks;
        for (int port : app->Scanner().FoundPorts()) {
            const auto* button =
                dynamic_cast<const CheapGUI::CheckBox*>(app->Panel().Find(std::to_string(port)));
            EXPECT_NE(button, nullptr) << "port " << port;
            checks.push_back(button != nullptr && button->IsChecked());
        }
        return checks;
    }

    std::unique_ptr<KeyboardEmulatorApp> app;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::string answering;
    bool answerClose = true;
    size_t logRead = 0;
    int openPort = -1;
    std::vector<int> opened;  // every port the link opened, in order
    std::vector<std::string> statusLines;
    std::vector<std::string> conditionLines;
};

TEST_F(PortConnection, ScanMovesDownToThePortThatAnswersAndStaysThere) {
    Candidates("--x-d-x");
    Start();
    EXPECT_EQ(app->Scanner().FoundPorts(), (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(app->Scanner().CurrentPort(), 7);
    ASSERT_TRUE(UntilState(LinkState::Ready));
    Frames(2000);
    EXPECT_EQ(app->Link().GetState(), LinkState::Ready);
    EXPECT_EQ(opened, (std::vector<int>{7, 5}));
    EXPECT_EQ(app->Scanner().CurrentPort(), 5);
    EXPECT_FALSE(app->Scanner().Scanning());
    EXPECT_EQ(PortChecks(), (std::vector<bool>{false, true, false}));
    // The device error on 7 and the connection to 5 fall in the same frame.
    EXPECT_EQ(statusLines, (std::vector<std::string>{
                               "Initializing 200,200,0",
                               "Handshake 200,200,0",
                               "Initializing 200,200,0",
                               "Handshake 200,200,0",
                               "Running Self Test 200,200,0",
                               "Entering the Sampler Mode 200,200,0",
                               "Final Configuration 200,200,0",
                               "Ready 0,128,0",
                           }));
    EXPECT_EQ(conditionLines, (std::vector<std::string>{" 0,128,0"}));
}

TEST_F(PortConnection, WithoutADeviceEachPortIsTriedOnceFromTheHighestDown) {
    Candidates("--x-x-x");
    Start();
    Frames(8000);
    EXPECT_EQ(opened, (std::vector<int>{7, 5, 3}));
    EXPECT_EQ(app->Scanner().CurrentPort(), 3);
    EXPECT_FALSE(app->Scanner().Scanning());
    EXPECT_EQ(app->Link().GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(statusLines.back(), "Device I/O Error 255,0,0");
    EXPECT_EQ(conditionLines.back(), "CONDITION:INITIALIZATION TIME OUT 255,0,0");
    EXPECT_EQ(PortChecks(), (std::vector<bool>{true, false, false}));
}

TEST_F(PortConnection, ASinglePortEndsTheScanAtItsDeviceError) {
    Candidates("---x");
    Start();
    Frames(3000);
    EXPECT_EQ(opened, (std::vector<int>{4}));
    EXPECT_FALSE(app->Scanner().Scanning());
    EXPECT_EQ(app->Link().GetState(), LinkState::DeviceIoError);
    // Its button, at the end of the status row, connects again by hand; the rows below stay.
    ASSERT_NE(app->Panel().Find("PORT:"), nullptr);
    const CheapGUI::Widget* button = app->Panel().Find("4");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(app->Panel().Find("TRANSLATION"), nullptr);
    EXPECT_EQ(app->Panel().Find("TRANSLATION")->y, 138);
    TwHeadlessMouse(TWMOUSE_LBUTTONDOWN, button->x + 4, button->y + 4);
    TwHeadlessMouse(TWMOUSE_LBUTTONUP, button->x + 4, button->y + 4);
    Frames(5);
    EXPECT_EQ(opened, (std::vector<int>{4, 4}));
}

// A port found at start that cannot be opened later (unplugged, or taken by another program)
// moves the scan on, as a device error does.
TEST_F(PortConnection, AFoundPortThatCannotBeOpenedMovesTheScanOn) {
    Candidates("dx");
    Start();
    ASSERT_EQ(app->Scanner().FoundPorts(), (std::vector<int>{1, 2}));
    ASSERT_EQ(app->Scanner().CurrentPort(), 2);
    ASSERT_TRUE(app->Scanner().Scanning());
    Unplug(2);
    EXPECT_EQ(app->Link().GetState(), LinkState::Disconnected);
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::None);

    ASSERT_TRUE(UntilState(LinkState::Ready));
    EXPECT_EQ(opened, (std::vector<int>{1}));
    EXPECT_EQ(app->Scanner().CurrentPort(), 1);
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Translation);
    EXPECT_FALSE(app->Scanner().Scanning());
}

// When it is the lowest port, scanning ends there.
TEST_F(PortConnection, AFoundPortThatCannotBeOpenedEndsTheScanAtTheLowestPort) {
    Candidates("-x");
    Start();
    ASSERT_EQ(app->Scanner().FoundPorts(), (std::vector<int>{2}));
    ASSERT_TRUE(app->Scanner().Scanning());
    Unplug(2);
    Frames(2);
    EXPECT_FALSE(app->Scanner().Scanning());
    EXPECT_EQ(app->Link().GetState(), LinkState::Disconnected);
    EXPECT_EQ(app->Scanner().CurrentPort(), 2);
}

// A quit request while the device is in use closes it first; the program ends on Closed.
TEST_F(PortConnection, QuitInReadyEndsOnlyOnceTheDeviceHasClosed) {
    Candidates("d");
    Start();
    ASSERT_TRUE(UntilState(LinkState::Ready));
    app->RequestQuit();
    EXPECT_EQ(app->Link().GetState(), LinkState::ClosingConnection);
    EXPECT_FALSE(app->QuitRequested());
    Frames(1);
    EXPECT_EQ(statusLines.back(), "Closing Connection 200,200,0");
    app->RequestQuit();  // starts the exchange over, still no quit
    EXPECT_EQ(app->Link().GetState(), LinkState::ClosingConnection);
    EXPECT_FALSE(app->QuitRequested());
    EXPECT_TRUE(RunUntil([&] { return app->QuitRequested(); }, 2000));
    EXPECT_EQ(app->Link().GetState(), LinkState::Closed);
    app->RefreshPanel();
    EXPECT_EQ(app->Panel().StatusLine().label, "Closed");
}

TEST_F(PortConnection, ADeviceThatNeverAnswersTheCloseIsGivenUpOn) {
    Candidates("d");
    Start();
    ASSERT_TRUE(UntilState(LinkState::Ready));
    answerClose = false;
    app->RequestQuit();
    EXPECT_TRUE(RunUntil([&] { return app->QuitRequested(); }, 20000));
    EXPECT_EQ(app->Link().GetState(), LinkState::Closed);
}

// Unplugged while closing: the link ends in a device error and the next request ends at once.
// The quit asked for cannot be finished once the device is gone: it ends the program without
// a second request.
TEST_F(PortConnection, ADeviceLostWhileClosingEndsTheQuitAtOnce) {
    Candidates("d");
    Start();
    ASSERT_TRUE(UntilState(LinkState::Ready));
    answerClose = false;
    app->RequestQuit();
    Frames(1);
    terminals[0]->CloseMaster();
    EXPECT_TRUE(RunUntil([&] { return app->QuitRequested(); }, 2000));
    EXPECT_EQ(app->Link().GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(conditionLines.back(), "CONDITION:PACKET_SEND_FAILURE 255,0,0");
}

}  // namespace
