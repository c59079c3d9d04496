// Every way of quitting lets go of the keys held at the FM77AV before the closing exchange, and
// a lost device stops typing and ends a quit at once. Driven frame by frame, a pseudo-terminal
// playing the transceiver; what reached it is read back from the traffic log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app_test_helpers.h"
#include "decoder/traffic_log_decoder.h"
#include "headless_session.h"
#include "irlink/link_events.h"
#include "keyboard/keyboard_events.h"
#include "serial/serial_port.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"
#include "support/test_environment.h"
#include "test_program.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

enum class Device { Code, Pulse, CodeNeverConfirming };

class Quit : public testing::Test {
  protected:
    void SetUp() override { StartHeadlessSession(); }
    void TearDown() override {
        player.reset();
        app.reset();
        device.reset();
        EndHeadlessSession();
    }

    // The program started on one transceiver of this kind and run until it is ready.
    void StartReady(Device kind, const std::string& path = "") {
        TearDown();
        StartHeadlessSession();
        deviceKind = kind;
        device = std::make_unique<PseudoTerminal>();
        ASSERT_TRUE(device->IsOpen());
        if (!path.empty()) {
            std::filesystem::create_symlink(device->SlavePath(), path);
        }
        SetPortCandidates({path.empty() ? device->SlavePath() : path});
        app = std::make_unique<TestProgram>();
        TwSetCloseWindowHandler(WindowFrontEnd::OnCloseWindow, &app->window);
        player = std::make_unique<TransceiverPlayer>(app->Link(), *device, kind == Device::Pulse);
        player->confirmCodes = kind != Device::CodeNeverConfirming;
        app->Start();
        ASSERT_TRUE(RunUntil([&] { return app->Link().GetState() == LinkState::Ready; }, 5000));
    }

    // The program's loop, the test playing the device, until `done` holds, `ms` have passed or
    // the program ends.
    bool RunUntil(const std::function<bool()>& done, int ms) {
        bool reached = done();
        if (!reached && !app->QuitRequested()) {
            ScriptFrontEnd script(
                [&](KeyboardEmulatorApp&) {
                    Answer();
                    return done();
                },
                ms);
            RunApp(app->app, {&app->window, &script});
            reached = done();
        }
        return reached;
    }
    void Frames(int ms) {
        RunUntil([] { return false; }, ms);
    }

    // Answers the bring-up and the closing exchange, and confirms codes unless told not to.
    void Answer() { player->Answer(); }
    std::vector<std::string> Sent() const { return SentToDevice(app->Link().GetTrafficLog()); }
    // After the last key event the device was reset (the closing exchange), and no key is held.
    void ExpectReleasedThenClosed(const char* name) {
        const std::vector<std::string> sent = Sent();
        EXPECT_EQ(KeysLeftHeld(sent), std::set<std::string>{}) << name;
        auto lastKey = std::find_if(sent.rbegin(), sent.rend(), [](const std::string& line) {
            return line.rfind("press ", 0) == 0 || line.rfind("release ", 0) == 0;
        });
        ASSERT_NE(lastKey, sent.rend()) << name;
        EXPECT_NE(std::find(sent.rbegin(), lastKey, "reset"), lastKey)
            << name << ": no closing exchange after the last key event";
    }

    // A name of the test's own for the device, which a reconnect finds it back under.
    static std::string ReconnectPath() {
        const std::string path = TestScratchDir() + "/fm77av-reconnect-" + std::to_string(getpid());
        std::filesystem::remove(path);
        return path;
    }
    // The device, lost and gone from `path`, comes back there: the program connects again,
    // and these are the key events the new connection sent in its first 100 ms of Ready.
    std::vector<std::string> KeysAfterComingBack(const std::string& path) {
        std::filesystem::remove(path);
        Frames(300);
        const size_t sentBefore = Sent().size();
        device = std::make_unique<PseudoTerminal>();
        player = std::make_unique<TransceiverPlayer>(app->Link(), *device, false);
        player->AnswerOnlyWhatFollows();
        std::filesystem::create_symlink(device->SlavePath(), path);
        EXPECT_TRUE(RunUntil([&] { return app->Link().GetState() == LinkState::Ready; }, 5000));
        Frames(100);
        std::vector<std::string> keys;
        const std::vector<std::string> sent = Sent();
        for (size_t i = sentBefore; i < sent.size(); ++i) {
            if (sent[i].rfind("press ", 0) == 0 || sent[i].rfind("release ", 0) == 0) {
                keys.push_back(sent[i]);
            }
        }
        return keys;
    }

    Device deviceKind = Device::Code;
    std::unique_ptr<PseudoTerminal> device;
    std::unique_ptr<TestProgram> app;
    std::unique_ptr<TransceiverPlayer> player;
};

