// The HTTP transport (cpp-httplib) around WebHandlers: its limits, its threads, the event
// stream.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "web/web_bridge.h"
#include "web/web_handlers.h"

namespace httplib {
class Server;
}

class WebServer {
  public:
    // Connections served at once; event streams (each holds one) at most kMaxStreams of them.
    static constexpr int kThreads = 8;
    static constexpr int kMaxStreams = 4;

    WebServer(WebBridge& bridge, const std::string& token);
    ~WebServer();

    // Binds (port 0: any free one) and serves on a thread of its own; the port, or -1 with
    // `error` said.
    int Listen(const std::string& address, int port, std::string& error);
    void Stop();
    WebHandlers& Handlers() { return handlers; }

  private:
    WebBridge& bridge;
    WebHandlers handlers;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<int> streams{0};
};
