/*
 * Moves each client through its phases: asking, waiting for Ready, typing, perhaps stopping, then
 * done. TakeInput accepts and reads, and can change a phase at once; Show does what depends on
 * time and on the application, writes the answers, and is the one place where a connection is
 * closed and its client erased. Answers are gathered in the client's buffer and leave as the
 * socket has room. The application speaks back through events, kept in startedAtApp and
 * endedAtApp; they are shared by all the clients, which works because one client at most has its
 * text being typed.
 */
#include "typeservice/type_service.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "app/app_commands.h"
#include "app/keyboard_emulator_app.h"
#include "clock/clock.h"
#include "keyboard/text_to_type.h"
#include "typeservice/type_service_events.h"
#include "typeservice/type_socket.h"

namespace {

template <typename Alternative>
void Say(Alternative&& event) {
    EmitEvent<TypeServiceEvent>(std::forward<Alternative>(event));
}

int64_t MsSince(int64_t start) {
    return (TwNow() - start) / kTwTicksPerMs;
}

}  // namespace

TypeService::TypeService(const std::string& socketPath) : path(socketPath) {
    // The subscriber only notes what happened, and StartTyping and Follow act on it later. Typing
    // from other sources is passed over, so the end of an AUTO-TYPE is not taken for a client's.
    appEvents = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
        if (const auto* started = std::get_if<AppEvents::TypingStarted>(&event)) {
            startedAtApp = startedAtApp || started->source == TypingSource::Socket;
        } else if (const auto* ended = std::get_if<AppEvents::TypingEnded>(&event)) {
            if (ended->source == TypingSource::Socket) {
                endedAtApp = *ended;
            }
        }
    });
    if (path.empty()) {
        return;
    }
    std::string problem;
    listening = ListenOnTypeSocket(path, problem);
    if (listening >= 0) {
        Say(TypeServiceEvents::Listening{path});
    } else {
        Say(TypeServiceEvents::NotListening{path, problem});
    }
}

TypeService::~TypeService() {
    for (Client& client : clients) {
        // What is left of an answer goes out if the client takes it at once.
        Write(client);
        close(client.socket);
    }
    if (listening >= 0) {
        close(listening);
        // Removed only by the instance that listened: after a failed start the path may belong to
        // another one.
        unlink(path.c_str());
    }
}

// A client over the limit is still put in the list, already refused, so that its answer goes out
// through Show like any other.
void TypeService::AddClient(int socket) {
    Client& client = clients.emplace_back();
    client.socket = socket;
    client.since = TwNow();
    Arm(client);
    if (clients.size() > kMaxClients) {
        Refuse(client, "Too many clients are connected to the running instance.");
    }
}

// A client waiting for Ready counts as well: it holds the turn, and a second request in the
// meantime is refused.
bool TypeService::Typing() const {
    for (const Client& client : clients) {
        if (client.phase == Phase::WaitingForReady || client.phase == Phase::Typing ||
            client.phase == Phase::Stopping) {
            return true;
        }
    }
    return false;
}

void TypeService::Accept() {
    if (listening < 0) {
        return;
    }
    for (int socket = AcceptTypeClient(listening); socket >= 0;
         socket = AcceptTypeClient(listening)) {
        AddClient(socket);
    }
}

void TypeService::TakeInput(KeyboardEmulatorApp& app) {
    // Only what the loop's wait found ready: a look on the chance of a client would come before
    // the write of a key taken in the same turn.
    if (SourceReady(listening)) {
        Accept();
    }
    for (Client& client : clients) {
        if (client.phase != Phase::Done && SourceReady(client.socket)) {
            Read(app, client);
        }
    }
}

// Empties the socket first, then handles the whole messages. Bytes that came before a hang-up are
// still handled, and Show deals with the hang-up afterwards.
void TypeService::Read(KeyboardEmulatorApp& app, Client& client) {
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t count = recv(client.socket, chunk, sizeof chunk, 0);
        if (count > 0) {
            client.reader.Take(chunk, static_cast<size_t>(count));
            if (client.phase == Phase::Asking) {
                // Each piece of the request starts the wait anew, so a long text on a slow
                // connection is not given up while it keeps coming.
                client.since = TwNow();
            }
            // Read no further than one request ahead.
            if (client.reader.Buffered() > kTypeFrameHeaderBytes + 1 + kMaxTypeRequestTextBytes) {
                // More than the longest request is held already; the rest waits in the socket
                // until the next turn.
                break;
            }
            continue;
        }
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // The other end closed, or the socket failed. It is only noted here, as TakeInput is
            // still going through the list.
            client.hungUp = true;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    // Handling a message can end the client, and what it sent after that is not looked at.
    while (client.phase != Phase::Done) {
        std::optional<TypeMessage> message = client.reader.Next();
        if (!message) {
            break;
        }
        if (auto* request = std::get_if<TypeMessages::TypeRequest>(&*message)) {
            if (client.phase == Phase::Asking) {
                OnRequest(app, client, std::move(*request));
            } else {
                Refuse(client, "A second text on the same connection is not taken.");
            }
        } else if (client.phase == Phase::Typing) {  // a stop
            // The phase is what lets Follow tell a stop the client asked for from one made at the
            // instance.
            client.phase = Phase::Stopping;
            app.Perform(Commands::StopTyping{});
        } else if (client.phase == Phase::WaitingForReady || client.phase == Phase::Asking) {
            // Nothing is being typed yet, so the end can be told at once. A further stop while
            // stopping changes nothing.
            End(client, TypeOutcome::StoppedByClient);
        }
    }
    if (client.phase != Phase::Done && !client.reader.Problem().empty()) {
        // Looked at before Refuse, which sets the phase to Done.
        const bool wasTyping = client.phase == Phase::Typing;
        Refuse(client, "The running instance refused " + client.reader.Problem() + ".");
        if (wasTyping) {
            app.Perform(Commands::StopTyping{});
        }
    }
}

