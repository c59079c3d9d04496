#include "web_server.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <cstring>

// Asio of Boost 1.74 uses std::exchange without including <utility> under C++20.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using beast::error_code;
using Clock = std::chrono::steady_clock;

namespace {

// A request's header must be there this long after the connection opened or the last answer
// went (an idle kept-alive connection is closed then too); its body may take longer.
constexpr auto kHeaderTime = std::chrono::seconds(15);
constexpr auto kBodyTime = std::chrono::seconds(60);
constexpr auto kWriteTime = std::chrono::seconds(30);
// A comment on a quiet event stream tells a dead connection from a quiet one.
constexpr auto kStreamHeartbeat = std::chrono::seconds(15);
// After a refusal the rest of what the client sends is read and thrown away a while, so that
// closing does not reset the connection before the client has read the answer.
constexpr auto kDrainTime = std::chrono::seconds(2);
// The bytes an event stream may have waiting for a client that does not read.
constexpr size_t kMaxStreamBacklog = 256 * 1024;

// The wall clock's: sessions kept in a file count their 30 days across restarts.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The program clock's real time (CLOCK_MONOTONIC, in its 100 ns ticks), read on this thread:
// TwNow() is the loop's, which a test may drive.
int64_t MonotonicTicks() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           100;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// %XX decoded; '+' is a space in a query's names and values, not in a path.
std::string Decoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

void ParseQuery(std::string_view query, std::multimap<std::string, std::string>& into) {
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view item = query.substr(0, end);
        if (!item.empty()) {
            const size_t equals = item.find('=');
            into.emplace(Decoded(item.substr(0, equals), true),
                         equals == std::string_view::npos ? std::string()
                                                          : Decoded(item.substr(equals + 1), true));
        }
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
}

template <class Body>
void AddCommonHeaders(http::response<Body>& response) {
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.set("X-Frame-Options", "DENY");
    response.set("Content-Security-Policy",
                 "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
}

WebRequest RequestFrom(http::request<http::string_body>& from, const std::string& peer) {
    WebRequest request;
    request.method = std::string(from.method_string());
    const std::string_view target(from.target().data(), from.target().size());
    const size_t question = target.find('?');
    request.path = Decoded(target.substr(0, question), false);
    if (question != std::string_view::npos) {
        ParseQuery(target.substr(question + 1), request.query);
    }
    for (const auto& field : from) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(from.body());
    request.peer = peer;
    request.upgrade = websocket::is_upgrade(from);
    return request;
}

// What a parser's error is answered with (0: the connection just ends).
int RefusalOf(error_code error) {
    if (error == http::error::header_limit) {
        return 431;
    }
    if (error == http::error::body_limit) {
        return 413;
    }
    return error ? 400 : 0;
}

template <class Parser>
void SetBounds(Parser& parser) {
    parser.header_limit(WebServer::kMaxHeaderBytes);
    parser.body_limit(WebHandlers::kMaxTextBytes);
}

WebResponse JsonError(int status, const std::string& text) {
    WebResponse response;
    response.status = status;
    response.body = "{\"error\":" + JsonString(text) + "}\n";
    return response;
}

}  // namespace

// Every open connection, known to the server so that a flood can be thinned and Stop can
// drop them all. Lives on the server's thread only.
class Connection {
  public:
    explicit Connection(std::list<Connection*>& theRegistry) : registry(theRegistry) {
        place = registry.insert(registry.end(), this);
    }
    virtual ~Connection() { registry.erase(place); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual void Drop() = 0;
    // An event stream or a live-keys page: it ends when the token changes.
    virtual bool Lasting() const = 0;
    // Waiting for a request's header, since when: the first to go in a flood.
    bool waitingForHeader = false;
    Clock::time_point since = Clock::now();

  private:
    std::list<Connection*>& registry;
    std::list<Connection*>::iterator place;
};

class HttpSession;
class PageSession;

struct WebServer::Impl {
    Impl(WebBridge& theBridge, const std::string& token, WebAccessRules rules)
        : bridge(theBridge),
          handlers(theBridge, token, std::chrono::milliseconds(3000), std::move(rules)) {}

