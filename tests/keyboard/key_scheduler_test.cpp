// The scheduler's queue and held-list rules, and its refusal to hand anything to a link that is
// not ready. The tests with a ready link are in key_scheduler_link_test.cpp.
#include "keyboard/key_scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "clock/clock.h"
#include "irlink/ir_link.h"

namespace {

using namespace Fm77av;

// +k is a press of k, -k a release.
std::vector<int> Events(const KeyScheduler& scheduler) {
    // A code is negated for a release, so the sign tells press from release for any code but 0,
    // which reads the same both ways.
    std::vector<int> events;
    for (const KeyEvent& event : scheduler.QueuedEvents()) {
        events.push_back(event.press ? event.code : -event.code);
    }
    return events;
}

// The clock stands still unless a test moves it, so elapsed times compare exactly. It is set
// before the test body builds its scheduler and handed back to real time afterwards, so that later
// tests do not inherit a stopped clock.
class KeySchedulerTest : public testing::Test {
  protected:
    void SetUp() override { TwSetDrivenClock(1'000'000'000); }
    void TearDown() override { TwUseRealClock(); }
};

// Both lists are compared in order: events as they would be sent, held keys from the earliest
// pressed to the latest. The held list follows the queueing calls at once, without a send: TypeKey
// has queued its release by the time it returns, so its key is no longer held.
TEST_F(KeySchedulerTest, QueueAndHeldKeyRules) {
    struct Case {
        const char* name;
        std::function<void(KeyScheduler&)> act;
        std::vector<int> events;
        std::vector<Fm77avKey> held;
    };
    // clang-format off
    const Case cases[] = {
        {"a second press of a held key queues nothing",
         [](KeyScheduler& s) { s.Press(A); s.Press(A); }, {+A}, {A}},
        {"a release of a key not held is queued all the same",
         [](KeyScheduler& s) { s.Release(A); }, {-A}, {}},
        {"a release keeps the order of the other held keys",
         [](KeyScheduler& s) { s.Press(A); s.Press(B); s.Press(C); s.Release(B); },
         {+A, +B, +C, -B}, {A, C}},
        {"TypeKey with shift",
         [](KeyScheduler& s) { s.TypeKey(A, true, false, false); },
         {+LEFT_SHIFT, +A, -A, -LEFT_SHIFT}, {}},
        {"TypeKey with shift while shift is held: no second shift press, shift released",
         [](KeyScheduler& s) { s.Press(LEFT_SHIFT); s.TypeKey(A, true, false, false); },
         {+LEFT_SHIFT, +A, -A, -LEFT_SHIFT}, {}},
        {"TypeKey with every modifier takes them in the order shift, ctrl, graph",
         [](KeyScheduler& s) { s.TypeKey(Q, true, true, true); },
         {+LEFT_SHIFT, +CTRL, +GRAPH, +Q, -Q, -LEFT_SHIFT, -CTRL, -GRAPH}, {}},
        {"QueueKeyEvent press then release, ctrl only",
         [](KeyScheduler& s) {
             // The modifiers enclose the key. The press call queues CTRL before C, so that C
             // arrives with CTRL down, and the release call queues C before CTRL. After both calls
             // nothing is held.
             s.QueueKeyEvent(true, C, false, true, false);
             s.QueueKeyEvent(false, C, false, true, false);
         },
         {+CTRL, +C, -C, -CTRL}, {}},
        {"QueueKeyEvent press leaves the key and its modifiers held",
         [](KeyScheduler& s) { s.QueueKeyEvent(true, C, false, false, true); },
         {+GRAPH, +C}, {GRAPH, C}},
        {"TypeKey of a held key queues only its release",
         [](KeyScheduler& s) { s.Press(A); s.TypeKey(A, false, false, false); }, {+A, -A}, {}},
        {"Reset drops everything queued and held",
         [](KeyScheduler& s) { s.Press(A); s.TypeKey(B, true, false, false); s.Reset(); }, {}, {}},
        {"ReleaseHeldKeys releases the held keys, the last pressed first",
         [](KeyScheduler& s) {
             // A is already let go, so LEFT_SHIFT and B are left. Going backwards through them
             // gives -B, then -LEFT_SHIFT, and the modifier outlasts the key pressed under it.
             s.Press(LEFT_SHIFT); s.Press(A); s.Press(B); s.Release(A); s.ReleaseHeldKeys();
         },
         {+LEFT_SHIFT, +A, +B, -A, -B, -LEFT_SHIFT}, {}},
        {"ReleaseHeldKeys with nothing held queues nothing",
         [](KeyScheduler& s) { s.TypeKey(A, false, false, false); s.ReleaseHeldKeys(); },
         {+A, -A}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new scheduler for each case keeps queued events and held keys from carrying over into
        // the next one.
        KeyScheduler scheduler;
        c.act(scheduler);
        EXPECT_EQ(Events(scheduler), c.events) << c.name;
        EXPECT_EQ(scheduler.HeldKeys(), c.held) << c.name;
        EXPECT_EQ(scheduler.PendingEventCount(), c.events.size()) << c.name;
        EXPECT_EQ(scheduler.HasHeldKeys(), !c.held.empty()) << c.name;
    }
}

TEST_F(KeySchedulerTest, ElapsedMillisecondsAreTruncated) {
    KeyScheduler scheduler;
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 0);
    // One tick short of 10 ms, where rounding to the nearest would already give 10.
    TwSetDrivenClock(TwNow() + 10 * kTwTicksPerMs - 1);
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 9);
    // This lands one tick short of 11 ms, so the count is 10 and not 11.
    TwAdvanceDrivenClockMs(1);
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 10);
    // Reset also starts the count again from the present time, as a new scheduler does.
    scheduler.Reset();
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 0);
}

