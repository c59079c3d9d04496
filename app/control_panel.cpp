// The control panel: its layout, what each control does, and how its texts and buttons follow
// the link and the options.
#include "app/control_panel.h"

#include <cstdio>
#include <string>
#include <utility>

#include "window/tw.h"

namespace {

// The height given to all widgets. The rows from the port row down start 34 apart, which leaves a
// gap of 2, while the four text rows at the top touch each other.
constexpr int kRowHeight = 32;
constexpr const char* kTitle = "FM77AV Keyboard Emulator";
constexpr const char* kPausedTitle = "FM77AV Keyboard Emulator (PAUSED)";
// The FM77AV's KANA lock as the strokes sent to it leave it.
constexpr const char* kKanaLockOn = "LOCK ON";
constexpr const char* kKanaLockOff = "LOCK OFF";

struct Colour {
    int r, g, b, a;
};
constexpr Colour kProgress = {200, 200, 0, 255};
constexpr Colour kGood = {0, 128, 0, 255};
constexpr Colour kBad = {255, 0, 0, 255};
// Dark enough to read on the white panel.
constexpr Colour kTyping = {0, 128, 0, 255};
// The title while the window has the keyboard focus (the widgets' own blue), and greyed while
// it has not: keys typed then go to another window.
constexpr Colour kFocused = {0, 0, 255, 255};
constexpr Colour kUnfocused = {160, 160, 160, 255};

// A row of the status or the condition line's table: the state or condition, what it shows.
struct PanelLine {
    // A row does not own its text: the tables point to literals, and Refresh points to a local
    // string that lives until Write returns.
    int32_t value;
    const char* text;
    Colour colour;
};

// Both enums become int32_t, so one FindLine serves both tables and Refresh can compare against
// kNothingShown.
constexpr int32_t Value(LinkState state) {
    return static_cast<int32_t>(state);
}
constexpr int32_t Value(LinkCondition condition) {
    return static_cast<int32_t>(condition);
}
// States missing here (AwaitingConfirmation, the unused 7, unknown values) leave the status
// line as it is.
constexpr PanelLine kStateLines[] = {
    {Value(LinkState::Disconnected), "Disconnected", kProgress},
    {Value(LinkState::Initializing), "Initializing", kProgress},
    {Value(LinkState::Handshake), "Handshake", kProgress},
    {Value(LinkState::SelfTest), "Running Self Test", kProgress},
    {Value(LinkState::EnteringSamplerMode), "Entering the Sampler Mode", kProgress},
    {Value(LinkState::FinalConfiguration), "Final Configuration", kProgress},
    {Value(LinkState::Ready), "Ready", kGood},
    {Value(LinkState::TransmittingPulses), "Ready", kGood},
    {Value(LinkState::ClosingConnection), "Closing Connection", kProgress},
    {Value(LinkState::Closed), "Closed", kProgress},
    {Value(LinkState::DeviceIoError), "Device I/O Error", kBad},
};
// What the condition line shows for each link condition, while no automatic typing runs.
constexpr PanelLine kConditionLines[] = {
    {Value(LinkCondition::Ok), "", kGood},
    {Value(LinkCondition::InitializationTimeOut), "CONDITION:INITIALIZATION TIME OUT", kBad},
    {Value(LinkCondition::PacketSendFailure), "CONDITION:PACKET_SEND_FAILURE", kBad},
    {Value(LinkCondition::IrDeviceNotFound), "CONDITION:IR-DEVICE NOT FOUND", kBad},
};

// The condition line while automatic typing runs, whatever the condition: how far it got.
std::string TypingText(const TypingProgress& progress) {
    // 64 bytes hold the longest result: 12 for "AUTO TYPING ", two numbers of up to 20, the slash,
    // the space and 5 for the unit make 59, plus the terminator. A usual text is "AUTO TYPING
    // 12/340 CHARS".
    char text[64];
    std::snprintf(text, sizeof text, "AUTO TYPING %lld/%lld %s",
                  static_cast<long long>(progress.done), static_cast<long long>(progress.total),
                  progress.inLines ? "LINES" : "CHARS");
    return text;
}

// The table's size is deduced from the argument, so rows can be added without touching the
// callers. Null means no row, which Refresh takes as leaving the line alone.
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

// Only the text is compared first; the colour is set each time, since the same words may follow in
// another colour.
void Write(CheapGUI::Widget* widget, const PanelLine& line) {
    SetTextIfChanged(widget, line.text);
    widget->SetColor(line.colour.r, line.colour.g, line.colour.b, line.colour.a);
}

// A null box is skipped, which lets ResetChoices pass its pointers without testing each one.
void SetChecked(CheapGUI::CheckBox* box, bool on) {
    if (box != nullptr) {
        box->SetChecked(on);
    }
}

}  // namespace

