// The program's own loop (RunApp) with its front ends on the headless backend. Under the driven
// clock each wait moves time on to the earliest deadline anyone reported, so a turn happens
// exactly when something falls due: a missing deadline shows as a turn that comes too late,
// and a needless one as too many turns.
#include "app/main_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/console_sink.h"
#include "app/type_front_end.h"
#include "app_test_helpers.h"
#include "headless_session.h"
#include "keyboard/keyboard_events.h"
#include "serial/serial_port.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"
#include "support/test_environment.h"
#include "test_program.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

int64_t Ms(int64_t ticks) {
    return ticks / kTwTicksPerMs;
}

class MainLoop : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        SetPortCandidates({"/dev/fm77av-no-such-device"});
        program = std::make_unique<TestProgram>();
        program->Start();
    }
    void TearDown() override {
        bare.reset();
        program.reset();
        EndHeadlessSession();
    }

    // The loop with the window front end and `script`, for at most `limitMs`; its turns.
    int64_t Run(const std::function<bool(KeyboardEmulatorApp&)>& script, int64_t limitMs) {
        ScriptFrontEnd scriptEnd(script, limitMs);
        const LoopStatistics statistics = RunApp(program->app, {&program->window, &scriptEnd});
        finished = scriptEnd.finished;
        return statistics.turns;
    }
    // The link brought to Ready on `device`, as the program would have it after the bring-up.
    void ReadyOn(PseudoTerminal& device, TestDevice kind) {
        ASSERT_TRUE(BringLinkToReady(program->Link(), device, kind));
    }
    // --type's own program: the application alone, its console the front end's (not the
    // sinks of the window program's tests).
    void StartBareApplication() {
        program.reset();
        HeadlessConsoleSink().reset();
        bare = std::make_unique<KeyboardEmulatorApp>();
    }
    // When each command reached the port, by the program's clock.
    void RecordSendTimes() {
        program->Link().SetSendObserver(
            [this](const uint8_t*, int64_t) { sendTimes.push_back(TwNow()); });
    }

    std::unique_ptr<TestProgram> program;
    std::unique_ptr<KeyboardEmulatorApp> bare;
    AppEventRecorder recorder;
    std::vector<int64_t> sendTimes;
    bool finished = false;
};

