// The closing exchange: five zeros, "R" every 300 ms until "OK", and its bound.
#include <gtest/gtest.h>

#include "link_fixture.h"

namespace {

// Takes a link through its closing exchange, from the request to Closed. The link is asked to
// close right after it is opened, so no bring-up is needed first. Two timers matter: one paces the
// "R" and restarts with each of them, while the bound runs from the first request and is moved by
// neither repeats nor new requests.
const std::vector<uint8_t> kZeros = {0, 0, 0, 0, 0};

class ClosingTest : public LinkTest {
  protected:
    void StartClosing() {
        OpenLink();
        link.RequestDisconnect();
        ASSERT_EQ(link.GetState(), LinkState::ClosingConnection);
        EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(kZeros)});
        // Takes the zeros off the device's side, so that later checks see only what follows.
        ExpectDeviceReceived(kZeros);
    }
};

TEST_F(ClosingTest, RepeatsTheResetUntilOkArrivesSplitOverReads) {
    StartClosing();
    EXPECT_EQ(AdvanceAndUpdate(300), LinkEvents{});
    EXPECT_EQ(AdvanceAndUpdate(1), LinkEvents{Sent(Bytes("R"))});
    EXPECT_EQ(AdvanceAndUpdate(300), LinkEvents{});
    EXPECT_EQ(AdvanceAndUpdate(1), LinkEvents{Sent(Bytes("R"))});
    ExpectDeviceReceived(Bytes("RR"));
    DeviceSends("xO");
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::ClosingConnection);
    DeviceSends("K");
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::Closed);
    EXPECT_EQ(link.GetCondition(), LinkCondition::Ok);
}

TEST_F(ClosingTest, ASecondRequestStartsAgainWithTheZeros) {
    StartClosing();
    link.RequestDisconnect();
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(kZeros)});
    ExpectDeviceReceived(kZeros);
    // Ten zeros: five from each request.
    EXPECT_EQ(Logged('S'), (std::vector<uint8_t>(10, 0)));
}

TEST_F(ClosingTest, ADeviceThatNeverAnswersIsGivenUpThreeSecondsAfterTheCloseBegan) {
    StartClosing();
    for (int repeat = 0; repeat < 9; ++repeat) {
        AdvanceAndUpdate(301);  // each "R" restarts the state's timer, not the bound
    }
    // Nine repeats take 9 * 301 = 2709 ms, and 291 more make exactly 3000, which still holds. A
    // tenth "R" would be due at 3010, after the bound.
    AdvanceAndUpdate(291);
    EXPECT_EQ(link.GetState(), LinkState::ClosingConnection);
    EXPECT_EQ(AdvanceAndUpdate(1), LinkEvents{ClosingGivenUp{}});
    EXPECT_EQ(link.GetState(), LinkState::Closed);
    EXPECT_EQ(Logged('S'),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 'R', 'R', 'R', 'R', 'R', 'R', 'R', 'R', 'R'}));
}

}  // namespace

namespace {

TEST_F(ClosingTest, RequestsWhileClosingDoNotPutTheBoundOff) {
    StartClosing();
    AdvanceAndUpdate(2000);
    link.RequestDisconnect();  // starts the exchange over, with the zeros
    AdvanceAndUpdate(0);
    // 2000 ms before the second request and 1000 after it reach the bound; counted from the second
    // request, 2000 ms would still be left.
    AdvanceAndUpdate(1000);
    EXPECT_EQ(AdvanceAndUpdate(1), LinkEvents{ClosingGivenUp{}});
    EXPECT_EQ(link.GetState(), LinkState::Closed);
}

}  // namespace