// Null means that the state has no row, as with AwaitingConfirmation, so callers must test the
// result before using it as text.
const char* PanelStatusText(LinkState state) {
    const PanelLine* line = FindLine(kStateLines, Value(state));
    return line != nullptr ? line->text : nullptr;
}

// An empty text and null differ here: LinkCondition::Ok gives "", a blank line, while a condition
// without a row gives null.
const char* PanelConditionText(LinkCondition condition) {
    const PanelLine* line = FindLine(kConditionLines, Value(condition));
    return line != nullptr ? line->text : nullptr;
}

std::string InUseText(const std::string& holderProgram) {
    if (holderProgram.empty()) {
        return "CONDITION:PORT IN USE, RETRYING";
    }
    // The panel's letters: capitals, and '?' for what it cannot draw.
    std::string holder;
    for (const char c : holderProgram.substr(0, 16)) {
        holder += c >= 'a' && c <= 'z'  ? static_cast<char>(c - 'a' + 'A')
                  : c > ' ' && c < 0x7f ? c
                                        : '?';
    }
    return "CONDITION:IN USE BY " + holder;
}

// The command is found again by the widget's address, so the entry is of use only while the panel
// that made the widget exists. The bool it receives is the box's state, and false for a push
// button.
void ControlPanel::AddAction(CheapGUI::Widget* widget, std::function<AppCommand(bool)> command) {
    actions.emplace_back(widget, std::move(command));
}

