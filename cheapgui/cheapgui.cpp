// The widgets' state rules and hit-testing, and their drawing through the window framework.
// Only the Draw functions draw, so everything else runs without a window.
#include "cheapgui/cheapgui.h"

#include "window/tw.h"

namespace CheapGUI {

namespace {

constexpr int kGlyphWidth = 16;
constexpr int kGlyphHeight = 24;

void RaiseRedraw(Panel* owner) {
    if (owner != nullptr) {
        owner->needsRedraw = true;
    }
}

// Opaque blue, whatever the widget's own colour.
void DrawFrame(const Widget& widget) {
    TwSetColor(0, 0, 255, 255);
    TwDrawRectangle(widget.x, widget.y, widget.width, widget.height);
}

}  // namespace

void Widget::Show() {
    if (hidden) {
        hidden = false;
        RaiseRedraw(owner);
    }
}

void Widget::Hide() {
    if (!hidden) {
        hidden = true;
        RaiseRedraw(owner);
    }
}

void Widget::SetText(const char* text) {
    label = text != nullptr ? text : "";
    RaiseRedraw(owner);
}

void Widget::SetColor(int red, int green, int blue, int alpha) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
}

int Widget::LabelY() const {
    return y + height - (height - kGlyphHeight) / 2;
}

int Widget::CenteredLabelX() const {
    int labelWidth = kGlyphWidth * static_cast<int>(label.size());
    return x + (width - labelWidth) / 2;
}

void Text::Draw() {
    TwSetColor(r, g, b, a);
    TwDrawText16x24At(LabelX(), LabelY(), label.c_str());
}

void PushButton::Draw() {
    DrawFrame(*this);
    TwSetColor(r, g, b, a);
    TwDrawText16x24At(CenteredLabelX(), LabelY(), label.c_str());
}

void CheckBox::Draw() {
    // The fill is always opaque.
    if (checked) {
        TwSetColor(r, g, b, 255);
        TwFillRectangle(x, y, width, height);
    }
    DrawFrame(*this);
    // Inverted on the fill so that the label stays readable.
    if (checked) {
        TwSetColor(255 - r, 255 - g, 255 - b, a);
    } else {
        TwSetColor(r, g, b, a);
    }
    TwDrawText16x24At(CenteredLabelX(), LabelY(), label.c_str());
}

void CheckBox::OnClick() {
    if (group.empty()) {
        checked = !checked;
        RaiseRedraw(owner);
        return;
    }
    // A radio button cannot be switched off by clicking it.
    if (checked) {
        return;
    }
    for (CheckBox* member : group) {
        if (member->checked) {
            member->checked = false;
            RaiseRedraw(member->owner);
        }
    }
    checked = true;
    RaiseRedraw(owner);
}

void CheckBox::SetChecked(bool on) {
    if (checked != on) {
        checked = on;
        RaiseRedraw(owner);
    }
}

namespace {

template <class Kind>
Kind* AddWidget(Panel* panel, std::vector<std::shared_ptr<Widget>>& widgets, int x, int y,
                int width, int height, const char* label) {
    auto widget = std::make_shared<Kind>();
    widgets.push_back(widget);
    widget->label = label != nullptr ? label : "";
    widget->x = x;
    widget->y = y;
    widget->width = width;
    widget->height = height;
    widget->owner = panel;
    return widget.get();
}

}  // namespace

Text* Panel::AddText(int x, int y, int width, int height, const char* label) {
    return AddWidget<Text>(this, widgets, x, y, width, height, label);
}

PushButton* Panel::AddPushButton(int x, int y, int width, int height, const char* label) {
    return AddWidget<PushButton>(this, widgets, x, y, width, height, label);
}

CheckBox* Panel::AddCheckBox(int x, int y, int width, int height, const char* label) {
    return AddWidget<CheckBox>(this, widgets, x, y, width, height, label);
}

void Panel::MakeRadioGroup(const std::vector<CheckBox*>& members) {
    for (CheckBox* member : members) {
        member->group = members;
    }
}

// Every visible widget under the point is clicked, not only the topmost one; the last of them
// in the order of adding is the one reported.
void Panel::OnMouseClick(int x, int y) {
    for (const auto& widget : widgets) {
        if (widget->hidden) {
            continue;
        }
        if (widget->x <= x && x <= widget->x + widget->width && widget->y <= y &&
            y <= widget->y + widget->height) {
            widget->OnClick();
            lastClicked = widget.get();
        }
    }
}

void Panel::Draw() {
    for (const auto& widget : widgets) {
        if (!widget->hidden) {
            widget->Draw();
        }
    }
    needsRedraw = false;
}

}  // namespace CheapGUI
