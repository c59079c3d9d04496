// The application's spine: construction, the quit rule and the per-frame supervision.
#include "app/keyboard_emulator_app.h"

#include <GL/gl.h>

#include <cstdio>

#include "window/tw.h"

KeyboardEmulatorApp::KeyboardEmulatorApp() {
    ResetEmulation();
}

KeyboardEmulatorApp::~KeyboardEmulatorApp() {
    link.Close();
}

void KeyboardEmulatorApp::ResetEmulation() {
    translationMode = 1;
    autoStop = false;
    autoFire = false;
    eightWayArrows = false;
    paused = false;
    heartbeatTime = TwNow();
    breakHeld = false;
    romajiLength = 0;
    romajiBuffer[0] = 0;
    previousKeyStates.fill(false);
    // Every choice of the panel starts over with the connection, the key map's arrow and ZXC
    // entries included, so that what the panel shows is what the emulation does.
    directKeyMap = DirectKeyMap();
    ResetPanelChoices();
    keyScheduler.Reset();
    link.Reset();
}

void KeyboardEmulatorApp::RequestQuit() {
    LinkState state = link.GetState();
    if (state == LinkState::Ready || state == LinkState::ClosingConnection) {
        // The transceiver is left in a known state before the program ends.
        link.RequestDisconnect();
    } else {
        quit = true;
    }
}

bool KeyboardEmulatorApp::OnCloseWindow(void* context) {
    static_cast<KeyboardEmulatorApp*>(context)->RequestQuit();
    return false;
}

void KeyboardEmulatorApp::Supervise() {
    RunTimedTasks();
    ScanNextPort();
    if (link.GetState() == LinkState::Closed) {
        quit = true;
    }
}

void KeyboardEmulatorApp::RunTimedTasks() {
    if (IsTyping()) {
        TypingStep();
    }

    // Queued events leave 10 ms or more apart; held keys repeat every 18 ms or more.
    int64_t due = NextSendTime();
    if (due != 0 && TwNow() >= due) {
        keyScheduler.SendNext(link);
    }

    link.Update();

    int64_t now = TwNow();
    if ((now - heartbeatTime) / kTwTicksPerMs > 1000) {
        heartbeatTime = now;
        std::printf(".\n");
        std::fflush(stdout);
    }
}

int64_t KeyboardEmulatorApp::NextSendTime() const {
    if (keyScheduler.PendingEventCount() != 0) {
        return keyScheduler.LastSendTime() + 10 * kTwTicksPerMs;
    }
    if (keyScheduler.HasHeldKeys()) {
        return keyScheduler.LastSendTime() + 18 * kTwTicksPerMs;
    }
    return 0;
}

void KeyboardEmulatorApp::RunFrame() {
    ProcessUserInput();
    Supervise();
    RefreshPanel();
    // The exposure flag is consulted (and so reset) only when the panel itself has nothing new.
    if (panel.needsRedraw || TwCheckExposure()) {
        DrawPanel();
    }
}

void KeyboardEmulatorApp::DrawPanel() {
    int width = 0;
    int height = 0;
    TwGetWindowSize(width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);
    panel.Draw();
    TwSwapBuffers();
}
