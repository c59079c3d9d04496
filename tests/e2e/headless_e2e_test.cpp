// fm77av-keyboard --headless with no display, a FIFO standing in for a kernel keyboard (it
// yields the same input_event records), against the simulated transceiver: what the FM77AV
// gets for the keys, the chords, a keyboard that goes away mid-press, SIGTERM.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_session.h"
#include "support/child_process.h"
#include "support/kernel_key_records.h"
#include "support/wait_until.h"

namespace {

// Runs the program against a simulated transceiver and compares the key events the simulator
// prints with those expected. Each test makes the FIFO first, since the program opens it by path,
// then calls Start, which returns true only with the link Ready and the FIFO open at both ends.
// Key records then flow from FIFO to program to device, and the tests wait on printed lines to
// know how far they have got. Running is declared after the keyboard, so the program is killed
// before the FIFO's writing end closes.
class KernelKeyboard {
  public:
    explicit KernelKeyboard(const std::string& name) : path(TestScratchDir() + "/" + name) {
        // A FIFO left at this path by an earlier run would make mkfifo fail with EEXIST.
        unlink(path.c_str());
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    }
    ~KernelKeyboard() { Close(); }

    // Opens the writing end once the program has opened its reading end.
    bool Connect(int timeoutMs = 10000) {
        const bool opened = WaitUntil(
            [this] {
                // With O_NONBLOCK, opening a FIFO for writing fails with ENXIO until somebody has
                // it open for reading, so a success here also shows that the program is listening.
                fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                return fd >= 0;
            },
            timeoutMs);
        // Back to blocking writes: a full pipe then makes the test wait instead of losing a record
        // to EAGAIN.
        return opened && fcntl(fd, F_SETFL, 0) == 0;
    }
    void Key(int code, int value) {
        // The values are the kernel's: 1 for a press, 0 for a release, 2 for a repeat. A failed
        // ASSERT leaves only this method; the calling test runs on and is marked failed.
        ASSERT_TRUE(WriteKernelKey(fd, static_cast<uint16_t>(code), value));
    }
    // A key struck, with Shift held around it when asked; a pause after each change, as a
    // typist leaves.
    void Tap(int code, bool shift = false) {
        // Tap(KEY_H, true) writes Shift down, H down, H up, Shift up. H stays down for 30 ms, and
        // another 30 ms pass before the next Tap; Shift changes directly before and after the key.
        if (shift) {
            Key(KEY_LEFTSHIFT, 1);
        }
        Key(code, 1);
        usleep(30000);
        Key(code, 0);
        if (shift) {
            Key(KEY_LEFTSHIFT, 0);
        }
        usleep(30000);
    }
    void Chord(int letter) {
        // Scroll Lock goes down before the letter and up after it, with no pauses, so a test waits
        // for the console line to know the chord was taken.
        Key(KEY_SCROLLLOCK, 1);
        Key(letter, 1);
        Key(letter, 0);
        Key(KEY_SCROLLLOCK, 0);
    }
    void Close() {
        if (fd >= 0) {
            // Closing the only writing end gives the program end of file, which is how a keyboard
            // going away is played. The FIFO itself stays, so Connect can open it again; the -1
            // lets the destructor call Close a second time.
            close(fd);
            fd = -1;
        }
    }

    std::string path;

