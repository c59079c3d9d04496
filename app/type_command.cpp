// fm77av-keyboard --type: the application with the --type front end, turned by the program's
// own loop, with progress on the console.
#include "app/type_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/console_sink.h"
#include "app/main_loop.h"
#include "app/real_time_scheduling.h"
#include "app/send_times.h"
#include "app/type_front_end.h"
#include "app/typing_console.h"
#include "clock/realtime.h"
#include "console/console.h"
#include "console/console_escape.h"
#include "events/event_channel.h"
#include "irlink/link_events.h"
#include "keyboard/keyboard_events.h"
#include "keyboard/text_to_type.h"
#include "keyboard/typing_sources.h"
#include "serial/serial_events.h"
#include "serial/serial_port.h"
#include "window/tw.h"

namespace {

bool ReadText(const std::string& path, std::vector<uint8_t>& text) {
    if (path != "-") {
        return ReadFileToType(path.c_str(), text);
    }
    std::string problem;
    if (!TwReadStandardInput(kMaxTypingFileBytes, text, problem)) {
        WriteErrorLine("Cannot type standard input: " + problem);
        return false;
    }
    return true;
}

int64_t MsSince(int64_t start) {
    return (TwNow() - start) / kTwTicksPerMs;
}

}  // namespace

std::string NoSerialDevicesText(const std::vector<std::string>& instanceSockets) {
    if (instanceSockets.empty()) {
        return "No serial devices found.";
    }
    std::string where;
    for (size_t i = 0; i < instanceSockets.size(); ++i) {
        where += (i == 0                            ? ""
                  : i + 1 == instanceSockets.size() ? " or "
                                                    : ", ") +
                 EscapeForConsole(instanceSockets[i]);
    }
    return "No serial devices found (no USB serial adapter is plugged in), and no running "
           "instance answered at " +
           where + ".";
}

TypeFrontEnd::TypeFrontEnd(TextToType typed, int32_t lineDelay, bool verbose)
    : text(std::move(typed)),
      lineDelayMs(lineDelay),
      progress(text.text),
      console(std::make_unique<TypingConsole>(verbose, progress)),
      bringUpStart(TwNow()) {
    bringUpLimit.SetAfter(bringUpStart, kBringUpLimitMs + 1);
    appEvents = EventChannel<AppEvent>::Subscribe([this](const AppEvent& event) {
        if (const auto* unanswered = std::get_if<AppEvents::NoTransceiverAnswered>(&event)) {
            furthestUnanswered = std::max(furthestUnanswered, unanswered->step);
        } else if (const auto* ended = std::get_if<AppEvents::TypingEnded>(&event)) {
            if (ended->source == TypingSource::Console) {
                typingEnded = *ended;
            }
        }
    });
}

TypeFrontEnd::~TypeFrontEnd() = default;

void TypeFrontEnd::EndTyping(KeyboardEmulatorApp& app, const TypeEndReport& report) {
    status = console->End(report);
    phase = Phase::Quitting;
    // Releases every key, lets the queue out and closes the transceiver in order.
    app.Perform(Commands::Quit{});
}

