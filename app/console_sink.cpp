// The parts' events' console lines, exactly as the program has always printed them: users
// compare logs across versions and scripts match these words, odd spellings included
// ("Translateing").
#include "app/console_sink.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

#include "console/console.h"
#include "console/console_escape.h"

namespace {

// The attribute lets the compiler check the arguments of a call against its format. Arguments
// after the format are not converted to the type it names, so callers cast counts to int for %d
// and to unsigned long long for %llu.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char small[256];
    // vsnprintf returns the length the whole text needs, without the terminator, even when it cuts
    // the text off. A length of 255 just fits the 256 bytes with its terminator; 256 goes on to
    // the second pass.
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        return "";
    }
    if (static_cast<size_t>(length) < sizeof small) {
        return std::string(small, static_cast<size_t>(length));
    }
    // The string is one character longer than the text, for the terminator vsnprintf writes: a
    // text of 300 takes 301, and pop_back drops the last one again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // The first vsnprintf used up the argument list, so it is started afresh before the second
    // pass reads the same arguments.
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    text.pop_back();
    return text;
}

// The serial port: every line is flushed, as the search and the open always were.

ConsoleText Text(const PortCandidatesCut& event) {
    return {Format("Only the first %d serial devices are used.\n", static_cast<int>(event.kept))};
}

ConsoleText Text(const PortTesting& event) {
    return {"Testing " + EscapeForConsole(event.path) + "\n"};
}

ConsoleText Text(const PortNotUsable& event) {
    // The flags after the text are traffic, flush and error, in that order. Only error is set
    // here; ConsoleTextOf adds the flush for serial events.
    return {EscapeForConsole(DescribeOpenProblem(event.problem)) + "\n", false, false, true};
}

ConsoleText Text(const PortFound& event) {
    const int number = static_cast<int>(event.portNumber);
    // Both lines go out as one text, so no other event's line comes between them: port 3 gives
    // "Found Port 3." and then "Port 3 is" with its path. An empty description leaves out the
    // brackets too.
    std::string text = Format("Found Port %d.\n", number);
    text += Format("Port %d is ", number) + EscapeForConsole(event.path);
    if (!event.description.empty()) {
        text += " (" + EscapeForConsole(event.description) + ")";
    }
    return {text + "\n"};
}

// Returns null, not an empty string, for a setting without a word: Text(PortDefaults) tests the
// pointer to decide whether the line is written at all.
const char* StopBitsWord(StopBitsSetting stopBits) {
    switch (stopBits) {
        case StopBitsSetting::One:
            return "1";
        case StopBitsSetting::OneAndHalf:
            return "1.5";
        case StopBitsSetting::Two:
            return "2";
        case StopBitsSetting::Unknown:
            break;
    }
    return nullptr;
}

const char* ParityWord(ParitySetting parity) {
    switch (parity) {
        case ParitySetting::None:
            return "None";
        case ParitySetting::Odd:
            return "Odd";
        case ParitySetting::Even:
            return "2";  // even parity has no word of its own here: its setting number
        case ParitySetting::Mark:
            return "Mark";
        case ParitySetting::Space:
            return "Space";
        case ParitySetting::Unknown:
            break;
    }
    // Unknown and values outside the enumerators both end here, and the parity line is then left
    // out.
    return nullptr;
}

// A setting the system has no word for leaves its line out.
ConsoleText Text(const PortDefaults& event) {
    std::string text = Format("Default Bits/Byte=%d\n", static_cast<int>(event.bitsPerByte));
    if (const char* stopBits = StopBitsWord(event.stopBits)) {
        text += std::string("Default StopBits=") + stopBits + "\n";
    }
    if (const char* parity = ParityWord(event.parity)) {
        text += std::string("Default Parity=") + parity + "\n";
    }
    text += Format("Default Baud Rate=%d\n", static_cast<int>(event.baudRate));
    // Marked as traffic, so Show drops these lines while ConsoleQuiet() holds; PortFound has no
    // such mark and still appears then.
    return {text, true};
}

ConsoleText Text(const SpeedFallbackStarted&) {
    return {"Set up for polling-mode.  I need to be fast!\n", true};
}

ConsoleText Text(const SpeedRefused& event) {
    return {Format("Failed to set %d bits-per-second.\n", static_cast<int>(event.speed)), true};
}

ConsoleText Text(const SpeedSet& event) {
    return {Format("Speed set to %d bits-per-second.\n", static_cast<int>(event.speed)), true};
}

ConsoleText Text(const NoModemLines& event) {
    return {EscapeForConsole(event.path) + " has no modem lines: DTR and RTS are not pulsed.\n"};
}