struct HeldKeyCase {
    const char* name;
    Device device;
    TranslationMode mode;
    std::vector<int> held;         // PC keys held down before the quit, in this order
    std::function<void()> doQuit;  // the quit request
};

// DIRECT mode with Shift or Ctrl held, BREAK held on ESC, and a letter held, through every way
// of asking: nothing stays held at the FM77AV, and the device is closed after the releases.
TEST_F(Quit, EveryQuitReleasesTheHeldKeysBeforeTheClosingExchange) {
    const std::function<void()> shiftEsc = [] { TwHeadlessKeyDown(TWKEY_ESC); };
    const std::function<void()> closeBox = [] { TwHeadlessRequestClose(); };
    const std::function<void()> altF4 = [] {
        TwHeadlessKeyDown(TWKEY_LEFT_ALT);
        TwHeadlessKeyDown(TWKEY_F4);
    };
    // The click and the key-state scan come in the same frame: the scan must not press again
    // what the click let go.
    const std::function<void()> exitButton = [this] {
        QueueClickOn(app->Panel(), "EXIT(Shift+ESC)");
    };
    const std::vector<HeldKeyCase> cases = {
        {"DIRECT, Shift, Ctrl and Z, EXIT clicked",
         Device::Code,
         TranslationMode::Direct,
         {TWKEY_SHIFT, TWKEY_CTRL, TWKEY_Z},
         exitButton},
        {"DIRECT, Shift and A, EXIT clicked, pulse",
         Device::Pulse,
         TranslationMode::Direct,
         {TWKEY_SHIFT, TWKEY_A},
         exitButton},
        {"DIRECT, Shift+ESC", Device::Code, TranslationMode::Direct, {TWKEY_SHIFT}, shiftEsc},
        {"DIRECT, Ctrl+ESC", Device::Code, TranslationMode::Direct, {TWKEY_CTRL}, shiftEsc},
        {"DIRECT, Shift+ESC, pulse",
         Device::Pulse,
         TranslationMode::Direct,
         {TWKEY_SHIFT},
         shiftEsc},
        {"DIRECT, Shift and A, close box",
         Device::Code,
         TranslationMode::Direct,
         {TWKEY_SHIFT, TWKEY_A},
         closeBox},
        {"DIRECT, Shift and A, Alt+F4",
         Device::Pulse,
         TranslationMode::Direct,
         {TWKEY_SHIFT, TWKEY_A},
         altF4},
        {"DIRECT, Shift, never confirmed",
         Device::CodeNeverConfirming,
         TranslationMode::Direct,
         {TWKEY_SHIFT},
         shiftEsc},
        {"TRANSLATION, BREAK on ESC, close box",
         Device::Code,
         TranslationMode::Translation,
         {TWKEY_ESC},
         closeBox},
    };
    for (const HeldKeyCase& c : cases) {
        StartReady(c.device);
        app->Translator().SetMode(c.mode);
        for (int key : c.held) {
            TwHeadlessKeyDown(key);
            Frames(40);
        }
        ASSERT_FALSE(KeysLeftHeld(Sent()).empty()) << c.name;
        c.doQuit();
        EXPECT_TRUE(RunUntil([&] { return app->QuitRequested(); }, 5000)) << c.name;
        EXPECT_EQ(app->Link().GetState(), LinkState::Closed) << c.name;
        ExpectReleasedThenClosed(c.name);
        for (int key : c.held) {
            TwHeadlessKeyUp(key);
        }
        TwHeadlessKeyUp(TWKEY_ESC);
        TwHeadlessKeyUp(TWKEY_F4);
        TwHeadlessKeyUp(TWKEY_LEFT_ALT);
    }
}

// A quit in the middle of automatic typing (a shifted letter half typed) stops the typing, lets
// the letter and Shift go, and closes: on both device kinds, and for a signal (RequestQuit).
TEST_F(Quit, AQuitDuringTypingStopsItAndLeavesNothingHeld) {
    for (Device kind : {Device::Code, Device::Pulse}) {
        StartReady(kind);
        const std::string text = "ABCDEFGHIJKLMNOP";
        app->Typer().Start(std::vector<uint8_t>(text.begin(), text.end()), 0);
        ASSERT_TRUE(RunUntil([&] { return KeysLeftHeld(Sent()).count("C") != 0; }, 5000));
        app->RequestQuit();
        EXPECT_FALSE(app->Typer().IsTyping());
        EXPECT_TRUE(RunUntil([&] { return app->QuitRequested(); }, 5000));
        ExpectReleasedThenClosed(kind == Device::Code ? "code device" : "pulse device");
        const std::vector<std::string> sent = Sent();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "press D"), 0);
    }
}