TEST_F(MainLoop, IdleItWakesOnlyForTheHeartbeatAndTheLookForItsDevice) {
    // A beat falls due once more than a second has passed: ten of them take a little over 10 s.
    const int64_t turns = Run([](KeyboardEmulatorApp&) { return false; }, 10'020);
    EXPECT_EQ(recorder.All<AppEvents::Heartbeat>().size(), 10u);
    // The beats, the looks once a second for the device named, which is not there, and the end
    // of the script's time.
    EXPECT_LE(turns, 10 + 10 + 2);
}

// A front end's own descriptor (a keyboard's device, a socket) wakes the wait: its input is
// taken in the next turn, not at the next heartbeat.
TEST_F(MainLoop, AFrontEndsDescriptorWakesTheWait) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    struct PipeFrontEnd : FrontEnd {
        int fd = -1;
        int64_t takenAt = 0;
        void TakeInput(KeyboardEmulatorApp&) override {
            char byte;
            if (takenAt == 0 && read(fd, &byte, 1) == 1) {
                takenAt = TwNow();
            }
        }
        void Show(KeyboardEmulatorApp&) override {}
        void AddWaitSources(std::vector<FrontEndWaitSource>& sources) const override {
            if (takenAt == 0) {
                sources.push_back(FrontEndWaitSource{fd, true, false});
            }
        }
    } piped;
    piped.fd = fds[0];
    const int64_t start = TwNow();
    ScriptFrontEnd script(
        [&](KeyboardEmulatorApp&) {
            // Written 300 ms in, when the script's turn comes at a deadline of its own.
            if (TwNow() - start >= 300 * kTwTicksPerMs && piped.takenAt == 0) {
                EXPECT_EQ(write(fds[1], "k", 1), 1);
            }
            return piped.takenAt != 0;
        },
        2'000);
    struct Tick : FrontEnd {
        LoopTimer at;
        void TakeInput(KeyboardEmulatorApp&) override {}
        void Show(KeyboardEmulatorApp&) override {
            if (at.Due()) {
                at.Clear();
            }
        }
    } tick;
    tick.at.SetAt(start + 300 * kTwTicksPerMs);
    RunApp(program->app, {&program->window, &piped, &tick, &script});
    close(fds[0]);
    close(fds[1]);
    ASSERT_NE(piped.takenAt, 0);
    EXPECT_EQ(Ms(piped.takenAt - start), 300);
}

// Connecting: the loop sleeps through the port's control-line pulse, waking only for its steps,
// and the reset bytes leave as soon as it is over, 800 ms after the open.
TEST_F(MainLoop, ThePortsPulseIsSleptThroughAndTheResetFollowsIt) {
    PseudoTerminal device;
    ASSERT_TRUE(device.IsOpen());
    SetPortCandidates({device.SlavePath()});
    RecordSendTimes();
    const int64_t opened = TwNow();
    program->Scanner().Connect(1);
    ASSERT_EQ(program->Link().GetState(), LinkState::Initializing);
    const int64_t turns = Run([&](KeyboardEmulatorApp&) { return !sendTimes.empty(); }, 2000);
    ASSERT_EQ(sendTimes.size(), 1u);
    size_t bytesSent = 0;
    const std::vector<uint8_t> log = program->Link().GetTrafficLog();
    for (size_t i = 0; i + 1 < log.size(); i += 2) {
        bytesSent += log[i] == 'S';
    }
    EXPECT_EQ(bytesSent, 5u);
    EXPECT_EQ(sendTimes.front(), opened + 800 * kTwTicksPerMs);
    EXPECT_LE(turns, 7) << "woken more often than the pulse's steps";
}

// Two characters arrive in one burst (an input method's commit): both are taken at once, and
// their four key events leave 10 ms apart, each on its own wake-up.
TEST_F(MainLoop, ABurstOfInputIsTakenAtOnceAndPacedOut) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Pulse);
    RecordSendTimes();
    TwHeadlessTypeText("ab");
    const int64_t start = TwNow();
    int64_t bothTakenAt = 0;
    const int64_t turns = Run(
        [&](KeyboardEmulatorApp& app) {
            if (bothTakenAt == 0 && app.Scheduler().PendingEventCount() == 3) {
                bothTakenAt = TwNow();
            }
            return sendTimes.size() == 4;
        },
        1000);
    ASSERT_EQ(sendTimes.size(), 4u);
    EXPECT_EQ(bothTakenAt, start) << "the second character waited for a deadline";
    EXPECT_LE(turns, 6);
    for (size_t i = 1; i < sendTimes.size(); ++i) {
        const int64_t gap = sendTimes[i] - sendTimes[i - 1];
        EXPECT_GE(gap, 10 * kTwTicksPerMs);
        EXPECT_LE(gap, 10 * kTwTicksPerMs + 3 * kTwTicksPerMs / 10);
    }
}

// The turn that takes a key writes it before anything else: its console line, and a look at any
// other front end's source, come after the port took its code. Sources are read only when the
// wait found them ready.
TEST_F(MainLoop, AKeysWriteComesBeforeItsConsoleLineAndAnyOtherSource) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Pulse);
    std::vector<std::string> order;
    program->Link().SetSendObserver([&](const uint8_t*, int64_t) { order.push_back("write"); });
    ConsoleSink console(ConsoleSinkOptions{true, true, [&](const ConsoleText& shown) {
                                               if (shown.text.starts_with("Translateing")) {
                                                   order.push_back("console");
                                               }
                                           }});
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    struct SourceFrontEnd : FrontEnd {
        int fd = -1;
        std::vector<std::string>* order = nullptr;
        int looks = 0;
        void TakeInput(KeyboardEmulatorApp&) override {
            char byte;
            if (SourceReady(fd)) {
                ++looks;
                if (read(fd, &byte, 1) == 1) {
                    order->push_back("source");
                }
            }
        }
        void Show(KeyboardEmulatorApp&) override {}
        void AddWaitSources(std::vector<FrontEndWaitSource>& sources) const override {
            sources.push_back(FrontEndWaitSource{fd, true, false});
        }
    } source;
    source.fd = fds[0];
    source.order = &order;
    ASSERT_EQ(write(fds[1], "s", 1), 1);
    // Long after the bring-up's last command, so the key is due as soon as it is taken.
    TwAdvanceDrivenClockMs(100);
    program->Supervise();
    ASSERT_EQ(program->Link().GetState(), LinkState::Ready);
    TwHeadlessTypeText("a");
    ScriptFrontEnd script(
        [&](KeyboardEmulatorApp& app) { return app.Scheduler().PendingEventCount() == 0; }, 1000);
    const LoopStatistics statistics = RunApp(program->app, {&program->window, &source, &script});
    close(fds[0]);
    close(fds[1]);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"write", "source", "console"}));
    // The first turn looks at every source, as no wait has said; the later turns, with nothing
    // written to it, never do.
    EXPECT_GT(statistics.turns, 1);
    EXPECT_EQ(source.looks, 1);
}

