// The console lines of typing handed to a running headless instance, at the instance: its
// socket, and each client's text. Every line is flushed, for a log or `journalctl -f`.
#include <string>
#include <type_traits>
#include <variant>

#include "console/console_escape.h"
#include "program/front_end_console_lines.h"

namespace {

using namespace TypeServiceEvents;

// std::visit needs one return type for all alternatives, so the lambda states std::string instead
// of leaving it to be deduced from the branch taken.
std::string Line(const TypeServiceEvent& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            // The comparisons work on the decayed type because e is a const reference, and
            // decltype(e) itself would match none of the event types.
            if constexpr (std::is_same_v<E, Listening>) {
                return "Texts to type are taken on " + EscapeForConsole(e.path) + "\n";
            } else if constexpr (std::is_same_v<E, NotListening>) {
                return "Cannot take texts to type on " + EscapeForConsole(e.path) + ": " +
                       EscapeForConsole(e.reason) + "\n";
            } else if constexpr (std::is_same_v<E, ClientTyping>) {
                return "Typing " + std::to_string(e.characters) + " characters for a client\n";
            } else if constexpr (std::is_same_v<E, ClientEnded>) {
                // Shared by the outcomes that end early, newline included: position 12 of 40
                // characters gives "12 of 40". A fully typed text gives just its length.
                const std::string where =
                    std::to_string(e.position) + " of " + std::to_string(e.characters) + "\n";
                switch (e.outcome) {
                    case TypeOutcome::Typed:
                        return "Typed " + std::to_string(e.characters) +
                               " characters for a client\n";
                    case TypeOutcome::DeviceFailed:
                        return "Typing for a client failed at character " + where;
                    case TypeOutcome::Replaced:
                        return "Typing for a client replaced at character " + where;
                    // Any outcome not named above is worded as stopped, so a new TypeOutcome would
                    // read that way until it gets its own case.
                    default:
                        return "Typing for a client stopped at character " + where;
                }
            } else {
                // Makes a new alternative in TypeServiceEvent a build error here, instead of
                // letting it be printed as a refusal.
                static_assert(std::is_same_v<E, ClientRefused>);
                return "Refused a client: " + EscapeForConsole(e.reason) + "\n";
            }
        },
        event);
}

}  // namespace

// Shares its name with the HeadlessEvent overload; FollowFrontEndLines gets the right one from the
// event type given to Follow.
ConsoleText ConsoleTextOf(const TypeServiceEvent& event) {
    return {Line(event), false, true};
}