TEST_F(KeySchedulerTest, ThePacingSaysWhenTheNextEventIsDue) {
    KeyScheduler scheduler;
    // The driven clock has not moved since the scheduler was built, so this is the time its gaps
    // are counted from.
    const int64_t sent = TwNow();
    EXPECT_EQ(scheduler.NextDueTime(), 0) << "nothing waits";
    // The press puts A in the queue and in the held list. The queued event decides the due time,
    // with its gap of 10 ms rather than the 18 ms of a repeat.
    scheduler.Press(A);
    EXPECT_EQ(scheduler.NextDueTime(), sent + 10 * kTwTicksPerMs) << "a queued event";
}

TEST_F(KeySchedulerTest, ALinkThatIsNotOpenTakesNothing) {
    IrLink link;
    ASSERT_EQ(link.GetState(), LinkState::Disconnected);
    KeyScheduler scheduler;
    // The shift stays held, so the scheduler has queued events as well as a key it could repeat.
    scheduler.Press(LEFT_SHIFT);
    scheduler.TypeKey(A, false, false, false);
    TwAdvanceDrivenClockMs(30);
    // The refused call must leave the time of the last send alone: a send would bring the count
    // from 30 back to 0. The three events stay queued in their order.
    scheduler.SendNext(link);
    EXPECT_EQ(Events(scheduler), (std::vector<int>{+LEFT_SHIFT, +A, -A}));
    EXPECT_EQ(scheduler.MillisecondsSinceLastSend(), 30);
    EXPECT_EQ(link.GetPendingSize(), 0u);
}

// The lock turns with each press of KANA queued, not with its release or a press of a KANA
// already held; emptying the queue leaves it, and only a new connection takes it as off.
TEST_F(KeySchedulerTest, FollowsTheKanaLock) {
    KeyScheduler scheduler;
    EXPECT_FALSE(scheduler.KanaLockOn());
    // TypeKey queues a press and a release, but the press alone turns the lock, so it goes from
    // off to on once.
    scheduler.TypeKey(KANA, false, false, false);
    EXPECT_TRUE(scheduler.KanaLockOn());
    // The queued press is dropped unsent, yet the turn it made stays.
    scheduler.Reset();
    EXPECT_TRUE(scheduler.KanaLockOn());
    // The first press turns the lock from on to off. The second finds KANA held and queues
    // nothing; if it counted too, the lock would be on again.
    scheduler.Press(KANA);
    scheduler.Press(KANA);
    EXPECT_FALSE(scheduler.KanaLockOn());
    // KANA has to be let go here, or the TypeKey below would find it held and queue no press to
    // turn the lock.
    scheduler.Release(KANA);
    scheduler.TypeKey(A, true, false, false);
    EXPECT_FALSE(scheduler.KanaLockOn());
    // A shift pressed along with KANA does not keep it from turning the lock.
    scheduler.TypeKey(KANA, true, false, false);
    EXPECT_TRUE(scheduler.KanaLockOn());
    scheduler.TakeKanaLockAsOff();
    EXPECT_FALSE(scheduler.KanaLockOn());
}

// The CAPS lock the same way, apart from the KANA lock.
TEST_F(KeySchedulerTest, FollowsTheCapsLockApartFromTheKanaLock) {
    KeyScheduler scheduler;
    scheduler.TypeKey(CAPS, false, false, false);
    EXPECT_TRUE(scheduler.CapsLockOn());
    EXPECT_FALSE(scheduler.KanaLockOn());
    // Off after one turn; the second press finds CAPS held and does not count.
    scheduler.Press(CAPS);
    scheduler.Press(CAPS);
    EXPECT_FALSE(scheduler.CapsLockOn());
    scheduler.Release(CAPS);
    scheduler.TypeKey(KANA, false, false, false);
    EXPECT_FALSE(scheduler.CapsLockOn());
    // CAPS goes on again just before it is taken as off, so the call has something to clear. The
    // KANA lock, turned on above, must come through untouched.
    scheduler.TypeKey(CAPS, false, false, false);
    scheduler.TakeCapsLockAsOff();
    EXPECT_FALSE(scheduler.CapsLockOn());
    EXPECT_TRUE(scheduler.KanaLockOn());
}

}  // namespace