    void Accept();
    void WatchToken();
    void MakeRoom();
    void StateChanged();
    void PageEnded(uint64_t page);

    WebBridge& bridge;
    WebHandlers handlers;
    // Declared before the io_context so that they outlive the connections it destroys.
    std::list<Connection*> connections;
    std::set<HttpSession*> streams;
    std::set<uint64_t> openPages;
    std::map<uint64_t, PageSession*> pages;  // accepted, by number: where the loop's frames go
    uint64_t nextPage = 1;
    bool stopped = false;
    bool stampReads = false;  // set before the thread starts, read on it only
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer acceptPause{io};
    asio::steady_timer tokenWatch{io};
    uint64_t tokenGeneration = 0;
    std::thread thread;
};

// One live-keys page: each text frame goes to the loop as it came, and the loop hears once
// that the page is gone, whatever ends it.
class PageSession : public Connection, public std::enable_shared_from_this<PageSession> {
  public:
    PageSession(WebServer::Impl& theServer, beast::tcp_stream&& stream, uint64_t thePage)
        : Connection(theServer.connections),
          server(theServer),
          ws(std::move(stream)),
          page(thePage) {}
    ~PageSession() override {
        server.pages.erase(page);
        server.PageEnded(page);
    }

    // A frame from the loop; a page that does not read them is dropped.
    void Send(std::string frame) {
        if (outbox.size() >= WebBridge::kMaxQueuedCalls) {
            Drop();
            return;
        }
        outbox.push_back(std::move(frame));
        if (outbox.size() == 1) {
            WriteNext();
        }
    }

    void Start(const http::request<http::string_body>& request) {
        beast::get_lowest_layer(ws).expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = std::chrono::seconds(10);
        // The page sends a heartbeat several times a second; a ping finds a vanished one.
        timeout.idle_timeout = std::chrono::seconds(10);
        timeout.keep_alive_pings = true;
        ws.set_option(timeout);
        ws.read_message_max(WebServer::kMaxFrameBytes);
        // The page is gone once it says so, not only when the connection has ended after.
        ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::close) {
                Gone();
            }
        });
        server.openPages.insert(page);
        ws.async_accept(request, [self = shared_from_this()](error_code error) {
            if (error) {
                self->Gone();
                return;
            }
            self->server.pages[self->page] = self.get();
            self->Read();
        });
    }

    void Drop() override {
        Gone();
        error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
    bool Lasting() const override { return true; }

  private:
    void Read() {
        ws.async_read(buffer, [self = shared_from_this()](error_code error, size_t) {
            self->OnFrame(error);
        });
    }

    void OnFrame(error_code error) {
        // First thing, so that the record leaves out none of the program's own part.
        const int64_t readAt = server.stampReads ? MonotonicTicks() : 0;
        // A frame past the bound has been answered with 1009 by the stream itself.
        if (error) {
            Gone();
            return;
        }
        if (!ws.got_text()) {
            Close(websocket::close_code::unknown_data);
            return;
        }
        std::string frame = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        if (!server.bridge.Post(WebCalls::PageInput{page, std::move(frame), readAt})) {
            // A frame the loop never sees would leave a key held or lost: the page is gone.
            Close(websocket::close_code::try_again_later);
            return;
        }
        Read();
    }

    void Close(websocket::close_code code) {
        Gone();
        ws.async_close(code, [self = shared_from_this()](error_code) {});
    }

    void Gone() { server.PageEnded(page); }

    void WriteNext() {
        ws.text(true);
        ws.async_write(asio::buffer(outbox.front()),
                       [self = shared_from_this()](error_code error, size_t) {
                           if (error) {
                               self->Drop();
                               return;
                           }
                           self->outbox.pop_front();
                           if (!self->outbox.empty()) {
                               self->WriteNext();
                           }
                       });
    }

    WebServer::Impl& server;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    const uint64_t page;
    std::deque<std::string> outbox;
};

