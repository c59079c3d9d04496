// The panel's click, radio-group, redraw-flag and label-position rules.
#include <gtest/gtest.h>

#include "cheapgui/cheapgui.h"

namespace {

using CheapGUI::CheckBox;
using CheapGUI::Panel;

// Drives a CheapGUI::Panel without a window: each test adds widgets, sends OnMouseClick or calls a
// widget's setter, then reads back the checked state, LastClicked() and needsRedraw. The Add calls
// return plain pointers to widgets that the panel holds, so a pointer is good only while its panel
// lives. Setters called while preparing a test may raise needsRedraw themselves, so tests lower it
// before the step they measure. The last test checks label positions as plain arithmetic, and the
// one call to Draw has nothing visible to paint.
struct HitCase {
    int x, y;
    bool hit;
};

// The hits are the four corners and a middle point. The misses lie one pixel beyond each side, and
// one lies past two sides at once, so an off-by-one on any single edge fails its own case.
TEST(PanelClick, EdgesAreInclusive) {
    // A plain check box at (10, 20), 100 x 32: its rectangle covers x 10..110, y 20..52.
    const HitCase cases[] = {
        {10, 20, true}, {110, 52, true},  {110, 20, true}, {10, 52, true},  {60, 36, true},
        {9, 36, false}, {111, 36, false}, {60, 19, false}, {60, 53, false}, {111, 53, false},
    };
    // A new panel for each case keeps them independent: on a shared one, a second hit would toggle
    // the box off again and LastClicked() would survive a miss.
    for (const HitCase& c : cases) {
        Panel panel;
        CheckBox* box = panel.AddCheckBox(10, 20, 100, 32, "BOX");
        panel.OnMouseClick(c.x, c.y);
        EXPECT_EQ(box->IsChecked(), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(panel.LastClicked() == box, c.hit) << c.x << "," << c.y;
        EXPECT_EQ(panel.needsRedraw, c.hit) << c.x << "," << c.y;
    }
}

// x = 75 lies in both 0..100 and 50..150. The click does not stop at the first widget it finds,
// and the one added last wins the report.
TEST(PanelClick, OverlappingWidgetsAreAllClickedAndTheLaterOneIsReported) {
    Panel panel;
    CheckBox* first = panel.AddCheckBox(0, 0, 100, 32, "A");
    CheckBox* second = panel.AddCheckBox(50, 0, 100, 32, "B");
    panel.OnMouseClick(75, 10);
    EXPECT_TRUE(first->IsChecked());
    EXPECT_TRUE(second->IsChecked());
    EXPECT_EQ(panel.LastClicked(), second);
}

TEST(PanelClick, HiddenWidgetIsNotHitUntilShown) {
    Panel panel;
    CheckBox* box = panel.AddCheckBox(0, 0, 100, 32, "A");
    box->Hide();
    // Hiding a shown widget raises the flag by itself, so it is lowered here; otherwise the check
    // after the click would see Hide's change and not the click's.
    panel.needsRedraw = false;
    panel.OnMouseClick(10, 10);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(panel.LastClicked(), nullptr);
    EXPECT_FALSE(panel.needsRedraw);

    box->Show();
    panel.OnMouseClick(10, 10);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(panel.LastClicked(), box);
}

// Both boxes cover the same rectangle. A hidden widget must be passed over for the report as well
// as for the toggle, or LastClicked() would name a box the user cannot see.
TEST(PanelClick, HiddenTopWidgetLeavesTheOneBelowReported) {
    Panel panel;
    CheckBox* below = panel.AddCheckBox(0, 0, 100, 32, "A");
    CheckBox* above = panel.AddCheckBox(0, 0, 100, 32, "B");
    above->Hide();
    panel.OnMouseClick(10, 10);
    EXPECT_EQ(panel.LastClicked(), below);
    EXPECT_FALSE(above->IsChecked());
}

// A label takes the hit like any other widget but has no state to change, so a caller can see the
// click while no redraw is asked for.
TEST(PanelClick, TextLabelBecomesLastClickedAndChangesNothing) {
    Panel panel;
    CheapGUI::Text* text = panel.AddText(0, 0, 100, 32, "TITLE");
    panel.OnMouseClick(5, 5);
    EXPECT_EQ(panel.LastClicked(), text);
    EXPECT_FALSE(panel.needsRedraw);
    EXPECT_EQ(text->label, "TITLE");
}

TEST(PanelClick, MissKeepsLastClickedUntilCleared) {
    Panel panel;
    CheapGUI::PushButton* button = panel.AddPushButton(0, 0, 100, 32, "GO");
    panel.OnMouseClick(5, 5);
    // A click that hits nothing does not reset the report. Code that polls LastClicked() has to
    // call ClearLastClicked() after handling it, or it will see the same click again.
    panel.OnMouseClick(500, 500);
    EXPECT_EQ(panel.LastClicked(), button);
    panel.ClearLastClicked();
    EXPECT_EQ(panel.LastClicked(), nullptr);
}

TEST(PanelClick, PlainCheckBoxToggles) {
    Panel panel;
    CheckBox* box = panel.AddCheckBox(0, 0, 100, 32, "A");
    panel.OnMouseClick(5, 5);
    EXPECT_TRUE(box->IsChecked());
    // The first click raised the flag; lowering it lets the last check prove that unchecking asks
    // for a redraw too.
    panel.needsRedraw = false;
    panel.OnMouseClick(5, 5);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(panel.needsRedraw);
}

// Three boxes 90 wide at x = 0, 100 and 200, so they cover 0..90, 100..190 and 200..290 and no
// click can hit two of them. Each test starts with the first one checked and the flag down.
class RadioGroup : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            boxes.push_back(panel.AddCheckBox(100 * i, 0, 90, 32, "R"));
        }
        panel.MakeRadioGroup(boxes);
        // Making the group checks nothing, so the first choice has to be set by hand. That raises
        // the flag, hence the reset after it.
        boxes[0]->SetChecked(true);
        panel.needsRedraw = false;
    }
    std::vector<bool> States() const {
        std::vector<bool> states;
        for (CheckBox* box : boxes) {
            states.push_back(box->IsChecked());
        }
        return states;
    }
    Panel panel;
    std::vector<CheckBox*> boxes;
};

