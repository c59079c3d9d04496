// From the open to Ready: each state's entry, reply search, wait and time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "clock/clock.h"
#include "link_fixture.h"
#include "serial/serial_port.h"

namespace {

// Walks a link through its bring-up by hand, with the test playing the device and moving the
// clock. Bytes the test sends are seen by the link only at its next update, and each update
// returns the events it caused. A state is entered in one update and its command goes out in a
// later one, which is why an advance of 0 so often follows a change of state. The waits end one
// millisecond past their length: 300 holds, 301 moves on. The traffic log keeps a tag before each
// value, so sent and received bytes can be picked out of it.
const std::vector<uint8_t> kZeros = {0, 0, 0, 0, 0};

TEST(LinkOpen, APortThatDoesNotExistLeavesTheLinkDisconnected) {
    SetPortCandidates({"/dev/this-device-does-not-exist"});
    IrLink link;
    EXPECT_FALSE(link.Open(1));
    EXPECT_EQ(link.GetState(), LinkState::Disconnected);
    EXPECT_EQ(link.GetVersion(), "");
    EXPECT_EQ(link.GetSamplerVersion(), "");
    // Even a failed open leaves one tag and value pair in the log.
    EXPECT_EQ(link.GetTrafficLog(), Bytes("DD"));
}

TEST_F(LinkTest, OpenDiscardsWhatWasWaitingAndAfterCloseTheStartUpTimesOut) {
    DeviceSends("junk");
    EXPECT_EQ(OpenLink(), LinkEvents{StaleBytesFlushed{4}});
    EXPECT_EQ(link.GetState(), LinkState::Initializing);
    // The four flushed bytes are not logged as received.
    EXPECT_EQ(link.GetTrafficLog(), (std::vector<uint8_t>{'D', 'D', 'P', 1}));

    // Close leaves the state alone; sends then do nothing, so the start-up runs into its time-out.
    link.Close();
    EXPECT_EQ(link.GetState(), LinkState::Initializing);
    // With the port open this update would have reported the five zeros as sent. The timers run on
    // regardless, so the states still follow each other.
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{});
    AdvanceAndUpdate(301);
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{});
    EXPECT_EQ(link.GetState(), LinkState::Handshake);
    AdvanceAndUpdate(1001);
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::InitializationTimeOut);
    // There is no 'S' pair here: neither the zeros nor the "R" counted as sent after the close.
    EXPECT_EQ(link.GetTrafficLog(), (std::vector<uint8_t>{'D', 'D', 'P', 1, 'D', 'D'}));
}

TEST_F(LinkTest, WalksToReadyWaitingExactlyAsLongAsEachStateSays) {
    OpenLink();
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(kZeros)});
    ExpectDeviceReceived(kZeros);
    AdvanceAndUpdate(300);
    EXPECT_EQ(link.GetState(), LinkState::Initializing);
    AdvanceAndUpdate(1);
    EXPECT_EQ(link.GetState(), LinkState::Handshake);

    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(Bytes("R"))});
    ExpectDeviceReceived(Bytes("R"));
    AdvanceAndUpdate(1000);
    EXPECT_EQ(link.GetState(), LinkState::Handshake);
    // The handshake has used its whole 1000 ms here, and an answer read in that last millisecond
    // still counts. The update that finds it only changes the state; "V" waits for the next one.
    DeviceSends("OK");
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::SelfTest);

    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(Bytes("V"))});
    ExpectDeviceReceived(Bytes("V"));
    AdvanceAndUpdate(1000);
    EXPECT_EQ(link.GetState(), LinkState::SelfTest);
    DeviceSends("A277");
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Received("A277")});
    EXPECT_EQ(link.GetState(), LinkState::EnteringSamplerMode);
    EXPECT_EQ(link.GetVersion(), "A277");

    // The sampler command is held back until 301 ms after the state was entered, unlike "R" and
    // "V", which go out on the first update.
    EXPECT_EQ(AdvanceAndUpdate(300), LinkEvents{});
    EXPECT_EQ(AdvanceAndUpdate(1), LinkEvents{Sent(Bytes("S"))});
    ExpectDeviceReceived(Bytes("S"));
    DeviceSends("S77");
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::FinalConfiguration);
    EXPECT_EQ(link.GetSamplerVersion(), "S77");
    EXPECT_TRUE(link.IsCodeDevice());

    // The final configuration is a chain of waits, each counted from the step before: five steps
    // of 251 ms, of which the last two send nothing, then 301 ms before Ready. That makes 5 * 251
    // + 301 = 1556 ms in all.
    EXPECT_EQ(AdvanceAndUpdate(250), LinkEvents{});
    EXPECT_EQ(AdvanceAndUpdate(1), LinkEvents{Sent({0x05, 0x00})});
    EXPECT_EQ(AdvanceAndUpdate(251), LinkEvents{Sent(Bytes("$"))});
    EXPECT_EQ(AdvanceAndUpdate(251), LinkEvents{Sent(Bytes("%"))});
    ExpectDeviceReceived({0x05, 0x00, '$', '%'});
    EXPECT_EQ(AdvanceAndUpdate(251), LinkEvents{});
    EXPECT_EQ(AdvanceAndUpdate(251), LinkEvents{});
    EXPECT_EQ(AdvanceAndUpdate(300), LinkEvents{});
    EXPECT_EQ(link.GetState(), LinkState::FinalConfiguration);
    EXPECT_EQ(AdvanceAndUpdate(1), LinkEvents{RawSamplingModeEntered{}});
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_EQ(link.GetCondition(), LinkCondition::Ok);

    // Every byte in order of its passing: D D, P 1, then what was sent and received.
    std::vector<uint8_t> expected = {'D', 'D', 'P', 1};
    // Puts the tag before every single byte, so "OK" received becomes R O R K.
    auto add = [&](uint8_t tag, const std::vector<uint8_t>& values) {
        for (uint8_t value : values) {
            expected.push_back(tag);
            expected.push_back(value);
        }
    };
    add('S', kZeros);
    add('S', Bytes("R"));
    add('R', Bytes("OK"));
    add('S', Bytes("V"));
    add('R', Bytes("A277"));
    add('S', Bytes("S"));
    add('R', Bytes("S77"));
    add('S', {0x05, 0x00, '$', '%'});
    EXPECT_EQ(link.GetTrafficLog(), expected);
}

