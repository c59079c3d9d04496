// A plain client for the web panel's tests: a TCP connection of the loopback on which a test
// writes requests byte for byte as it means them (slow, cut short, malformed) and reads the
// answers, HTTP and WebSocket alike.
#pragma once

#include <cstdint>
#include <string>

struct HttpAnswer {
    int status = 0;  // 0: no answer came
    std::string head;
    std::string body;
    // A header's value (the first of that name, any case); empty when missing.
    std::string Header(const std::string& name) const;
};

class TestConnection {
  public:
    explicit TestConnection(int port);
    ~TestConnection();
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    bool Open() const { return fd >= 0; }
    bool Send(const std::string& bytes);
    // One answer: its head and its body (by Content-Length, chunked, or up to the close).
    HttpAnswer Read(int timeoutMs = 5000);
    // What arrives within `timeoutMs` beyond what was read already ("" on a close).
    std::string ReadSome(int timeoutMs = 5000);
    // Whether the server has closed the connection within `timeoutMs`.
    bool ClosedWithin(int timeoutMs);
    void HangUp();

    // WebSocket: the upgrade of `path` with these extra header lines ("Name: value\r\n"...);
    // the server's answer.
    HttpAnswer Upgrade(const std::string& path, const std::string& headers);
    // A masked frame, as a browser sends it (opcode 1: text, 2: binary, 8: close).
    bool SendFrame(uint8_t opcode, const std::string& payload);
    // The next frame from the server: its opcode (-1 when none came) and payload.
    int ReadFrame(std::string& payload, int timeoutMs = 5000);

  private:
    bool Fill(int timeoutMs);

    int port;
    int fd = -1;
    std::string pending;
};

// A request as text: the line, Host, the extra header lines, Content-Length when there is a
// body.
std::string HttpRequest(const std::string& method, const std::string& target, int port,
                        const std::string& headers = "", const std::string& body = "");
