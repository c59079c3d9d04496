// The control panel: its layout, what each control does, and how its texts and buttons follow
// the link and the options.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/keyboard_emulator_app.h"
#include "keyboard/fm77av_keys.h"
#include "keyboard/typing_sources.h"
#include "window/tw.h"

namespace {

constexpr int kRowHeight = 32;
constexpr const char* kTitle = "FM77AV Keyboard Emulator";
constexpr const char* kPausedTitle = "FM77AV Keyboard Emulator (PAUSED)";
constexpr const char* kLogFileName = "comlog.bin";

struct Colour {
    int r, g, b, a;
};
constexpr Colour kProgress = {200, 200, 0, 255};
constexpr Colour kGood = {0, 128, 0, 255};
constexpr Colour kBad = {255, 0, 0, 255};
constexpr Colour kTyping = {0, 255, 0, 255};

// A row of the status or the condition line's table: the state or condition, what it shows.
struct PanelLine {
    int32_t value;
    const char* text;
    Colour colour;
};
// States missing here (AwaitingConfirmation, the unused 7, unknown values) leave the status
// line as it is.
constexpr PanelLine kStateLines[] = {
    {0, "Disconnected", kProgress},
    {1, "Initializing", kProgress},
    {2, "Handshake", kProgress},
    {3, "Running Self Test", kProgress},
    {4, "Entering the Sampler Mode", kProgress},
    {5, "Final Configuration", kProgress},
    {6, "Ready", kGood},
    {8, "Ready", kGood},
    {10, "Closing Connection", kProgress},
    {11, "Closed", kProgress},
    {12, "Device I/O Error", kBad},
};
// The condition line while automatic typing runs, whatever the condition.
constexpr PanelLine kTypingLine = {0, "AUTO TYPING...", kTyping};
// What the condition line shows for each link condition, while no automatic typing runs.
constexpr PanelLine kConditionLines[] = {
    {0, "", kGood},
    {1, "CONDITION:INITIALIZATION TIME OUT", kBad},
    {2, "CONDITION:PACKET_SEND_FAILURE", kBad},
    {3, "CONDITION:IR-DEVICE NOT FOUND", kBad},
};

template <size_t N>
const PanelLine* FindLine(const PanelLine (&lines)[N], int32_t value) {
    for (const PanelLine& line : lines) {
        if (line.value == value) {
            return &line;
        }
    }
    return nullptr;
}

bool SameText(const CheapGUI::Widget* widget, const char* text) {
    return widget->label == text;
}

// Rewriting a line with what it already shows would only redraw the whole panel: on a code
// device every key stroke moves the link through AwaitingConfirmation and back, and with a
// software renderer those redraws cost more than a core and delay the strokes.
void SetTextIfChanged(CheapGUI::Widget* widget, const char* text) {
    if (!SameText(widget, text)) {
        widget->SetText(text);
    }
}

void Write(CheapGUI::Widget* widget, const PanelLine& line) {
    SetTextIfChanged(widget, line.text);
    widget->SetColor(line.colour.r, line.colour.g, line.colour.b, line.colour.a);
}

// The clicked control's action, compared in the order of the action table.
void PerformClickedAction(KeyboardEmulatorApp& app) {
    CheapGUI::Widget* clicked = app.panel.LastClicked();
    if (clicked == nullptr) {
        return;
    }
    const bool ready = app.link.GetState() == LinkState::Ready;
    if (clicked == app.exitButton) {
        app.RequestQuit();
    } else if (clicked == app.secretMessageButton) {
        app.TypeSecretMessage();
    } else if (clicked == app.capsButton) {
        app.TypeKeyFromPanel(Fm77av::CAPS, false, false, false);
    } else if (clicked == app.kanaButton) {
        app.TypeKeyFromPanel(Fm77av::KANA, false, false, false);
    } else if (clicked == app.pauseBox) {
        app.paused = app.pauseBox->IsChecked();
        app.titleLabel->SetText(app.paused ? kPausedTitle : kTitle);
    } else if (clicked == app.autoTypeButton) {
        if (ready) {
            app.StartTypingFile(ChooseFileToType().c_str(), 0);
            // The release that ends the click may reach us after the file dialog closes.
            app.ignoreNextRelease = true;
        }
    } else if (clicked == app.autoTypeBasicButton) {
        if (ready) {
            app.StartTypingFile(ChooseFileToType().c_str(), 500);
            app.ignoreNextRelease = true;
        }
    } else if (clicked == app.pasteButton) {
        if (ready) {
            app.StartTypingText(ReadClipboardText(), 500);
            app.ignoreNextRelease = true;
        }
    } else if (clicked == app.autoStopBox) {
        app.autoStop = app.autoStopBox->IsChecked();
    } else if (clicked == app.autoFireBox) {
        app.autoFire = app.autoFireBox->IsChecked();
    } else if (app.modeButtons.size() == 3 && clicked == app.modeButtons[0]) {
        app.translationMode = 1;
    } else if (app.modeButtons.size() == 3 && clicked == app.modeButtons[1]) {
        app.translationMode = 2;
    } else if (app.modeButtons.size() == 3 && clicked == app.modeButtons[2]) {
        app.translationMode = 3;
    } else if (app.portButtons.size() == app.foundPorts.size() && !app.portButtons.empty() &&
               std::find(app.portButtons.begin(), app.portButtons.end(), clicked) !=
                   app.portButtons.end()) {
        app.ChoosePort();
    } else if (clicked == app.lmrSpaceBox) {
        app.directKeyMap.SetZxcSpaces(app.lmrSpaceBox->IsChecked());
    } else if (clicked == app.arrowBox) {
        app.directKeyMap.SetArrowsToCursorKeys();
        app.eightWayArrows = false;
    } else if (clicked == app.numPad2468Box) {
        app.directKeyMap.SetArrowsToNumPad2468();
        app.eightWayArrows = false;
    } else if (clicked == app.numPad12346789Box) {
        app.directKeyMap.ClearArrows();
        app.eightWayArrows = true;
    } else if (clicked == app.saveLogButton) {
        app.SaveTrafficLog();
    }
}

enum class SaveResult { Saved, CannotOpen, WriteError };

SaveResult WriteLogFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return SaveResult::CannotOpen;
    }
    size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // A short write can surface only when the buffer is flushed at close.
    bool closed = std::fclose(file) == 0;
    return written == bytes.size() && closed ? SaveResult::Saved : SaveResult::WriteError;
}