void ControlPanel::Build(const std::vector<int>& foundPorts, int currentPort) {
    // Pointers to widgets of the former panel are useless from here on, so the labels and boxes
    // are all assigned again below, and the lists of buttons, direct-only widgets and actions are
    // cleared before they are refilled.
    panel = CheapGUI::Panel{};  // built again when other ports are found
    panel.needsRedraw = true;
    const bool portRow = foundPorts.size() >= 2;
    // The top of the mode row, from which the rows below are placed. The port row at 138 pushes it
    // down by 34 to 172; the last row then starts at 172 + 272 = 444 and ends at 476.
    const int m = portRow ? 172 : 138;
    const int h = kRowHeight;

    titleLabel = panel.AddText(8, 8, 400, h, kTitle);
    // The new title has no focus colour yet. Without the reset, ShowFocus would take an unchanged
    // focus as already shown and leave it uncoloured.
    shownFocus.reset();
    panel.AddText(8, 40, 400, h, "PC keyboard to FM77AV over infrared");
    statusLabel = panel.AddText(8, 72, 400, h, "STATUS");
    conditionLabel = panel.AddText(8, 104, 400, h, "CONDITION:OK");
    conditionLabel->SetColor(kGood.r, kGood.g, kGood.b, kGood.a);

    portButtons.clear();
    // A single port gets its button at the end of the status row, so the rows below keep their
    // places; clicking it connects again.
    if (portRow || foundPorts.size() == 1) {
        const int portX = portRow ? 8 : 440;
        const int portY = portRow ? 138 : 72;
        panel.AddText(portX, portY, 64, h, "PORT:");
        std::vector<CheapGUI::CheckBox*> group;
        for (size_t i = 0; i < foundPorts.size(); ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", foundPorts[i]);
            // Buttons are 32 wide and 40 apart, after 88 for the caption: in a port row they start
            // at 96, 136 and 176, and a single port's button starts at 528.
            CheapGUI::CheckBox* button =
                panel.AddCheckBox(portX + 88 + 40 * static_cast<int>(i), portY, 32, h, number);
            // If currentPort is not among the found ports, no button is checked.
            button->SetChecked(foundPorts[i] == currentPort);
            portButtons.emplace_back(button, foundPorts[i]);
            group.push_back(button);
        }
        panel.MakeRadioGroup(group);
    }

    modeButtons.clear();
    modeButtons.emplace_back(panel.AddCheckBox(8, m, 240, h, "TRANSLATION"),
                             TranslationMode::Translation);
    modeButtons[0].first->SetChecked(true);
    modeButtons.emplace_back(panel.AddCheckBox(258, m, 160, h, "DIRECT"), TranslationMode::Direct);
    modeButtons.emplace_back(panel.AddCheckBox(428, m, 140, h, "RKANA"), TranslationMode::Rkana);
    panel.MakeRadioGroup({modeButtons[0].first, modeButtons[1].first, modeButtons[2].first});

    CheapGUI::PushButton* exitButton = panel.AddPushButton(8, m + 34, 300, h, "EXIT(Shift+ESC)");
    CheapGUI::PushButton* secretMessageButton =
        panel.AddPushButton(328, m + 34, 300, h, "77AV SECRET MSG");
    CheapGUI::PushButton* capsButton = panel.AddPushButton(8, m + 68, 128, h, "CAPS");
    CheapGUI::PushButton* kanaButton = panel.AddPushButton(144, m + 68, 128, h, "KANA");
    kanaLockLabel = panel.AddText(280, m + 68, 160, h, kKanaLockOff);
    romajiLabel = panel.AddText(580, m + 68, 72, h, "");

    pauseBox = panel.AddCheckBox(8, m + 102, 112, h, "PAUSE");
    autoStopBox = panel.AddCheckBox(128, m + 102, 150, h, "AUTO-STOP");
    autoFireBox = panel.AddCheckBox(286, m + 102, 150, h, "AUTO-FIRE");

    CheapGUI::PushButton* autoTypeButton = panel.AddPushButton(8, m + 136, 150, h, "AUTO-TYPE");
    CheapGUI::PushButton* autoTypeBasicButton =
        panel.AddPushButton(176, m + 136, 260, h, "AUTO-TYPE(BASIC)");
    CheapGUI::PushButton* pasteButton = panel.AddPushButton(440, m + 136, 112, h, "PASTE");

    // Refresh shows and hides this group as a whole and reads its state from lmrSpaceBox alone, so
    // a widget that belongs to direct mode has to be in this list.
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
    CheapGUI::PushButton* saveLogButton =
        panel.AddPushButton(8, m + 272, 440, h, "Save COM Log for Debugging");

    using namespace Commands;
    // The old entries hold widgets of the former panel, and OnMouse must not compare a click with
    // those.
    actions.clear();
    AddAction(exitButton, [](bool) { return Quit{}; });
    AddAction(secretMessageButton, [](bool) { return SecretMessage{}; });
    AddAction(capsButton, [](bool) { return StrokeKey{Fm77av::CAPS}; });
    AddAction(kanaButton, [](bool) { return StrokeKey{Fm77av::KANA}; });
    AddAction(pauseBox, [](bool checked) { return SetPaused{checked}; });
    AddAction(autoTypeButton, [](bool) { return ChooseFileToType{false}; });
    AddAction(autoTypeBasicButton, [](bool) { return ChooseFileToType{true}; });
    AddAction(pasteButton, [](bool) { return PasteClipboard{}; });
    AddAction(autoStopBox, [](bool checked) { return SetAutoStop{checked}; });
    AddAction(autoFireBox, [](bool checked) { return SetAutoFire{checked}; });
    for (const auto& [button, mode] : modeButtons) {
        // The value is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly. The command thus does not depend on modeButtons later.
        AddAction(button, [mode = mode](bool) { return SetMode{mode}; });
    }
    for (const auto& [button, port] : portButtons) {
        AddAction(button, [port = port](bool) { return ChoosePort{port}; });
    }
    AddAction(lmrSpaceBox, [](bool checked) { return SetZxcSpaces{checked}; });
    const std::pair<CheapGUI::CheckBox*, ArrowChoice> arrowBoxes[] = {
        {arrowBox, ArrowChoice::CursorKeys},
        {numPad2468Box, ArrowChoice::NumPad2468},
        {numPad12346789Box, ArrowChoice::NumPad12346789},
    };
    for (const auto& [box, choice] : arrowBoxes) {
        AddAction(box, [choice = choice](bool) { return SetArrows{choice}; });
    }
    AddAction(saveLogButton, [](bool) { return Commands::SaveTrafficLog{}; });

    panel.needsRedraw = true;
}