  private:
    int fd = -1;
};

struct Running {
    ~Running() {
        // The program must be gone before its folder is removed, and SIGKILL cannot be caught or
        // put off. The device is declared first and so is destroyed last, after the program that
        // uses it.
        program.Signal(SIGKILL);
        int status = 0;
        program.WaitForExit(5000, status);
        // Still empty when Start gave up before making the folder.
        if (!runtime.empty()) {
            std::filesystem::remove_all(runtime);
        }
    }
    std::unique_ptr<SimulatedTransceiver> device;
    ChildProcess program;
    std::string runtime;
};

// The transceiver, the program on it reading `keyboard` and the keyboard connected, once the
// link is Ready.
bool Start(Running& run, KernelKeyboard& keyboard, const std::vector<std::string>& options) {
    // The simulator comes first because its path is the program's last argument.
    run.device = StartSimulatedTransceiver();
    if (run.device == nullptr) {
        return false;
    }
    // env drops both display variables, so a desktop session running the tests cannot lend its
    // display. Options added below may hold another --keyboard, which comes on top of this one.
    std::vector<std::string> argv = {
        "env", "-u",          "DISPLAY",    "-u",         "WAYLAND_DISPLAY",
        "--",  EMULATOR_PATH, "--headless", "--keyboard", keyboard.path};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(run.device->path);
    // Its type socket in a folder of its own, apart from other instances (in /tmp: a socket's
    // address is short).
    char runtime[] = "/tmp/fm77av-headless-e2e-XXXXXX";
    // mkdtemp writes the folder's name over the X's, hence a writable array and not a string
    // literal.
    if (mkdtemp(runtime) == nullptr) {
        return false;
    }
    // Stored before the program starts, so that the folder is removed even when a later step
    // fails.
    run.runtime = runtime;
    // Real time, the program's start-up and the link's bring-up: generous, for a cross build's
    // program under qemu-user on a busy machine.
    return run.program.Start(argv, {"RUNTIME_DIRECTORY=" + run.runtime}) &&
           run.program.WaitForOutput("Ready on port", 60000) != std::string::npos &&
           keyboard.Connect();
}

struct Typed {
    int code;
    bool shift;
};

void TypeAll(KernelKeyboard& keyboard, const std::vector<Typed>& keys) {
    for (const Typed& t : keys) {
        keyboard.Tap(t.code, t.shift);
    }
}

void ExpectNothingHeld(const std::vector<std::string>& events) {
    std::vector<std::string> releasedUnpressed;
    // Two faults are told apart: a key pressed and never let go, and a release of a key that was
    // not down.
    EXPECT_TRUE(KeysLeftHeld(events, &releasedUnpressed).empty())
        << testing::PrintToString(KeysLeftHeld(events));
    EXPECT_TRUE(releasedUnpressed.empty()) << testing::PrintToString(releasedUnpressed);
}

TEST(Headless, TranslationOnUsTypesWhatTheWindowTypes) {
    KernelKeyboard keyboard("us");
    Running run;
    ASSERT_TRUE(Start(run, keyboard, {"--layout", "us"})) << run.program.Output();
    EXPECT_NE(run.program.Output().find("Keyboard layout: us (from --layout)\n"),
              std::string::npos);
    // Beside the keyboards, the type socket, in the folder given.
    EXPECT_NE(run.program.Output().find("Texts to type are taken on " + run.runtime + "/"),
              std::string::npos)
        << run.program.Output();
    // "Hello, World!", as the window's own test types it through the X keyboard.
    TypeAll(keyboard, {{KEY_H, true},
                       {KEY_E, false},
                       {KEY_L, false},
                       {KEY_L, false},
                       {KEY_O, false},
                       {KEY_COMMA, false},
                       {KEY_SPACE, false},
                       {KEY_W, true},
                       {KEY_O, false},
                       {KEY_R, false},
                       {KEY_L, false},
                       {KEY_D, false},
                       {KEY_1, true}});
    // The comma and the space have FM77AV names of their own, NUM_COMMA and MID_SPACE, and the
    // exclamation mark is a shifted 1.
    const std::vector<std::string> expected = StrokeEvents(
        {StrokeEvents("H", true), StrokeEvents("E"), StrokeEvents("L"), StrokeEvents("L"),
         StrokeEvents("O"), StrokeEvents("NUM_COMMA"), StrokeEvents("MID_SPACE"),
         StrokeEvents("W", true), StrokeEvents("O"), StrokeEvents("R"), StrokeEvents("L"),
         StrokeEvents("D"), StrokeEvents("1", true)});
    EXPECT_EQ(run.device->WaitForKeyEvents(expected.size(), 10000), expected);
}

TEST(Headless, TheSameCharactersFromOtherKeysOnJpTypeTheSameStrokes) {
    // @ : + " ^ ( on a US keyboard and on a JIS one: other keys, the same characters.
    const std::vector<Typed> us = {{KEY_2, true},          {KEY_SEMICOLON, true}, {KEY_EQUAL, true},
                                   {KEY_APOSTROPHE, true}, {KEY_6, true},         {KEY_9, true}};
    const std::vector<Typed> jp = {{KEY_LEFTBRACE, false}, {KEY_APOSTROPHE, false},
                                   {KEY_SEMICOLON, true},  {KEY_2, true},
                                   {KEY_EQUAL, false},     {KEY_8, true}};
    std::vector<std::string> heard[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "us" : "jp");
        KernelKeyboard keyboard(i == 0 ? "us" : "jp");
        Running run;
        ASSERT_TRUE(Start(run, keyboard, {"--layout", i == 0 ? "us" : "jp"}))
            << run.program.Output();
        TypeAll(keyboard, i == 0 ? us : jp);
        // RETURN marks the end: once its release is heard, the six characters before it have been
        // sent.
        keyboard.Tap(KEY_ENTER);
        ASSERT_NE(run.device->process.WaitForOutput("release RETURN\n", 10000), std::string::npos)
            << run.program.Output();
        heard[i] = run.device->KeyEventsAfter();
    }
    // For example @ is Shift+2 on the US keyboard and an unshifted KEY_LEFTBRACE on the JIS one,
    // yet the stroke heard must be the same.
    EXPECT_EQ(KeyStrokes(heard[1]), KeyStrokes(heard[0]));
    // Six characters and RETURN. Without this check two equally short lists would pass as equal.
    EXPECT_EQ(KeyStrokes(heard[0]).size(), 7u) << testing::PrintToString(heard[0]);
}

