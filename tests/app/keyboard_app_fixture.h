// The application with no transceiver (the link stays Disconnected, so every queued event stays
// in the scheduler's queue to be looked at), driven frame by frame through the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "headless_session.h"
#include "keyboard/fm77av_keys.h"
#include "serial/serial_port.h"
#include "test_program.h"
#include "window/tw.h"
#include "window/tw_headless.h"

// One scripted input: a key goes down or up, a character is typed, or a frame runs.
struct InputStep {
    enum Kind { KeyDown, KeyUp, Character, Frame } kind;
    int value;
};
inline InputStep Down(int twKey) {
    return {InputStep::KeyDown, twKey};
}
inline InputStep Up(int twKey) {
    return {InputStep::KeyUp, twKey};
}
inline InputStep Char(int codePoint) {
    return {InputStep::Character, codePoint};
}
inline const InputStep FRAME{InputStep::Frame, 0};

// Each character typed in a frame of its own.
inline std::vector<InputStep> Chars(const std::string& text) {
    std::vector<InputStep> steps;
    for (char c : text) {
        steps.push_back(Char(static_cast<unsigned char>(c)));
        steps.push_back(FRAME);
    }
    return steps;
}

class KeyboardAppTest : public testing::Test {
  protected:
    void SetUp() override {
        StartHeadlessSession();
        SetPortCandidates({"/dev/fm77av-no-such-device"});
        app = std::make_unique<TestProgram>();
        app->Panel().Build(app->Scanner().FoundPorts(), app->Scanner().CurrentPort());
    }
    void TearDown() override {
        app.reset();
        EndHeadlessSession();
    }

    // The keyboard part of a frame: the panel's input handling, which ends in the translation.
    void Frame() {
        TwPollEvents();
        app->ProcessUserInput();
        TwAdvanceDrivenClockMs(1);
    }
    void Run(const std::vector<InputStep>& steps) {
        for (const InputStep& step : steps) {
            switch (step.kind) {
                case InputStep::KeyDown:
                    TwHeadlessKeyDown(step.value);
                    break;
                case InputStep::KeyUp:
                    TwHeadlessKeyUp(step.value);
                    break;
                case InputStep::Character:
                    TwHeadlessTypeChar(step.value);
                    break;
                case InputStep::Frame:
                    Frame();
                    break;
            }
        }
    }

    // The queue as +code for a press and -code for a release.
    std::vector<int> Events() const {
        std::vector<int> events;
        for (const KeyEvent& event : app->Scheduler().QueuedEvents()) {
            events.push_back(event.press ? event.code : -event.code);
        }
        return events;
    }
    std::vector<Fm77avKey> Held() const { return app->Scheduler().HeldKeys(); }

    std::unique_ptr<TestProgram> app;
};

// The modes, short enough for the tables.
constexpr TranslationMode kTranslationMode = TranslationMode::Translation;
constexpr TranslationMode kDirectMode = TranslationMode::Direct;
constexpr TranslationMode kRkanaMode = TranslationMode::Rkana;
constexpr TranslationMode kNoMode = TranslationMode::None;

// One row of a translation table: the mode, the options set before the input, the input, and
// what is queued and held afterwards (and the romaji being composed).
struct TranslationCase {
    const char* name;
    TranslationMode mode;
    std::function<void(KeyboardTranslator&)> options;  // may be empty
    std::vector<InputStep> steps;
    std::vector<int> events;
    std::vector<Fm77avKey> held;
    const char* romaji;  // nullptr: not looked at
};

// Runs each row on a fresh application.
class TranslationTest : public KeyboardAppTest {
  protected:
    void Check(const std::vector<TranslationCase>& cases) {
        for (const TranslationCase& c : cases) {
            TearDown();
            SetUp();
            app->Translator().SetMode(c.mode);
            if (c.options) {
                c.options(app->Translator());
            }
            Run(c.steps);
            EXPECT_EQ(Events(), c.events) << c.name;
            EXPECT_EQ(Held(), c.held) << c.name;
            if (c.romaji != nullptr) {
                EXPECT_EQ(app->Translator().RomajiText(), c.romaji) << c.name;
            }
        }
    }
};
