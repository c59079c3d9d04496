// Finding the transceiver among the ports and ending in order, driven frame by frame with
// pseudo-terminals standing in for the serial devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/main_loop.h"
#include "app_test_helpers.h"
#include "console/console.h"
#include "headless_session.h"
#include "irlink/link_events.h"
#include "serial/serial_device_watch.h"
#include "serial/serial_port.h"
#include "support/event_recorder.h"
#include "support/holding_program.h"
#include "support/pseudo_terminal.h"
#include "support/test_environment.h"
#include "test_program.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

class PortConnection : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        app = std::make_unique<TestProgram>();
    }
    void TearDown() override {
        SetConsoleQuiet(false);
        app.reset();
        terminals.clear();
        EndHeadlessSession();
    }

    // A fresh application and devices, for the next row of a table.
    void Restart() {
        TearDown();
        answering.clear();
        answerClose = true;
        logRead = 0;
        openPort = -1;
        opened.clear();
        statusLines.clear();
        conditionLines.clear();
        SetUp();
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
    void Start() { app->Start(); }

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
        app->Scanner().Connect(port);
        Answer();
        opened.clear();
    }

    // The program's loop, the test playing the devices, until `done` holds, `ms` have passed or
    // the program ends.
    template <typename Done>
    bool RunUntil(Done done, int ms) {
        bool reached = done();
        if (!reached && !app->QuitRequested()) {
            ScriptFrontEnd script(
                [&](KeyboardEmulatorApp&) {
                    Answer();
                    NoteLines();
                    return done();
                },
                ms);
            RunApp(app->app, {&app->window, &script});
            reached = done();
        }
        return reached;
    }
    void Frames(int count) {
        RunUntil([] { return false; }, count);
    }
    bool UntilState(LinkState state, int count = 10000) {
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

    std::unique_ptr<TestProgram> app;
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

// A connection made afresh while the quit's close is under way (its reset forgets the close)
// is closed in turn: the quit ends once that device has answered, not never.
TEST_F(PortConnection, AQuitEndsEvenWhenTheLinkIsConnectedAfreshMeanwhile) {
    Candidates("d");
    Start();
    ASSERT_TRUE(UntilState(LinkState::Ready));
    app->RequestQuit();
    Frames(1);
    ASSERT_TRUE(app->Quitting());
    app->Scanner().Connect(1);
    EXPECT_TRUE(RunUntil([&] { return app->QuitRequested(); }, 10000));
    EXPECT_EQ(app->Link().GetState(), LinkState::Closed);
}

// The scan's moves as the application tells them: each port tried, why it was left, Ready.
std::vector<AppEvent> ScanMoves(const std::vector<AppEvent>& events) {
    std::vector<AppEvent> moves;
    for (const AppEvent& event : events) {
        if (std::holds_alternative<AppEvents::ReadyOnPort>(event) ||
            std::holds_alternative<AppEvents::TryingPort>(event) ||
            std::holds_alternative<AppEvents::LostDevice>(event) ||
            std::holds_alternative<AppEvents::NoTransceiverAnswered>(event) ||
            std::holds_alternative<AppEvents::DeviceFailedStartingUp>(event) ||
            std::holds_alternative<AppEvents::PortNotOpened>(event) ||
            std::holds_alternative<AppEvents::NoPortOpened>(event)) {
            moves.push_back(event);
        }
    }
    return moves;
}

// Whatever the quiet switch says, the scan's moves, Ready and a lost device are told, each once.
TEST_F(PortConnection, TheScanTellsEachPortTriedReadyAndALostDevice) {
    for (const bool quiet : {false, true}) {
        Restart();
        SetConsoleQuiet(quiet);
        Candidates("dxx");
        Start();
        AppEventRecorder application;
        Unplug(3);
        ASSERT_TRUE(UntilState(LinkState::Ready, 20000));
        const std::string one = terminals[0]->SlavePath();
        const std::string two = terminals[1]->SlavePath();
        const std::string gone = "/dev/fm77av-no-such-device";
        EXPECT_EQ(ScanMoves(application.events),
                  (std::vector<AppEvent>{
                      AppEvents::PortNotOpened{3, gone, gone + " does not exist."},
                      AppEvents::TryingPort{2, two}, AppEvents::NoTransceiverAnswered{2, two},
                      AppEvents::TryingPort{1, one}, AppEvents::ReadyOnPort{1, one}}))
            << "quiet " << quiet;
        application.events.clear();
        EventRecorder<LinkEvent> link;
        terminals[0]->CloseMaster();
        app->Translator().TypeKeyFromPanel(Fm77av::A, false, false, false);
        ASSERT_TRUE(UntilState(LinkState::DeviceIoError, 2000));
        Frames(2);
        // Told once, by the link, with the device and the system's reason; the application
        // adds nothing of its own.
        const auto lost = link.All<DeviceLost>();
        ASSERT_EQ(lost.size(), 1u) << "quiet " << quiet;
        EXPECT_EQ(lost[0].path, one);
        EXPECT_NE(lost[0].reason, "");
        EXPECT_EQ(ScanMoves(application.events), std::vector<AppEvent>{}) << "quiet " << quiet;
    }
}

// A device named at start that is not there yet is waited for, as serial terminals wait: looked
// for once a second, and used when it appears.
TEST_F(PortConnection, ANamedDeviceThatAppearsLaterIsUsed) {
    Candidates("d");
    const std::string later = TestScratchDir() + "/ttyLATER";
    std::filesystem::remove(later);
    SetPortCandidates({later});
    EventRecorder<AppEvent> told;
    Start();
    Frames(2500);
    EXPECT_EQ(app->Link().GetCondition(), LinkCondition::IrDeviceNotFound);
    EXPECT_EQ(told.All<AppEvents::WaitingForDevice>(),
              std::vector<AppEvents::WaitingForDevice>{{{later}}});
    std::filesystem::create_symlink(terminals[0]->SlavePath(), later);
    const int64_t appearedAt = TwNow();
    // Found by the next look, within a second, by the look's own deadline.
    ASSERT_TRUE(RunUntil([&] { return !told.All<AppEvents::DeviceAppeared>().empty(); }, 3000));
    EXPECT_LE((TwNow() - appearedAt) / kTwTicksPerMs, 1000);
    EXPECT_EQ(told.All<AppEvents::DeviceAppeared>(),
              std::vector<AppEvents::DeviceAppeared>{{later}});
    EXPECT_TRUE(UntilState(LinkState::Ready, 5000));
    std::filesystem::remove(later);
}

// -q leaves out what every key stroke prints, the port's set-up and the heartbeat, and keeps
// the events.
TEST_F(PortConnection, QuietLeavesOutTheTrafficLinesAndTheHeartbeat) {
    struct Case {
        bool quiet;
        bool traffic;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        Restart();
        SetConsoleQuiet(c.quiet);
        Candidates("d");
        testing::internal::CaptureStdout();
        Start();
        const bool ready = UntilState(LinkState::Ready);
        TwHeadlessTypeChar('a');
        Frames(1100);
        const std::string console = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ready) << console;
        EXPECT_NE(console.find("Ready on port 1"), std::string::npos) << c.quiet;
        EXPECT_NE(console.find("Raw Sampling Mode"), std::string::npos) << c.quiet;
        for (const char* line : {"Translateing: a\n", "Sent 5 bytes\n", "\n.\n", "Speed set to",
                                 "Default Bits/Byte=", "Flushed "}) {
            EXPECT_EQ(console.find(line) != std::string::npos, c.traffic)
                << "quiet " << c.quiet << ": " << line;
        }
    }
}