void TypeFrontEnd::Show(KeyboardEmulatorApp& app) {
    if (phase == Phase::BringingUp) {
        if (app.ConsoleInterrupts() != 0) {
            status = TypeExitStatusOfSignal(app.FirstInterruptSignal());
            phase = Phase::Quitting;
        } else if (app.Link().GetState() == LinkState::Ready) {
            phase = Phase::Typing;
            typingStart = TwNow();
            app.Perform(Commands::TypeText{std::move(text), lineDelayMs, TypingSource::Console});
        } else if (!app.Scanner().Scanning() || bringUpLimit.Due()) {
            // With devices there but none usable, the last line is the reason already said.
            if (!app.Scanner().FoundPorts().empty()) {
                console->EndWithError(
                    furthestUnanswered == AppEvents::UnansweredStep::SamplerCommand
                        ? "No transceiver answered the sampler command."
                    : furthestUnanswered == AppEvents::UnansweredStep::VersionQuery
                        ? "No transceiver answered the version query."
                        : "No transceiver answered.");
            } else if (ListedPortNumbers().empty()) {
                console->EndWithError(NoSerialDevicesText(instanceSockets));
            }
            status = kTypeExitFailed;
            phase = Phase::Quitting;
            app.Perform(Commands::Quit{});
        }
        if (phase != Phase::BringingUp) {
            bringUpLimit.Clear();
        }
        return;
    }
    if (phase != Phase::Typing) {
        return;
    }
    TypeEndReport report;
    report.elapsedMs = MsSince(typingStart);
    report.position = typingEnded ? typingEnded->position : lastPosition;
    if (app.ConsoleInterrupts() != 0) {
        // The quit has begun already, by the interrupt.
        report.end = TypeEnd::Interrupted;
        report.signalNumber = app.FirstInterruptSignal();
        status = console->End(report);
        phase = Phase::Quitting;
    } else if (typingEnded) {
        switch (typingEnded->reason) {
            case AppEvents::TypingEndReason::Typed:
                report.end = TypeEnd::Typed;
                break;
            case AppEvents::TypingEndReason::DeviceLost:
            case AppEvents::TypingEndReason::TransceiverFailed:
                report.end = TypeEnd::TransceiverFailed;
                break;
            default:
                // Nothing but this front end types or stops here.
                report.end = TypeEnd::StoppedByInstance;
                break;
        }
        EndTyping(app, report);
    } else {
        const AutoTyper& typer = app.Typer();
        lastPosition = typer.IsTyping() ? std::min(typer.Position(), progress.Characters())
                                        : progress.Characters();
        console->Progress(lastPosition, MsSince(typingStart));
    }
}

int TypeFrontEnd::ExitStatus(const KeyboardEmulatorApp& app) const {
    if (app.ConsoleInterrupts() != 0) {
        return TypeExitStatusOfSignal(app.FirstInterruptSignal());
    }
    if (status == kTypeExitTyped && app.Link().IsDeviceGone()) {
        // The last codes may not have reached the device.
        return kTypeExitFailed;
    }
    return status;
}

bool ReadTextToType(const std::string& path, std::vector<uint8_t>& bytes, TextToType& prepared) {
    // Why a file cannot be typed, and what of it cannot, is said before any typing console
    // exists.
    const ConsoleSink reading(ConsoleSinkOptions{true, true, WriteErrorsToStandardError});
    if (!ReadText(path, bytes)) {
        return false;
    }
    // Decoded and made ready as AUTO-TYPE makes a file ready: kana text and all.
    prepared = FileTextToType(bytes);
    if (prepared.untypable.count > 0) {
        EmitEvent<AppEvent>(
            AppEvents::UntypableText{prepared.untypable, prepared.untypableAsBlanks});
        prepared.untypable = {};
    }
    return true;
}

int RunTypeCommand(const TypeCommandOptions& options) {
    std::vector<uint8_t> bytes;
    TextToType prepared;
    if (!ReadTextToType(options.path, bytes, prepared)) {
        return kTypeExitCannotType;
    }
    // Decoded: the file's bytes are not held while the text is typed.
    std::vector<uint8_t>().swap(bytes);
    // Caught only now: a Ctrl+C while standard input is still being typed in ends the program
    // as usual, before anything is opened.
    CatchConsoleInterruptsForTheLoop();
    TypeFrontEnd typing(std::move(prepared), options.basic ? kBasicLineDelayMs : 0,
                        options.verbose);
    typing.SetInstanceSockets(options.instanceSockets);
    SetPortCandidates(options.devices);
    // Destroyed before the front end, so that what closing the port says is still shown.
    KeyboardEmulatorApp app;
    RecordSendTimesIfAsked(app.Link());
    app.Start();
    // Paced as the window and --headless pace: under load a step is woken on time. Said only
    // with -v, beside the other lines --type keeps for it.
    if (options.verbose) {
        UseRealTimeSchedulingForTheLoop();
    } else {
        TwUseRealTimeScheduling();
    }
    RunApp(app, {&typing});
    return typing.ExitStatus(app);
}
