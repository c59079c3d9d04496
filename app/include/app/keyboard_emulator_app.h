// The application object: owns the link, the keyboard emulation state and the control panel,
// and runs one frame of the program at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cheapgui/cheapgui.h"
#include "irlink/ir_link.h"
#include "keyboard/direct_key_map.h"
#include "keyboard/key_scheduler.h"

class KeyboardEmulatorApp {
  public:
    KeyboardEmulatorApp();
    ~KeyboardEmulatorApp();
    KeyboardEmulatorApp(const KeyboardEmulatorApp&) = delete;
    KeyboardEmulatorApp& operator=(const KeyboardEmulatorApp&) = delete;

    // Spine.
    void ResetEmulation();
    void RequestQuit();
    static bool OnCloseWindow(void* context);
    void Supervise();
    void RunTimedTasks();
    // When the pacing lets the key scheduler's next event go, or 0 when none waits.
    int64_t NextSendTime() const;
    // One turn of the main loop, after the events were pumped: input, supervision, refresh and
    // the redraw when needed (the caller pumps and sleeps).
    void RunFrame();
    bool QuitRequested() const { return quit; }

    // Port discovery and connection.
    void StartConnection();
    void Connect(int port);
    void ScanNextPort();
    void ChoosePort();

    // Control panel.
    void MakePanel();
    void ProcessUserInput();
    void RefreshPanel();
    void SaveTrafficLog();
    void DrawPanel();
    // Brings the option boxes, the title, the arrow choice and the L-M-R SPACE box back in line
    // with the emulation state after ResetEmulation (which resets all of them together).
    void ResetPanelChoices();

    // Keyboard translation.
    void OnKey(int key, bool shift, bool ctrl, bool graph);
    void UpdateKeyStates();
    void TypeSecretMessage();
    void TypeKeyFromPanel(Fm77avKey code, bool shift, bool ctrl, bool graph);

    // Character input and romaji.
    void OnCharacter(uint8_t ch);
    std::string GetRomajiText() const;

    // Automatic typing.
    void StartTypingFile(const char* path, int32_t lineDelay);
    void StartTypingText(const std::vector<uint8_t>& bytes, int32_t lineDelay);
    void StopTyping();
    bool IsTyping() const;
    void TypingStep();

    // Emulation state (constructed in this order).
    int32_t translationMode = 1;
    bool paused = false;
    IrLink link;
    DirectKeyMap directKeyMap;
    std::array<bool, 101> previousKeyStates{};
    int32_t romajiLength = 0;
    char romajiBuffer[4] = {};
    bool autoStop = false;
    bool autoFire = false;
    bool eightWayArrows = false;
    KeyScheduler keyScheduler;
    int64_t heartbeatTime = 0;
    bool breakHeld = false;
    std::vector<uint8_t> typingText;
    int64_t typingPosition = 0;
    int64_t lineDelayMs = 0;
    int64_t lastTypingStepTime = 0;

    // Shell state.
    CheapGUI::Panel panel;
    std::vector<int> foundPorts;
    int32_t currentPort = -1;
    bool autoScan = false;
    // The last Connect could not open its port: the scan moves on from such a port as it does
    // from one whose device failed, instead of stalling on "Disconnected".
    bool connectFailed = false;

    CheapGUI::Text* titleLabel = nullptr;
    CheapGUI::Text* statusLabel = nullptr;
    CheapGUI::Text* conditionLabel = nullptr;
    CheapGUI::Text* romajiLabel = nullptr;
    CheapGUI::Text* deviceVersionLabel = nullptr;
    CheapGUI::Text* samplerVersionLabel = nullptr;
    std::vector<CheapGUI::CheckBox*> portButtons;
    std::vector<CheapGUI::CheckBox*> modeButtons;
    CheapGUI::PushButton* exitButton = nullptr;
    CheapGUI::PushButton* secretMessageButton = nullptr;
    CheapGUI::PushButton* capsButton = nullptr;
    CheapGUI::PushButton* kanaButton = nullptr;
    CheapGUI::CheckBox* pauseBox = nullptr;
    CheapGUI::CheckBox* autoStopBox = nullptr;
    CheapGUI::CheckBox* autoFireBox = nullptr;
    CheapGUI::PushButton* autoTypeButton = nullptr;
    CheapGUI::PushButton* autoTypeBasicButton = nullptr;
    CheapGUI::PushButton* pasteButton = nullptr;
    CheapGUI::CheckBox* lmrSpaceBox = nullptr;
    CheapGUI::CheckBox* arrowBox = nullptr;
    CheapGUI::CheckBox* numPad2468Box = nullptr;
    CheapGUI::CheckBox* numPad12346789Box = nullptr;
    CheapGUI::PushButton* saveLogButton = nullptr;
    std::vector<CheapGUI::Widget*> directOnlyWidgets;

    int32_t shownState = 2147483647;
    int32_t shownCondition = 2147483647;
    bool shownAutoTyping = false;
    int32_t shownMode = 0;
    int32_t shownPort = -1;
    std::string shownRomaji;

    bool quit = false;
    bool ignoreNextRelease = false;

    // The working directory the program was started in (before it moved to its own directory):
    // the traffic log goes there when the program's directory is not writable.
    std::string startupDirectory;
};