class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(WebServer::Impl& theServer, tcp::socket socket)
        : Connection(theServer.connections),
          server(theServer),
          stream(std::move(socket)),
          logTimer(server.io),
          heartbeat(server.io) {
        error_code ignored;
        peer = stream.socket().remote_endpoint(ignored).address().to_string();
    }
    ~HttpSession() override { EndStream(); }

    void Start() { ReadHeader(); }

    bool Lasting() const override { return streaming; }

    void Drop() override {
        EndStream();
        error_code ignored;
        stream.socket().close(ignored);
        logTimer.cancel();
        heartbeat.cancel();
    }

    // A new state was published: an event stream sends it.
    void StateChanged() {
        const auto [version, state] = server.bridge.State();
        if (version != seen) {
            seen = version;
            Send(WebEventText(state));
        }
    }

  private:
    void ReadHeader() {
        parser.emplace();
        SetBounds(*parser);
        waitingForHeader = true;
        since = Clock::now();
        stream.expires_after(kHeaderTime);
        http::async_read_header(
            stream, buffer, *parser,
            [self = shared_from_this()](error_code error, size_t) { self->OnHeader(error); });
    }

    void OnHeader(error_code error) {
        waitingForHeader = false;
        if (error == http::error::header_limit) {
            Refuse(JsonError(431, "The request's header is longer than 16 KiB"));
            return;
        }
        if (error == http::error::body_limit) {
            // Said before the body comes, to a client waiting for "100 Continue" too.
            Refuse(JsonError(413, "At most 1 MiB of text can be typed at once"));
            return;
        }
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::operation_aborted || error == asio::error::connection_reset) {
            Drop();
            return;
        }
        if (error) {
            Refuse(JsonError(400, "The request could not be read"));
            return;
        }
        if (websocket::is_upgrade(parser->get())) {
            Answer(parser->get());
            return;
        }
        const auto expect = parser->get().find(http::field::expect);
        if (expect != parser->get().end() && beast::iequals(expect->value(), "100-continue") &&
            !parser->is_done()) {
            auto proceed = std::make_shared<http::response<http::empty_body>>(
                http::status::continue_, parser->get().version());
            stream.expires_after(kWriteTime);
            http::async_write(stream, *proceed,
                              [self = shared_from_this(), proceed](error_code failed, size_t) {
                                  if (failed) {
                                      self->Drop();
                                      return;
                                  }
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        stream.expires_after(kBodyTime);
        http::async_read(
            stream, buffer, *parser, [self = shared_from_this()](error_code error, size_t) {
                if (error == http::error::body_limit) {
                    self->Refuse(JsonError(413, "At most 1 MiB of text can be typed at once"));
                } else if (error) {
                    // Cut short or timed out: nothing of it is done.
                    self->Drop();
                } else {
                    self->Answer(self->parser->get());
                }
            });
    }

    WebRequest RequestOf(http::request<http::string_body>& from) const {
        return RequestFrom(from, peer);
    }

    void Answer(http::request<http::string_body>& request) {
        const bool keepAlive = request.keep_alive();
        const unsigned version = request.version();
        const bool head = request.method() == http::verb::head;
        WebResponse answer = server.handlers.Begin(RequestOf(request), NowMs());
        if (answer.webSocket) {
            const uint64_t page = server.nextPage++;
            auto session = std::make_shared<PageSession>(server, std::move(stream), page);
            session->Start(request);
            return;
        }
        if (answer.eventStream) {
            StartStream(version);
            return;
        }
        if (answer.trafficLog) {
            WaitForLog(std::move(answer.trafficLog), Clock::now() + server.handlers.LogWait(),
                       version, keepAlive);
            return;
        }
        Write(std::move(answer), version, keepAlive, head);
    }

    // The loop answers a download on its own turn; the server goes on serving meanwhile.
    void WaitForLog(std::shared_ptr<std::future<std::vector<uint8_t>>> answer,
                    Clock::time_point deadline, unsigned version, bool keepAlive) {
        const bool ready = answer->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (ready || Clock::now() >= deadline) {
            Write(TrafficLogAnswer(*answer, ready), version, keepAlive, false);
            return;
        }
        logTimer.expires_after(std::chrono::milliseconds(5));
        logTimer.async_wait(
            [self = shared_from_this(), answer, deadline, version, keepAlive](error_code error) {
                if (!error) {
                    self->WaitForLog(answer, deadline, version, keepAlive);
                }
            });
    }

    void Write(WebResponse answer, unsigned version, bool keepAlive, bool head) {
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(answer.status), version);
        AddCommonHeaders(*response);
        response->set(http::field::content_type, answer.contentType);
        for (const auto& [name, value] : answer.headers) {
            // An answer's own policy replaces the common one.
            if (beast::iequals(name, "Content-Security-Policy")) {
                response->set(name, value);
            } else {
                response->insert(name, value);
            }
        }
        response->keep_alive(keepAlive);
        response->body() = std::move(answer.body);
        response->prepare_payload();
        if (head) {
            const size_t length = response->body().size();
            response->body().clear();
            response->content_length(length);
        }
        stream.expires_after(kWriteTime);
        // Header and body leave in one write.
        http::async_write(stream, *response,
                          [self = shared_from_this(), response](error_code error, size_t) {
                              if (error) {
                                  self->Drop();
                              } else if (!response->keep_alive()) {
                                  self->HangUp();
                              } else {
                                  self->ReadHeader();
                              }
                          });
    }

    // A refusal ends the connection: what it was sending is not read as a next request.
    void Refuse(WebResponse answer) {
        Write(std::move(answer), parser && parser->is_header_done() ? parser->get().version() : 11,
              false, false);
    }

    void HangUp() {
        error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        drainUntil = Clock::now() + kDrainTime;
        Drain();
    }

    void Drain() {
        stream.expires_at(drainUntil);
        stream.async_read_some(buffer.prepare(16 * 1024),
                               [self = shared_from_this()](error_code error, size_t) {
                                   self->buffer.consume(self->buffer.size());
                                   if (error) {
                                       self->Drop();
                                   } else {
                                       self->Drain();
                                   }
                               });
    }

    void StartStream(unsigned version) {
        if (server.streams.size() >= static_cast<size_t>(WebServer::kMaxStreams)) {
            Write(JsonError(503, "Too many pages open"), version, false, false);
            return;
        }
        streaming = true;
        server.streams.insert(this);
        http::response<http::empty_body> response{http::status::ok, version};
        AddCommonHeaders(response);
        response.set(http::field::content_type, "text/event-stream");
        response.set(http::field::cache_control, "no-store");
        response.chunked(true);
        http::response_serializer<http::empty_body> head{response};
        error_code error;
        // The header is small: written at once, the events follow as chunks.
        stream.expires_after(kWriteTime);
        http::write_header(stream.socket(), head, error);
        if (error) {
            Drop();
            return;
        }
        const auto [stateVersion, state] = server.bridge.State();
        seen = stateVersion;
        Send("retry: 2000\n\n" + (stateVersion != 0 ? WebEventText(state) : std::string()));
        WatchForClose();
        Beat();
    }

    // Nothing more comes from an event stream's client but its end: the slot frees at once.
    void WatchForClose() {
        stream.socket().async_read_some(asio::buffer(discard),
                                        [self = shared_from_this()](error_code error, size_t) {
                                            if (error) {
                                                self->Drop();
                                            } else {
                                                self->WatchForClose();
                                            }
                                        });
    }

    void Beat() {
        heartbeat.expires_after(kStreamHeartbeat);
        heartbeat.async_wait([self = shared_from_this()](error_code error) {
            if (!error && self->streaming) {
                self->Send(": still here\n\n");
                self->Beat();
            }
        });
    }

    void Send(std::string text) {
        if (!streaming) {
            return;
        }
        backlog += text.size();
        if (backlog > kMaxStreamBacklog) {
            Drop();
            return;
        }
        outbox.push_back(std::move(text));
        if (outbox.size() == 1) {
            WriteNext();
        }
    }

    void WriteNext() {
        stream.expires_after(kWriteTime);
        asio::async_write(stream, http::make_chunk(asio::buffer(outbox.front())),
                          [self = shared_from_this()](error_code error, size_t) {
                              if (error || !self->streaming) {
                                  self->Drop();
                                  return;
                              }
                              self->backlog -= self->outbox.front().size();
                              self->outbox.pop_front();
                              if (!self->outbox.empty()) {
                                  self->WriteNext();
                              }
                          });
    }

    void EndStream() {
        if (streaming) {
            streaming = false;
            server.streams.erase(this);
        }
    }

    WebServer::Impl& server;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::string peer;
    Clock::time_point drainUntil;
    asio::steady_timer logTimer;
    // The event stream's part.
    asio::steady_timer heartbeat;
    bool streaming = false;
    uint64_t seen = 0;
    std::deque<std::string> outbox;
    size_t backlog = 0;
    char discard[512] = {};
};