struct Identification {
    const char* version;
    const char* samplerVersion;
    bool codeDevice;
};

TEST_F(LinkTest, OnlyA277WithS77IsACodeDeviceAndAPulseDeviceNeverGetsTheDollar) {
    const Identification cases[] = {
        {"A277", "S77", true},
        {"A277", "S78", false},
        {"V123", "S77", false},
        {"V277", "S01", false},
    };
    // One link serves all rows, so each bring-up starts from the Ready state the row before left
    // behind.
    for (const Identification& device : cases) {
        SCOPED_TRACE(std::string(device.version) + " " + device.samplerVersion);
        const LinkEvents told = BringToReady(device.version, device.samplerVersion);
        EXPECT_EQ(link.GetVersion(), device.version);
        EXPECT_EQ(link.GetSamplerVersion(), device.samplerVersion);
        EXPECT_EQ(link.IsCodeDevice(), device.codeDevice);
        LinkEvents refused;
        // The bring-up tells much more than this, so only the refusals are kept. A pulse device
        // must give exactly one and a code device none.
        std::copy_if(told.begin(), told.end(), std::back_inserter(refused),
                     [](const LinkEvent& e) { return std::holds_alternative<DollarRefused>(e); });
        EXPECT_EQ(refused,
                  device.codeDevice ? LinkEvents{} : LinkEvents{DollarRefused{Bytes("$")}});
    }
}

TEST_F(LinkTest, HandshakeFindsOkSplitOverTwoReadsButNotAcrossOtherBytes) {
    BringUpTo(LinkState::Handshake);
    AdvanceAndUpdate(0);  // "R"
    // The bytes so far read "OxKxO": the first O is parted from its K by an x. Only the last O,
    // directly followed by the K of the next read, completes the answer.
    for (const char* chunk : {"O", "xK", "xO"}) {
        DeviceSends(chunk);
        AdvanceAndUpdate(0);
        EXPECT_EQ(link.GetState(), LinkState::Handshake) << chunk;
    }
    DeviceSends("K");
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::SelfTest);
}

TEST_F(LinkTest, WhatTheDeviceSaysDuringInitializingIsReadByHandshake) {
    OpenLink();
    AdvanceAndUpdate(0);
    DeviceSends("OK");
    AdvanceAndUpdate(300);
    EXPECT_TRUE(Logged('R').empty());  // nothing is read while initializing
    AdvanceAndUpdate(1);
    // One update both sends "R" and finds the "OK" that was already waiting, so the answer may be
    // older than the question. The handshake's reply is logged but not told as a Received event.
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Sent(Bytes("R"))});
    EXPECT_EQ(link.GetState(), LinkState::SelfTest);
    EXPECT_EQ(Logged('S'), (std::vector<uint8_t>{0, 0, 0, 0, 0, 'R'}));
}

TEST_F(LinkTest, HandshakeTimesOutAndTheErrorStaysWhateverComes) {
    BringUpTo(LinkState::Handshake);
    AdvanceAndUpdate(0);  // "R"
    AdvanceAndUpdate(1001);
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::InitializationTimeOut);

    // Taken after the time-out, to show that the disconnect request below adds no closing zeros in
    // the error state. The waiting "OK" is not even read.
    const std::vector<uint8_t> sent = Logged('S');
    DeviceSends("OK");
    AdvanceAndUpdate(0);
    link.RequestDisconnect();
    AdvanceAndUpdate(400);
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(Logged('S'), sent);
    EXPECT_TRUE(Logged('R').empty());

    // This replaces the condition but not the state; Reset is what leads out of the error.
    link.ReportDeviceNotFound();
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::IrDeviceNotFound);

    link.Reset();
    EXPECT_EQ(link.GetState(), LinkState::Disconnected);
    EXPECT_EQ(link.GetCondition(), LinkCondition::Ok);
}