std::string FullPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

void KeyboardEmulatorApp::MakePanel() {
    const bool portRow = foundPorts.size() >= 2;
    const int m = portRow ? 172 : 138;
    const int h = kRowHeight;

    titleLabel = panel.AddText(8, 8, 400, h, kTitle);
    panel.AddText(8, 40, 400, h, "PC keyboard to FM77AV over infrared");
    statusLabel = panel.AddText(8, 72, 400, h, "STATUS");
    conditionLabel = panel.AddText(8, 104, 400, h, "CONDITION:OK");
    conditionLabel->SetColor(kGood.r, kGood.g, kGood.b, kGood.a);

    portButtons.clear();
    if (portRow) {
        panel.AddText(8, 138, 64, h, "PORT:");
        for (size_t i = 0; i < foundPorts.size(); ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", foundPorts[i]);
            CheapGUI::CheckBox* button =
                panel.AddCheckBox(96 + 40 * static_cast<int>(i), 138, 32, h, number);
            button->SetChecked(foundPorts[i] == currentPort);
            portButtons.push_back(button);
        }
        panel.MakeRadioGroup(portButtons);
    }

    modeButtons.clear();
    modeButtons.push_back(panel.AddCheckBox(8, m, 240, h, "TRANSLATION"));
    modeButtons[0]->SetChecked(true);
    modeButtons.push_back(panel.AddCheckBox(258, m, 160, h, "DIRECT"));
    modeButtons.push_back(panel.AddCheckBox(428, m, 140, h, "RKANA"));
    panel.MakeRadioGroup(modeButtons);

    exitButton = panel.AddPushButton(8, m + 34, 300, h, "EXIT(Shift+ESC)");
    secretMessageButton = panel.AddPushButton(328, m + 34, 300, h, "77AV SECRET MSG");
    capsButton = panel.AddPushButton(8, m + 68, 128, h, "CAPS");
    kanaButton = panel.AddPushButton(144, m + 68, 128, h, "KANA");
    romajiLabel = panel.AddText(580, m + 68, 72, h, "");

    pauseBox = panel.AddCheckBox(8, m + 102, 112, h, "PAUSE");
    pauseBox->SetChecked(paused);
    autoStopBox = panel.AddCheckBox(128, m + 102, 150, h, "AUTO-STOP");
    autoFireBox = panel.AddCheckBox(286, m + 102, 150, h, "AUTO-FIRE");

    autoTypeButton = panel.AddPushButton(8, m + 136, 150, h, "AUTO-TYPE");
    autoTypeBasicButton = panel.AddPushButton(176, m + 136, 260, h, "AUTO-TYPE(BASIC)");
    pasteButton = panel.AddPushButton(440, m + 136, 112, h, "PASTE");

    directOnlyWidgets.clear();
    directOnlyWidgets.push_back(panel.AddText(8, m + 170, 112, h, "ZXC:"));
    lmrSpaceBox = panel.AddCheckBox(112, m + 170, 200, h, "L-M-R SPACE");
    directOnlyWidgets.push_back(lmrSpaceBox);
    directOnlyWidgets.push_back(panel.AddText(8, m + 204, 112, h, "ARROW:"));
    arrowBox = panel.AddCheckBox(128, m + 204, 112, h, "ARROW");
    arrowBox->SetChecked(true);
    numPad2468Box = panel.AddCheckBox(256, m + 204, 112, h, "2468");
    numPad12346789Box = panel.AddCheckBox(384, m + 204, 160, h, "12346789");
    directOnlyWidgets.push_back(arrowBox);
    directOnlyWidgets.push_back(numPad2468Box);
    directOnlyWidgets.push_back(numPad12346789Box);
    panel.MakeRadioGroup({arrowBox, numPad2468Box, numPad12346789Box});

    deviceVersionLabel = panel.AddText(8, m + 238, 80, h, "");
    samplerVersionLabel = panel.AddText(88, m + 238, 80, h, "");

    // Moved up from below the version texts so that it stays inside the 640 x 480 window
    // with the port row too.
    saveLogButton = panel.AddPushButton(8, m + 272, 440, h, "Save COM Log for Debugging");

    panel.needsRedraw = true;
}

