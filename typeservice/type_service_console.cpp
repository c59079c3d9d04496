/*
 * Turns each event of the type service into one line of English and writes it to standard output.
 * Constructing a TypeServiceConsole subscribes a handler to the event channel; the handler passes
 * each event to ConsoleTextOf and prints what comes back. The wording touches no stream or shared
 * state, so it can be had without printing.
 */
#include "typeservice/type_service_console.h"

#include <cstdio>
#include <type_traits>

#include "console/console_escape.h"

std::string ConsoleTextOf(const TypeServiceEvent& event) {
    using namespace TypeServiceEvents;
    // The branch is chosen at compile time, so each may read fields that only its own event has.
    // An event type without a branch of its own falls to the last one and is worded as a refusal.
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Listening>) {
                return "Texts to type are taken on " + EscapeForConsole(e.path) + "\n";
            } else if constexpr (std::is_same_v<E, NotListening>) {
                return "Cannot take texts to type on " + EscapeForConsole(e.path) + ": " +
                       EscapeForConsole(e.reason) + "\n";
            } else if constexpr (std::is_same_v<E, ClientTyping>) {
                return "Typing " + std::to_string(e.characters) + " characters for a client\n";
            } else if constexpr (std::is_same_v<E, ClientEnded>) {
                switch (e.outcome) {
                    case TypeOutcome::Typed:
                        return "Typed " + std::to_string(e.characters) +
                               " characters for a client\n";
                    case TypeOutcome::DeviceFailed:
                        return "Typing for a client failed at character " +
                               std::to_string(e.position) + " of " + std::to_string(e.characters) +
                               "\n";
                    default:
                        return "Typing for a client stopped at character " +
                               std::to_string(e.position) + " of " + std::to_string(e.characters) +
                               "\n";
                }
            } else {
                return "Refused a client: " + EscapeForConsole(e.reason) + "\n";
            }
        },
        event);
}

TypeServiceConsole::TypeServiceConsole()
    : subscription(EventChannel<TypeServiceEvent>::Subscribe([](const TypeServiceEvent& event) {
          const std::string text = ConsoleTextOf(event);
          // Written by length, so the text is never read as a format. The flush makes the line
          // appear at once even when output goes to a pipe.
          std::fwrite(text.data(), 1, text.size(), stdout);
          std::fflush(stdout);
      })) {}