std::optional<AppCommand> ControlPanel::OnMouse(int twMouseEvent, int x, int y) {
    if (twMouseEvent == TWMOUSE_LBUTTONUP) {
        // A click counts on release. When ignoreNextRelease is set, one release is swallowed; a
        // press clears the flag first, so a full press and release afterwards works as usual.
        if (ignoreNextRelease) {
            ignoreNextRelease = false;
        } else {
            panel.OnMouseClick(x, y);
        }
    } else if (twMouseEvent == TWMOUSE_LBUTTONDOWN) {
        ignoreNextRelease = false;
    }

    // The click is taken out of the panel at once, so that a later mouse event, such as a move,
    // does not give the same command again.
    const CheapGUI::Widget* clicked = panel.LastClicked();
    panel.ClearLastClicked();
    if (clicked == nullptr) {
        return std::nullopt;
    }
    for (const auto& [widget, command] : actions) {
        if (widget == clicked) {
            // The box is read after the panel has handled the click, so the command gets the new
            // state. A widget that is no check box passes false.
            const auto* box = dynamic_cast<const CheapGUI::CheckBox*>(widget);
            const AppCommand result = command(box != nullptr && box->IsChecked());
            // The title changes here because Refresh never touches it.
            if (const auto* pause = std::get_if<Commands::SetPaused>(&result)) {
                ShowPaused(pause->on);
            }
            return result;
        }
    }
    return std::nullopt;
}

// shownFocus is empty until a colour was set, so the first call after Build or ForgetShown colours
// the title whatever the focus is; after that only a change causes a redraw.
void ControlPanel::ShowFocus(bool focused) {
    if (titleLabel == nullptr || (shownFocus && *shownFocus == focused)) {
        return;
    }
    const Colour& colour = focused ? kFocused : kUnfocused;
    titleLabel->SetColor(colour.r, colour.g, colour.b, colour.a);
    panel.needsRedraw = true;
    shownFocus = focused;
}

// Changes the words only; the title's colour belongs to ShowFocus and stays as it is.
void ControlPanel::ShowPaused(bool paused) {
    titleLabel->SetText(paused ? kPausedTitle : kTitle);
}

// Puts a message on the status line without touching shownState, so it stays until Refresh next
// writes that line.
void ControlPanel::ShowStatus(const char* text, bool error) {
    if (statusLabel == nullptr) {
        return;
    }
    statusLabel->SetText(text);
    // A message that is no error takes the colour of the last state seen, which also removes the
    // red of an earlier error: in Ready it is green. Without a row for that state the colour is
    // left alone.
    const PanelLine* line = FindLine(kStateLines, shownState);
    if (error) {
        statusLabel->SetColor(kBad.r, kBad.g, kBad.b, kBad.a);
    } else if (line != nullptr) {
        statusLabel->SetColor(line->colour.r, line->colour.g, line->colour.b, line->colour.a);
    }
}

