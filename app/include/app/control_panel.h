// The control panel: its layout, the action each control stands for, and the refresh of its
// texts and buttons from the link, the translation, the typing and the port scan.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_commands.h"
#include "app/port_scanner.h"
#include "cheapgui/cheapgui.h"
#include "irlink/ir_link.h"
#include "keyboard/auto_typer.h"
#include "keyboard/keyboard_translator.h"

// Everything the refresh reads, read-only.
struct PanelSources {
    const IrLink& link;
    const KeyboardTranslator& translator;
    const AutoTyper& typer;
    const PortScanner& scanner;
};

// The status line's text for a link state, or nullptr for the states that leave the line as it
// is (AwaitingConfirmation, unknown values); the condition line's for a condition ("" for Ok).
const char* PanelStatusText(LinkState state);
const char* PanelConditionText(LinkCondition condition);
// The condition line while the port another program holds is waited for: that program named
// ("CONDITION:IN USE BY MINICOM") where it was seen.
std::string InUseText(const std::string& holderProgram);

class ControlPanel {
  public:
    // Lays the panel out; with two or more ports found, a row of port buttons too.
    void Build(const std::vector<int>& foundPorts, int currentPort);
    bool Built() const { return statusLabel != nullptr; }

    // A mouse event from the input queue: the command of the control a click landed on, if any.
    std::optional<AppCommand> OnMouse(int twMouseEvent, int x, int y);
    // The button release that ends a click may arrive after a modal dialog the click opened.
    void IgnoreNextRelease() { ignoreNextRelease = true; }

    void Refresh(const PanelSources& sources);
    // The texts and the panel's redraw memory as a new connection shows them.
    void ForgetShown();
    // The option boxes, the title and the arrow choice as a new emulation starts.
    void ResetChoices();
    void ShowPaused(bool paused);
    // The title in its colour while the window has the keyboard focus, greyed while not.
    void ShowFocus(bool focused);
    // A text of the status line; an error is drawn in red, any other in the colour of the
    // state it stands in for.
    void ShowStatus(const char* text, bool error = false);

    bool NeedsRedraw() const { return panel.needsRedraw; }
    void Draw();

    // For looking at the panel (tests): the widget showing `label`, or nullptr.
    const CheapGUI::Widget* Find(const std::string& label) const;
    const CheapGUI::Widget& StatusLine() const { return *statusLabel; }
    const CheapGUI::Widget& ConditionLine() const { return *conditionLabel; }
    const CheapGUI::Widget& TitleLine() const { return *titleLabel; }
    const CheapGUI::Widget& RomajiLine() const { return *romajiLabel; }
    const CheapGUI::Widget& KanaLockLine() const { return *kanaLockLabel; }
    const CheapGUI::Widget& DeviceVersionLine() const { return *deviceVersionLabel; }
    const CheapGUI::Widget& SamplerVersionLine() const { return *samplerVersionLabel; }
    const CheapGUI::Panel& Widgets() const { return panel; }
    void ClearRedraw() { panel.needsRedraw = false; }

  private:
    // `command` makes the control's command from the state a check box is left in.
    void AddAction(CheapGUI::Widget* widget, std::function<AppCommand(bool checked)> command);

    CheapGUI::Panel panel;
    // Each control and what a click on it stands for, in the order they are compared.
    std::vector<std::pair<CheapGUI::Widget*, std::function<AppCommand(bool)>>> actions;
    bool ignoreNextRelease = false;

    std::optional<bool> shownFocus;
    CheapGUI::Text* titleLabel = nullptr;
    CheapGUI::Text* statusLabel = nullptr;
    CheapGUI::Text* conditionLabel = nullptr;
    CheapGUI::Text* romajiLabel = nullptr;
    CheapGUI::Text* kanaLockLabel = nullptr;
    CheapGUI::Text* deviceVersionLabel = nullptr;
    CheapGUI::Text* samplerVersionLabel = nullptr;
    std::vector<std::pair<CheapGUI::CheckBox*, int>> portButtons;
    std::vector<std::pair<CheapGUI::CheckBox*, TranslationMode>> modeButtons;
    CheapGUI::CheckBox* pauseBox = nullptr;
    CheapGUI::CheckBox* autoStopBox = nullptr;
    CheapGUI::CheckBox* autoFireBox = nullptr;
    CheapGUI::CheckBox* lmrSpaceBox = nullptr;
    CheapGUI::CheckBox* arrowBox = nullptr;
    CheapGUI::CheckBox* numPad2468Box = nullptr;
    CheapGUI::CheckBox* numPad12346789Box = nullptr;
    std::vector<CheapGUI::Widget*> directOnlyWidgets;

    // What the panel shows now, so that only changes are written.
    static constexpr int32_t kNothingShown = 2147483647;
    int32_t shownState = kNothingShown;
    int32_t shownCondition = kNothingShown;
    bool shownAutoTyping = false;
    std::string shownConditionText;
    int32_t shownMode = 0;
    int32_t shownPort = -1;
    std::string shownRomaji;
};
