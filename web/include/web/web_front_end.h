// The web front end: the control panel as a page served over HTTP (--web), for a box with no
// screen and for the desktop alike. The server runs on threads of its own; each turn this front
// end hands the loop what the page asked for (the panel's own commands) and gives the page a
// copy of the application's state. The server never touches the application.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_events.h"
#include "app/console_sink.h"
#include "app/front_end.h"
#include "clock/loop_timer.h"
#include "events/event_channel.h"
#include "headless/headless_events.h"
#include "irlink/link_events.h"
#include "web/web_bridge.h"

class KeyboardEmulatorApp;
class SavedTexts;
class WebLiveKeys;
class WebServer;

struct WebPanelOptions {
    std::string address = "127.0.0.1";
    int port = 0;                      // 0: any free port (tests)
    std::string stateDirectory;        // where the token is kept; empty: StateDirectory()
    std::vector<std::string> hosts;    // --web-host: names it answers to beyond its own
    std::vector<std::string> origins;  // --web-origin: origins beyond the page's that may change
    // The login link, with its secret, on the console at start (a terminal's only).
    bool loginLinkOnConsole = false;
    // With a path (FM77AV_FRAME_TIMES, for the benchmark): when the server's thread read each
    // live-keys frame, a line "<ms>" each by the clock of the send times, written after the
    // turn's port write.
    std::string frameTimesPath;
};

class WebFrontEnd : public FrontEnd {
  public:
    explicit WebFrontEnd(WebPanelOptions options);
    ~WebFrontEnd() override;

    // Loads or makes the token, binds the address and starts serving; says on the console
    // where the page is and how to log in, or why it cannot be served. False when the address
    // cannot be served; a token file that cannot be had leaves the panel off (said) and true,
    // so that the rest of the program goes on.
    bool Start();
    bool Serving() const { return server != nullptr; }
    // Stops serving: the page's streams end, the threads are joined.
    void Stop();

    void TakeInput(KeyboardEmulatorApp& app) override;
    void Show(KeyboardEmulatorApp& app) override;
    void AddWaitSources(std::vector<FrontEndWaitSource>& sources) const override;
    // When a page holding keys is taken as gone for its silence.

    int Port() const { return boundPort; }
    const std::string& Token() const { return token; }
    WebBridge& Bridge() { return bridge; }

  private:
    WebPanelOptions options;
    WebBridge bridge;
    std::unique_ptr<WebServer> server;
    std::unique_ptr<WebLiveKeys> liveKeys;
    std::unique_ptr<SavedTexts> savedTexts;
    std::string token;
    int boundPort = 0;
    std::string notice;
    int64_t noticeCount = 0;
    // The application's word on how the last typing ended.
    std::optional<AppEvents::TypingEnded> lastEnded;
    // When a page holding keys falls silent.
    LoopTimer liveKeysSilence;
    // The transceiver went away and has not come back.
    bool deviceLost = false;
    // The typing's progress last seen while it ran.
    WebState lastTyping;
    EventChannel<AppEvent>::Subscription events;
    EventChannel<LinkEvent>::Subscription linkEvents;
    // The kernel keyboards open, as their front end says (--headless).
    std::vector<WebState::Keyboard> keyboards;
    EventChannel<HeadlessEvent>::Subscription keyboardEvents;
    // The console's last lines, as the console sink makes them (no traffic lines, and not the
    // token of the login link).
    static constexpr size_t kConsoleLines = 50;
    std::deque<std::string> consoleLines;
    std::unique_ptr<ConsoleSink> consoleTap;
    // The read times of the frames taken this turn, written out in Show (after the wire).
    FILE* frameTimes = nullptr;
    std::vector<int64_t> frameReads;
};