void ControlPanel::Refresh(const PanelSources& sources) {
    // Before Build there are no widgets to write to, and the remembered values stay as they are,
    // so the first call afterwards still sees them as changed.
    if (!Built()) {
        return;
    }
    const IrLink& link = sources.link;

    std::string romaji = sources.translator.RomajiText();
    if (romaji != shownRomaji) {
        romajiLabel->SetText(romaji.c_str());
    }
    shownRomaji = romaji;

    SetTextIfChanged(kanaLockLabel, sources.translator.KanaLockOn() ? kKanaLockOn : kKanaLockOff);

    const int32_t state = Value(link.GetState());
    if (state != shownState) {
        // Ready, TransmittingPulses and AwaitingConfirmation all read "Ready": moving between
        // them leaves the line (and a save message on it) alone.
        const auto readsReady = [](int32_t value) {
            return value == Value(LinkState::Ready) ||
                   value == Value(LinkState::TransmittingPulses);
        };
        const bool readyAlready = readsReady(state) && readsReady(shownState);
        const PanelLine* line = FindLine(kStateLines, state);
        if (!readyAlready && line != nullptr) {
            Write(statusLabel, *line);
        }
        SetTextIfChanged(deviceVersionLabel, link.GetVersion().c_str());
        SetTextIfChanged(samplerVersionLabel, link.GetSamplerVersion().c_str());
    }
    // Set only after the comparisons above, which need the previous state.
    shownState = state;

    const int32_t condition = Value(link.GetCondition());
    const bool typing = sources.typer.IsTyping();
    // Where the serial port said why it could not be used, that reason stands in for "not
    // found" and for the silence of a port that stayed Disconnected.
    const PortOpenFailure failure = sources.scanner.OpenFailure();
    // A recorded failure counts only while the link is Disconnected or found no device; in other
    // states the condition's own text is shown, even if an earlier failure is still recorded.
    const bool showFailure = failure != PortOpenFailure::None &&
                             (link.GetCondition() == LinkCondition::IrDeviceNotFound ||
                              link.GetState() == LinkState::Disconnected);
    std::string text;
    Colour colour{};
    bool known = true;
    // The first case that applies wins: typing progress, then waiting for an adapter, a busy port,
    // an open failure, and last the condition's table row. A new case has to be placed by its
    // importance.
    if (typing) {
        text = TypingText(sources.typer.Progress());
        colour = kTyping;
    } else if (sources.scanner.WaitingFor() == PortScanner::Waiting::ForAdapter) {
        text = "CONDITION:WAITING FOR ADAPTER";
        colour = kBad;
    } else if (sources.scanner.WaitingFor() == PortScanner::Waiting::ForFreePort) {
        text = InUseText(sources.scanner.BusyPort().holderProgram);
        colour = kBad;
    } else if (showFailure) {
        text = std::string("CONDITION:") + OpenFailureWords(failure);
        colour = kBad;
    } else if (const PanelLine* row = FindLine(kConditionLines, condition)) {
        text = row->text;
        colour = row->colour;
    } else {
        known = false;  // an unknown condition leaves the line as it is
    }
    // The text is compared as well because it can change under the same condition: progress going
    // from 12/340 to 13/340, or another program holding the port.
    if (known &&
        (condition != shownCondition || typing != shownAutoTyping || text != shownConditionText)) {
        Write(conditionLabel, {condition, text.c_str(), colour});
        shownConditionText = text;
    }
    // Remembered even when nothing was written, so going from an unknown condition back to the
    // former one counts as a change and writes the line again.
    shownCondition = condition;
    shownAutoTyping = typing;

    const TranslationMode mode = sources.translator.Mode();
    // The buttons follow the translator, so a mode changed by other means than a click shows here
    // too.
    if (static_cast<int32_t>(mode) != shownMode) {
        for (const auto& [button, buttonMode] : modeButtons) {
            button->SetChecked(buttonMode == mode);
        }
    }
    shownMode = static_cast<int32_t>(mode);

    const int currentPort = sources.scanner.CurrentPort();
    if (currentPort != shownPort) {
        // A current port without a button unchecks them all.
        for (const auto& [button, port] : portButtons) {
            button->SetChecked(port == currentPort);
        }
    }
    shownPort = currentPort;

    const bool direct = mode == TranslationMode::Direct;
    // Equal values mean that the widgets are wrong: direct mode with the box hidden, or another
    // mode with it visible. Otherwise nothing is called, which spares the panel needless changes.
    if (direct == lmrSpaceBox->hidden) {
        for (CheapGUI::Widget* widget : directOnlyWidgets) {
            if (direct) {
                widget->Show();
            } else {
                widget->Hide();
            }
        }
    }
}

// Goes with Build: new labels hold their starting texts, and Refresh would take an unchanged state
// or condition as already shown. With kNothingShown in place, the next Refresh writes them again.
void ControlPanel::ForgetShown() {
    shownPort = -1;
    shownMode = 0;
    shownState = kNothingShown;
    shownCondition = kNothingShown;
    shownAutoTyping = false;
    shownConditionText.clear();
    shownRomaji.clear();
    shownFocus.reset();
}

// Sets the boxes directly, not through OnMouse, so no command results and the options behind them
// are not changed here. Mode and port buttons are absent because Refresh sets them from the
// translator and the scanner.
void ControlPanel::ResetChoices() {
    for (CheapGUI::CheckBox* box :
         {pauseBox, autoStopBox, autoFireBox, lmrSpaceBox, numPad2468Box, numPad12346789Box}) {
        SetChecked(box, false);
    }
    SetChecked(arrowBox, true);
    // Takes away the paused title together with the PAUSE check, and leaves a title that is
    // already right alone.
    if (titleLabel != nullptr && !SameText(titleLabel, kTitle)) {
        titleLabel->SetText(kTitle);
    }
}

void ControlPanel::Draw() {
    int width = 0;
    int height = 0;
    // The size is asked for on each draw, so the viewport follows a resized window.
    TwGetWindowSize(width, height);
    TwClearFrame();
    TwSetViewport(0, 0, width, height);
    panel.Draw();
    TwSwapBuffers();
}

// Searches by the text shown now, so a label that changes is found only under its current words:
// the title of a paused panel under kPausedTitle. The pointer belongs to the panel and must not be
// kept across Build.
const CheapGUI::Widget* ControlPanel::Find(const std::string& label) const {
    for (const auto& widget : panel.Widgets()) {
        if (widget->label == label) {
            return widget.get();
        }
    }
    return nullptr;
}