// The window takes a key press and its character in the middle of its pump and writes the code
// there, before the pump's later events are taken. What goes to the device and to the console is
// what the turn made of the same events when the pump had brought them all first (as events
// scripted before the turn still are); only a key the turn would have taken first goes early.
TEST_F(MainLoop, AKeyTakenInThePumpSendsWhatTheTurnWould) {
    struct Case {
        const char* name;
        std::function<void(TestProgram&)> before;  // may be empty
        std::function<void(TestProgram&)> events;
        bool writtenInThePump;
    };
    const auto tap = [](int key, int character) {
        TwHeadlessKeyDown(key);
        if (character != 0) {
            TwHeadlessTypeChar(character);
        }
        TwHeadlessKeyUp(key);
    };
    const std::vector<Case> cases = {
        {"a letter, its character and its release",
         {},
         [&](TestProgram&) { tap(TWKEY_A, 'a'); },
         true},
        {"a key with no character, and its release",
         {},
         [&](TestProgram&) { tap(TWKEY_F1, 0); },
         true},
        {"two letters",
         {},
         [&](TestProgram&) {
             tap(TWKEY_A, 'a');
             tap(TWKEY_B, 'b');
         },
         true},
        {"Shift+ESC quits",
         [](TestProgram& p) {
             TwHeadlessKeyDown(TWKEY_SHIFT);
             p.ProcessUserInput();
         },
         [&](TestProgram&) { tap(TWKEY_ESC, 0); }, false},
        {"a click on PAUSE, then a letter: the click first",
         {},
         [&](TestProgram& p) {
             QueueClickOn(p.Panel(), "PAUSE");
             tap(TWKEY_A, 'a');
         },
         false},
        {"a letter while the chooser is open",
         [](TestProgram& p) {
             TwHeadlessHoldChooserOpen(true);
             QueueClickOn(p.Panel(), "AUTO-TYPE");
             p.ProcessUserInput();
         },
         [&](TestProgram&) { tap(TWKEY_A, 'a'); }, false},
        {"ESC held: BREAK, by the key states after the pump",
         {},
         [](TestProgram&) { TwHeadlessKeyDown(TWKEY_ESC); },
         false},
        {"DIRECT mode: a key by the key states after the pump",
         [](TestProgram& p) { p.Translator().SetMode(TranslationMode::Direct); },
         [](TestProgram&) { TwHeadlessKeyDown(TWKEY_A); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> sent[2];
        std::vector<std::string> lines[2];
        for (const bool inThePump : {false, true}) {
            TearDown();
            SetUp();
            PseudoTerminal device;
            ReadyOn(device, TestDevice::Pulse);
            TwAdvanceDrivenClockMs(100);
            program->Supervise();
            if (c.before) {
                c.before(*program);
            }
            const size_t logBefore = program->Link().GetTrafficLog().size();
            bool pumping = false;
            bool writtenInThePump = false;
            program->Link().SetSendObserver(
                [&](const uint8_t*, int64_t) { writtenInThePump = writtenInThePump || pumping; });
            ConsoleSink console(ConsoleSinkOptions{true, true, [&](const ConsoleText& shown) {
                                                       lines[inThePump].push_back(shown.text);
                                                   }});
            if (inThePump) {
                TwHeadlessDuringNextPump([&] {
                    pumping = true;
                    c.events(*program);
                    pumping = false;
                });
            } else {
                c.events(*program);
            }
            Run([](KeyboardEmulatorApp&) { return false; }, 300);
            const std::vector<uint8_t> log = program->Link().GetTrafficLog();
            sent[inThePump] =
                SentToDevice(std::vector<uint8_t>(log.begin() + logBefore, log.end()));
            EXPECT_EQ(writtenInThePump, inThePump && c.writtenInThePump);
        }
        EXPECT_EQ(sent[1], sent[0]);
        EXPECT_EQ(lines[1], lines[0]);
    }
}

// A key with no character and a letter read in one pump go out in the order typed, each key
// with its own character: the turn took the first key with the next one's character, and typed
// the letter first.
TEST_F(MainLoop, KeysReadInOnePumpGoOutInTheOrderTyped) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Pulse);
    TwAdvanceDrivenClockMs(100);
    program->Supervise();
    const size_t logBefore = program->Link().GetTrafficLog().size();
    TwHeadlessDuringNextPump([] {
        TwHeadlessKeyDown(TWKEY_F1);
        TwHeadlessKeyUp(TWKEY_F1);
        TwHeadlessKeyDown(TWKEY_A);
        TwHeadlessTypeChar('a');
        TwHeadlessKeyUp(TWKEY_A);
    });
    Run([](KeyboardEmulatorApp&) { return false; }, 300);
    const std::vector<uint8_t> log = program->Link().GetTrafficLog();
    EXPECT_EQ(SentToDevice(std::vector<uint8_t>(log.begin() + logBefore, log.end())),
              (std::vector<std::string>{"press PF1", "release PF1", "press A", "release A"}));
}