// Either refuses at once or gives this client the turn. If the transceiver is not Ready yet, Show
// tries again at each turn until the wait runs out.
void TypeService::OnRequest(KeyboardEmulatorApp& app, Client& client,
                            TypeMessages::TypeRequest request) {
    if (Typing()) {
        Refuse(client,
               "Another client is typing at the running instance; try again when it is "
               "done.");
        return;
    }
    // The keyboard may be busy with a text that came from no client, which Typing() does not see.
    if (app.TypingSourceNow()) {
        Refuse(client, "The running instance is typing another text.");
        return;
    }
    client.request = std::move(request);
    client.phase = Phase::WaitingForReady;
    client.since = TwNow();
    if (app.Link().GetState() == LinkState::Ready) {
        StartTyping(app, client);
    }
}

// Called only with the link Ready. The application says on its event channel, during Perform,
// whether it took the text; without that word the client is refused.
void TypeService::StartTyping(KeyboardEmulatorApp& app, Client& client) {
    TextToType prepared = FileTextToType(client.request.text);
    client.request.text = {};
    // What cannot be typed is said at the client, which has the same text.
    prepared.untypable = {};
    client.characters = static_cast<int64_t>(prepared.text.size());
    // Both notes are cleared before the command, not after it, so that a word given during Perform
    // is kept and one left from an earlier text is not.
    startedAtApp = false;
    endedAtApp.reset();
    app.Perform(Commands::TypeText{
        std::move(prepared), client.request.basic ? kBasicLineDelayMs : 0, TypingSource::Socket});
    if (!startedAtApp) {
        Refuse(client, "The running instance's transceiver is not ready.");
        return;
    }
    client.phase = Phase::Typing;
    client.typingStart = TwNow();
    // Counted as a progress told now, so the first real one comes kProgressMs later.
    client.lastProgressTime = TwNow();
    Send(client, TypeMessages::Started{});
    Say(TypeServiceEvents::ClientTyping{client.characters});
}

// Looks for the end first and tells progress only if there is none, so no progress can follow the
// end message.
void TypeService::Follow(KeyboardEmulatorApp& app, Client& client) {
    if (endedAtApp) {
        // The application's one word on the end: typed once every key of the last stroke is
        // out and released; a stop, a new text over it, a quit or the transceiver otherwise.
        const AppEvents::TypingEnded ended = *endedAtApp;
        endedAtApp.reset();
        // The client shows the position within its own text, so it may not pass the text's length.
        client.position = std::min(ended.position, client.characters);
        switch (ended.reason) {
            case AppEvents::TypingEndReason::Typed:
                client.position = client.characters;
                End(client, TypeOutcome::Typed);
                break;
            case AppEvents::TypingEndReason::Stopped:
                End(client, client.phase == Phase::Stopping ? TypeOutcome::StoppedByClient
                                                            : TypeOutcome::StoppedByInstance);
                break;
            case AppEvents::TypingEndReason::Replaced:
                End(client, TypeOutcome::Replaced, static_cast<uint8_t>(ended.replacedBy));
                break;
            case AppEvents::TypingEndReason::DeviceLost:
            case AppEvents::TypingEndReason::TransceiverFailed:
                End(client, TypeOutcome::DeviceFailed);
                break;
        }
        return;
    }
    if (app.Typer().IsTyping()) {
        client.position = app.Typer().Position();
    }
    if (client.phase == Phase::Typing && client.out.size() == client.outSent &&
        client.timer.Due()) {
        // Told only once the last word is read: a slow client is not buried in them.
        client.lastProgressTime = TwNow();
        Send(client, TypeMessages::Progress{client.position, MsSince(client.typingStart)});
    }
}

