// What the instance's side of typing over the socket says happened, for the console sink. A
// header of its own (library typeservice_events), which the console sink includes on every
// system.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "typeservice/type_outcome.h"

namespace TypeServiceEvents {

struct Listening {
    std::string path;
    bool operator==(const Listening&) const = default;
};
// The instance runs without the socket: its keyboards still type.
struct NotListening {
    std::string path;
    std::string reason;
    bool operator==(const NotListening&) const = default;
};
struct ClientTyping {
    int64_t characters = 0;
    bool operator==(const ClientTyping&) const = default;
};
struct ClientEnded {
    TypeOutcome outcome = TypeOutcome::Typed;
    int64_t position = 0;
    int64_t characters = 0;
    bool operator==(const ClientEnded&) const = default;
};
struct ClientRefused {
    std::string reason;
    bool operator==(const ClientRefused&) const = default;
};

}  // namespace TypeServiceEvents

using TypeServiceEvent =
    std::variant<TypeServiceEvents::Listening, TypeServiceEvents::NotListening,
                 TypeServiceEvents::ClientTyping, TypeServiceEvents::ClientEnded,
                 TypeServiceEvents::ClientRefused>;