// Automatic typing takes a step every 50 ms: the loop wakes for each step, not only when the
// heartbeat happens to come.
TEST_F(MainLoop, EachTypingStepIsWokenForOnTime) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Pulse);
    RecordSendTimes();
    program->app.Perform(Commands::TypeText{{U"abcdefghij", {}, false}, 0});
    const int64_t start = TwNow();
    int64_t doneAt = 0;
    const int64_t turns = Run(
        [&](KeyboardEmulatorApp& app) {
            doneAt = TwNow();
            return !app.Typer().IsTyping() && app.Scheduler().PendingEventCount() == 0;
        },
        5000);
    ASSERT_TRUE(finished);
    EXPECT_EQ(sendTimes.size(), 20u);
    // Ten steps 50 ms apart, and the eleventh that finds the end of the text.
    EXPECT_LE(Ms(doneAt - start), 11 * 50);
    EXPECT_LE(turns, 35);
}

// A turn that comes late (the machine busy) sends the first step's release 38 ms late, and so
// the second step's press late: the third step still comes a whole step after the second as
// sent, never sooner to catch up.
TEST_F(MainLoop, AStepSentLatePutsTheNextOneOffNoCatchingUp) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Pulse);
    TwAdvanceDrivenClockMs(100);
    RecordSendTimes();
    program->app.Perform(Commands::TypeText{{U"abc", {}, false}, 0});
    // First in the turn: the turn meant for the first release runs 38 ms after its time.
    struct LateTurn : FrontEnd {
        const std::vector<int64_t>* sent = nullptr;
        bool late = false;
        void TakeInput(KeyboardEmulatorApp&) override {
            if (!late && sent->size() == 1 && TwNow() >= sent->front() + 10 * kTwTicksPerMs) {
                late = true;
                TwAdvanceDrivenClockMs(38);
            }
        }
        void Show(KeyboardEmulatorApp&) override {}
    } lateTurn;
    lateTurn.sent = &sendTimes;
    ScriptFrontEnd script(
        [&](KeyboardEmulatorApp& app) {
            return !app.Typer().IsTyping() && app.Scheduler().PendingEventCount() == 0;
        },
        2000);
    RunApp(program->app, {&lateTurn, &program->window, &script});
    ASSERT_TRUE(lateTurn.late);
    ASSERT_EQ(sendTimes.size(), 6u);
    EXPECT_GE(Ms(sendTimes[1] - sendTimes[0]), 48);
    // Each step's press: the first of its two events.
    for (size_t step = 1; step < 3; ++step) {
        const int64_t gap = sendTimes[2 * step] - sendTimes[2 * (step - 1)];
        EXPECT_GE(gap, 50 * kTwTicksPerMs)
            << "step " << step + 1 << " came " << Ms(gap) << " ms after the one before it";
    }
}

