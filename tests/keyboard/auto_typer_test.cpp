// Automatic typing against the kana planner: for any text and either lock at the start, the
// typer's strokes, turns of the lock included, are the ones the planner plans.
#include "keyboard/auto_typer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/clock.h"
#include "keyboard/kana_typing.h"

namespace {

using namespace Fm77av;

std::string Describe(const std::vector<KeyStroke>& strokes) {
    std::string out;
    for (const KeyStroke& s : strokes) {
        out += (s.shift != 0 ? "Shift+" : "") + KeyName(s.code) + " ";
    }
    return out;
}

class AutoTyperTest : public testing::Test {
  protected:
    void SetUp() override { TwSetDrivenClock(1'000'000'000); }
    void TearDown() override { TwUseRealClock(); }

    // What the scheduler was given, one step at a time, as the strokes it makes.
    std::vector<KeyStroke> Drain() {
        std::vector<KeyStroke> strokes;
        bool shift = false;
        for (const KeyEvent& event : scheduler.QueuedEvents()) {
            if (event.code == LEFT_SHIFT) {
                shift = event.press;
            } else if (event.press) {
                strokes.push_back({event.code, shift ? 1 : 0});
            }
        }
        scheduler.Reset();  // as a ready link empties the queue; the lock stays as it is
        return strokes;
    }
    std::vector<KeyStroke> TypeAll(const std::u32string& text) {
        typer.StartText(text, 0);
        std::vector<KeyStroke> strokes;
        for (int ms = 0; ms < 60000 && typer.IsTyping(); ++ms) {
            TwAdvanceDrivenClockMs(1);
            typer.Step();
            for (const KeyStroke& stroke : Drain()) {
                strokes.push_back(stroke);
            }
        }
        return strokes;
    }

    KeyScheduler scheduler;
    AutoTyper typer{scheduler};
};

TEST_F(AutoTyperTest, TypesWhatThePlannerPlans) {
    const std::u32string texts[] = {
        U"ｱｲ 12\nｶ", U"Aｶﾞｶﾞ!", U"ｱ@\\,ｱ",        U"ｱ 1\t+*ｲ", U"ﾃｽﾄ｡\r\nab\rｲ", U"a漢ｱ", U"ﾊﾟｯｷｬ",
        U"ABC xyz",  U"ｰ-ｰ[ｰ]", U"\r\n\r\nｱ\n\n", U"",         U"漢字",
    };
    for (const bool lockOn : {false, true}) {
        for (const std::u32string& text : texts) {
            if (lockOn) {
                scheduler.TypeKey(KANA, false, false, false);
                Drain();
            }
            ASSERT_EQ(scheduler.KanaLockOn(), lockOn);
            const std::vector<KeyStroke> typed = TypeAll(text);
            const std::vector<KeyStroke> planned = PlanKanaTyping(text, lockOn);
            EXPECT_EQ(Describe(typed), Describe(planned))
                << "text of " << text.size() << " characters, lock " << (lockOn ? "on" : "off")
                << " at the start";
            EXPECT_EQ(scheduler.KanaLockOn(), lockOn) << "the lock is put back";
            scheduler.TakeKanaLockAsOff();
        }
    }
}

}  // namespace
