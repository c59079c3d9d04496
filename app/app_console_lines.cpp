// The application's events as the console has always shown them, letter for letter. Each line
// is flushed, as the port scan and typing are watched while they happen; the heartbeat is a
// traffic line, which the quiet switch leaves out.
#include <cstdint>
#include <string>
#include <type_traits>

#include "app/console_sink.h"
#include "console/console_escape.h"

namespace {

// "port 3 (/dev/ttyUSB0)"; the path escaped, as a device's name may hold any byte.
std::string PortName(int port, const std::string& path) {
    return "port " + std::to_string(port) + " (" + EscapeForConsole(path) + ")";
}

// Depends on a template parameter, so the static_assert that uses it is judged only when its
// branch is really instantiated. A plain false there could be refused by the compiler even with
// every event handled.
template <typename>
constexpr bool kAlwaysFalse = false;

// "U+6F22", "U+00E9", "U+1F600": at least four upper-case hex digits.
std::string CodePointName(char32_t codePoint) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    // Takes four bits per pass, lowest first, and stops only when the value is used up and four
    // digits stand. 0xE9 yields 9, E, 0, 0 and so reads 00E9; 0x1F600 needs five passes; zero
    // still gives 0000.
    for (uint32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4) {
        // Goes in at the front because the lowest digit comes out first.
        digits.insert(digits.begin(), kDigits[rest & 0xF]);
    }
    return "U+" + digits;
}

// Said as typing starts; empty when all can be typed. Files skip such characters, the clipboard
// types each as a blank:
// "3 characters cannot be typed, the first U+6F22 on line 1; they are skipped.\n"
// "1 character cannot be typed: U+6F22 on line 2; it becomes a blank.\n"
std::string UntypableLine(const UntypableCharacters& found, bool asBlanks) {
    // With nothing to report there is no line at all, not even a line end, so the text handed on
    // for such an event is empty.
    if (found.count == 0) {
        return "";
    }
    // Decides the wording in three places: the plural s, the outcome, and whether the named
    // character is the only one or just the first of several.
    const bool one = found.count == 1;
    const char* outcome = asBlanks ? (one ? "it becomes a blank" : "they become blanks")
                                   : (one ? "it is skipped" : "they are skipped");
    return std::to_string(found.count) + " character" + (one ? "" : "s") + " cannot be typed" +
           (one ? ": " : ", the first ") + CodePointName(found.first) + " on line " +
           std::to_string(found.firstLine) + "; " + outcome + ".\n";
}

}  // namespace