// A device that was lost is looked for every 250 ms: once it is back, the loop notices within
// that, not at the next heartbeat.
TEST_F(MainLoop, ALostDeviceIsLookedForEveryQuarterSecond) {
    const std::string path = TestScratchDir() + "/fm77av-loop-look-" + std::to_string(getpid());
    std::filesystem::remove(path);
    auto device = std::make_unique<PseudoTerminal>();
    std::filesystem::create_symlink(device->SlavePath(), path);
    SetPortCandidates({path});
    program = std::make_unique<TestProgram>();
    program->Start();
    auto player = std::make_unique<TransceiverPlayer>(program->Link(), *device, false);

    int64_t goneAt = 0;
    int64_t backAt = 0;
    Run(
        [&](KeyboardEmulatorApp& app) {
            player->Answer();
            if (app.Link().GetState() == LinkState::Ready && goneAt == 0 && device->IsOpen()) {
                device->CloseMaster();
            } else if (goneAt == 0 && app.Link().IsDeviceGone()) {
                goneAt = TwNow();
                std::filesystem::remove(path);
            } else if (goneAt != 0 && backAt == 0 && TwNow() - goneAt >= 1000 * kTwTicksPerMs) {
                device = std::make_unique<PseudoTerminal>();
                player = std::make_unique<TransceiverPlayer>(app.Link(), *device, false);
                player->AnswerOnlyWhatFollows();
                std::filesystem::create_symlink(device->SlavePath(), path);
                backAt = TwNow();
            }
            return !recorder.All<AppEvents::DeviceBack>().empty();
        },
        10'000);
    std::filesystem::remove(path);
    ASSERT_TRUE(finished);
    ASSERT_NE(backAt, 0);
    // The turn that found it came by the look's own deadline.
    EXPECT_LE(Ms(TwNow() - backAt), 250);
}

// Ctrl+C at the console asks to quit in order; a second one ends the program at once, while the
// releases and the closing exchange still wait on a device that confirms nothing.
TEST_F(MainLoop, ASecondConsoleInterruptEndsAtOnce) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Code);
    CatchConsoleInterruptsForTheLoop();
    for (Fm77avKey key : {Fm77av::A, Fm77av::B, Fm77av::C}) {
        program->Scheduler().Press(key);
    }
    int64_t secondAt = 0;
    bool quittingBeforeTheSecond = false;
    Run(
        [&](KeyboardEmulatorApp& app) {
            if (app.ConsoleInterrupts() == 0 && !app.Quitting()) {
                std::raise(SIGINT);
            } else if (secondAt == 0 && app.Quitting()) {
                quittingBeforeTheSecond = !app.QuitRequested();
                secondAt = TwNow();
                std::raise(SIGINT);
            }
            return false;
        },
        10'000);
    EXPECT_TRUE(quittingBeforeTheSecond);
    EXPECT_EQ(program->app.ConsoleInterrupts(), 2);
    // Ended in the turn after the second interrupt, without moving the clock.
    EXPECT_EQ(TwNow(), secondAt);
    EXPECT_NE(program->Link().GetState(), LinkState::Closed);
}

// A quit lets go of the held keys before closing the transceiver, but gives the releases no
// more than a second: a device that confirms no code cannot keep the program from closing.
TEST_F(MainLoop, AQuitGivesTheReleasesOneSecond) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Code);
    TransceiverPlayer player(program->Link(), device, false);
    player.confirmCodes = false;
    // Thirty keys pressed and so thirty released: each code waits 50 ms for a confirmation
    // that never comes, three seconds in all.
    for (Fm77avKey key = Fm77av::A; key < Fm77av::A + 30; ++key) {
        program->Scheduler().Press(key);
    }
    const int64_t quitAt = TwNow();
    program->app.Perform(Commands::Quit{});
    int64_t closingAt = 0;
    size_t stillQueued = 0;
    Run(
        [&](KeyboardEmulatorApp& app) {
            player.Answer();
            if (app.Link().GetState() == LinkState::ClosingConnection) {
                closingAt = TwNow();
                stillQueued = app.Scheduler().PendingEventCount();
                return true;
            }
            return false;
        },
        10'000);
    ASSERT_NE(closingAt, 0);
    EXPECT_GT(stillQueued, 0u) << "the releases were all out before the bound";
    // The bound, and the codes the link lets through before its closing exchange: the one on
    // its way and the one staged behind it, each given up on after 50 ms.
    EXPECT_GE(Ms(closingAt - quitAt), 1000);
    EXPECT_LE(Ms(closingAt - quitAt), 1001 + 2 * 51);
}

