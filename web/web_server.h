// The HTTP and WebSocket transport (Boost.Beast on Asio) around WebHandlers: every connection
// read and written asynchronously on one thread of the server's own, its limits, the event
// stream and the live keys' WebSocket. Beast and Asio stay inside web_server.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "web/web_access.h"
#include "web/web_bridge.h"
#include "web/web_handlers.h"

// One request read from `bytes` as the server reads it off a connection (its parser, its
// bounds, the target's decoding), for the fuzz harness: `refusal` is the status the server
// would answer with instead (400, 413, 431), `complete` false when more bytes were needed.
struct ParsedWebRequest {
    int refusal = 0;
    bool complete = false;
    WebRequest request;
};
ParsedWebRequest ParseWebRequest(std::string_view bytes);

// Why the web panel cannot listen on `address`:`port`, from the errno of the bind (`error`;
// kNoSuchAddress when the address is none of this machine's or cannot be resolved), naming
// the fix where there is one: "cannot listen on 0.0.0.0:80: permission denied: ports below
// 1024 need root; use 8077".
constexpr int kNoSuchAddress = -1;
std::string ListenFailureText(const std::string& address, int port, int error);

class WebServer {
  public:
    // Event streams open at once; connections at once (past it the one that has waited
    // longest for its request's header is dropped, so a flood cannot keep the owner out).
    static constexpr int kMaxStreams = 4;
    static constexpr int kMaxConnections = 400;
    // The most a request's header may take, and the most a WebSocket frame may hold.
    static constexpr size_t kMaxHeaderBytes = 16 * 1024;
    static constexpr size_t kMaxFrameBytes = 4 * 1024;

    // `tokenDirectory`: where the token file is watched (empty: the token is fixed).
    WebServer(WebBridge& bridge, const std::string& token, WebAccessRules rules = {},
              const std::string& tokenDirectory = "");
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds (port 0: any free one) and serves on a thread of its own; the port, or -1 with
    // `error` said.
    int Listen(const std::string& address, int port, std::string& error);
    // Returns at once whatever the clients do: every connection is dropped, each live-keys
    // page gets its PageGone, the bridge closes.
    void Stop();
    WebHandlers& Handlers();
    // Before Listen: each live-keys frame carries the moment it was read (the benchmark's
    // record of the web's path), taken as the read completes.
    void StampFrameReads();

    struct Impl;  // the transport's own, in web_server.cpp

  private:
    std::unique_ptr<Impl> impl;
};
