// The widgets' state rules and hit-testing, and their OpenGL drawing. Only the Draw functions
// touch OpenGL, so everything else runs without a context.
#include "cheapgui/cheapgui.h"

#include <GL/gl.h>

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

void DrawFrameColor() {
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
}

// The four corners in the order the frame and the fill go round.
void EmitCorners(const Widget& widget) {
    float left = static_cast<float>(widget.x);
    float top = static_cast<float>(widget.y);
    float right = static_cast<float>(widget.x + widget.width);
    float bottom = static_cast<float>(widget.y + widget.height);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
}

void DrawFrame(const Widget& widget) {
    DrawFrameColor();
    glBegin(GL_LINE_LOOP);
    EmitCorners(widget);
    glEnd();
}

void SetLabelColor(int r, int g, int b, int a) {
    glColor4ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b),
               static_cast<GLubyte>(a));
}

// The colour must be set before the raster position: OpenGL takes the raster colour then.
void DrawLabel(const std::string& label, int x, int y) {
    glRasterPos2i(x, y);
    TwDrawText16x24(label.c_str());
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
    SetLabelColor(r, g, b, a);
    DrawLabel(label, LabelX(), LabelY());
}

void PushButton::Draw() {
    DrawFrame(*this);
    SetLabelColor(r, g, b, a);
    DrawLabel(label, CenteredLabelX(), LabelY());
}

void CheckBox::Draw() {
    if (checked) {
        glColor4f(static_cast<float>(r / 255.0), static_cast<float>(g / 255.0),
                  static_cast<float>(b / 255.0), 1.0f);
        glBegin(GL_TRIANGLE_FAN);
        EmitCorners(*this);
        glEnd();
    }
    DrawFrame(*this);
    // Inverted on the fill so that the label stays readable.
    if (checked) {
        SetLabelColor(255 - r, 255 - g, 255 - b, a);
    } else {
        SetLabelColor(r, g, b, a);
    }
    DrawLabel(label, CenteredLabelX(), LabelY());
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
