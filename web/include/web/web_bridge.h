// The one meeting point of the web server's threads and the loop's: requests go to the loop as
// queued calls, with a wake-up on a descriptor the loop's wait watches; the state comes back as
// the copy the loop last published. Nothing else crosses between the threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "app/app_commands.h"
#include "web/web_state.h"

namespace WebCalls {
// The bytes the panel's SAVE button writes to comlog.bin, handed back through `reply`.
struct ReadTrafficLog {
    std::shared_ptr<std::promise<std::vector<uint8_t>>> reply;
};
// One text frame of the live-keys connection `page`, as it came.
struct PageInput {
    uint64_t page;
    std::string frame;
    // When the server's thread had read it (the program clock's ticks, CLOCK_MONOTONIC); 0
    // unless the server was asked to stamp the frames it reads.
    int64_t readAt = 0;
};
// The live-keys connection `page` closed, failed or was dropped by the server.
struct PageGone {
    uint64_t page;
};
}  // namespace WebCalls

using WebCall =
    std::variant<AppCommand, WebCalls::ReadTrafficLog, WebCalls::PageInput, WebCalls::PageGone>;

class WebBridge {
  public:
    // Calls waiting for the loop beyond this many are refused (the loop is stuck or flooded).
    static constexpr size_t kMaxQueuedCalls = 64;

    WebBridge();
    ~WebBridge();
    WebBridge(const WebBridge&) = delete;
    WebBridge& operator=(const WebBridge&) = delete;

    // Server side. False when the queue is full or the bridge is closed; a PageGone is queued
    // whenever the bridge is open, full or not, so that a page's keys are always let go. A text
    // to type takes the place of one still waiting here (at most one waits; the loop types the
    // newest).
    bool Post(WebCall call);
    // Called on the loop's thread after each new state or frame for a page (the server wakes
    // its streams and pages); set before the loop publishes.
    void OnPublish(std::function<void()> listener);
    // The frames the loop asked to send, in order, with their pages.
    std::vector<std::pair<uint64_t, std::string>> TakePageFrames();
    // The last state published, with its version (0 before the first).
    std::pair<uint64_t, WebState> State() const;
    // Waits until a state newer than `seenVersion` is published, the bridge closes or `timeout`
    // passes; returns the state then.
    std::pair<uint64_t, WebState> WaitForState(uint64_t seenVersion,
                                               std::chrono::milliseconds timeout) const;
    bool Closed() const;

    // Loop side. Every call queued, in order; empties the wake-up descriptor.
    std::vector<WebCall> TakeCalls();
    // How many texts were replaced while waiting since the last call.
    int TakeReplacedTexts();
    // A state that differs from the last one becomes the next version.
    void Publish(const WebState& state);
    // A text frame for the live-keys page `page`, sent by the server's thread (dropped when the
    // page is gone, or past kMaxQueuedCalls waiting).
    void SendToPage(uint64_t page, std::string frame);
    // Ends every wait and refuses further calls (the server is stopping).
    void Close();
    // Readable while calls wait: for the loop's wait (-1 where there is none).
    int WakeHandle() const { return wakeFd; }

  private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<WebCall> calls;
    std::deque<std::pair<uint64_t, std::string>> pageFrames;
    WebState state;
    uint64_t version = 0;
    int replacedTexts = 0;
    bool closed = false;
    int wakeFd = -1;
    std::function<void()> published;
};