TEST_F(RadioGroup, EveryMemberKnowsTheWholeGroupAndMakingItChecksNothing) {
    // The fixture's group already has a checked member, so a separate panel is needed to show that
    // MakeRadioGroup leaves all boxes unchecked.
    Panel other;
    std::vector<CheckBox*> members = {other.AddCheckBox(0, 0, 10, 10, "1"),
                                      other.AddCheckBox(20, 0, 10, 10, "2")};
    other.MakeRadioGroup(members);
    for (CheckBox* member : members) {
        // The stored group includes the member itself, in the order given.
        EXPECT_EQ(member->group, members);
        EXPECT_FALSE(member->IsChecked());
    }
    EXPECT_FALSE(other.needsRedraw);
}

// Unlike a plain check box, a checked group member does not toggle off, so a click cannot leave
// the group without a choice. The click is still reported.
TEST_F(RadioGroup, ClickingTheCheckedMemberChangesNothing) {
    panel.OnMouseClick(10, 10);
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(panel.needsRedraw);
    EXPECT_EQ(panel.LastClicked(), boxes[0]);
}

TEST_F(RadioGroup, ClickingAnotherMemberMovesTheCheck) {
    panel.OnMouseClick(210, 10);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(panel.needsRedraw);
    EXPECT_EQ(panel.LastClicked(), boxes[2]);
}

// The group's one-choice rule belongs to clicks. SetChecked bypasses it and leaves two boxes
// checked here, so code that moves the choice must uncheck the old box itself.
TEST_F(RadioGroup, SetCheckedChangesOnlyTheOneBox) {
    boxes[1]->SetChecked(true);
    EXPECT_EQ(States(), (std::vector<bool>{true, true, false}));
}