// The program ends in the turn that reads the device's answer to the closing exchange: the loop
// does not wait once more (for the heartbeat) after the quit is set.
TEST_F(MainLoop, AQuitEndsAsSoonAsTheClosingExchangeIsAnswered) {
    for (const TestDevice kind : {TestDevice::Code, TestDevice::Pulse}) {
        if (kind != TestDevice::Code) {
            TearDown();
            SetUp();
        }
        PseudoTerminal device;
        ReadyOn(device, kind);
        TransceiverPlayer player(program->Link(), device, kind == TestDevice::Pulse);
        program->app.Perform(Commands::Quit{});
        int64_t closedAt = 0;
        int64_t turnsAfter = 0;
        Run(
            [&](KeyboardEmulatorApp& app) {
                if (closedAt != 0) {
                    ++turnsAfter;
                } else if (app.Link().GetState() == LinkState::Closed) {
                    closedAt = TwNow();
                }
                player.Answer();
                return false;
            },
            10'000);
        EXPECT_TRUE(program->QuitRequested());
        ASSERT_NE(closedAt, 0);
        EXPECT_EQ(turnsAfter, 0);
        EXPECT_EQ(TwNow(), closedAt);
    }
}

// A paste that the lost transceiver stops says how far it got in the clipboard's own
// characters: its closing zero is not one of them.
TEST_F(MainLoop, APasteStoppedByALostDeviceCountsTheClipboardsCharacters) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Pulse);
    program->Panel().Build({1}, 1);
    TwHeadlessSetClipboardText("0123456789");
    QueueClickOn(program->Panel(), "PASTE");
    int64_t typedAtLoss = 0;
    Run(
        [&](KeyboardEmulatorApp& app) {
            if (typedAtLoss == 0 && app.Typer().Position() == 3) {
                typedAtLoss = app.Typer().Position();
                device.CloseMaster();
            }
            return !recorder.All<AppEvents::TypingStoppedByLostDevice>().empty();
        },
        5000);
    ASSERT_TRUE(finished);
    const auto stopped = recorder.All<AppEvents::TypingStoppedByLostDevice>();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].total, 10);
    EXPECT_GE(stopped[0].typed, typedAtLoss);
    EXPECT_LT(stopped[0].typed, 10);
}

// The chooser AUTO-TYPE opens keeps nothing waiting: the loop serves the device meanwhile (a
// hang-up is noticed), a quit ends the program at once and closes the chooser.
TEST_F(MainLoop, WhileTheChooserIsOpenTheDeviceIsServedAndAQuitClosesIt) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Code);
    program->Panel().Build({1}, 1);
    TwHeadlessSetChosenFile("/tmp/never-typed.txt");
    TwHeadlessHoldChooserOpen(true);
    QueueClickOn(program->Panel(), "AUTO-TYPE");
    Run(
        [&](KeyboardEmulatorApp& app) {
            if (app.ChoosingFile() && device.IsOpen()) {
                device.CloseMaster();
            }
            return app.Link().IsDeviceGone();
        },
        5000);
    ASSERT_TRUE(finished) << "the hang-up was not noticed";
    EXPECT_TRUE(program->app.ChoosingFile());
    EXPECT_EQ(TwHeadlessChoosersClosed(), 0);

    const int64_t quitAt = TwNow();
    Run(
        [&](KeyboardEmulatorApp& app) {
            app.Perform(Commands::ConsoleInterrupt{});
            return false;
        },
        5000);
    EXPECT_TRUE(program->QuitRequested());
    EXPECT_LE(Ms(TwNow() - quitAt), 1);
    EXPECT_FALSE(program->app.ChoosingFile());
    EXPECT_EQ(TwHeadlessChoosersClosed(), 1);
}