// After a hang-up in the middle of a paste, typing stops with a line saying how far it got, no
// character is reported as typed any more, and the first quit request ends the program.
TEST_F(Quit, AHangUpDuringTypingStopsItAndTheFirstQuitEnds) {
    for (Device kind : {Device::Code, Device::Pulse}) {
        StartReady(kind);
        const std::string text = "abcdefghijklmnopqrstuvwxyz";
        app->Typer().Start(std::vector<uint8_t>(text.begin(), text.end()), 0);
        ASSERT_TRUE(RunUntil([&] { return KeysLeftHeld(Sent()).count("E") != 0; }, 5000));
        device->CloseMaster();
        EventRecorder<KeyboardEvent> keyboard;
        AppEventRecorder application;
        size_t translatedAtLoss = 0;
        size_t losses = 0;
        const auto link = EventChannel<LinkEvent>::Subscribe([&](const LinkEvent& event) {
            if (const auto* lost = std::get_if<DeviceLost>(&event)) {
                EXPECT_EQ(lost->path, device->SlavePath());
                translatedAtLoss = keyboard.Count<CharacterTranslated>();
                ++losses;
            }
        });
        Frames(200);
        EXPECT_FALSE(app->Typer().IsTyping());
        ASSERT_EQ(losses, 1u);
        const auto stopped = application.All<AppEvents::TypingStoppedByLostDevice>();
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_EQ(stopped[0].typed, 5);
        EXPECT_EQ(stopped[0].total, 26);
        EXPECT_EQ(keyboard.Count<CharacterTranslated>(), translatedAtLoss)
            << "characters told after the loss";
        EXPECT_FALSE(app->QuitRequested());
        app->RequestQuit();
        EXPECT_TRUE(app->QuitRequested());
    }
}

// A device that hangs up and goes away, then comes back under the same path, is connected
// again by itself, and says so. It went with D and LEFT_SHIFT down (D let go on the PC while
// it was away, SHIFT still held): the new connection lets go of both before anything else.
TEST_F(Quit, ALostDeviceThatComesBackIsConnectedAgainAndFirstLetsGoOfTheKeys) {
    const std::string path = ReconnectPath();
    StartReady(Device::Code, path);
    app->Translator().SetMode(TranslationMode::Direct);
    TwHeadlessKeyDown(TWKEY_SHIFT);
    Frames(40);
    TwHeadlessKeyDown(TWKEY_D);
    Frames(40);
    ASSERT_EQ(KeysLeftHeld(Sent()), (std::set<std::string>{"D", "LEFT_SHIFT"}));
    device->CloseMaster();
    ASSERT_TRUE(RunUntil([&] { return app->Link().IsDeviceGone(); }, 2000));
    TwHeadlessKeyUp(TWKEY_D);
    AppEventRecorder application;
    Frames(300);
    EXPECT_TRUE(application.All<AppEvents::DeviceBack>().empty()) << "not while it hangs";
    const std::vector<std::string> keys = KeysAfterComingBack(path);
    const auto back = application.All<AppEvents::DeviceBack>();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].path, path);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.begin() + 2),
              (std::set<std::string>{"release D", "release LEFT_SHIFT"}));
    TwHeadlessKeyUp(TWKEY_SHIFT);
    Frames(40);
    EXPECT_EQ(KeysLeftHeld(Sent()), std::set<std::string>{});
    std::filesystem::remove(path);
}

// Shift+A held in DIRECT mode through a hang-up, with DIRECT the mode every connection starts
// in (as --headless --mode direct has it): the new connection lets both go, presses them again
// with Shift first, and it is A, not Shift, that keeps repeating.
TEST_F(Quit, KeysHeldThroughAReconnectGoDownAgainInTheirOrderAndTheRepeatStaysWithA) {
    const std::string path = ReconnectPath();
    StartReady(Device::Code, path);
    const auto directOnReset = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
        if (std::holds_alternative<AppEvents::EmulationReset>(event)) {
            app->Translator().SetMode(TranslationMode::Direct);
        }
    });
    app->Translator().SetMode(TranslationMode::Direct);
    TwHeadlessKeyDown(TWKEY_LEFT_SHIFT);
    Frames(40);
    TwHeadlessKeyDown(TWKEY_A);
    Frames(40);
    device->CloseMaster();
    ASSERT_TRUE(RunUntil([&] { return app->Link().IsDeviceGone(); }, 2000));
    Frames(300);
    const std::vector<std::string> keys = KeysAfterComingBack(path);
    ASSERT_GE(keys.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 7),
              (std::vector<std::string>{"release A", "release LEFT_SHIFT", "press LEFT_SHIFT",
                                        "press A", "press A", "press A", "press A"}));
    TwHeadlessKeyUp(TWKEY_A);
    TwHeadlessKeyUp(TWKEY_LEFT_SHIFT);
    Frames(40);
    EXPECT_EQ(KeysLeftHeld(Sent()), std::set<std::string>{});
    std::filesystem::remove(path);
}

}  // namespace
