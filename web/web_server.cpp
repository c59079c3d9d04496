#include "web_server.h"

#include <httplib.h>
#include <malloc.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The headers cpp-httplib adds to a request of its own accord, which the client did not send.
bool AddedByTransport(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A fixed set of workers with a bounded queue. Past the bound the accepting thread serves the
// connection itself, so it accepts no more until that one is done: the kernel's backlog then
// bounds the rest, and a flood of connections holds no more memory than that.
class BoundedPool : public httplib::TaskQueue {
  public:
    static constexpr size_t kMaxWaiting = 16;

    explicit BoundedPool(int threads) {
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back([this] { Work(); });
        }
    }

    void enqueue(std::function<void()> job) override {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (jobs.size() < kMaxWaiting) {
                jobs.push_back(std::move(job));
                wake.notify_one();
                return;
            }
        }
        job();
    }

    void shutdown() override {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& worker : workers) {
            worker.join();
        }
    }

  private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty()) {
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> workers;
    bool stopping = false;
};

WebRequest RequestOf(const httplib::Request& from) {
    WebRequest request;
    request.method = from.method;
    request.path = from.path;
    request.query.insert(from.params.begin(), from.params.end());
    for (const auto& [name, value] : from.headers) {
        if (!AddedByTransport(name)) {
            request.headers.emplace_back(name, value);
        }
    }
    request.body = from.body;
    return request;
}

}  // namespace

WebServer::WebServer(WebBridge& theBridge, const std::string& token)
    : bridge(theBridge), handlers(theBridge, token), server(std::make_unique<httplib::Server>()) {
    httplib::Server& s = *server;
    s.new_task_queue = [] { return new BoundedPool(kThreads); };
    s.set_payload_max_length(WebHandlers::kMaxTextBytes);
    // cpp-httplib would share the port with any other program that asks (SO_REUSEPORT): a
    // second copy of this program must be told the port is taken, not serve half the requests.
    s.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);
    s.set_keep_alive_timeout(5);
    s.set_keep_alive_max_count(100);
    s.set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy",
         "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'"},
    });
    // What cpp-httplib refuses itself (a body past the limit: 413, a bad request line) gets a
    // body that says so.
    s.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) {
            return;
        }
        const std::string text =
            response.status == 413
                ? "At most 1 MiB of text can be typed at once"
                : "The request was refused (HTTP " + std::to_string(response.status) + ")";
        response.set_content("{\"error\":\"" + text + "\"}\n", "application/json");
    });
    const auto handle = [this](const httplib::Request& from, httplib::Response& to) {
        WebResponse answer = handlers.Handle(RequestOf(from), NowMs());
        to.status = answer.status;
        for (const auto& [name, value] : answer.headers) {
            to.set_header(name, value);
        }
        if (!answer.eventStream) {
            to.set_content(answer.body, answer.contentType.c_str());
            return;
        }
        if (streams.fetch_add(1) >= kMaxStreams) {
            streams.fetch_sub(1);
            to.status = 503;
            to.set_content("{\"error\":\"Too many pages open\"}\n", "application/json");
            return;
        }
        to.set_header("Cache-Control", "no-store");
        to.set_chunked_content_provider(
            "text/event-stream",
            [this, seen = uint64_t{0}, first = true](size_t,
                                                     httplib::DataSink& sink) mutable -> bool {
                auto [version, state] = bridge.WaitForState(seen, std::chrono::seconds(15));
                if (bridge.Closed()) {
                    sink.done();
                    return true;
                }
                std::string text = first ? "retry: 2000\n\n" : "";
                first = false;
                // A comment now and then tells a dead connection from a quiet one.
                text += version != seen ? WebEventText(state) : ": still here\n\n";
                seen = version;
                return sink.write(text.data(), text.size());
            },
            [this](bool) { streams.fetch_sub(1); });
    };
    for (const char* pattern : {".*"}) {
        s.Get(pattern, handle);
        s.Post(pattern, handle);
        s.Put(pattern, handle);
        s.Patch(pattern, handle);
        s.Delete(pattern, handle);
        s.Options(pattern, handle);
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

namespace {

// The server's library keeps the errno of a failed bind to itself: the same bind again, to
// tell why.
int BindError(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found) !=
            0 ||
        found == nullptr) {
        return kNoSuchAddress;
    }
    int error = 0;
    const int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        error = errno;
    } else {
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        error = bind(fd, found->ai_addr, found->ai_addrlen) == 0 ? 0 : errno;
        close(fd);
    }
    freeaddrinfo(found);
    return error;
}

}  // namespace

WebServer::~WebServer() {
    Stop();
}

int WebServer::Listen(const std::string& address, int port, std::string& error) {
    // A text of 1 MiB is 4 MiB once decoded, made on a worker thread of its own: with the
    // allocator's moving threshold such blocks would stay in each worker's arena once freed,
    // and eight uploads at once would keep eight of them. Fixed, every large block goes back
    // to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    int bound = port;
    if (port == 0) {
        bound = server->bind_to_any_port(address);
    } else if (!server->bind_to_port(address, port)) {
        bound = -1;
    }
    if (bound < 0) {
        error = ListenFailureText(address, port, BindError(address, port));
        return -1;
    }
    thread = std::thread([this] { server->listen_after_bind(); });
    return bound;
}

void WebServer::Stop() {
    bridge.Close();
    server->stop();
    if (thread.joinable()) {
        thread.join();
    }
}
