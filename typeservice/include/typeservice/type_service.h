// The headless instance's side of `--type`: a front end that takes texts to type from clients
// on its Unix socket. Nothing blocks: connections are accepted, read and written as the loop's
// wait finds them ready. One client types at a time; another one's request is refused. The
// typing goes through the application's own commands, as AUTO-TYPE's does, and the client is
// told when it starts, how far it got, and how it ended. Said on the TypeServiceEvent channel.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "app/app_events.h"
#include "app/front_end.h"
#include "clock/loop_timer.h"
#include "events/event_channel.h"
#include "typeservice/type_protocol.h"

class TypeService : public FrontEnd {
  public:
    // Listens on `socketPath`; with an empty path (tests) clients come through AddClient alone.
    explicit TypeService(const std::string& socketPath = "");
    ~TypeService() override;
    TypeService(const TypeService&) = delete;
    TypeService& operator=(const TypeService&) = delete;

    // A connected stream socket; the service owns it from now on.
    void AddClient(int socket);
    bool Listening() const { return listening >= 0; }
    size_t ClientCount() const { return clients.size(); }

    void TakeInput(KeyboardEmulatorApp& app) override;
    void Show(KeyboardEmulatorApp& app) override;
    void AddWaitSources(std::vector<FrontEndWaitSource>& sources) const override;

    // More connections than this are refused at once.
    static constexpr size_t kMaxClients = 8;
    // A client that has not sent its whole request this long after it connected (or after its
    // last byte) is given up on; so is one that does not read its answer.
    static constexpr int64_t kStalledClientMs = 10000;
    // A request waits this long for the transceiver to be Ready.
    static constexpr int64_t kReadyWaitMs = 30000;
    // The progress is told at most this often.
    static constexpr int64_t kProgressMs = 100;

  private:
    enum class Phase { Asking, WaitingForReady, Typing, Stopping, Done };
    struct Client {
        int socket = -1;
        TypeMessageReader reader{TypeProtocolSide::Instance};
        std::vector<uint8_t> out;
        size_t outSent = 0;
        Phase phase = Phase::Asking;
        TypeMessages::TypeRequest request;
        int64_t since = 0;  // of the phase, or of the last byte heard while asking
        int64_t typingStart = 0;
        int64_t lastProgressTime = 0;
        int64_t position = 0;
        int64_t characters = 0;
        bool stopAsked = false;
        bool hungUp = false;
        // Its phase's deadline: the give-up, the wait for Ready, the next progress.
        LoopTimer timer;
    };

    void Accept();
    void Read(KeyboardEmulatorApp& app, Client& client);
    void OnRequest(KeyboardEmulatorApp& app, Client& client, TypeMessages::TypeRequest request);
    void StartTyping(KeyboardEmulatorApp& app, Client& client);
    void Follow(KeyboardEmulatorApp& app, Client& client);
    void End(Client& client, TypeOutcome outcome, uint8_t replacedBy = 0);
    void Refuse(Client& client, const std::string& reason);
    void Send(Client& client, const TypeMessage& message);
    void Write(Client& client);
    // Sets the client's timer for its phase.
    static void Arm(Client& client);
    bool Typing() const;

    int listening = -1;
    std::string path;
    std::list<Client> clients;
    // The application's word that a client's text began to be typed, and how it ended.
    bool startedAtApp = false;
    std::optional<AppEvents::TypingEnded> endedAtApp;
    EventChannel<AppEvent>::Subscription appEvents;
};