// The iterator moves on only for a client that stays; the list keeps references to the others
// valid when one is erased.
void TypeService::Show(KeyboardEmulatorApp& app) {
    for (auto it = clients.begin(); it != clients.end();) {
        Client& client = *it;
        if (client.hungUp && client.phase != Phase::Done) {
            // Gone in the middle: its typing stops, the stroke in progress is let out whole.
            if (client.phase == Phase::Typing) {
                app.Perform(Commands::StopTyping{});
            }
            client.phase = Phase::Done;
            // Nobody is there to read the answer, and with an empty buffer the client is closed
            // further down in this same pass.
            client.out.clear();
            client.outSent = 0;
        }
        // TakeInput may have changed the phase or its start since the last pass, so the timer is
        // set anew before anything asks whether it is due.
        Arm(client);
        switch (client.phase) {
            case Phase::Asking:
                if (client.timer.Due()) {
                    Refuse(client, "The running instance gave up waiting for the text.");
                }
                break;
            case Phase::WaitingForReady:
                if (app.Link().GetState() == LinkState::Ready && !app.Quitting()) {
                    StartTyping(app, client);
                } else if (app.Quitting() || client.timer.Due()) {
                    Refuse(client, "The running instance's transceiver is not ready.");
                }
                break;
            case Phase::Typing:
            case Phase::Stopping:
                Follow(app, client);
                break;
            case Phase::Done:
                break;
        }
        Write(client);
        // Once more, as the phase or the unsent bytes may have changed above, and the loop's next
        // wait has to end in time for the new state.
        Arm(client);
        const bool answered = client.out.size() == client.outSent;
        // A finished client stays until its answer is out, it hangs up, or the stalled time since
        // its end has passed.
        if (client.phase == Phase::Done && (answered || client.hungUp || client.timer.Due())) {
            close(client.socket);
            it = clients.erase(it);
        } else {
            ++it;
        }
    }
}

void TypeService::End(Client& client, TypeOutcome outcome, uint8_t replacedBy) {
    // A client stopped before its typing began has no start time, and its time is told as 0.
    const int64_t elapsed = client.typingStart != 0 ? MsSince(client.typingStart) : 0;
    Send(client, TypeMessages::Ended{outcome, client.position, elapsed, replacedBy});
    // The console hears of an end only for a text whose typing was announced.
    if (client.phase != Phase::Asking && client.phase != Phase::WaitingForReady) {
        Say(TypeServiceEvents::ClientEnded{outcome, client.position, client.characters});
    }
    client.phase = Phase::Done;
    // The client gets the full stalled time to read its answer, counted from now.
    client.since = TwNow();
}

void TypeService::Refuse(Client& client, const std::string& reason) {
    Send(client, TypeMessages::Refused{reason});
    Say(TypeServiceEvents::ClientRefused{reason});
    client.phase = Phase::Done;
    client.since = TwNow();
}

// Only adds to the buffer; Show writes it out in the same pass or a later one, and the destructor
// makes a last try.
void TypeService::Send(Client& client, const TypeMessage& message) {
    const std::vector<uint8_t> frame = EncodeTypeMessage(message);
    client.out.insert(client.out.end(), frame.begin(), frame.end());
}

void TypeService::Write(Client& client) {
    while (client.outSent < client.out.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error here, where SIGPIPE
        // would by default end the whole instance.
        const ssize_t count = send(client.socket, client.out.data() + client.outSent,
                                   client.out.size() - client.outSent, MSG_NOSIGNAL);
        if (count > 0) {
            client.outSent += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            client.hungUp = true;
        }
        // The socket is full or gone. outSent keeps the place, and AddWaitSources asks for room as
        // long as bytes are left.
        return;
    }
    client.out.clear();
    client.outSent = 0;
}

void TypeService::Arm(Client& client) {
    switch (client.phase) {
        case Phase::Asking:
        case Phase::Done:
            // A request sent whole in time, an answer read in time; or the client is given up.
            client.timer.SetAfter(client.since, kStalledClientMs + 1);
            break;
        case Phase::WaitingForReady:
            client.timer.SetAfter(client.since, kReadyWaitMs + 1);
            break;
        case Phase::Typing:
            // The next progress once the last is read; till then the socket's room wakes us.
            if (client.out.size() == client.outSent) {
                client.timer.SetAfter(client.lastProgressTime, kProgressMs);
            } else {
                client.timer.Clear();
            }
            break;
        case Phase::Stopping:
            // The application's word on the end comes with the last key out.
            client.timer.Clear();
            break;
    }
}

void TypeService::AddWaitSources(std::vector<FrontEndWaitSource>& sources) const {
    if (listening >= 0) {
        sources.push_back({listening, true, false});
    }
    for (const Client& client : clients) {
        // A finished client is no longer read, only written to while some of its answer is unsent.
        sources.push_back(
            {client.socket, client.phase != Phase::Done, client.out.size() > client.outSent});
    }
}
