// A minimal widget toolkit drawn through the window framework: text labels, push buttons and
// check boxes (with radio groups), owned, hit-tested and drawn by a panel.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace CheapGUI {

class Panel;

class Widget {
  public:
    virtual ~Widget() = default;
    virtual void Draw() {}
    virtual void OnClick() {}

    void Show();
    void Hide();
    void SetText(const char* label);
    // Unlike SetText, asks for no redraw: the colour shows at the next Draw.
    void SetColor(int r, int g, int b, int a);

    int x = 0, y = 0, width = 0, height = 0;
    int r = 0, g = 0, b = 255, a = 255;
    std::string label;
    // May be null: changes then raise no redraw.
    Panel* owner = nullptr;
    bool hidden = false;

  protected:
    // Raster position of the label's first glyph (lower-left corner).
    int LabelY() const;
    // Counts 16 pixels a character: 5 characters in a width of 100 start at x + 10. A label wider
    // than the widget starts left of it.
    int CenteredLabelX() const;
};

class Text : public Widget {
  public:
    void Draw() override;
    int LabelX() const { return x + 8; }
    using Widget::LabelY;
};

class Button : public Widget {
  public:
    using Widget::CenteredLabelX;
    using Widget::LabelY;
};

class PushButton : public Button {
  public:
    void Draw() override;
};

class CheckBox : public Button {
  public:
    void Draw() override;
    void OnClick() override;
    // Leaves the rest of a radio group as it is; only OnClick switches the others off.
    void SetChecked(bool on);
    bool IsChecked() const { return checked; }

    bool checked = false;
    // The whole radio group, this box included; empty for a box that toggles by itself. The
    // pointers own nothing.
    std::vector<CheckBox*> group;
};

class Panel {
  public:
    Text* AddText(int x, int y, int width, int height, const char* label);
    PushButton* AddPushButton(int x, int y, int width, int height, const char* label);
    CheckBox* AddCheckBox(int x, int y, int width, int height, const char* label);
    void MakeRadioGroup(const std::vector<CheckBox*>& members);
    void OnMouseClick(int x, int y);
    // Kept until cleared or replaced: a click that hits no widget leaves it as it was.
    Widget* LastClicked() const { return lastClicked; }
    void ClearLastClicked() { lastClicked = nullptr; }
    void Draw();
    const std::vector<std::shared_ptr<Widget>>& Widgets() const { return widgets; }

    // Raised by the widgets through `owner`, and lowered by Draw.
    bool needsRedraw = false;

  private:
    Widget* lastClicked = nullptr;
    // In order of adding, so later widgets are drawn over earlier ones.
    std::vector<std::shared_ptr<Widget>> widgets;
};

}  // namespace CheapGUI
