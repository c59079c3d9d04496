/*
 * Passes calls one way and state the other between the application's loop and whoever talks to a
 * browser, with one mutex over both. A posted call makes an eventfd readable, so the loop can
 * sleep on that handle and then drain the queue; a published state raises a version number and
 * wakes those waiting for a newer one. Closing refuses further posts and lets the waiters return
 * at once.
 */
#include "web/web_bridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

WebBridge::WebBridge() : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WebBridge::~WebBridge() {
    if (wakeFd >= 0) {
        close(wakeFd);
    }
}

bool WebBridge::Post(WebCall call) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (closed) {
            return false;
        }
        const auto isText = [](const WebCall& queued) {
            const auto* command = std::get_if<AppCommand>(&queued);
            return command != nullptr && std::holds_alternative<Commands::TypeText>(*command);
        };
        // A new text replaces one still queued and goes to the back, so at most one waits; this
        // works even when the queue is full.
        const auto waiting =
            isText(call) ? std::find_if(calls.begin(), calls.end(), isText) : calls.end();
        if (waiting != calls.end()) {
            calls.erase(waiting);
            ++replacedTexts;
        } else if (calls.size() >= kMaxQueuedCalls) {
            return false;
        }
        calls.push_back(std::move(call));
    }
    const uint64_t one = 1;
    // A full counter still wakes the loop; nothing is lost when this write fails.
    [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
    return true;
}

int WebBridge::TakeReplacedTexts() {
    const std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(replacedTexts, 0);
}

std::pair<uint64_t, WebState> WebBridge::State() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return {version, state};
}

std::pair<uint64_t, WebState> WebBridge::WaitForState(uint64_t seenVersion,
                                                      std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, timeout, [&] { return closed || version > seenVersion; });
    return {version, state};
}

bool WebBridge::Closed() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return closed;
}

std::vector<WebCall> WebBridge::TakeCalls() {
    // The counter is reset before the queue is emptied. A call posted in between leaves the handle
    // set and costs at most an empty turn; the other order could swallow its wake-up.
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(wakeFd, &count, sizeof count);
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<WebCall> taken(std::make_move_iterator(calls.begin()),
                               std::make_move_iterator(calls.end()));
    calls.clear();
    return taken;
}

void WebBridge::Publish(const WebState& next) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Version 0 means nothing was published yet, so the first state goes out even when it
        // equals a default one.
        if (version != 0 && next == state) {
            return;
        }
        state = next;
        ++version;
    }
    changed.notify_all();
}

void WebBridge::Close() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }
    changed.notify_all();
}
