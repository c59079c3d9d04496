// A link on a real pseudo-terminal, with the test playing the transceiver and driving the
// clock, on which the port's control-line pulse runs too.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "irlink/ir_link.h"
#include "irlink/link_events.h"
#include "support/event_recorder.h"
#include "support/pseudo_terminal.h"
#include "support/ready_link.h"

std::vector<uint8_t> Bytes(const std::string& text);
// Two press patterns of 30 characters, and the command a code device gets for one.
inline constexpr char kPatternA[] = "101010110110101001001001010101";
inline constexpr char kPatternB[] = "101010110101010101001001010101";
std::vector<uint8_t> CodePacket(const std::string& pattern);
// What the link tells, in order.
using LinkEvents = std::vector<LinkEvent>;
// What `action` made the link tell.
LinkEvents LinkEventsOf(const std::function<void()>& action);
// A command the port took whole, and bytes the device sent.
LinkEvent Sent(const std::vector<uint8_t>& bytes);
LinkEvent Received(const std::string& text);

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the link on the pseudo-terminal (port 1) and lets the port's pulse pass; returns
    // what the open and the pulse told.
    LinkEvents OpenLink();
    // Lets `ms` milliseconds pass on the driven clock, then runs one Update; returns what the
    // Update told.
    LinkEvents AdvanceAndUpdate(int64_t ms);
    void DeviceSends(const std::string& text);
    // The bytes the link wrote reach the device (checked with a bounded real-time wait).
    void ExpectDeviceReceived(const std::vector<uint8_t>& expected);
    // The values of the traffic log's records with this tag, in order.
    std::vector<uint8_t> Logged(uint8_t tag) const;
    // Opens the link and brings it up until it has just entered `target` (nothing of that
    // state has run yet), the device answering with `answers`.
    void BringUpTo(LinkState target, const DeviceAnswers& answers = AnswersOf(TestDevice::Code));
    // From a fresh OpenLink to Ready, the device answering with these identification texts.
    // Returns what the bring-up told after the open.
    LinkEvents BringToReady(const std::string& version, const std::string& samplerVersion);

    PseudoTerminal pty;
    IrLink link;
};