ConsoleText Text(const LockFileUnwritable& event) {
    std::string list;
    for (const std::string& directory : event.directories) {
        // The separator goes before each directory but the first: one directory gives "A", two
        // give "A or B".
        list += (list.empty() ? "" : " or ") + EscapeForConsole(directory);
    }
    return {"No lock file can be written in " + list + "; serial ports are used without one.\n"};
}

ConsoleText Text(const LowLatencyOn&) {
    return {"Low-latency mode on\n"};
}

// One line, the fix included: where the timer is set differs by system.
ConsoleText Text(const AdapterLatencyHigh& event) {
    std::string text = "The adapter of " + EscapeForConsole(event.path) +
                       Format(
                           " holds received bytes for %d ms (its latency timer), so each key "
                           "waits that long for its confirmation.",
                           static_cast<int>(event.timerMs));
    // Only the advice depends on the fix: the sentence about the delay is already in the text, so
    // a value that matches no case still reports the latency.
    switch (event.fix) {
        case LatencyTimerFix::UdevRule:
            text +=
                " Only root can lower it; the fix, a udev rule (see "
                "70-fm77av-transceiver.rules): ACTION==\"add\", SUBSYSTEM==\"usb-serial\", "
                "DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"";
            break;
        case LatencyTimerFix::DeviceManager:
            text +=
                " The fix: Device Manager, the port's Properties, Port Settings, Advanced, "
                "Latency Timer (msec) 1.";
            break;
    }
    return {text + "\n"};
}

// The link.

ConsoleText Text(const StaleBytesFlushed& event) {
    return {Format("Flushed %d bytes readings.\n", static_cast<int>(event.count)), true};
}

ConsoleText Text(const CommandSent& event) {
    return {Format("Sent %d bytes\n", static_cast<int>(event.bytes.size())), true};
}

ConsoleText Text(const DollarRefused&) {
    return {"Danger! '$' detected!  Not going to send it!\n"};
}

// Each byte in hex, in decimal, and as a character when it is printable ASCII (DEL, which is
// not, shows escaped): "4f(79)'O'4b(75)'K'".
ConsoleText Text(const BytesReceived& event) {
    std::string text;
    for (const uint8_t b : event.bytes) {
        // A uint8_t is promoted to int when passed here, which suits both %02x and %d: 10 gives
        // "0a(10)" and, being below 0x20, no character after it.
        text += Format("%02x(%d)", b, b);
        if (b >= 0x20 && b < 0x80) {
            text += "'" + EscapeForConsole(b) + "'";
        }
    }
    return {text + "\n", true};
}

ConsoleText Text(const BytesNotReported& event) {
    // The ending follows the count: 1 gives "1 byte not shown", while 0 and 2 give "bytes".
    return {Format("Too much traffic from the transceiver: %llu byte%s not shown.\n",
                   static_cast<unsigned long long>(event.count), event.count == 1 ? "" : "s")};
}

ConsoleText Text(const RawSamplingModeEntered&) {
    return {"Raw Sampling Mode\n"};
}

ConsoleText Text(const TransmissionStarted&) {
    return {"Start Transmitting\n", true};
}

ConsoleText Text(const CodeNotConfirmed& event) {
    return {
        Format("The transceiver did not confirm a code within %d ms; going on without its "
               "confirmation.\n",
               static_cast<int>(event.waitMs))};
}

ConsoleText Text(const MoreCodesNotConfirmed& event) {
    return {Format("The transceiver did not confirm %d more code(s).\n",
                   static_cast<int>(event.count))};
}

ConsoleText Text(const ClosingGivenUp&) {
    return {"The transceiver did not answer the closing exchange; closing anyway.\n"};
}

ConsoleText Text(const DeviceLost& event) {
    // Marked as an error, so WriteErrorsToStandardError sends it to standard error; DeviceStalled
    // below has no such mark and stays on standard output.
    return {"Lost the transceiver on " + EscapeForConsole(event.path) + ": " + event.reason + ".\n",
            false, false, true};
}

ConsoleText Text(const DeviceStalled& event) {
    return {"The transceiver on " + EscapeForConsole(event.path) + " stopped taking bytes.\n"};
}

ConsoleText Text(const UndefinedState&) {
    return {"Undefined state.\n"};
}