ParsedWebRequest ParseWebRequest(std::string_view bytes) {
    ParsedWebRequest parsed;
    http::request_parser<http::string_body> parser;
    SetBounds(parser);
    parser.eager(true);
    size_t used = 0;
    while (!parser.is_done()) {
        error_code error;
        const size_t taken =
            parser.put(asio::buffer(bytes.data() + used, bytes.size() - used), error);
        used += taken;
        // Out of bytes, or none taken from what is left: the request is not all there.
        if (error == http::error::need_more || (!error && taken == 0)) {
            return parsed;
        }
        if (error) {
            parsed.refusal = RefusalOf(error);
            return parsed;
        }
    }
    parsed.complete = true;
    parsed.request = RequestFrom(parser.get(), "192.0.2.1");
    return parsed;
}

void WebServer::Impl::Accept() {
    acceptor.async_accept([this](error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) {
            return;
        }
        if (error) {
            // Out of descriptors, say: try again shortly rather than spin.
            acceptPause.expires_after(std::chrono::milliseconds(100));
            acceptPause.async_wait([this](error_code waited) {
                if (!waited) {
                    Accept();
                }
            });
            return;
        }
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        MakeRoom();
        std::make_shared<HttpSession>(*this, std::move(socket))->Start();
        Accept();
    });
}