TEST_F(LinkTest, SelfTestFindsTheFirstVersionAfterStrayBytesAcrossReads) {
    BringUpTo(LinkState::SelfTest);
    AdvanceAndUpdate(0);  // "V"
    // Together the two reads make "xxA2771V123". The search takes A277 at the first place that
    // fits and ignores both the digit after it and the later V123.
    DeviceSends("xxA2");
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Received("xxA2")});
    EXPECT_EQ(link.GetState(), LinkState::SelfTest);
    DeviceSends("771V123");
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::EnteringSamplerMode);
    EXPECT_EQ(link.GetVersion(), "A277");
}

TEST_F(LinkTest, SelfTestTimesOutWhenNoLetterIsFollowedByThreeDigits) {
    BringUpTo(LinkState::SelfTest);
    AdvanceAndUpdate(0);  // "V"
    // V12x and A27B each lack a third digit. B999 has all three and is still not taken as a
    // version, so the letter matters too. None of these bytes puts the time-out off.
    DeviceSends("V12xA27B999");
    AdvanceAndUpdate(1000);
    EXPECT_EQ(link.GetState(), LinkState::SelfTest);
    AdvanceAndUpdate(1);
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::InitializationTimeOut);
    EXPECT_EQ(link.GetVersion(), "");
}

TEST_F(LinkTest, SamplerModeKeepsOnlyTheNewestBytesOfNoiseAndFindsTheVersionAcrossReads) {
    BringUpTo(LinkState::EnteringSamplerMode, AnswersOf(TestDevice::Pulse));

    // The device chatters before "S" has gone out; it is read all the same.
    for (int burst = 0; burst < 3; ++burst) {
        DeviceSends(std::string(3000, 'x'));
        AdvanceAndUpdate(0);
    }
    EXPECT_LE(link.GetReceivedSize(), kMaxReceivedBytes);
    // This half of the answer comes before the question. It has to survive in the buffer, behind
    // 9000 bytes of noise, until the "1" completes it more than a second later.
    DeviceSends("S0");
    AdvanceAndUpdate(300);
    EXPECT_EQ(Logged('S').back(), 'V');  // "S" not sent yet
    AdvanceAndUpdate(1);
    EXPECT_EQ(Logged('S').back(), 'S');
    // The second allowed for the answer runs from the sending of "S", not from the entry into the
    // state, which is already 301 ms old by then.
    AdvanceAndUpdate(1000);
    EXPECT_EQ(link.GetState(), LinkState::EnteringSamplerMode);
    DeviceSends("1");
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::FinalConfiguration);
    EXPECT_EQ(link.GetSamplerVersion(), "S01");
}

// Each step of the bring-up that asks the device something gives it a second: the reset's
// "OK", the version, and the sampler version after "S" (a device that answers the first two
// but not the third must not hold the port scan). The link says which step went unanswered.
TEST_F(LinkTest, EachQuestionOfTheBringUpTimesOutAfterASecondNamingItsStep) {
    struct Case {
        LinkState step;
        int64_t askedAfterMs;  // when its command goes out after the state is entered
    };
    // In the sampler step the time-out therefore falls 301 + 1001 = 1302 ms after the state is
    // entered, and in the other two after 1001 ms.
    for (const Case c : {Case{LinkState::Handshake, 0}, Case{LinkState::SelfTest, 0},
                         Case{LinkState::EnteringSamplerMode, 301}}) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // The round before ended in the error state, which has to be cleared before the next
        // bring-up.
        link.Reset();
        BringUpTo(c.step, AnswersOf(TestDevice::Code));
        AdvanceAndUpdate(c.askedAfterMs);
        // An answer that does not fit neither ends the wait nor extends it.
        DeviceSends("xyz");
        AdvanceAndUpdate(1000);
        EXPECT_EQ(link.GetState(), c.step);
        AdvanceAndUpdate(1);
        EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
        EXPECT_EQ(link.GetCondition(), LinkCondition::InitializationTimeOut);
        EXPECT_EQ(link.UnansweredStep(), c.step);
    }
    link.Reset();
    // Disconnected stands for no step having gone unanswered.
    EXPECT_EQ(link.UnansweredStep(), LinkState::Disconnected);
}

TEST_F(LinkTest, ReadyDumpsAndRecordsWhatTheDeviceSays) {
    BringToReady("A277", "S77");
    DeviceSends("OK");
    EXPECT_EQ(AdvanceAndUpdate(0), LinkEvents{Received("OK")});
    const std::vector<uint8_t> received = Logged('R');
    // The log also holds the replies of the bring-up, so only its last two bytes are compared.
    EXPECT_EQ(std::vector<uint8_t>(received.end() - 2, received.end()), Bytes("OK"));
}

}  // namespace
