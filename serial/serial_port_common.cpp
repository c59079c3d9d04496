// What SerialPort does the same way on every system: its settings, the control-line pulse as
// steps on the program clock, and the output queue with its deadlines. The platform files make
// and end the port (their Handle is theirs alone), open and close the device, set one control
// line, hand bytes to the system and tell its backlog.
#include <algorithm>

#include "clock/clock.h"
#include "serial/serial_port.h"
#include "serial_output.h"

namespace {

constexpr int32_t kPulseSteps = 4;  // clear DTR, set DTR, clear RTS, set RTS
constexpr int32_t kPulseOver = kPulseSteps + 1;
int controlLinePulseMs = 200;

// The widest frame a byte can take: a start bit, 8 data bits, parity and 2 stop bits.
constexpr int64_t kBitsPerFrame = 12;
constexpr int64_t kTicksPerSecond = 1000 * kTwTicksPerMs;

int64_t WireTicks(uint64_t bytes, int32_t speed) {
    const int64_t bitsPerSecond = speed > 0 ? speed : 9600;
    return static_cast<int64_t>(bytes) * kBitsPerFrame * kTicksPerSecond / bitsPerSecond;
}

}  // namespace

void SerialPort::SetBaudRate(int rate) {
    baudRate = rate;
}

bool SerialPort::IsOpen() const {
    return handle != nullptr;
}

void SetControlLinePulseMs(int milliseconds) {
    controlLinePulseMs = milliseconds;
}

// The pulse: each step, then a wait of one step's length; step kPulseSteps is the end of the
// last wait. A step is due at least one step's length after the one before it really came.
void SerialPort::StartPulse() {
    pulseStepTicks = static_cast<int64_t>(controlLinePulseMs) * kTwTicksPerMs;
    pulseStep = 0;
    pulseStepTime = TwNow();
    AdvancePulse(pulseStepTime);
}

void SerialPort::AdvancePulse(int64_t now) {
    while (pulseStep <= kPulseSteps && now >= pulseStepTime) {
        if (pulseStep < kPulseSteps) {
            PerformPulseStep(pulseStep);
        }
        ++pulseStep;
        pulseStepTime = now + pulseStepTicks;
    }
    pulseStepDue.SetAt(pulseStep <= kPulseSteps ? pulseStepTime : 0);
}

bool SerialPort::IsOpening() const {
    return handle != nullptr && pulseStep <= kPulseSteps;
}

void SerialPort::Update() {
    if (!handle) {
        return;
    }
    const int64_t now = TwNow();
    if (IsOpening()) {
        AdvancePulse(now);
        if (IsOpening()) {
            return;
        }
    }
    if (!failure.empty()) {
        return;
    }
    HandOverQueued();
    CheckWriteDeadlines(now);
}

int64_t SerialPort::Write(int64_t count, const uint8_t* bytes) {
    if (!handle || count <= 0 || bytes == nullptr || !failure.empty()) {
        return 0;
    }
    Output& out = *output;
    if (out.queued.size() + static_cast<uint64_t>(count) > kMaxQueuedOutputBytes) {
        NoteStall();
        return 0;
    }
    // A packet has its time on the wire, after everything ahead of it, plus the margin; written
    // while the pulse runs, it starts when the pulse is over.
    int64_t start = TwNow();
    if (IsOpening()) {
        start = std::max(start, pulseStepTime + (kPulseSteps - pulseStep) * pulseStepTicks);
    }
    const uint64_t first = out.accepted;
    out.queued.insert(out.queued.end(), bytes, bytes + count);
    out.accepted += static_cast<uint64_t>(count);
    out.packets.push_back({out.accepted, start + WireTicks(out.accepted - out.gone, lineSpeed) +
                                             kStallMarginMs * kTwTicksPerMs});
    KeepWriteDeadline();
    if (!IsOpening()) {
        HandOverQueued();
        CheckWriteDeadlines(TwNow());  // most packets are out at once: no deadline to keep
    }
    if (!failure.empty() && !stalled) {
        // The device went away on the way: only what the system took of this packet went.
        const uint64_t went = out.handed > first ? out.handed - first : 0;
        ForgetOutput();
        return static_cast<int64_t>(std::min<uint64_t>(went, static_cast<uint64_t>(count)));
    }
    return count;
}

void SerialPort::Flush() {
    if (handle && !IsOpening() && failure.empty()) {
        HandOverQueued();
        CheckWriteDeadlines(TwNow());
    }
}

size_t SerialPort::QueuedOutputBytes() const {
    return output->queued.size();
}

void SerialPort::CheckWriteDeadlines(int64_t now) {
    Output& out = *output;
    if (out.packets.empty()) {
        return;
    }
    const int64_t backlog = SystemOutputBacklog();
    const uint64_t inSystem =
        std::min<uint64_t>(backlog > 0 ? static_cast<uint64_t>(backlog) : 0, out.handed);
    out.gone = std::max(out.gone, out.handed - inSystem);
    while (!out.packets.empty() && out.packets.front().end <= out.gone) {
        out.packets.pop_front();
    }
    if (!out.packets.empty() && now > out.packets.front().deadline) {
        NoteStall();
    }
    KeepWriteDeadline();
}

void SerialPort::KeepWriteDeadline() {
    const Output& out = *output;
    writeDeadline.SetAt(failure.empty() && !out.packets.empty() ? out.packets.front().deadline + 1
                                                                : 0);
}

void SerialPort::NoteFailure(const std::string& what) {
    if (failure.empty()) {
        failure = what;
    }
    writeDeadline.Clear();  // a failed device's output is given up on
}

void SerialPort::NoteStall() {
    if (failure.empty()) {
        stalled = true;
        failure = "it stopped taking bytes";
    }
    writeDeadline.Clear();
}

void SerialPort::ForgetOutput() {
    *output = Output{};
    writeDeadline.Clear();
}

void SerialPort::ForgetLineState() {
    ForgetOutput();
    pulseStep = kPulseOver;
    pulseStepDue.Clear();
    failure.clear();
    stalled = false;
}