// A changed token ends every session: the streams and pages open with one end too, so that
// each page hears of it at once.
void WebServer::Impl::WatchToken() {
    tokenWatch.expires_after(std::chrono::seconds(1));
    tokenWatch.async_wait([this](error_code error) {
        if (error) {
            return;
        }
        const uint64_t generation = handlers.TokenGeneration(NowMs());
        if (generation != tokenGeneration) {
            tokenGeneration = generation;
            const std::vector<Connection*> open(connections.begin(), connections.end());
            for (Connection* connection : open) {
                if (connection->Lasting()) {
                    connection->Drop();
                }
            }
        }
        WatchToken();
    });
}

// At the bound, the connection that has waited longest for its request's header goes.
void WebServer::Impl::MakeRoom() {
    if (connections.size() < static_cast<size_t>(kMaxConnections)) {
        return;
    }
    Connection* oldest = nullptr;
    for (Connection* connection : connections) {
        if (connection->waitingForHeader &&
            (oldest == nullptr || connection->since < oldest->since)) {
            oldest = connection;
        }
    }
    if (oldest != nullptr) {
        oldest->Drop();
    }
}

void WebServer::Impl::StateChanged() {
    for (auto& [page, frame] : bridge.TakePageFrames()) {
        const auto found = pages.find(page);
        if (found != pages.end()) {
            found->second->Send(std::move(frame));
        }
    }
    // A copy: a stream that fails while sending leaves the set.
    const std::vector<HttpSession*> open(streams.begin(), streams.end());
    for (HttpSession* session : open) {
        if (streams.count(session) != 0) {
            session->StateChanged();
        }
    }
}

