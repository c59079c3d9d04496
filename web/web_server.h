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

// Why the web panel cannot listen on `address`:`port`, from the errno of the bind (`error`;
// kNoSuchAddress when the address is none of this machine's or cannot be resolved), naming
// the fix where there is one: "cannot listen on 0.0.0.0:80: permission denied: ports below
// 1024 need root; use 8077".
constexpr int kNoSuchAddress = -1;
std::string ListenFailureText(const std::string& address, int port, int error);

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

  private:
    WebBridge& bridge;
    WebHandlers handlers;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<int> streams{0};
};