// --type is a front end of the same loop: between the lines of --basic it sleeps through the
// line delay, waking a few times a second at most.
TEST_F(MainLoop, TypeFrontEndIdlesThroughTheLineDelays) {
    StartBareApplication();
    PseudoTerminal device;
    ASSERT_TRUE(BringLinkToReady(bare->Link(), device, TestDevice::Pulse));
    TransceiverPlayer player(bare->Link(), device, true);
    const std::u32string text = U"10 A\r20 B\r30 C\r";
    TypeFrontEnd typing({text, {}, false}, kBasicLineDelayMs, false);
    ScriptFrontEnd answering(
        [&](KeyboardEmulatorApp&) {
            player.Answer();
            return false;
        },
        20'000);
    const int64_t start = TwNow();
    EventRecorder<KeyboardEvent> keyboard;
    const LoopStatistics statistics = RunApp(*bare, {&typing, &answering});
    EXPECT_EQ(typing.ExitStatus(*bare), 0);
    // Every character through the character table, and each line end as a RETURN.
    std::vector<KeyboardEvent> translated;
    for (const char32_t c : text) {
        if (c != U'\r') {
            translated.push_back(CharacterTranslated{static_cast<uint8_t>(c)});
        }
    }
    EXPECT_EQ(keyboard.Events(), translated);
    const std::vector<std::string> sent = SentToDevice(bare->Link().GetTrafficLog());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "press RETURN"), 3);
    const int64_t elapsedMs = Ms(TwNow() - start);
    // Fifteen steps of 50 ms and three line delays of 500 ms, then the closing exchange.
    EXPECT_GE(elapsedMs, 15 * 50 + 3 * 500);
    // Each character wakes the loop for its step and its release; the rest is at most five a
    // second.
    EXPECT_LE(statistics.turns, 2 * 15 + 5 * elapsedMs / 1000 + 5) << elapsedMs << " ms";
}

}  // namespace

namespace {

// --type's console is a sink of the parts' events: the lines that follow every key (each
// character, each command sent, each pulse train begun) only with -v; the rest always.
TEST_F(MainLoop, TypeFrontEndShowsThePerKeyLinesOnlyWhenVerbose) {
    for (const bool verbose : {false, true}) {
        TearDown();
        SetUp();
        StartBareApplication();
        PseudoTerminal device;
        ASSERT_TRUE(BringLinkToReady(bare->Link(), device, TestDevice::Pulse));
        TransceiverPlayer player(bare->Link(), device, true);
        ScriptFrontEnd answering(
            [&](KeyboardEmulatorApp&) {
                player.Answer();
                return false;
            },
            20'000);
        testing::internal::CaptureStdout();
        {
            TypeFrontEnd typing({U"ab", {}, false}, 0, verbose);
            RunApp(*bare, {&typing, &answering});
            EXPECT_EQ(typing.ExitStatus(*bare), 0);
        }
        const std::string console = testing::internal::GetCapturedStdout();
        for (const char* perKey : {"Translateing: a\n", "Sent ", "Start Transmitting\n"}) {
            EXPECT_EQ(console.find(perKey) != std::string::npos, verbose)
                << perKey << (verbose ? " (-v)" : "") << "\n"
                << console;
        }
        EXPECT_NE(console.find("Typed 2 characters, 1 line, in 0:00.\n"), std::string::npos)
            << console;
    }
}

// The application's own waits by the clock are turns of the loop on time, not at the next
// heartbeat or whatever else falls due.
TEST_F(MainLoop, AutoFireHitsAHeldKeyAgainAsSoonAsTheQueueIsEmpty) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Pulse);
    program->Translator().SetMode(TranslationMode::Direct);
    program->Translator().SetAutoFire(true);
    TwHeadlessKeyDown(TWKEY_A);
    size_t presses = 0;
    Run(
        [&](KeyboardEmulatorApp& app) {
            device.Read(0, 0);
            const std::vector<std::string> sent = SentToDevice(app.Link().GetTrafficLog());
            presses = static_cast<size_t>(std::count(sent.begin(), sent.end(), "press A"));
            return false;
        },
        500);
    // A press and a release 10 ms apart, then the next press: some twenty in half a second.
    EXPECT_GE(presses, 15u);
    TwHeadlessKeyUp(TWKEY_A);
}