// Each step starts with the flag down and says whether it raised it.
TEST(PanelRedraw, WhichChangesRaiseTheFlag) {
    Panel panel;
    CheckBox* box = panel.AddCheckBox(0, 0, 100, 32, "SAME");
    panel.AddText(0, 40, 100, 32, "T");
    panel.AddPushButton(0, 80, 100, 32, "P");
    EXPECT_FALSE(panel.needsRedraw) << "adding";

    struct Step {
        const char* what;
        void (*change)(CheckBox*);
        bool raises;
    };
    // All steps act on the same box in this order, and some rely on the one before: "Show while
    // hidden" needs the earlier Hide. Moving or removing a step can change what the next ones
    // expect.
    const Step steps[] = {
        {"SetColor", [](CheckBox* b) { b->SetColor(1, 2, 3, 4); }, false},
        {"SetText with the same text", [](CheckBox* b) { b->SetText("SAME"); }, true},
        {"SetText with a new text", [](CheckBox* b) { b->SetText("NEW"); }, true},
        {"Show while shown", [](CheckBox* b) { b->Show(); }, false},
        {"Hide while shown", [](CheckBox* b) { b->Hide(); }, true},
        {"Hide while hidden", [](CheckBox* b) { b->Hide(); }, false},
        {"Show while hidden", [](CheckBox* b) { b->Show(); }, true},
        {"SetChecked(false) while unchecked", [](CheckBox* b) { b->SetChecked(false); }, false},
        {"SetChecked(true) while unchecked", [](CheckBox* b) { b->SetChecked(true); }, true},
        {"SetChecked(true) while checked", [](CheckBox* b) { b->SetChecked(true); }, false},
        {"IsChecked", [](CheckBox* b) { (void)b->IsChecked(); }, false},
    };
    for (const Step& step : steps) {
        panel.needsRedraw = false;
        step.change(box);
        EXPECT_EQ(panel.needsRedraw, step.raises) << step.what;
    }
    EXPECT_EQ(box->label, "NEW");
    // SetColor raised no flag, yet its values were stored: a caller that changes a colour must ask
    // for the redraw itself.
    EXPECT_EQ(box->r, 1);
    EXPECT_EQ(box->a, 4);
}

TEST(PanelRedraw, DrawLowersTheFlag) {
    // Hidden widgets are not drawn, so this needs no OpenGL context.
    Panel panel;
    // Hiding the button does two jobs: it raises the flag that Draw is to lower, and it leaves
    // nothing to paint.
    panel.AddPushButton(0, 0, 100, 32, "P")->Hide();
    EXPECT_TRUE(panel.needsRedraw);
    panel.Draw();
    EXPECT_FALSE(panel.needsRedraw);
}

TEST(Widget, StartsOpaqueBlueVisibleAndOwned) {
    Panel panel;
    CheapGUI::Text* text = panel.AddText(1, 2, 3, 4, "L");
    EXPECT_EQ((std::vector<int>{text->x, text->y, text->width, text->height}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ((std::vector<int>{text->r, text->g, text->b, text->a}),
              (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(text->owner, &panel);
    EXPECT_FALSE(text->hidden);
    // ASSERT ends the test here if the list is empty, before element 0 is read.
    ASSERT_EQ(panel.Widgets().size(), 1u);
    EXPECT_EQ(panel.Widgets()[0].get(), text);
}

TEST(LabelPosition, RasterPositionOfTheFirstGlyph) {
    Panel panel;
    // Height 32: the 24-pixel line is centred, its lower edge 28 below the top.
    CheapGUI::PushButton* wide = panel.AddPushButton(8, 100, 300, 32, "EXIT(Shift+ESC)");
    EXPECT_EQ(wide->LabelY(), 128);
    // Glyphs are 16 wide: 15 characters take 240, and (300 - 240) / 2 = 30.
    EXPECT_EQ(wide->CenteredLabelX(), 8 + 30);
    // A label wider than its box starts left of it.
    CheapGUI::PushButton* narrow = panel.AddPushButton(96, 0, 32, 32, "123");
    EXPECT_EQ(narrow->CenteredLabelX(), 96 - 8);
    // The division truncates towards zero: (33 - 48) / 2 is -7, not -8.
    CheapGUI::CheckBox* odd = panel.AddCheckBox(96, 0, 33, 32, "123");
    EXPECT_EQ(odd->CenteredLabelX(), 96 - 7);
    CheapGUI::Text* text = panel.AddText(8, 40, 400, 32, "TITLE");
    // A text label is not centred: it starts 8 pixels inside its left edge, 8 + 8 = 16.
    EXPECT_EQ(text->LabelX(), 16);
    EXPECT_EQ(text->LabelY(), 68);
    // An odd height: 40 + 25 - (25 - 24) / 2 = 65.
    CheapGUI::Text* oddHeight = panel.AddText(8, 40, 400, 25, "T");
    EXPECT_EQ(oddHeight->LabelY(), 65);
}

}  // namespace