TEST(Headless, AnUnknownLayoutAndAMissingKeyboardAreSaidAndTheRestWorks) {
    KernelKeyboard keyboard("unknown-layout");
    Running run;
    ASSERT_TRUE(Start(run, keyboard,
                      {"--layout", "no-such-layout", "--keyboard", "/dev/input/no-such-event"}))
        << run.program.Output();
    const std::string& console = run.program.Output();
    EXPECT_NE(console.find("Keyboard layout no-such-layout not found in the system's keymaps: "
                           "using us\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("Keyboard /dev/input/no-such-event not opened: No such file or "
                           "directory\n"),
              std::string::npos)
        << console;
    // Shows both fallbacks at work: the us layout and the keyboard that did open. A shifted Q
    // makes four events, Shift's press and release around Q's.
    keyboard.Tap(KEY_Q, true);
    EXPECT_EQ(run.device->WaitForKeyEvents(4, 10000), StrokeEvents("Q", true));
}

TEST(Headless, DirectModeByPositionWithTheProgramsOwnRepeats) {
    KernelKeyboard keyboard("direct");
    Running run;
    ASSERT_TRUE(Start(run, keyboard, {"--mode", "direct", "--layout", "fr"}))
        << run.program.Output();
    // The key that is Q on a French keyboard is the FM77AV's A: by position.
    keyboard.Key(KEY_A, 1);
    // Long enough for the program to repeat the press by itself.
    usleep(200000);
    keyboard.Key(KEY_A, 2);  // the kernel's repeats are not the program's
    keyboard.Key(KEY_A, 0);
    ASSERT_NE(run.device->process.WaitForOutput("release A\n", 10000), std::string::npos);
    const std::vector<std::string> events = run.device->KeyEventsAfter();
    // At the least the press, one repeat and the release. The number of repeats depends on timing,
    // so the loop below accepts more.
    ASSERT_GE(events.size(), 3u) << testing::PrintToString(events);
    EXPECT_EQ(events.back(), "release A");
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i], "press A") << i;
    }
}

TEST(Headless, RkanaComposesKanaFromRomaji) {
    KernelKeyboard keyboard("rkana");
    Running run;
    ASSERT_TRUE(Start(run, keyboard, {"--mode=rkana"})) << run.program.Output();
    TypeAll(keyboard, {{KEY_K, false}, {KEY_A, false}, {KEY_ENTER, false}});
    ASSERT_NE(run.device->process.WaitForOutput("release RETURN\n", 10000), std::string::npos)
        << run.device->process.Output();
    // か is the FM77AV's T key (its KANA lock is the user's).
    const std::vector<std::string> strokes = KeyStrokes(run.device->KeyEventsAfter());
    // K alone sends nothing; K and A together make one stroke.
    EXPECT_EQ(strokes, (std::vector<std::string>{"T", "RETURN"}))
        << testing::PrintToString(strokes);
}