// The 16-bit counts of a train, twelve to a line, then their total in device counts (the
// terminator 0xFFFF left out of it).
std::string PulseCountsText(const std::vector<uint8_t>& train) {
    std::string text;
    int64_t total = 0;
    // A count is two bytes, high byte first: 0x01 and 0x2C give 1 * 256 + 44 = 300. The bound i +
    // 2 <= size leaves out a last byte without a partner, and an empty train skips the loop.
    for (size_t i = 0; i + 2 <= train.size(); i += 2) {
        const int value = train[i] * 256 + train[i + 1];
        text += Format("%5d ", value);
        // i moves in steps of two, so the twelfth count of the first row starts at i = 22 and that
        // of the second at 46, where 46 % 24 is 22 again.
        if (i % 24 == 22) {
            text += "\n";
        }
        if (value != 0xFFFF) {
            total += value;
        }
    }
    return text + "\n" + Format("%d counts\n", static_cast<int>(total));
}

// Verbose: the edge times, then the counts (each "$" adjustment said where it happened), then
// the train; otherwise only the adjustments.
ConsoleText Text(const PulseTrainBuilt& event) {
    // When the event is not verbose and nothing was adjusted, the text stays empty, and Show then
    // writes nothing, not even an empty line.
    std::string text;
    if (event.verbose) {
        for (const double edge : event.edges) {
            text += Format("%lf ", edge);
        }
        text += "\n";
    }
    for (size_t i = 0; i < event.counts.size(); ++i) {
        // The list of adjustments may be shorter than the counts; a count beyond its end is taken
        // as not adjusted.
        if (i < event.adjusted.size() && event.adjusted[i]) {
            text += "Adjust for '$'!\n";
        }
        if (event.verbose) {
            text += Format("%d ", static_cast<int>(event.counts[i]));
        }
    }
    if (event.verbose) {
        text += "\n" + PulseCountsText(event.train);
    }
    return {text, true};
}

// The keyboard emulation: its lines are flushed, so the console keeps up with the typing.

ConsoleText Text(const CharacterTranslated& event) {
    return {"Translateing: " + EscapeForConsole(event.character) + "\n", true, true};
}

const char* ProblemWords(const FileCannotBeTyped& event) {
    switch (event.problem) {
        case TypingFileProblem::SystemError:
            // strerror may return a buffer that a later call overwrites, so the caller joins the
            // words into its line at once and does not keep the pointer.
            return std::strerror(event.error);
        case TypingFileProblem::NotARegularFile:
            return "not a regular file";
        case TypingFileProblem::TooLarge:
            return "the file is too large to type";
    }
    return "";
}

ConsoleText Text(const FileCannotBeTyped& event) {
    return {"Cannot type " + EscapeForConsole(event.path) + ": " + ProblemWords(event) + "\n",
            false, true, true};
}

// The window's platform layer: each line flushed, as a chooser's failure comes amid a click.

ConsoleText Text(const WindowEvents::GlFormatChosen& event) {
    return {Format("Depth Bits:   %d\nStencil Bits: %d\n", event.depthBits, event.stencilBits)};
}

ConsoleText Text(const WindowEvents::FileChooserMissing&) {
    return {"No file chooser found: install zenity (sudo apt-get install zenity).\n"};
}

ConsoleText Text(const WindowEvents::FileChooserNotStarted& event) {
    return {"Could not start the file chooser: " + event.reason + "\n"};
}

ConsoleText Text(const WindowEvents::FileChooserFailed& event) {
    // %s needs a char pointer, since a std::string cannot be passed through variable arguments;
    // the text is copied before the event goes away.
    return {
        Format("The file chooser %s failed (status %d).\n", event.program.c_str(), event.status)};
}

ConsoleText Text(const WindowEvents::FileChooserDialogFailed& event) {
    return {Format("The file chooser failed (error 0x%lx).\n", event.error)};
}

// Of --type's choices, the lines that follow every key and the window program's own.
bool IsPerKey(const LinkEvent& event) {
    return std::holds_alternative<CommandSent>(event) ||
           std::holds_alternative<TransmissionStarted>(event);
}
bool IsPerKey(const KeyboardEvent& event) {
    return std::holds_alternative<CharacterTranslated>(event);
}
// The overloads above win over this template for their own event types, and the others get false.
// A per-key event on another channel needs an overload of its own, or options.perKeyLines has no
// effect on it.
template <typename Event>
bool IsPerKey(const Event&) {
    return false;
}
bool IsWindowProgramLine(const AppEvent& event) {
    // No port opened: --type ends with the reason it was given, not with this, and waits for
    // no device to appear.
    return std::holds_alternative<AppEvents::Heartbeat>(event) ||
           std::holds_alternative<AppEvents::TypingStoppedByLostDevice>(event) ||
           std::holds_alternative<AppEvents::NoPortOpened>(event) ||
           std::holds_alternative<AppEvents::WaitingForDevice>(event);
}
template <typename Event>
bool IsWindowProgramLine(const Event&) {
    return false;
}