// Holds a device as another program would: open and locked for exclusive use.
int HoldExclusively(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Where the serial port says why no device could be used, the condition line says it in red.
TEST_F(PortConnection, TheConditionLineGivesTheReasonAPortCouldNotBeUsed) {
    char directory[] = "/tmp/port-reason-test-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string file = std::string(directory) + "/file";
    std::ofstream(file) << "x";
    PseudoTerminal held;
    const int holder = HoldExclusively(held.SlavePath());
    ASSERT_GE(holder, 0);
    struct Case {
        std::vector<std::string> devices;
        const char* condition;
    };
    const Case cases[] = {
        {{"/dev/fm77av-no-such-device"}, "CONDITION:NO SUCH DEVICE"},
        {{directory}, "CONDITION:NOT A SERIAL DEVICE"},
        {{file}, "CONDITION:NOT A SERIAL DEVICE"},
        {{held.SlavePath()}, "CONDITION:PORT IN USE"},
        // The highest is the one the scan would have tried first.
        {{"/dev/fm77av-no-such-device", held.SlavePath()}, "CONDITION:PORT IN USE"},
    };
    for (const Case& c : cases) {
        Restart();
        SetPortCandidates(c.devices);
        Start();
        Frames(1);
        EXPECT_EQ(app->Panel().StatusLine().label, "Device I/O Error");
        EXPECT_EQ(conditionLines.back(), std::string(c.condition) + " 255,0,0") << c.devices[0];
    }

    // Found at start, taken by another program before it is connected again.
    Restart();
    Candidates("d");
    Start();
    ASSERT_TRUE(UntilState(LinkState::Ready));
    app->Link().Close();
    const int taken = HoldExclusively(terminals[0]->SlavePath());
    ASSERT_GE(taken, 0);
    AppEventRecorder application;
    app->Scanner().Connect(1);
    Frames(1);
    EXPECT_EQ(statusLines.back(), "Disconnected 200,200,0");
    EXPECT_EQ(conditionLines.back(), "CONDITION:PORT IN USE 255,0,0");
    const std::string path = terminals[0]->SlavePath();
    EXPECT_EQ(application.All<AppEvents::PortNotOpened>(),
              (std::vector<AppEvents::PortNotOpened>{
                  {1, path, path + " is in use by another program."}}));

    close(taken);
    close(holder);
    std::filesystem::remove_all(directory);
}

// The system's notice of a device plugged in, played by the test: `notice` is taken by the
// next look; `handle`, when not -1, is what a real watch would give the loop to wait on.
class FakeDeviceWatch : public SerialDeviceWatch {
  public:
    FakeDeviceWatch(bool& noticeFlag, intptr_t waitHandle)
        : notice(noticeFlag), handle(waitHandle) {}
    intptr_t WaitHandle() const override { return handle; }
    bool TakeArrivals() override { return std::exchange(notice, false); }

  private:
    bool& notice;
    intptr_t handle;
};

// A program that keeps looking (the window, --headless) with the system's own candidates: the
// entries of a scratch directory (FM77AV_SERIAL_DEVICE_DIR), links to pseudo-terminals standing
// in for adapters plugged in.
class KeepLooking : public PortConnection {
  protected:
    void SetUp() override {
        PortConnection::SetUp();
        devices = TestScratchDir() + "/plugged";
        std::filesystem::remove_all(devices);
        std::filesystem::create_directories(devices);
        setenv("FM77AV_SERIAL_DEVICE_DIR", devices.c_str(), 1);
        ASSERT_EQ(pipe(neverReady), 0);
    }
    void TearDown() override {
        unsetenv("FM77AV_SERIAL_DEVICE_DIR");
        PortConnection::TearDown();
        std::filesystem::remove_all(devices);
        close(neverReady[0]);
        close(neverReady[1]);
    }
    // Starts with the system's candidates, the fake watch given a descriptor to wait on or not.
    void StartLooking(bool withHandle) {
        app->Scanner().KeepLooking();
        app->Scanner().SetDeviceWatch(
            std::make_unique<FakeDeviceWatch>(notice, withHandle ? neverReady[0] : -1));
        SetPortCandidates({});
        Start();
    }
    // A device plugged in under `name`: a code device that answers ('d') or one that never does.
    std::string Plug(const std::string& name, char kind) {
        terminals.push_back(std::make_unique<PseudoTerminal>());
        answering += kind;
        const std::string path = devices + "/" + name;
        std::filesystem::create_symlink(terminals.back()->SlavePath(), path);
        return path;
    }

    std::string devices;
    bool notice = false;
    int neverReady[2] = {-1, -1};
};

// Nothing at start: it says what it waits for (not that there is no transceiver), and a device
// plugged in is found at the watch's notice at once, or by the rescan within its period.
TEST_F(KeepLooking, AnAdapterPluggedInLaterIsFoundByTheNoticeOrTheRescan) {
    struct Case {
        bool withHandle;
        bool notice;
        int64_t withinMs;
    };
    for (const Case c : {Case{true, true, 50}, Case{true, false, kRescanWithNoticesMs},
                         Case{false, false, kRescanWithoutNoticesMs}}) {
        Restart();
        AppEventRecorder told;
        int64_t waitingSince = 0;
        const auto waiting = EventChannel<AppEvent>::Subscribe([&](const AppEvent& event) {
            if (std::holds_alternative<AppEvents::WaitingForAdapter>(event)) {
                waitingSince = TwNow();
            }
        });
        StartLooking(c.withHandle);
        Frames(7000);
        EXPECT_EQ(app->Scanner().WaitingFor(), PortScanner::Waiting::ForAdapter);
        EXPECT_EQ(app->Scanner().WaitingText(), "Waiting for a USB serial adapter");
        EXPECT_EQ(conditionLines.back(), "CONDITION:WAITING FOR ADAPTER 255,0,0");
        EXPECT_EQ(told.All<AppEvents::WaitingForAdapter>().size(), 1u);
        EXPECT_TRUE(told.All<AppEvents::NoPortOpened>().empty());
        const std::string path = Plug("ttyUSB0", 'd');
        notice = c.notice;
        const int64_t pluggedAt = TwNow();
        ASSERT_TRUE(RunUntil([&] { return !told.All<AppEvents::DeviceAppeared>().empty(); }, 6000));
        EXPECT_LE((TwNow() - pluggedAt) / kTwTicksPerMs, c.withinMs) << c.withHandle << c.notice;
        if (!c.notice) {
            // Found by a rescan that came on its own time, not by whatever turn came next.
            EXPECT_EQ((TwNow() - waitingSince) % (c.withinMs * kTwTicksPerMs), 0) << c.withHandle;
        }
        EXPECT_EQ(told.All<AppEvents::DeviceAppeared>(),
                  std::vector<AppEvents::DeviceAppeared>{{path}});
        EXPECT_TRUE(UntilState(LinkState::Ready, 5000));
        EXPECT_EQ(app->Scanner().WaitingFor(), PortScanner::Waiting::Nothing);
        EXPECT_EQ(PortChecks(), std::vector<bool>{true});  // the panel has its button now
    }
}

// A device that is no transceiver is tried once; the next one plugged in is scanned as at start.
TEST_F(KeepLooking, AfterNoTransceiverAnsweredTheNextAdapterIsTried) {
    Plug("ttyUSB0", 'x');
    AppEventRecorder told;
    StartLooking(true);
    ASSERT_TRUE(RunUntil([&] { return !told.All<AppEvents::WaitingForAdapter>().empty(); }, 20000));
    EXPECT_EQ(told.All<AppEvents::NoTransceiverAnswered>().size(), 1u);
    Frames(6000);
    EXPECT_EQ(opened, std::vector<int>{1});  // not reset again and again
    const std::string path = Plug("ttyUSB1", 'd');
    notice = true;
    EXPECT_TRUE(UntilState(LinkState::Ready, 5000));
    EXPECT_EQ(app->Scanner().CurrentPort(), 2);
    EXPECT_EQ(PortDevicePath(2), path);
}

// A port another program holds at start is tried again every few seconds and taken once it is
// let go; what is said names the holder, never a missing transceiver.
TEST_F(KeepLooking, ABusyPortIsTakenOnceLetGo) {
    for (const bool named : {true, false}) {
        Restart();
        const std::string path = Plug("ttyUSB0", 'd');
        auto holder = std::make_unique<HoldingProgram>(path, true);
        ASSERT_TRUE(holder->holding);
        AppEventRecorder told;
        if (named) {
            app->Scanner().KeepLooking();
            SetPortCandidates({path});
            Start();
        } else {
            StartLooking(true);
        }
        Frames(10000);
        EXPECT_EQ(app->Scanner().WaitingFor(), PortScanner::Waiting::ForFreePort) << named;
        EXPECT_EQ(told.All<AppEvents::WaitingForFreePort>(),
                  (std::vector<AppEvents::WaitingForFreePort>{
                      {path, "fm77av-holder", static_cast<int>(holder->pid)}}))
            << named;
        EXPECT_EQ(app->Scanner().WaitingText(), path + " is in use by fm77av-holder (pid " +
                                                    std::to_string(holder->pid) +
                                                    "); trying again");
        EXPECT_TRUE(told.All<AppEvents::NoPortOpened>().empty());
        EXPECT_EQ(conditionLines.back(), "CONDITION:IN USE BY FM77AV-HOLDER 255,0,0");
        holder.reset();
        const int64_t freedAt = TwNow();
        ASSERT_TRUE(RunUntil([&] { return !told.All<AppEvents::PortFreeAgain>().empty(); }, 8000));
        EXPECT_LE((TwNow() - freedAt) / kTwTicksPerMs, PortScanner::kRetryBusyEveryMs);
        EXPECT_EQ(told.All<AppEvents::PortFreeAgain>(),
                  std::vector<AppEvents::PortFreeAgain>{{path}});
        EXPECT_TRUE(UntilState(LinkState::Ready, 5000)) << named;
    }
}

// The adapter in use unplugged, another plugged in: that one is scanned and used, as at start.
TEST_F(KeepLooking, AnotherAdapterInPlaceOfTheOneLostIsUsed) {
    const std::string first = Plug("ttyUSB0", 'd');
    AppEventRecorder told;
    StartLooking(true);
    ASSERT_TRUE(UntilState(LinkState::Ready));
    std::filesystem::remove(first);
    terminals[0]->CloseMaster();
    ASSERT_TRUE(UntilState(LinkState::DeviceIoError, 2000));
    Frames(1000);
    const std::string second = Plug("ttyUSB1", 'd');
    // The only one listed now: port 1, which the devices' player answers on terminals[0].
    std::swap(terminals[0], terminals[1]);
    ASSERT_TRUE(RunUntil([&] { return !told.All<AppEvents::DeviceAppeared>().empty(); }, 1000));
    EXPECT_EQ(told.All<AppEvents::DeviceAppeared>(),
              std::vector<AppEvents::DeviceAppeared>{{second}});
    EXPECT_TRUE(UntilState(LinkState::Ready, 5000));
    EXPECT_EQ(PortDevicePath(app->Scanner().CurrentPort()), second);
}

// A program that ends by itself (--type) does not keep looking: it is told there is no port.
TEST_F(KeepLooking, WithoutKeepingOnLookingNoPortIsSaidOnce) {
    AppEventRecorder told;
    SetPortCandidates({});
    Start();
    Frames(3000);
    EXPECT_EQ(told.All<AppEvents::NoPortOpened>().size(), 1u);
    EXPECT_TRUE(told.All<AppEvents::WaitingForAdapter>().empty());
    EXPECT_EQ(app->Scanner().WaitingFor(), PortScanner::Waiting::Nothing);
}

}  // namespace