void KeyboardEmulatorApp::ProcessUserInput() {
    int key = TwReadKey();
    if (key == TWKEY_ESC && (TwIsKeyDown(TWKEY_SHIFT) || TwIsKeyDown(TWKEY_CTRL))) {
        RequestQuit();
    }

    int left = 0, middle = 0, right = 0, x = 0, y = 0;
    int event = TwReadMouseEvent(left, middle, right, x, y);
    if (event == TWMOUSE_LBUTTONUP) {
        if (ignoreNextRelease) {
            ignoreNextRelease = false;
        } else {
            panel.OnMouseClick(x, y);
        }
    } else if (event == TWMOUSE_LBUTTONDOWN) {
        ignoreNextRelease = false;
    }

    PerformClickedAction(*this);
    panel.ClearLastClicked();

    // An input method or a non-Latin layout can deliver code points above one byte; the FM77AV
    // has no key for them, so they type nothing.
    int character = TwReadChar();
    OnCharacter(character >= 0 && character <= 255 ? static_cast<uint8_t>(character) : 0);

    OnKey(key, TwIsKeyDown(TWKEY_SHIFT) != 0, TwIsKeyDown(TWKEY_CTRL) != 0, false);
    UpdateKeyStates();
}

void KeyboardEmulatorApp::RefreshPanel() {
    if (statusLabel == nullptr) {
        return;  // no panel built yet
    }

    std::string romaji = GetRomajiText();
    if (romaji != shownRomaji) {
        romajiLabel->SetText(romaji.c_str());
    }
    shownRomaji = romaji;

    const int32_t state = static_cast<int32_t>(link.GetState());
    if (state != shownState) {
        // Ready, TransmittingPulses and AwaitingConfirmation all read "Ready": moving between
        // them leaves the line (and a save message on it) alone.
        const bool readyAlready =
            (state == 6 || state == 8) && (shownState == 6 || shownState == 8);
        const PanelLine* line = FindLine(kStateLines, state);
        if (!readyAlready && line != nullptr) {
            Write(statusLabel, *line);
        }
        SetTextIfChanged(deviceVersionLabel, link.GetVersion().c_str());
        SetTextIfChanged(samplerVersionLabel, link.GetSamplerVersion().c_str());
    }
    shownState = state;

    const int32_t condition = static_cast<int32_t>(link.GetCondition());
    const bool typing = IsTyping();
    if (condition != shownCondition || typing != shownAutoTyping) {
        const PanelLine* line = typing ? &kTypingLine : FindLine(kConditionLines, condition);
        if (line != nullptr) {
            Write(conditionLabel, *line);
        }
    }
    shownCondition = condition;
    shownAutoTyping = typing;

    if (translationMode != shownMode) {
        for (CheapGUI::CheckBox* button : modeButtons) {
            button->SetChecked(false);
        }
        if (translationMode >= 1 && translationMode <= static_cast<int32_t>(modeButtons.size())) {
            modeButtons[translationMode - 1]->SetChecked(true);
        }
    }
    shownMode = translationMode;

    if (currentPort != shownPort && portButtons.size() == foundPorts.size() &&
        !portButtons.empty()) {
        for (size_t i = 0; i < portButtons.size(); ++i) {
            portButtons[i]->SetChecked(foundPorts[i] == currentPort);
        }
    }
    shownPort = currentPort;

    if (translationMode == 2 && lmrSpaceBox->hidden) {
        for (CheapGUI::Widget* widget : directOnlyWidgets) {
            widget->Show();
        }
    } else if (translationMode != 2 && !lmrSpaceBox->hidden) {
        for (CheapGUI::Widget* widget : directOnlyWidgets) {
            widget->Hide();
        }
    }
}

