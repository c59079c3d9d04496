// The link's waits and time-outs, in milliseconds (irlink/ only). Each is a "more than N ms"
// bound on the time since the state was entered or its timer restarted: ir_link_update.cpp
// tests them, ir_link_deadline.cpp says when each first holds.
#pragma once

#include <cstdint>

// Initializing: after the five zero bytes, the device's time to settle before "R".
constexpr int64_t kResetSettleMs = 300;
// Handshake, SelfTest and EnteringSamplerMode: how long the "OK", the version and the sampler
// version may take.
constexpr int64_t kReplyTimeOutMs = 1000;
// EnteringSamplerMode: the pause before "S".
constexpr int64_t kSamplerModeDelayMs = 300;
// FinalConfiguration: the pause before each of its commands, and after the last before Ready.
constexpr int64_t kConfigurationStepMs = 250;
constexpr int64_t kConfigurationDoneMs = 300;
// ClosingConnection: "R" again while the device has not answered.
constexpr int64_t kClosingRepeatMs = 300;
// Missed confirmations after the first are said together, at most this often (at least this
// long apart, unlike the bounds above).
constexpr int64_t kMissReportEveryMs = 1000;