namespace {

// Builds the text by visiting the variant: the lambda is instantiated once per event type, and
// each instantiation keeps just the branch for its own type. A new event therefore needs a branch
// here before the program compiles again.
std::string Line(const AppEvent& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using namespace AppEvents;
            using E = std::decay_t<decltype(e)>;
            // Has to be if constexpr, not a plain if: the events carry different fields, and a
            // branch reading e.port would not compile for an event that has no port.
            if constexpr (std::is_same_v<E, ReadyOnPort>) {
                return "Ready on " + PortName(e.port, e.path) + ".\n";
            } else if constexpr (std::is_same_v<E, TryingPort>) {
                return "Trying " + PortName(e.port, e.path) + ".\n";
            } else if constexpr (std::is_same_v<E, LostDevice>) {
                return "Lost the device on " + PortName(e.port, e.path) + ".\n";
            } else if constexpr (std::is_same_v<E, NoTransceiverAnswered>) {
                // The step tells how far the start-up got before the silence. Reset leaves the
                // switch for the general line below it, as does a value outside the listed ones,
                // so each path returns a text.
                switch (e.step) {
                    case UnansweredStep::Reset:
                        break;
                    case UnansweredStep::VersionQuery:
                        return "The transceiver on " + PortName(e.port, e.path) +
                               " answered the reset but not the version query.\n";
                    case UnansweredStep::SamplerCommand:
                        return "The transceiver on " + PortName(e.port, e.path) +
                               " answered the reset and the version but not the sampler "
                               "command.\n";
                }
                return "No transceiver answered on " + PortName(e.port, e.path) + ".\n";
            } else if constexpr (std::is_same_v<E, DeviceFailedStartingUp>) {
                return "The device on " + PortName(e.port, e.path) + " failed while starting up.\n";
            } else if constexpr (std::is_same_v<E, PortNotOpened>) {
                // A reason that came with the event replaces the general sentence entirely. It is
                // escaped here, while the fallback is not escaped again, because PortName has
                // already done that for the path.
                return (!e.reason.empty() ? EscapeForConsole(e.reason)
                                          : "Could not set up " + PortName(e.port, e.path) +
                                                " as a serial port.") +
                       "\n";
            } else if constexpr (std::is_same_v<E, NoPortOpened>) {
                return "No serial port could be opened: there is no transceiver to connect to.\n";
            } else if constexpr (std::is_same_v<E, WaitingForDevice>) {
                std::string paths;
                for (const std::string& path : e.paths) {
                    // The separator depends on what has been gathered so far, so the first path
                    // gets none: two devices read "/dev/ttyUSB0 or /dev/ttyUSB1".
                    paths += (paths.empty() ? "" : " or ") + EscapeForConsole(path);
                }
                return "Waiting for " + paths + " to appear.\n";
            } else if constexpr (std::is_same_v<E, DeviceAppeared>) {
                return EscapeForConsole(e.path) + " is there now: connecting.\n";
            } else if constexpr (std::is_same_v<E, WaitingForAdapter>) {
                return std::string(kWaitingForAdapter) + ".\n";
            } else if constexpr (std::is_same_v<E, WaitingForFreePort>) {
                // The sentence is escaped as a whole after it has been put together, which covers
                // the path and the holder's program name at once. The full stop and line end are
                // added afterwards, so the escaping does not touch them.
                return EscapeForConsole(
                           WaitingForFreePortText(e.path, e.holderProgram, e.holderPid)) +
                       ".\n";
            } else if constexpr (std::is_same_v<E, PortFreeAgain>) {
                return EscapeForConsole(e.path) + " is free now: connecting.\n";
            } else if constexpr (std::is_same_v<E, DeviceBack>) {
                return "The transceiver is back on " + EscapeForConsole(e.path) +
                       ": connecting again.\n";
            } else if constexpr (std::is_same_v<E, LiveInputDropped>) {
                // The limit is read from the event and not written into the text, so the line
                // stays right if the queue's bound is changed.
                return "Keys are coming faster than the FM77AV takes them: with " +
                       std::to_string(e.bound) +
                       " key events waiting, the keys beyond are dropped until they are out.\n";
            } else if constexpr (std::is_same_v<E, WaitingTextReplaced>) {
                return "A text waiting to be typed was replaced by a newer one.\n";
            } else if constexpr (std::is_same_v<E, TypingStopped>) {
                return "Automatic typing stopped.\n";
            } else if constexpr (std::is_same_v<E, TypingStoppedByLostDevice>) {
                return "Automatic typing stopped: the transceiver was lost after " +
                       std::to_string(e.typed) + " of " + std::to_string(e.total) +
                       " characters.\n";
            } else if constexpr (std::is_same_v<E, TypingRefusedNotReady>) {
                return "Not typing: the transceiver is not Ready.\n";
            } else if constexpr (std::is_same_v<E, NothingToPaste>) {
                return "Nothing to paste: the clipboard holds no text.\n";
            } else if constexpr (std::is_same_v<E, UntypableText>) {
                // May come back empty, when the count in the event is zero.
                return UntypableLine(e.found, e.asBlanks);
            } else if constexpr (std::is_same_v<E, DirectoryNotRestored>) {
                return "Cannot return to the directory " + EscapeForConsole(e.directory) + ": " +
                       e.reason + "\n";
            } else if constexpr (std::is_same_v<E, TrafficLogNotCreated>) {
                return "Cannot create " + EscapeForConsole(e.path) + "\n";
            } else if constexpr (std::is_same_v<E, TrafficLogNotWritten>) {
                return "Could not write the whole traffic log to " + EscapeForConsole(e.path) +
                       "\n";
            } else if constexpr (std::is_same_v<E, TrafficLogSaved>) {
                return "Saved traffic log to " + EscapeForConsole(e.path) + "\n";
            } else if constexpr (std::is_same_v<E, SendTimesNotCreated>) {
                return "Cannot create " + EscapeForConsole(e.path) + "\n";
            } else if constexpr (std::is_same_v<E, WebPanelServing>) {
                return "Web panel on " + EscapeForConsole(e.address) + " (log in with " +
                       EscapeForConsole(e.loginLink) + ")\n";
            } else if constexpr (std::is_same_v<E, WebPanelNotStarted>) {
                return "Cannot serve the web panel: " + EscapeForConsole(e.reason) + "\n";
            } else if constexpr (std::is_same_v<E, Heartbeat>) {
                return ".\n";
            } else if constexpr (std::is_same_v<E, TrafficLogStatus> ||
                                 std::is_same_v<E, EmulationReset>) {
                // These two events show nothing on the console. They are named here all the same,
                // since an event left out of the chain would reach the static_assert.
                return "";
            } else {
                // Reached only by an event type that no branch above names, and then the build
                // stops, so a forgotten event cannot turn into a silent gap on the console.
                static_assert(kAlwaysFalse<E>, "every event has its line, or says it has none");
            }
        },
        event);
}

}  // namespace

// Pairs the event's text with the marks that steer its output: whether it is a traffic line, that
// it is to be flushed, and whether it reports an error. The text may be empty, so an event without
// a line still gives a result.
ConsoleText ConsoleTextOf(const AppEvent& event) {
    using namespace AppEvents;
    // Only these six events count as errors, each a port, file or directory that could not be had
    // or written. A lost device or a transceiver that does not answer is not among them, so a new
    // failure event has to be added here if it is to be marked.
    const bool error = std::holds_alternative<PortNotOpened>(event) ||
                       std::holds_alternative<NoPortOpened>(event) ||
                       std::holds_alternative<TrafficLogNotCreated>(event) ||
                       std::holds_alternative<TrafficLogNotWritten>(event) ||
                       std::holds_alternative<SendTimesNotCreated>(event) ||
                       std::holds_alternative<DirectoryNotRestored>(event);
    // The values are given by position, so their order must match ConsoleText. The constant true
    // is the flush mark, the same for each event.
    return {Line(event), std::holds_alternative<Heartbeat>(event), true, error};
}
