/*
 * Sends bytes to a loopback TCP server and cuts HTTP answers and WebSocket frames out of the
 * stream that comes back. Fill appends what arrives to the shared buffer `pending`, and Read,
 * ReadSome and ReadFrame take from its front, so bytes beyond one message wait there for the next
 * call. ClosedWithin goes past that buffer and reads the socket itself. An `fd` of -1 marks a
 * connection that could not be made.
 */
#include "web_test_client.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>

namespace {

bool SameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, so a char above 0x7F has to
        // become unsigned first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int64_t NowMs() {
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string HttpAnswer::Header(const std::string& name) const {
    // The search starts at the first line break, which passes over the status line. In
    // "Content-Length: 12" the colon is at 14, the space at 15 is skipped, and "12" is returned.
    size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        start += 2;
        const size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && SameLetters(line.substr(0, colon), name)) {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ') {
                ++value;
            }
            return line.substr(value);
        }
        start = end;
    }
    return "";
}

TestConnection::TestConnection(int thePort) : port(thePort) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        // With -1 here the destructor does not close the descriptor a second time, and Send and
        // Fill fail at once.
        fd = -1;
        return;
    }
    const int yes = 1;
    // Without this, Nagle's algorithm could hold back a small write and join it with the next,
    // which would blur requests sent in deliberate pieces.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

TestConnection::~TestConnection() {
    if (fd >= 0) {
        close(fd);
    }
}

bool TestConnection::Send(const std::string& bytes) {
    size_t sent = 0;
    while (fd >= 0 && sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return fd >= 0;
}

void TestConnection::HangUp() {
    // Ends only the sending side: the server sees the end of input, while its answer can still be
    // read.
    shutdown(fd, SHUT_WR);
}

bool TestConnection::Fill(int timeoutMs) {
    pollfd ready{fd, POLLIN, 0};
    // Anything but 1 means the time ran out (0) or poll failed (-1).
    if (fd < 0 || poll(&ready, 1, timeoutMs) != 1) {
        return false;
    }
    char buffer[16384];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    // 0 is the peer's orderly close. Callers get the same false for a close, an error and a
    // timeout.
    if (got <= 0) {
        return false;
    }
    pending.append(buffer, static_cast<size_t>(got));
    return true;
}

HttpAnswer TestConnection::Read(int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    // One deadline covers the whole answer, however many pieces it comes in. The clamp to 0
    // matters because poll takes a negative timeout as no limit.
    const auto left = [&] { return static_cast<int>(std::max<int64_t>(0, deadline - NowMs())); };
    HttpAnswer answer;
    size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill(left())) {
            // Status stays 0, and a partly received head remains in `pending`.
            return answer;
        }
    }
    // The head keeps the line break of its last header, so Header finds an end for that line too;
    // the erase also drops the blank line.
    answer.head = pending.substr(0, end + 2);
    pending.erase(0, end + 4);
    // "HTTP/1.1 " is nine characters long, so the three digits of the code start at index 9.
    answer.status = std::atoi(answer.head.substr(9, 3).c_str());
    const std::string length = answer.Header("Content-Length");
    if (!length.empty()) {
        const size_t size = std::stoul(length);
        while (pending.size() < size && Fill(left())) {
        }
        answer.body = pending.substr(0, size);
        // Erases by the body's real length, which is below `size` if the wait ended early. Bytes
        // after the body belong to the next answer.
        pending.erase(0, answer.body.size());
    } else if (SameLetters(answer.Header("Transfer-Encoding"), "chunked")) {
        for (;;) {
            size_t line;
            while ((line = pending.find("\r\n")) == std::string::npos) {
                if (!Fill(left())) {
                    return answer;
                }
            }
            const size_t size = std::stoul(pending.substr(0, line), nullptr, 16);
            // A chunk is its hex size, a line break, the data and another line break. For
            // "5\r\nhello\r\n", `line` is 1 and `size` 5, so 10 bytes are needed. The closing
            // "0\r\n\r\n" needs 5 and ends the loop after it is erased.
            while (pending.size() < line + 2 + size + 2) {
                if (!Fill(left())) {
                    return answer;
                }
            }
            answer.body += pending.substr(line + 2, size);
            pending.erase(0, line + 2 + size + 2);
            if (size == 0) {
                break;
            }
        }
    } else if (answer.status != 101 && answer.status != 100 && answer.status != 204) {
        // With no length given, the body runs until the close or the deadline. A 101 does not come
        // here, so frames that arrived right behind its head stay in `pending` for ReadFrame.
        while (Fill(left())) {
        }
        answer.body = std::move(pending);
        // A moved-from string has unspecified content, so it is emptied explicitly.
        pending.clear();
    }
    return answer;
}

