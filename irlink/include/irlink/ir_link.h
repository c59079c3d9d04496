// The link to the infrared transceiver: brings it from reset to ready over the serial port,
// sends key codes (packed codes or pulse trains) and closes it in an orderly way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clock/loop_timer.h"
#include "irlink/ir_encoding.h"
#include "irlink/traffic_log.h"
#include "irlink/traffic_report_limit.h"
#include "serial/serial_port.h"

enum class LinkState : int32_t {
    Disconnected = 0,
    Initializing = 1,
    Handshake = 2,
    SelfTest = 3,
    EnteringSamplerMode = 4,
    FinalConfiguration = 5,
    Ready = 6,
    TransmittingPulses = 8,
    AwaitingConfirmation = 9,
    ClosingConnection = 10,
    Closed = 11,
    DeviceIoError = 12,
};

// Whether the link takes key codes in `state`: Ready, or busy with one (a pulse train going
// out, a code awaiting its confirmation) and Ready again within a stroke. Only then can a key,
// a release or the closing exchange reach the device.
constexpr bool LinkTakesKeys(LinkState state) {
    return state == LinkState::Ready || state == LinkState::TransmittingPulses ||
           state == LinkState::AwaitingConfirmation;
}

enum class LinkCondition : int32_t {
    Ok = 0,
    InitializationTimeOut = 1,
    PacketSendFailure = 2,
    IrDeviceNotFound = 3,
};

class IrLink {
  public:
    IrLink();
    ~IrLink();

    bool Open(int portNumber);
    void Close();
    void Reset();
    // One step of the state machine. What it waits for by the clock (a state's step or
    // time-out, a closing repeat, a count of missed confirmations or of traffic not reported,
    // and the port's pulse steps and write deadlines) is kept in LoopTimers, so the loop wakes
    // for it; otherwise only the device's bytes move it on.
    void Update();

    LinkState GetState() const { return state; }
    LinkCondition GetCondition() const { return condition; }
    // With InitializationTimeOut, the bring-up's step the device did not answer: Handshake (the
    // reset), SelfTest (the version query) or EnteringSamplerMode (the sampler command).
    LinkState UnansweredStep() const { return unansweredStep; }
    std::string GetVersion() const;
    std::string GetSamplerVersion() const;
    bool IsCodeDevice() const { return codeDevice; }
    uint64_t GetPendingSize() const { return pendingBytes.size(); }
    // Reply bytes kept for the searches of the current state (bounded by kMaxReceivedBytes).
    uint64_t GetReceivedSize() const { return received.size(); }
    void ReportDeviceNotFound();
    // Begins the orderly close. A code on its way (a pulse train about to go out, a code
    // awaiting its confirmation, with the one staged behind it) is let through first, so the
    // last key events reach the device before it is reset.
    void RequestDisconnect();
    // The close asked for is over: the device confirmed it (Closed), or it can no longer be
    // reached (DeviceIoError), so nothing more can be said to it and the program may end.
    bool HasFinishedClosing() const;
    // The device hung up, went away or stopped taking bytes: the link is in DeviceIoError and
    // no closing exchange can reach the device.
    bool IsDeviceGone() const { return deviceGone; }
    // Whether the loss of the device, and why, has been told (DeviceLost).
    bool HasSaidDeviceLost() const { return failureSaid; }
    // The port's control-line pulse is still running: the bring-up's first bytes wait for it.
    bool IsPortOpening() const { return port.IsOpening(); }

    // Whether a key code can be handed over now: the link is ready, or a code device awaits
    // the confirmation of the previous code and nothing is staged yet.
    bool CanTakeKeyCode() const;
    // Sends a 30-character press or release pattern in the form the device takes: packed into
    // a code command on a code device (staged while the previous code awaits its confirmation),
    // as a pulse train of its sampler form on a pulse device (written by the next Update).
    // Does nothing when CanTakeKeyCode() is false.
    void SendKeyCode(const IrCodePattern& pattern);
    // A pulse train just begun is written now rather than by the next Update, with nothing
    // before it: the loop writes a key before anything else of its turn.
    void WriteBegunTransmission();