// The log goes to the program's directory (the working directory); an installed copy's
// directory is usually not writable, and then it goes where the program was started.
void KeyboardEmulatorApp::SaveTrafficLog() {
    const std::vector<uint8_t> bytes = link.GetTrafficLog();

    std::string path = kLogFileName;
    SaveResult result = WriteLogFile(path, bytes);
    if (result == SaveResult::CannotOpen) {
        std::printf("Cannot create %s\n", FullPath(path).c_str());
        std::string fallback = startupDirectory + "/" + kLogFileName;
        if (!startupDirectory.empty() && FullPath(fallback) != FullPath(path)) {
            path = fallback;
            result = WriteLogFile(path, bytes);
            if (result == SaveResult::CannotOpen) {
                std::printf("Cannot create %s\n", FullPath(path).c_str());
            }
        }
    }
    if (result == SaveResult::Saved) {
        std::printf("Saved traffic log to %s\n", FullPath(path).c_str());
    } else if (result == SaveResult::WriteError) {
        std::printf("Could not write the whole traffic log to %s\n", FullPath(path).c_str());
    }
    std::fflush(stdout);

    if (statusLabel != nullptr) {
        statusLabel->SetText(result == SaveResult::Saved        ? "Saved comlog.bin"
                             : result == SaveResult::CannotOpen ? "Cannot open log file."
                                                                : "File write error.");
    }
}

void KeyboardEmulatorApp::ResetPanelChoices() {
    for (CheapGUI::CheckBox* box :
         {pauseBox, autoStopBox, autoFireBox, lmrSpaceBox, numPad2468Box, numPad12346789Box}) {
        if (box != nullptr) {
            box->SetChecked(false);
        }
    }
    if (arrowBox != nullptr) {
        arrowBox->SetChecked(true);
    }
    if (titleLabel != nullptr && !SameText(titleLabel, kTitle)) {
        titleLabel->SetText(kTitle);
    }
}