TEST(Headless, ChordsSetTheModeAndPauseWithALineEachAndTypeNothing) {
    KernelKeyboard keyboard("chords");
    Running run;
    ASSERT_TRUE(Start(run, keyboard, {})) << run.program.Output();
    // Only console text after this point counts, so start-up lines cannot satisfy the waits below.
    size_t mark = run.program.Output().size();
    keyboard.Chord(KEY_D);
    ASSERT_NE(run.program.WaitForOutput("Mode: DIRECT\n", 5000, mark), std::string::npos);
    keyboard.Chord(KEY_P);
    ASSERT_NE(run.program.WaitForOutput("PAUSE: on\n", 5000, mark), std::string::npos);
    keyboard.Tap(KEY_B);  // paused: nothing
    // The FIFO keeps the order of the records, so B has been read, and dropped, before this chord
    // lifts the pause.
    keyboard.Chord(KEY_P);
    ASSERT_NE(run.program.WaitForOutput("PAUSE: off\n", 5000, mark), std::string::npos);
    keyboard.Chord(KEY_X);
    ASSERT_NE(run.program.WaitForOutput("Nothing is being typed\n", 5000, mark), std::string::npos);
    keyboard.Tap(KEY_C);  // DIRECT: by position, repeated while held
    ASSERT_NE(run.device->process.WaitForOutput("release C\n", 10000), std::string::npos);
    const std::vector<std::string> events = run.device->KeyEventsAfter();
    ASSERT_FALSE(events.empty());
    // The events are those of the whole run: a first event of C shows that the chords and the
    // paused B sent nothing.
    EXPECT_EQ(events.front(), "press C");
    EXPECT_EQ(events.back(), "release C");
    for (const std::string& event : events) {
        // Compares from the space on: "press C" and "release C" both give " C", and any other key
        // fails.
        EXPECT_EQ(event.substr(event.find(' ')), " C") << testing::PrintToString(events);
    }
}

TEST(Headless, AKeyboardThatGoesAwayMidPressReleasesItsKeys) {
    KernelKeyboard keyboard("gone");
    Running run;
    ASSERT_TRUE(Start(run, keyboard, {"--mode", "direct"})) << run.program.Output();
    keyboard.Key(KEY_LEFTSHIFT, 1);
    keyboard.Key(KEY_Z, 1);
    // Shift and Z must be down at the device before the keyboard goes, or there would be nothing
    // to release.
    ASSERT_NE(run.device->process.WaitForOutput("press Z\n", 10000), std::string::npos);
    keyboard.Close();
    EXPECT_NE(run.program.WaitForOutput(" lost: its keys are released\n", 5000), std::string::npos)
        << run.program.Output();
    EXPECT_TRUE(run.device->process.WaitUntil(
        [&] { return KeysLeftHeld(run.device->KeyEventsAfter()).empty(); }, 5000));
    ExpectNothingHeld(run.device->KeyEventsAfter());
    // It is opened again, and types again.
    ASSERT_TRUE(keyboard.Connect());
    // Typed through the same FIFO, reopened by the program without a restart.
    keyboard.Tap(KEY_M);
    EXPECT_NE(run.device->process.WaitForOutput("release M\n", 10000), std::string::npos);
    EXPECT_TRUE(run.program.Running());
}

TEST(Headless, ShiftEscapeIsAKeyAndSigtermClosesInOrder) {
    KernelKeyboard keyboard("sigterm");
    Running run;
    ASSERT_TRUE(Start(run, keyboard, {"--mode", "direct"})) << run.program.Output();
    keyboard.Tap(KEY_ESC, true);
    ASSERT_NE(run.device->process.WaitForOutput("release BREAK\n", 10000), std::string::npos)
        << run.device->process.Output();
    // Shift+ESC quits the window program; here it is typed as BREAK and the program runs on.
    EXPECT_TRUE(run.program.Running());
    keyboard.Key(KEY_K, 1);
    // K has to be held at the device when the signal comes, so that the closing has a key to let
    // go of.
    ASSERT_NE(run.device->process.WaitForOutput("press K\n", 10000), std::string::npos);
    run.program.Signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(run.program.WaitForExit(15000, status));
    // Status 0 means the program handled SIGTERM and ended by itself.
    EXPECT_EQ(status, 0) << run.program.Output();
    EXPECT_NE(run.device->process.WaitForOutput("closing exchange answered", 5000),
              std::string::npos)
        << run.device->process.Output();
    ExpectNothingHeld(run.device->KeyEventsAfter());
}

}  // namespace