    std::vector<uint8_t> GetTrafficLog() const { return trafficLog.GetTrafficLog(); }

    // What the main loop waits on for the device: the port's handle (-1 for none), whether
    // Update reads its bytes now (while it reads none, only a hang-up should wake the loop), and
    // whether output waits for the device to take it.
    struct WaitSource {
        intptr_t handle = -1;
        bool readable = false;
        bool writable = false;
    };
    WaitSource GetWaitSource() const;

    // Told of the bytes of every command as the system takes them (at once, unless the device
    // lags), so that the pacing can be checked by the program's own clock.
    using SendObserver = std::function<void(const uint8_t* bytes, int64_t count)>;
    void SetSendObserver(SendObserver observer) { sendObserver = std::move(observer); }

  private:
    void SendCode();
    bool StartTransmitting();
    void ChangeState(LinkState next);
    // The bring-up's current step went unanswered: DeviceIoError, InitializationTimeOut.
    void TimeOutUnanswered();
    void BeginClosing();
    void FlushStaleReadings();
    // Moves to DeviceIoError, telling why, once the port reports the device unusable.
    void NoticeDeviceFailure();
    void ConfirmationMissed();
    void ReportMissedConfirmations();
    void ReportReceived(const std::vector<uint8_t>& rx);
    void ReportTrafficHeldBack();
    void Send(size_t count, const uint8_t* bytes);
    std::vector<uint8_t> ReadAndLog();
    int64_t MillisecondsInState() const;
    void RestartTimer();
    // The state's entry is done: its wait begins now.
    void EntryDone();
    // The state's wait as a LoopTimer, from the state, its entry and its timer: set each time
    // one of those changes.
    void KeepStateDeadline();

    // One Update in each state with something to do.
    void UpdateInitializing();
    void UpdateHandshake();
    void UpdateSelfTest();
    void UpdateEnteringSamplerMode();
    void UpdateFinalConfiguration();
    void UpdateReady();
    void UpdateTransmittingPulses();
    void UpdateAwaitingConfirmation();
    void UpdateClosingConnection();

    // Reply searches over the chunk just read.
    void DetectOk(const std::vector<uint8_t>& rx, LinkState next);
    void DetectVersion(const std::vector<uint8_t>& rx);
    void DetectSamplerVersion(const std::vector<uint8_t>& rx);
    void KeepNewestReceived();

    LinkState state = LinkState::Disconnected;
    LinkCondition condition = LinkCondition::Ok;
    LinkState unansweredStep = LinkState::Disconnected;
    int32_t step = 0;
    bool entryDone = false;
    int64_t stateTime = 0;
    LoopTimer stateDue;
    TrafficLog trafficLog;
    char version[5] = {};
    char samplerVersion[4] = {};
    // Decided once, when the device has told both its versions.
    bool codeDevice = false;
    std::vector<uint8_t> pendingBytes;
    std::vector<uint8_t> received;
    SerialPort port;
    // When the closing exchange began: a device that never answers it is given up on.
    int64_t closingStartTime = 0;
    bool closeRequested = false;
    bool deviceGone = false;
    bool failureSaid = false;
    SendObserver sendObserver;
    // Codes the device did not confirm in time: the first is said at once, the later ones
    // counted and said at most once a second.
    int32_t missedConfirmations = 0;
    int32_t unreportedMisses = 0;
    int64_t missReportTime = 0;
    LoopTimer missReportDue;
    TrafficReportLimit trafficReportLimit;
};

// How long the closing exchange may wait for the device's "OK", how long a code may wait for
// its "C" (a code is well under 10 ms on the air; USB serial adapters add up to 16 ms each way),
// and how many reply bytes the searches keep between reads.
constexpr int64_t kClosingGiveUpMs = 3000;
constexpr int64_t kConfirmationWaitMs = 50;
constexpr size_t kMaxReceivedBytes = 4096;