// Keys a device never confirms take 50 ms each to let go of: the quit's bound ends the
// releases on the dot and the closing exchange is asked for then.
TEST_F(MainLoop, TheQuitsBoundOnTheReleasesIsATurnOnTime) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Code);
    program->Translator().SetMode(TranslationMode::Direct);
    const int letters = 26;
    for (int i = 0; i < letters; ++i) {
        TwHeadlessKeyDown(TWKEY_A + i);
    }
    const auto presses = [&](KeyboardEmulatorApp& app) {
        device.Read(0, 0);
        const std::vector<std::string> sent = SentToDevice(app.Link().GetTrafficLog());
        return std::count_if(sent.begin(), sent.end(),
                             [](const std::string& s) { return s.rfind("press ", 0) == 0; });
    };
    Run([&](KeyboardEmulatorApp& app) { return presses(app) == letters; }, 10'000);
    ASSERT_TRUE(finished);
    const int64_t quitAt = TwNow();
    program->RequestQuit();
    int64_t askedAt = 0;
    Run(
        [&](KeyboardEmulatorApp& app) {
            device.Read(0, 0);
            if (app.ClosingAsked() && askedAt == 0) {
                askedAt = TwNow();
            }
            return askedAt != 0;
        },
        5'000);
    ASSERT_NE(askedAt, 0);
    EXPECT_EQ(askedAt - quitAt, (KeyboardEmulatorApp::kReleaseBoundMs + 1) * kTwTicksPerMs);
    for (int i = 0; i < letters; ++i) {
        TwHeadlessKeyUp(TWKEY_A + i);
    }
}

// Keys that wait while the link cannot take a code wake nothing: the link's own waits or the
// device's answer move it on. A key's send time left set meanwhile, already past, would end
// every wait at once and spin the loop with the clock standing still.
TEST_F(MainLoop, KeysTheLinkCannotTakeDoNotSpinTheLoop) {
    // A device that answers nothing of the bring-up: the keys wait through the handshake's
    // whole second.
    {
        PseudoTerminal device;
        SetPortCandidates({device.SlavePath()});
        program->Scanner().Connect(1);
        for (Fm77avKey key : {Fm77av::A, Fm77av::B}) {
            program->Scheduler().Press(key);
        }
        const int64_t start = TwNow();
        const int64_t turns = Run([](KeyboardEmulatorApp&) { return false; }, 2000);
        EXPECT_EQ(Ms(TwNow() - start), 2000);
        EXPECT_EQ(program->Link().GetState(), LinkState::Handshake);
        EXPECT_EQ(program->Scheduler().PendingEventCount(), 2u);
        // The pulse's steps, the bring-up's steps, the heartbeats, the looks for the device
        // named at start, the end of the script's time.
        EXPECT_LE(turns, 20);
    }
    // A quit whose releases outlast their bound on a device that confirms nothing: once the
    // close is asked, the keys still queued stay there while the last code waits for its "C".
    TearDown();
    SetUp();
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Code);
    TransceiverPlayer player(program->Link(), device, false);
    player.confirmCodes = false;
    for (Fm77avKey key = Fm77av::A; key < Fm77av::A + 30; ++key) {
        program->Scheduler().Press(key);
    }
    program->app.Perform(Commands::Quit{});
    const int64_t start = TwNow();
    size_t queuedAtTheClose = 0;
    const int64_t turns = Run(
        [&](KeyboardEmulatorApp& app) {
            player.Answer();
            if (app.ClosingAsked() && queuedAtTheClose == 0) {
                queuedAtTheClose = app.Scheduler().PendingEventCount();
            }
            return false;
        },
        5000);
    EXPECT_TRUE(program->QuitRequested());
    EXPECT_GT(queuedAtTheClose, 0u);
    // A few turns for each code's 50 ms of waiting (the code given up on, the next staged),
    // then the closing exchange.
    EXPECT_LE(turns, 4 * Ms(TwNow() - start) / 50 + 10);
}

// A command a front end performs as it shows (a client gone stops its typing and the KANA lock
// is put back; a page's key stroke) queues its keys after the turn's own sending: they go out on
// time all the same, not at whatever turn comes next.
TEST_F(MainLoop, KeysACommandQueuesAsAFrontEndShowsGoOutOnTime) {
    PseudoTerminal device;
    ReadyOn(device, TestDevice::Pulse);
    TwAdvanceDrivenClockMs(100);
    program->Supervise();
    RecordSendTimes();
    struct StrokeAsItShows : FrontEnd {
        int64_t at = 0;
        void TakeInput(KeyboardEmulatorApp&) override {}
        void Show(KeyboardEmulatorApp& app) override {
            if (at == 0) {
                at = TwNow();
                app.Perform(Commands::StrokeKey{Fm77av::A});
            }
        }
    } stroke;
    ScriptFrontEnd script([&](KeyboardEmulatorApp&) { return sendTimes.size() == 2; }, 2000);
    RunApp(program->app, {&program->window, &stroke, &script});
    ASSERT_EQ(sendTimes.size(), 2u);
    EXPECT_EQ(sendTimes[0], stroke.at)
        << "the press waited " << Ms(sendTimes[0] - stroke.at) << " ms";
    EXPECT_LE(sendTimes[1] - sendTimes[0], 10 * kTwTicksPerMs + 3 * kTwTicksPerMs / 10);
}

}  // namespace