#ifdef _WIN32
// The heartbeat's dots continue one line on Windows: its console window is small, and a line
// per dot would scroll the lines that matter (Ready, the log's path) away within a minute.
bool dotsOnTheLine = false;
#endif

void WriteToStandardOutput(const ConsoleText& shown) {
#ifdef _WIN32
    // Only a traffic text that is exactly a dot and a newline counts here. Its newline is held
    // back until some other line comes: three dots and a message print "..." and then the message
    // on a line of its own.
    if (shown.traffic && shown.text == ".\n") {
        std::fputs(".", stdout);
        dotsOnTheLine = true;
        return;
    }
    if (dotsOnTheLine) {
        std::fputs("\n", stdout);
        dotsOnTheLine = false;
    }
#endif
    std::fputs(shown.text.c_str(), stdout);
    if (shown.flush) {
        FlushConsoleOutput();
    }
}

}  // namespace

void WriteErrorLine(const std::string& line) {
    // What came before it on standard output stays before it where both reach one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "fm77av-keyboard: %s\n", line.c_str());
    std::fflush(stderr);
}

// Can serve as options.write. An error text is cut at its newlines, so that each of its lines gets
// the program's prefix from WriteErrorLine; other texts go the usual way.
void WriteErrorsToStandardError(const ConsoleText& shown) {
    if (!shown.error) {
        WriteToStandardOutput(shown);
        return;
    }
    size_t start = 0;
    while (start < shown.text.size()) {
        size_t end = shown.text.find('\n', start);
        // A last line without a newline runs to the end of the text: for "abc" end is 3 and start
        // becomes 4, which ends the loop. A final newline adds no empty line, and an empty text
        // writes nothing.
        if (end == std::string::npos) {
            end = shown.text.size();
        }
        WriteErrorLine(shown.text.substr(start, end - start));
        start = end + 1;
    }
}

// std::visit calls the Text overload for the type the event holds, so an event type without a
// matching overload does not compile. The flush is set here for all serial lines, whatever their
// Text returned.
ConsoleText ConsoleTextOf(const SerialEvent& event) {
    ConsoleText shown = std::visit([](const auto& e) { return Text(e); }, event);
    shown.flush = true;
    return shown;
}

// Neither this nor the keyboard version adds a flush, so a Text for those events has to set the
// flag itself where its line must appear at once.
ConsoleText ConsoleTextOf(const LinkEvent& event) {
    return std::visit([](const auto& e) { return Text(e); }, event);
}

ConsoleText ConsoleTextOf(const KeyboardEvent& event) {
    return std::visit([](const auto& e) { return Text(e); }, event);
}

ConsoleText ConsoleTextOf(const WindowEvent& event) {
    ConsoleText shown = std::visit([](const auto& e) { return Text(e); }, event);
    shown.flush = true;
    return shown;
}

ConsoleSink::ConsoleSink() : ConsoleSink(ConsoleSinkOptions{}) {}

// An event from any of the five channels goes through Print, which filters it by the options, and
// ConsoleTextOf, which words it, to Show, which hands it to options.write. The handlers hold this,
// so the sink must keep its address while they are subscribed.
ConsoleSink::ConsoleSink(ConsoleSinkOptions sinkOptions)
    : options(std::move(sinkOptions)),
      serial(
          EventChannel<SerialEvent>::SubscribeDeferred([this](const SerialEvent& e) { Print(e); })),
      link(EventChannel<LinkEvent>::SubscribeDeferred([this](const LinkEvent& e) { Print(e); })),
      keyboard(EventChannel<KeyboardEvent>::SubscribeDeferred(
          [this](const KeyboardEvent& e) { Print(e); })),
      window(
          EventChannel<WindowEvent>::SubscribeDeferred([this](const WindowEvent& e) { Print(e); })),
      app(EventChannel<AppEvent>::SubscribeDeferred([this](const AppEvent& e) { Print(e); })) {
    // Show calls options.write without testing it, so a caller that gave no writer gets standard
    // output here.
    if (!options.write) {
        options.write = WriteToStandardOutput;
    }
}

template <typename Event>
void ConsoleSink::Print(const Event& event) const {
    // Filtering comes before wording, so a dropped event is never formatted. perKeyLines concerns
    // link and keyboard events, windowProgramLines the app events.
    if ((!options.perKeyLines && IsPerKey(event)) ||
        (!options.windowProgramLines && IsWindowProgramLine(event))) {
        return;
    }
    Show(ConsoleTextOf(event));
}

void ConsoleSink::Show(const ConsoleText& shown) const {
    // Quiet holds back traffic only. It is asked for with each traffic line, so a change applies
    // from the next one.
    if (shown.text.empty() || (shown.traffic && ConsoleQuiet())) {
        return;
    }
    options.write(shown);
}