std::string TestConnection::ReadSome(int timeoutMs) {
    // Bytes left over from an earlier read are returned at once, without waiting for more.
    if (pending.empty()) {
        Fill(timeoutMs);
    }
    std::string got = std::move(pending);
    pending.clear();
    return got;
}

bool TestConnection::ClosedWithin(int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int left = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
        if (poll(&ready, 1, left) != 1) {
            return false;
        }
        char buffer[4096];
        // Data that still arrives is thrown away while waiting for the close; a receive error,
        // such as a reset, counts as closed too.
        if (recv(fd, buffer, sizeof buffer, 0) <= 0) {
            return true;
        }
    }
}

HttpAnswer TestConnection::Upgrade(const std::string& path, const std::string& headers) {
    // `headers` goes in just before the blank line, so each of its lines must bring its own
    // "\r\n". If sending fails for lack of a connection, Read returns status 0.
    Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
         headers + "\r\n");
    return Read();
}

bool TestConnection::SendFrame(uint8_t opcode, const std::string& payload) {
    std::string frame;
    // The high bit marks the final fragment: each message goes out as a single frame.
    frame += static_cast<char>(0x80 | opcode);
    const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (payload.size() < 126) {
        // Here the high bit says that the payload is masked, and the low seven bits hold the size
        // or a marker for a longer one. A payload of 300 bytes gives the marker 126, then 0x01 and
        // 0x2C.
        frame += static_cast<char>(0x80 | payload.size());
    } else if (payload.size() < 65536) {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xFF);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>((payload.size() >> shift) & 0xFF);
        }
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < payload.size(); ++i) {
        // XOR with the repeating four-byte mask; the receiver applies the same step to get the
        // payload back.
        frame += static_cast<char>(payload[i] ^ mask[i % 4]);
    }
    return Send(frame);
}

int TestConnection::ReadFrame(std::string& payload, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    // Waits until `pending` holds `count` bytes, counted from the start of the frame. Nothing is
    // erased before the frame is complete, so after a timeout a later call can start again at its
    // first byte.
    const auto have = [&](size_t count) {
        while (pending.size() < count) {
            if (!Fill(static_cast<int>(std::max<int64_t>(0, deadline - NowMs())))) {
                return false;
            }
        }
        return true;
    };
    if (!have(2)) {
        return -1;
    }
    const int opcode = static_cast<uint8_t>(pending[0]) & 0x0F;
    size_t size = static_cast<uint8_t>(pending[1]) & 0x7F;
    size_t start = 2;
    if (size == 126) {
        if (!have(4)) {
            return -1;
        }
        // High byte first: 0x01 and 0x2C give 300. The payload then starts after four bytes
        // instead of two.
        size = static_cast<uint8_t>(pending[2]) << 8 | static_cast<uint8_t>(pending[3]);
        start = 4;
    }
    if (!have(start + size)) {
        return -1;
    }
    payload = pending.substr(start, size);
    pending.erase(0, start + size);
    return opcode;
}

std::string HttpRequest(const std::string& method, const std::string& target, int port,
                        const std::string& headers, const std::string& body) {
    std::string text = method + " " + target +
                       " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers;
    // A POST without a body still states "Content-Length: 0"; other methods leave the header out
    // when the body is empty.
    if (!body.empty() || method == "POST") {
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return text + "\r\n" + body;
}
