// The front end's keyboards coming and going, their grab and their lights, through a platform
// of the test's own whose keyboards are pipes: the system's side (libudev, the ioctls) cannot
// run on a machine without input devices, the decisions can.
#include "headless_front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app_test_helpers.h"
#include "headless/headless_events.h"
#include "keyboard_app_fixture.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"

namespace {

class FakePlatform : public KeyboardPlatform {
  public:
    // Closes the write ends that Unplug has not closed. The read ends belong to the front end,
    // which gives them back through Close.
    ~FakePlatform() override {
        for (auto& [path, fd] : writers) {
            close(fd);
        }
    }
    std::vector<KeyboardDevice> ListKeyboards() override { return listed; }
    // Assigns and returns the same value, so monitoring stays false both when the monitor was not
    // asked for and when it did not start.
    bool StartMonitor() override { return monitoring = monitorWorks; }
    int MonitorHandle() const override { return -1; }
    // Hands the changes over once and leaves the list empty, so a second turn does not see the
    // same plugging again.
    std::vector<KeyboardChange> ReadChanges() override { return std::exchange(changes, {}); }
    OpenedKeyboard Open(const std::string& path) override {
        // What can be opened is kept apart from what is listed, so a test can list a keyboard
        // whose opening fails.
        if (present.count(path) == 0) {
            return {-1, "", "No such file or directory"};
        }
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_NONBLOCK), 0);
        writers[path] = ends[1];
        pathOf[ends[0]] = path;
        return {ends[0], "Test keyboard", ""};
    }
    void Close(int fd) override {
        close(fd);
        // The system may give the same descriptor number to the next pipe, so the old path must
        // not stay attached to it.
        pathOf.erase(fd);
    }
    GrabResult Grab(int fd, bool on, std::string& reason) override {
        // Recorded before the outcome is decided: attempts that are refused or put off count in
        // grabs too.
        grabs.push_back({pathOf[fd], on});
        if (refuseGrab) {
            reason = "Device or resource busy";
            return GrabResult::Failed;
        }
        // Only taking the grab waits for the keys to come up; letting go is done at once, even
        // with keysDown set.
        return on && keysDown ? GrabResult::NotYet : GrabResult::Done;
    }
    void WriteLeds(int fd, const KeyboardLeds& leds) override {
        // Keeps the whole history for each path, so a test can count the writes as well as look at
        // the last one.
        lights[pathOf[fd]].push_back(leds);
    }

    // The test's side: a key event written to the keyboard at `path`, or its end.
    void Key(const std::string& path, int code, int value) {
        const std::vector<unsigned char> bytes =
            EvdevReader::Record(kInputKeyEvent, static_cast<uint16_t>(code), value);
        ASSERT_EQ(write(writers[path], bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void Raw(const std::string& path, const std::vector<unsigned char>& bytes) {
        ASSERT_EQ(write(writers[path], bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void Unplug(const std::string& path) {
        close(writers[path]);
        writers.erase(path);
        present.erase(path);
    }

    std::vector<KeyboardDevice> listed;
    std::vector<KeyboardChange> changes;
    std::set<std::string> present;
    bool monitoring = false;
    bool monitorWorks = true;
    bool keysDown = false;
    bool refuseGrab = false;
    std::vector<std::pair<std::string, bool>> grabs;
    std::map<std::string, std::vector<KeyboardLeds>> lights;

  private:
    std::map<std::string, int> writers;
    std::map<int, std::string> pathOf;
};

class HeadlessFrontEndTest : public KeyboardAppTest {
  protected:
    // Called by the test itself rather than by SetUp, because the platform's lists and switches
    // must be set before the front end looks for keyboards.
    void Start(HeadlessOptions options) {
        frontEnd = std::make_unique<HeadlessFrontEnd>(app->app, platform, layout, options);
        frontEnd->Start();
    }
    void TearDown() override {
        // The front end was built on the application and has to go before the base class takes
        // that down.
        frontEnd.reset();
        KeyboardAppTest::TearDown();
    }
    // One pass of the program's loop: input is taken first, so the lights shown are those that
    // follow from it.
    void Turn() {
        frontEnd->TakeInput(app->app);
        frontEnd->Show(app->app);
    }
    template <typename Event>
    std::vector<Event> Said() const {
        return said.All<Event>();
    }

    FakePlatform platform;
    const XkbLayout layout{{"us", ""}};
    std::unique_ptr<HeadlessFrontEnd> frontEnd;
    // Records for the whole test without being emptied, so the counts the tests expect add up over
    // all turns so far.
    EventRecorder<HeadlessEvent> said;
};

using namespace HeadlessEvents;

TEST_F(HeadlessFrontEndTest, ANamedKeyboardIsTriedUntilItComesAndAgainAfterItGoes) {
    HeadlessOptions options;
    options.keyboards = {"/dev/input/by-id/kbd"};
    options.mode = TranslationMode::Direct;
    Start(options);
    EXPECT_FALSE(platform.monitoring);
    EXPECT_EQ(
        Said<KeyboardNotOpened>(),
        (std::vector<KeyboardNotOpened>{{"/dev/input/by-id/kbd", "No such file or directory"}}));
    const int64_t retry = frontEnd->NextDueTime();
    // The clock is driven by the test, so the time of the next try can be checked exactly, not
    // within a margin.
    EXPECT_EQ(retry, TwNow() + HeadlessFrontEnd::kReopenMs * kTwTicksPerMs);
    // Missing at the next try too: said once only.
    TwSetDrivenClock(retry);
    Turn();
    EXPECT_EQ(Said<KeyboardNotOpened>().size(), 1u);

    platform.present.insert("/dev/input/by-id/kbd");
    TwSetDrivenClock(frontEnd->NextDueTime());
    Turn();
    ASSERT_EQ(Said<KeyboardOpened>(),
              (std::vector<KeyboardOpened>{{"/dev/input/by-id/kbd", "Test keyboard"}}));
    // Zero means that nothing is due: once the keyboard is open there is no further try to wake up
    // for.
    EXPECT_EQ(frontEnd->NextDueTime(), 0);

    // Unplugged with a key down: the key is let go, and the keyboard is tried again.
    platform.Key("/dev/input/by-id/kbd", KEY_A, 1);
    Turn();
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::A});
    platform.Unplug("/dev/input/by-id/kbd");
    Turn();
    EXPECT_TRUE(Held().empty());
    // A release is queued as the negative of the key.
    EXPECT_EQ(Events().back(), -Fm77av::A);
    EXPECT_EQ(Said<KeyboardLost>(), (std::vector<KeyboardLost>{{"/dev/input/by-id/kbd"}}));
    EXPECT_EQ(frontEnd->OpenKeyboards(), 0u);
    EXPECT_EQ(frontEnd->NextDueTime(), TwNow() + HeadlessFrontEnd::kReopenMs * kTwTicksPerMs);
    TwSetDrivenClock(frontEnd->NextDueTime());
    Turn();
    EXPECT_EQ(Said<KeyboardNotOpened>().size(), 2u);  // missing again: said again
}

TEST_F(HeadlessFrontEndTest, AFifoOfAnotherSystemsRecordsIsRefusedOnceAndNotOpenedAgain) {
    HeadlessOptions options;
    options.keyboards = {"/tmp/kbd"};
    options.mode = TranslationMode::Direct;
    platform.present.insert("/tmp/kbd");
    Start(options);
    platform.Key("/tmp/kbd", KEY_A, 1);
    Turn();
    EXPECT_EQ(Held(), std::vector<Fm77avKey>{Fm77av::A});
    // A record whose type no kernel defines, as one of the other size reads.
    std::vector<unsigned char> odd = EvdevReader::Record(0, 0, 0);
    odd[odd.size() - 8] = 0xd0;
    odd[odd.size() - 7] = 0x93;
    platform.Raw("/tmp/kbd", odd);
    Turn();
    ASSERT_EQ(Said<KeyboardRefused>().size(), 1u);
    EXPECT_EQ(Said<KeyboardRefused>()[0].path, "/tmp/kbd");
    EXPECT_NE(Said<KeyboardRefused>()[0].reason.find("input events"), std::string::npos);
    EXPECT_TRUE(Said<KeyboardLost>().empty());
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(frontEnd->OpenKeyboards(), 0u);
    // The same writer would send the same again: no retry.
    EXPECT_EQ(frontEnd->NextDueTime(), 0);
    TwSetDrivenClock(TwNow() + 10 * HeadlessFrontEnd::kReopenMs * kTwTicksPerMs);
    Turn();
    EXPECT_EQ(Said<KeyboardOpened>().size(), 1u);
}

TEST_F(HeadlessFrontEndTest, EveryKeyboardTheSystemHasAndEachOnePluggedInLater) {
    // event7 is listed but not present, so the start gives one keyboard opened and one that could
    // not be.
    platform.listed = {{"/dev/input/event3"}, {"/dev/input/event7"}};
    platform.present = {"/dev/input/event3"};
    Start({});
    EXPECT_TRUE(platform.monitoring);
    EXPECT_EQ(Said<KeyboardOpened>().size(), 1u);
    EXPECT_EQ(Said<KeyboardNotOpened>().size(), 1u);

    platform.present.insert("/dev/input/event9");
    platform.changes = {{true, "/dev/input/event9"}, {true, "/dev/input/event3"}};
    Turn();
    EXPECT_EQ(frontEnd->OpenKeyboards(), 2u);  // event3 is not opened twice
    platform.Key("/dev/input/event9", KEY_LEFTSHIFT, 1);
    Turn();
    // The removal comes from the monitor while the pipe is still open, so it is this message and
    // not the end of the stream that closes the keyboard and lets go of its Shift.
    platform.changes = {{false, "/dev/input/event9"}};
    Turn();
    EXPECT_EQ(frontEnd->OpenKeyboards(), 1u);
    EXPECT_EQ(Said<KeyboardLost>(), (std::vector<KeyboardLost>{{"/dev/input/event9"}}));
    EXPECT_TRUE(Held().empty());
    // Nobody retries what the monitor follows.
    EXPECT_EQ(frontEnd->NextDueTime(), 0);
}

// A key from one keyboard is on the wire before the next keyboard is read: nothing of another
// source comes between a key and its write.
TEST_F(HeadlessFrontEndTest, OneKeyboardsKeyIsWrittenBeforeTheNextKeyboardIsRead) {
    PseudoTerminal device;
    ASSERT_TRUE(BringLinkToReady(app->Link(), device, TestDevice::Code));
    TwAdvanceDrivenClockMs(100);
    platform.listed = {{"/dev/input/event3"}, {"/dev/input/event7"}};
    platform.present = {"/dev/input/event3", "/dev/input/event7"};
    HeadlessOptions options;
    options.mode = TranslationMode::Direct;  // a press is one event
    Start(options);
    ASSERT_EQ(frontEnd->OpenKeyboards(), 2u);
    std::vector<size_t> queuedAtWrite;
    app->Link().SetSendObserver([&](const uint8_t*, int64_t) {
        queuedAtWrite.push_back(app->Scheduler().PendingEventCount());
    });
    platform.Key("/dev/input/event3", KEY_A, 1);
    platform.Key("/dev/input/event7", KEY_B, 1);
    Turn();
    // The first press went out alone; the second keyboard's press was read after it.
    EXPECT_EQ(queuedAtWrite, std::vector<size_t>{0});
    EXPECT_EQ(app->Scheduler().PendingEventCount(), 1u);
}

TEST_F(HeadlessFrontEndTest, NoKeyboardAtAllIsSaidAndWaitedFor) {
    Start({});
    EXPECT_EQ(Said<NoKeyboardYet>().size(), 1u);
    EXPECT_EQ(Said<HotplugNotFollowed>().size(), 0u);
    // Unlike a named keyboard, nothing is tried again on the clock: the monitor will tell of the
    // first one plugged in.
    EXPECT_EQ(frontEnd->NextDueTime(), 0);
}

TEST_F(HeadlessFrontEndTest, AMonitorThatDoesNotStartIsSaid) {
    platform.monitorWorks = false;
    Start({});
    EXPECT_EQ(Said<HotplugNotFollowed>().size(), 1u);
}

TEST_F(HeadlessFrontEndTest, GrabbedWhenNoKeyIsDownLetGoAndGrabbedAgainByTheChord) {
    platform.listed = {{"k"}};
    platform.present = {"k"};
    platform.keysDown = true;  // the Enter that started the program, still down
    Start({});
    // The attempt that was answered NotYet is in the record already, which is why the next turn
    // brings the count to 2.
    EXPECT_EQ(platform.grabs, (std::vector<std::pair<std::string, bool>>{{"k", true}}));
    platform.keysDown = false;
    Turn();
    EXPECT_EQ(platform.grabs.size(), 2u);  // tried again, now done
    Turn();
    // Once the grab is done, further turns must not ask for it again.
    EXPECT_EQ(platform.grabs.size(), 2u);

    platform.Key("k", KEY_SCROLLLOCK, 1);
    platform.Key("k", KEY_G, 1);
    Turn();
    EXPECT_EQ(platform.grabs.back(), (std::pair<std::string, bool>{"k", false}));
    EXPECT_EQ(Said<ChordTaken>(), (std::vector<ChordTaken>{{Chord::Grab, false}}));
    // Scroll Lock stays down throughout, so a new press of G is enough for the second chord, and
    // the grab flips back on.
    platform.Key("k", KEY_G, 0);
    platform.Key("k", KEY_G, 1);
    Turn();
    EXPECT_EQ(platform.grabs.back(), (std::pair<std::string, bool>{"k", true}));
}

TEST_F(HeadlessFrontEndTest, NoGrabLeavesTheKeyboardsAndARefusedGrabIsSaid) {
    platform.listed = {{"k"}};
    platform.present = {"k"};
    HeadlessOptions options;
    options.grab = false;
    Start(options);
    EXPECT_TRUE(platform.grabs.empty());
    // Going away must not release a grab that was never taken: a call with false would show up in
    // grabs.
    frontEnd.reset();
    EXPECT_TRUE(platform.grabs.empty());

    platform.refuseGrab = true;
    Start({});
    EXPECT_EQ(Said<KeyboardNotGrabbed>(),
              (std::vector<KeyboardNotGrabbed>{{"k", "Device or resource busy"}}));
}

TEST_F(HeadlessFrontEndTest, TheLightsAreWrittenWhenTheyChangeAndToEachNewKeyboard) {
    platform.listed = {{"k"}};
    platform.present = {"k", "k2"};
    Start({});
    Turn();
    Turn();
    // Several turns with the lights unchanged make a single write, the one that puts a newly
    // opened keyboard in a known state with everything off.
    ASSERT_EQ(platform.lights["k"], std::vector<KeyboardLeds>{KeyboardLeds{}});
    platform.Key("k", KEY_SCROLLLOCK, 1);
    platform.Key("k", KEY_C, 1);
    Turn();
    // The fields are caps, kana and num in that order. Num stays off because no device is
    // connected.
    EXPECT_EQ(platform.lights["k"].back(), (KeyboardLeds{true, false, false}));
    platform.Key("k", KEY_K, 1);
    Turn();
    EXPECT_EQ(platform.lights["k"].back(), (KeyboardLeds{true, true, false}));
    platform.changes = {{true, "k2"}};
    Turn();
    EXPECT_EQ(platform.lights["k2"], std::vector<KeyboardLeds>{(KeyboardLeds{true, true, false})});
    // Three writes in all: everything off, caps, then caps with kana. The arrival of k2 writes
    // nothing more to k.
    EXPECT_EQ(platform.lights["k"].size(), 3u);
    // A new connection cannot know the FM77AV's locks: both are taken as off.
    PseudoTerminal line;
    SetPortCandidates({line.SlavePath()});
    app->Start();
    EXPECT_EQ(frontEnd->Leds(), KeyboardLeds{});
}

TEST_F(HeadlessFrontEndTest, TheLostDeviceBlinksNumLockOnTheClock) {
    platform.listed = {{"k"}};
    platform.present = {"k"};
    Start({});
    EXPECT_EQ(frontEnd->NextDueTime(), 0);
    EmitEvent<AppEvent>(AppEvents::LostDevice{1, "/dev/ttyUSB0"});
    const int64_t first = frontEnd->NextDueTime();
    ASSERT_NE(first, 0);
    const bool before = frontEnd->Leds().num;
    TwSetDrivenClock(first);
    // No turn is run in between: the lights are worked out from the clock when asked for.
    EXPECT_NE(frontEnd->Leds().num, before);
    // The next change is one whole half-period on, because the first one fell exactly on a
    // boundary of the blink.
    EXPECT_EQ(frontEnd->NextDueTime(), first + kLostBlinkMs * kTwTicksPerMs);
    EmitEvent<AppEvent>(AppEvents::DeviceBack{"/dev/ttyUSB0"});
    EXPECT_EQ(frontEnd->NextDueTime(), 0);
    EXPECT_FALSE(frontEnd->Leds().num);  // connecting again
}

// A code sent and awaiting the device's "C" is the link at work, not a link lost or connecting:
// Num Lock stays lit through it, and no keyboard is told otherwise.
TEST_F(HeadlessFrontEndTest, NumLockStaysLitWhileACodeAwaitsItsConfirmation) {
    platform.listed = {{"k"}};
    platform.present = {"k"};
    HeadlessOptions options;
    options.mode = TranslationMode::Direct;
    Start(options);
    PseudoTerminal device;
    SetPortCandidates({device.SlavePath()});
    app->Start();
    ASSERT_TRUE(DriveBringUp(app->Link(), device, LinkState::Ready, AnswersOf(TestDevice::Code)));
    Turn();
    ASSERT_TRUE(platform.lights["k"].back().num);
    const size_t writes = platform.lights["k"].size();
    platform.Key("k", KEY_A, 1);
    Turn();
    for (int ms = 0; ms < 40 && app->Link().GetState() != LinkState::AwaitingConfirmation; ++ms) {
        TwAdvanceDrivenClockMs(1);
        app->Supervise();
    }
    ASSERT_EQ(app->Link().GetState(), LinkState::AwaitingConfirmation);
    Turn();
    EXPECT_TRUE(frontEnd->Leds().num);
    EXPECT_EQ(platform.lights["k"].size(), writes) << "a light changed while the code waited";
}

TEST(KeyboardLeds, TheLinkDecidesNumLockTheLocksTheirOwnLights) {
    const int64_t half = kLostBlinkMs * kTwTicksPerMs;
    struct Case {
        bool caps, kana;
        LinkLight link;
        int64_t now;
        KeyboardLeds leds;
        int64_t next;
    };
    // While the device is lost, num is lit in even half-periods counted from time 0. At half - 1
    // the count is 0, so it is lit until half; at half the count is 1, so it is dark until 2 *
    // half; at 2 * half + 3 the count is 2, so it is lit until 3 * half. The other link states
    // have no next change and give 0.
    const Case cases[] = {
        {false, false, LinkLight::Connecting, 5, {false, false, false}, 0},
        {true, false, LinkLight::Ready, 5, {true, false, true}, 0},
        {false, true, LinkLight::Ready, 5, {false, true, true}, 0},
        {false, false, LinkLight::Lost, 0, {false, false, true}, half},
        {false, false, LinkLight::Lost, half - 1, {false, false, true}, half},
        {false, false, LinkLight::Lost, half, {false, false, false}, 2 * half},
        {true, true, LinkLight::Lost, 2 * half + 3, {true, true, true}, 3 * half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(DecideLeds(c.caps, c.kana, c.link, c.now), c.leds);
        EXPECT_EQ(NextLedChange(c.link, c.now), c.next);
    }
}

TEST_F(HeadlessFrontEndTest, TheModeAskedForIsTheStartingModeOfEveryConnection) {
    HeadlessOptions options;
    options.mode = TranslationMode::Rkana;
    Start(options);
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Rkana);
    // A mode chosen by hand lasts until the reset, which has to bring back the mode from the
    // options and not keep the current one.
    app->Translator().SetMode(TranslationMode::Direct);
    EmitEvent<AppEvent>(AppEvents::EmulationReset{});
    EXPECT_EQ(app->Translator().Mode(), TranslationMode::Rkana);
}

// Through the program's loop on the driven clock: what the front end waits for by the clock comes
// on time, not at the next heartbeat.
TEST_F(HeadlessFrontEndTest, ItsWaitsByTheClockAreTurnsOfTheLoopOnTime) {
    platform.listed = {{"k"}};
    platform.present = {"k"};
    Start({});
    // The lost device's blink: Num Lock turns every half second, each turn written at once.
    EmitEvent<AppEvent>(AppEvents::LostDevice{1, "/dev/ttyUSB0"});
    frontEnd->Show(app->app);
    const size_t before = platform.lights["k"].size();
    ScriptFrontEnd script([](KeyboardEmulatorApp&) { return false; }, 2'000);
    RunApp(app->app, {frontEnd.get(), &script});
    EXPECT_GE(platform.lights["k"].size() - before, 4u);
}

// A key held with AUTO-FIRE in DIRECT mode is hit again as soon as the queue is empty: the
// application's turn at once, and this front end's idle turn that hands it the keys held.
TEST_F(HeadlessFrontEndTest, AHeldKeyWithAutoFireIsHitAgainAndAgainThroughTheLoop) {
    PseudoTerminal device;
    ASSERT_TRUE(BringLinkToReady(app->Link(), device, TestDevice::Pulse));
    HeadlessOptions options;
    options.mode = TranslationMode::Direct;
    platform.listed = {{"k"}};
    platform.present = {"k"};
    Start(options);
    app->Translator().SetAutoFire(true);
    platform.Key("k", KEY_A, 1);
    size_t presses = 0;
    ScriptFrontEnd script(
        [&](KeyboardEmulatorApp& a) {
            device.Read(0, 0);
            const std::vector<std::string> sent = SentToDevice(a.Link().GetTrafficLog());
            presses = static_cast<size_t>(std::count(sent.begin(), sent.end(), "press A"));
            return false;
        },
        500);
    RunApp(app->app, {frontEnd.get(), &script});
    // A stroke is a press and a release 10 ms apart: some twenty in half a second.
    EXPECT_GE(presses, 15u);
}

}  // namespace