void WebServer::Impl::PageEnded(uint64_t page) {
    if (openPages.erase(page) != 0) {
        bridge.Post(WebCalls::PageGone{page});
    }
}

WebServer::WebServer(WebBridge& bridge, const std::string& token, WebAccessRules rules,
                     const std::string& tokenDirectory)
    : impl(std::make_unique<Impl>(bridge, token, std::move(rules))) {
    if (!tokenDirectory.empty()) {
        impl->handlers.WatchTokenFile(tokenDirectory);
    }
}

std::string ListenFailureText(const std::string& address, int port, int error) {
    std::string why;
    switch (error) {
        case EACCES:
        case EPERM:
            why = port < 1024 ? "permission denied: ports below 1024 need root; use 8077"
                              : "permission denied";
            break;
        case EADDRINUSE:
            why = "the port is in use by another program";
            break;
        case EADDRNOTAVAIL:
        case kNoSuchAddress:
            why = "no such address here";
            break;
        case 0:
            why = "in use, or no such address here";
            break;
        default:
            why = std::strerror(error);
            break;
    }
    return "cannot listen on " + address + ":" + std::to_string(port) + ": " + why;
}

WebServer::~WebServer() {
    Stop();
}

WebHandlers& WebServer::Handlers() {
    return impl->handlers;
}

void WebServer::StampFrameReads() {
    impl->stampReads = true;
}

int WebServer::Listen(const std::string& address, int port, std::string& error) {
#if defined(__GLIBC__)
    // A text of 1 MiB is 4 MiB once decoded: with the allocator's moving threshold such blocks
    // would stay in the server thread's arena once freed. Fixed, every large block goes back to
    // the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    error_code failed;
    tcp::resolver resolver(impl->io);
    const auto found =
        resolver.resolve(address, std::to_string(port),
                         tcp::resolver::passive | tcp::resolver::numeric_service, failed);
    if (failed || found.empty()) {
        error = ListenFailureText(address, port, kNoSuchAddress);
        return -1;
    }
    const tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor& acceptor = impl->acceptor;
    acceptor.open(endpoint.protocol(), failed);
    if (!failed) {
        // Another copy of this program must be told the port is taken; SO_REUSEADDR only
        // lets a restart bind past the last run's closing connections.
        acceptor.set_option(tcp::acceptor::reuse_address(true), failed);
    }
    if (!failed) {
        acceptor.bind(endpoint, failed);
    }
    if (!failed) {
        acceptor.listen(asio::socket_base::max_listen_connections, failed);
    }
    if (failed) {
        error = ListenFailureText(address, port, failed.value());
        acceptor.close(failed);
        return -1;
    }
    const int bound = acceptor.local_endpoint().port();
    impl->handlers.SetPort(bound);
    impl->bridge.OnPublish(
        [server = impl.get()] { asio::post(server->io, [server] { server->StateChanged(); }); });
    impl->Accept();
    impl->tokenGeneration = impl->handlers.TokenGeneration(NowMs());
    impl->WatchToken();
    impl->thread = std::thread([server = impl.get()] {
        // A live key's frame is read here before the loop sees it: where the system allows,
        // this thread is woken as promptly as the loop (the lowest real-time priority).
        sched_param parameter{};
        parameter.sched_priority = 1;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
        server->io.run();
    });
    return bound;
}

void WebServer::Stop() {
    if (impl->stopped) {
        return;
    }
    impl->stopped = true;
    impl->bridge.OnPublish(nullptr);
    impl->io.stop();
    if (impl->thread.joinable()) {
        impl->thread.join();
    }
    // The server's thread has ended: its state is this thread's now.
    error_code ignored;
    impl->acceptor.close(ignored);
    const std::vector<Connection*> open(impl->connections.begin(), impl->connections.end());
    for (Connection* connection : open) {
        connection->Drop();
    }
    for (const uint64_t page : impl->openPages) {
        impl->bridge.Post(WebCalls::PageGone{page});
    }
    impl->openPages.clear();
    impl->bridge.Close();
}
