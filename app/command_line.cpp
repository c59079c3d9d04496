/*
 * Turns the program's arguments into one CommandLine with a single action, or into an error text
 * ready for printing. A getopt_long pass first collects flags and values, and what is left over
 * becomes the device list. Only then is the action chosen by a fixed precedence and the
 * combinations checked against it, so the order in which options were typed does not matter for
 * those checks. The first fault found ends the parsing, and outside text quoted in an error is
 * escaped on the way in. The --web value has its own parser, which leaves its outputs alone unless
 * the whole value is valid.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <string>

#include "console/console_escape.h"

namespace {

// Used for the error texts only; the usage text spells the name out itself, so a new name has to
// be entered in both places.
constexpr const char* kProgram = "fm77av-keyboard";

// Values of the options that have no short form.
enum LongOnly : int {
    // Starts above any single-byte character, so these values cannot collide with the letters q, v
    // and h or with the ':' and '?' that getopt returns. The rest count up from here.
    kList = 0x100,
    kType,
    kBasic,
    kDecode,
    kVersion,
    kHeadless,
    kKeyboard,
    kNoGrab,
    kLayout,
    kMode,
    kWeb,
    kWebHost,
    kWebOrigin,
    kWebLogin,
};

// The null third column makes getopt_long return the value in the fourth. Options with a short
// form carry their letter there, so -q and --quiet reach the same case. The all-zero row marks the
// end of the table for getopt_long and must stay last.
const option kLongOptions[] = {
    {"list", no_argument, nullptr, kList},
    {"type", required_argument, nullptr, kType},
    {"basic", no_argument, nullptr, kBasic},
    {"decode", required_argument, nullptr, kDecode},
    {"verbose", no_argument, nullptr, 'v'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"headless", no_argument, nullptr, kHeadless},
    {"keyboard", required_argument, nullptr, kKeyboard},
    {"no-grab", no_argument, nullptr, kNoGrab},
    {"layout", required_argument, nullptr, kLayout},
    {"mode", required_argument, nullptr, kMode},
    {"web", required_argument, nullptr, kWeb},
    {"web-host", required_argument, nullptr, kWebHost},
    {"web-origin", required_argument, nullptr, kWebOrigin},
    {"web-login", no_argument, nullptr, kWebLogin},
    {nullptr, 0, nullptr, 0},
};

// Ties a word accepted by --mode to its mode. The error text for --mode lists the words by hand,
// so a new row here needs a change there too.
struct ModeName {
    const char* name;
    TranslationMode mode;
};
constexpr ModeName kModeNames[] = {{"translation", TranslationMode::Translation},
                                   {"direct", TranslationMode::Direct},
                                   {"rkana", TranslationMode::Rkana}};

// The leading ':' makes getopt tell a missing argument (':') from an unknown option ('?');
// opterr = 0 keeps it from printing, because its messages would show outside text raw.
constexpr const char* kShortOptions = ":qvh";

// Finds the long option that has this value, for use in messages. The closing row is passed over
// by its null name, and zero finds nothing. The result is null for an unknown value, but the cases
// that use it directly pass a value taken from the table itself.
const option* OptionOf(int value) {
    for (const option& o : kLongOptions) {
        if (o.name != nullptr && o.val == value && value != 0) {
            return &o;
        }
    }
    return nullptr;
}

// Adds the program's name in front and the pointer to --help behind. The text is taken as it is,
// so a caller quoting an argument has to escape it first.
std::string Failure(const std::string& what) {
    return std::string(kProgram) + ": " + what + "\nTry '" + kProgram +
           " --help' for more information.\n";
}

#ifdef _WIN32
// The options of the Linux build that this one has not: said as such, not as unknown.
bool NotInThisBuild(int c) {
    return c == kHeadless || c == kKeyboard || c == kNoGrab || c == kLayout || c == kMode ||
           c == kWeb;
}
#endif

std::string ShortName(int c) {
    // The value is a single byte of an argument and may be unprintable or a part of a longer UTF-8
    // character, hence the escaping.
    return EscapeForConsole(std::string(1, static_cast<char>(c)));
}

}  // namespace

// Sets ok only at the very end; each early return leaves it untouched and fills error instead. The
// line may be half filled by then, so it is of use only when ok is set. GNU getopt may also
// reorder argv while it reads, moving the devices behind the options.
ParsedCommandLine ParseCommandLine(int argc, char** argv) {
    ParsedCommandLine parsed;
    CommandLine& line = parsed.line;
    // Kept as separate flags and not written to the action at once, because several may be given
    // together and the precedence is settled after the last one.
    bool help = false, version = false, list = false, type = false, decode = false;
    bool headless = false;
    // Remembers that an option belonging to --headless was given. The stored values cannot tell
    // this, as an option may simply repeat a default.
    bool headlessOption = false;
    bool webLogin = false;

    opterr = 0;
    optind = 0;  // a full restart, also when called more than once
    for (;;) {
        // Gives a short letter, a LongOnly value, ':' or '?' for a fault, and -1 once the options
        // are through.
        const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (c == -1) {
            break;
        }
#ifdef _WIN32
        if (NotInThisBuild(c)) {
            parsed.error = std::string(kProgram) + ": --" + OptionOf(c)->name +
                           " is not in the Windows build (see --help)\n";
            return parsed;
        }
#endif
        switch (c) {
            case 'q':
                line.quiet = true;
                break;
            case 'v':
                line.typing.verbose = true;
                break;
            case 'h':
                help = true;
                break;
            case kVersion:
                version = true;
                break;
            case kList:
                list = true;
                break;
            case kHeadless:
                headless = true;
                break;
            case kBasic:
                line.typing.basic = true;
                break;
            case kNoGrab:
                headlessOption = true;
                line.headless.grab = false;
                break;
            case kKeyboard:
            case kLayout:
                headlessOption = true;
                // Writing --layout= passes getopt, which sees an argument that is merely empty, so
                // the empty text has to be caught here. The pointer itself is set, as both options
                // are declared with a required argument.
                if (*optarg == 0) {
                    parsed.error =
                        Failure(std::string("option '--") + OptionOf(c)->name +
                                (c == kKeyboard ? "' needs a PATH" : "' needs a LAYOUT"));
                    return parsed;
                }
                if (c == kKeyboard) {
                    // Each --keyboard adds one more path, whereas a repeated --layout replaces the
                    // earlier one.
                    line.headless.keyboards.emplace_back(optarg);
                } else {
                    line.headless.layout = optarg;
                }
                break;
            case kMode: {
                headlessOption = true;
                bool known = false;
                for (const ModeName& mode : kModeNames) {
                    // Made a std::string so that the characters are compared and not two pointers.
                    // The match is exact, case included: "rkana" is taken, "RKANA" is refused.
                    if (std::string(optarg) == mode.name) {
                        line.headless.mode = mode.mode;
                        known = true;
                    }
                }
                if (!known) {
                    parsed.error =
                        Failure("option '--mode' takes translation, direct or rkana, not '" +
                                EscapeForConsole(optarg) + "'");
                    return parsed;
                }
                break;
            }
            case kWeb:
                // Fills the address and port only when the value is valid. With --web given twice
                // the last one counts.
                if (!ParseWebAddress(optarg, line.webAddress, line.webPort)) {
                    parsed.error = Failure("option '--web' needs [ADDRESS:]PORT, not '" +
                                           EscapeForConsole(optarg) + "'");
                    return parsed;
                }
                break;
            case kWebHost:
                // A slash or a blank shows that something other than a bare name was given, such
                // as a whole URL.
                if (*optarg == 0 || std::string(optarg).find_first_of("/ ") != std::string::npos) {
                    parsed.error = Failure("option '--web-host' needs a host NAME, not '" +
                                           EscapeForConsole(optarg) + "'");
                    return parsed;
                }
                line.webHosts.emplace_back(optarg);
                break;
            case kWebOrigin: {
                const std::string url = optarg;
                const size_t scheme = url.find("://");
                if ((url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) ||
                    url.size() <= scheme + 3 || url.find(' ') != std::string::npos) {
                    parsed.error = Failure(
                        "option '--web-origin' needs an http:// or https:// "
                        "URL, not '" +
                        EscapeForConsole(optarg) + "'");
                    return parsed;
                }
                line.webOrigins.push_back(url);
                break;
            }
            case kWebLogin:
                webLogin = true;
                break;
            case kType:
            case kDecode:
                // An empty name, as from --type= or an empty shell variable in quotes, is stopped
                // here and not left to fail later as a file that cannot be opened.
                if (*optarg == 0) {
                    parsed.error =
                        Failure(std::string("option '--") + OptionOf(c)->name + "' needs a FILE");
                    return parsed;
                }
                // Both options may appear on one line; each keeps its own path, and the precedence
                // further down lets --decode win.
                if (c == kType) {
                    type = true;
                    line.typing.path = optarg;
                } else {
                    decode = true;
                    line.decodePath = optarg;
                }
                break;
            case ':':
            default: {
                // getopt's own texts, with the outside text escaped. A '?' that names one of
                // our options is its long form given a value (--list=x); some getopts report
                // that one as ':'.
                const option* known = OptionOf(optopt);
                // Asked before the ':' cases, since a getopt that reports --list=x as ':' would
                // otherwise lead to the opposite message, that --list requires an argument.
                if (known != nullptr && known->has_arg == no_argument) {
                    parsed.error = Failure(std::string("option '--") + known->name +
                                           "' doesn't allow an argument");
                } else if (c == ':' && known != nullptr) {
                    // For instance --type as the last word on the line: getopt returns ':' and
                    // leaves the value of --type in optopt, which gives back the name.
                    parsed.error =
                        Failure(std::string("option '--") + known->name + "' requires an argument");
                } else if (c == ':') {
                    parsed.error =
                        Failure("option requires an argument -- '" + ShortName(optopt) + "'");
                } else if (optopt != 0) {
                    // An unknown short letter: -x leaves 'x' in optopt, and no row of the table
                    // has that value.
                    parsed.error = Failure("invalid option -- '" + ShortName(optopt) + "'");
                } else {
                    // An unknown long option has no value, so optopt is zero and the word must be
                    // fetched from argv. By now getopt has stepped past it, which is why it stands
                    // one before optind.
                    parsed.error =
                        Failure("unrecognized option '" + EscapeForConsole(argv[optind - 1]) + "'");
                }
                return parsed;
            }
        }
    }
    // From optind on there are only arguments that are no options, including all that follow a
    // "--". Empty ones are dropped, so an unset variable in quotes does not become a device
    // without a name.
    for (int i = optind; i < argc; ++i) {
        if (argv[i][0] != 0) {
            line.devices.emplace_back(argv[i]);
        }
    }

    // The first match wins, whatever the order on the command line: --list with --type FILE lists
    // the ports and types nothing. With none of these options the action keeps the value
    // CommandLine starts with.
    if (help) {
        line.action = ProgramAction::ShowHelp;
    } else if (version) {
        line.action = ProgramAction::ShowVersion;
    } else if (decode) {
        line.action = ProgramAction::Decode;
    } else if (webLogin) {
        line.action = ProgramAction::WebLogin;
    } else if (list) {
        line.action = ProgramAction::List;
    } else if (type) {
        line.action = ProgramAction::Type;
    } else if (headless) {
        line.action = ProgramAction::Headless;
    }
    // Looks at the action that won, not at the flags: --type FILE --basic --decode LOG is refused,
    // because decoding took over. Help and version are let through here and in the checks below,
    // so that --help works beside any valid option.
    if ((line.typing.basic || line.typing.verbose) && line.action != ProgramAction::Type &&
        line.action != ProgramAction::ShowHelp && line.action != ProgramAction::ShowVersion) {
        parsed.error = std::string(kProgram) + ": --basic and -v go with --type (see --help)\n";
        return parsed;
    }
    // Without this, --mode rkana given without --headless would be accepted and have no effect.
    if (headlessOption && line.action != ProgramAction::Headless &&
        line.action != ProgramAction::ShowHelp && line.action != ProgramAction::ShowVersion) {
        parsed.error = std::string(kProgram) +
                       ": --keyboard, --no-grab, --layout and --mode go with --headless (see "
                       "--help)\n";
        return parsed;
    }
    // A port of zero means that --web was not given, which holds because ParseWebAddress accepts
    // nothing below 1.
    if ((!line.webHosts.empty() || !line.webOrigins.empty()) && line.webPort == 0 &&
        line.action != ProgramAction::ShowHelp && line.action != ProgramAction::ShowVersion) {
        parsed.error = std::string(kProgram) + ": --web-host and --web-origin go with --web\n";
        return parsed;
    }
    // The panel accompanies a running session, so it is refused beside --list, --type, --decode
    // and --web-login.
    if (line.webPort != 0 && line.action != ProgramAction::Window &&
        line.action != ProgramAction::Headless && line.action != ProgramAction::ShowHelp &&
        line.action != ProgramAction::ShowVersion) {
        parsed.error = std::string(kProgram) + ": --web goes with the window or --headless\n";
        return parsed;
    }
    parsed.ok = true;
    return parsed;
}

bool ParseWebAddress(const std::string& text, std::string& address, int& port) {
    std::string host = "127.0.0.1";
    std::string number = text;
    // The last colon is the one before the port; an IPv6 address has others of its own.
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        number = text.substr(colon + 1);
        // The length test keeps "[]" out of this branch; it then fails in the next one because of
        // its brackets.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
        } else if (host.empty() || host.find_first_of(":[]") != std::string::npos) {
            // Refuses ":8077", which has a colon but no address, and an IPv6 address without
            // brackets, where the split is ambiguous: "::1" would come apart as ":" and port 1.
            return false;
        }
    }
    // Five digits at most keep std::stoi within int, and digits alone keep it from throwing. Signs
    // and blanks are refused too, while leading zeros pass: "00080" is port 80.
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int value = std::stoi(number);
    // Five digits still reach 99999, so the upper bound is needed as well. Refusing 0 keeps that
    // value free to mean that no port was given.
    if (value < 1 || value > 65535) {
        return false;
    }
    // Written only after every test has passed, so a refused value never leaves a new address
    // beside an old port.
    address = host;
    port = value;
    return true;
}

#ifndef _WIN32
// The Windows build has its own (usage_text_win.cpp).
const char* UsageText() {
    // One string literal, joined by the compiler from its lines; it lives as long as the program
    // and must not be freed. Nothing ties it to the option table, so an option added or changed
    // there has to be described here by hand, both in the usage lines at the top and in the list
    // below them.
    return "Usage: fm77av-keyboard [-q] [--web [ADDRESS:]PORT] [DEVICE...]\n"
           "       fm77av-keyboard --list [DEVICE...]\n"
           "       fm77av-keyboard --type FILE [--basic] [-v] [DEVICE...]\n"
           "       fm77av-keyboard --headless [-q] [--keyboard PATH]... [--no-grab]\n"
           "                       [--layout LAYOUT[:VARIANT]] [--mode MODE]\n"
           "                       [--web [ADDRESS:]PORT] [DEVICE...]\n"
           "       fm77av-keyboard --web-login\n"
           "       fm77av-keyboard --decode FILE\n"
           "Stands in for the FM77AV's infrared keyboard: while the window has the focus,\n"
           "the PC keyboard is sent to the FM77AV through an infrared transceiver on a\n"
           "serial port.\n"
           "\n"
           "  DEVICE         serial device of the transceiver, e.g. /dev/ttyUSB0; with\n"
           "                 several, the last one is tried first. Without any, the\n"
           "                 system's serial ports are tried.\n"
           "  --headless     no window and no display: type from the kernel's keyboards\n"
           "                 (every one the system has, and each one plugged in later)\n"
           "                 until SIGTERM or Ctrl+C. Shift+ESC is an FM77AV key here.\n"
           "                 Scroll Lock held with a letter is a command:\n"
           "                   T D R  TRANSLATION, DIRECT, RKANA mode\n"
           "                   P S F  PAUSE, AUTO-STOP, AUTO-FIRE on or off\n"
           "                   A      the next ARROW choice (ARROW, 2468, 12346789)\n"
           "                   Z      L-M-R SPACE on or off\n"
           "                   C K    press CAPS, press KANA\n"
           "                   L      save the traffic log (comlog.bin)\n"
           "                   X      stop typing\n"
           "                   G      let go of the keyboards, or grab them again\n"
           "                 The lights: Caps Lock = CAPS, Scroll Lock (or Kana) = KANA,\n"
           "                 Num Lock = Ready (blinking while the transceiver is lost)\n"
           "  --keyboard PATH  with --headless: read this keyboard only (repeatable;\n"
           "                 /dev/input/by-id names welcome), opened again when it\n"
           "                 comes back\n"
           "  --no-grab      with --headless: leave the keyboards to the console as well\n"
           "  --layout LAYOUT[:VARIANT]  with --headless: the keyboard layout characters\n"
           "                 are made on (e.g. jp, de:nodeadkeys); by default the\n"
           "                 system's (/etc/default/keyboard), else us\n"
           "  --mode MODE    with --headless: start in translation, direct or rkana mode\n"
           "  --web [ADDRESS:]PORT\n"
           "                 serve the control panel as a web page and a JSON API at\n"
           "                 ADDRESS (127.0.0.1 when left out; 0.0.0.0 for the network),\n"
           "                 with the window or --headless; the login link is printed at\n"
           "                 start on a terminal, else by --web-login:\n"
           "                   fm77av-keyboard --headless --web 0.0.0.0:8077\n"
           "  --web-host NAME  with --web: answer to this host name too (repeatable); the\n"
           "                 machine's addresses, its name and localhost always work\n"
           "  --web-origin URL  with --web: let a page at URL make changes (repeatable),\n"
           "                 e.g. https://fm77av.example.org for a TLS proxy in front\n"
           "  --web-login    print the running web panel's login link, with a QR code\n"
           "                 for a phone, then exit (sudo for the service's)\n"
           "  --list         print the serial devices that would be tried, numbered as on\n"
           "                 the panel, and whether they can be opened, then exit (no\n"
           "                 window):\n"
           "                   fm77av-keyboard --list\n"
           "  --type FILE    type FILE into the FM77AV as AUTO-TYPE does (- for standard\n"
           "                 input), then release every key, close the transceiver and\n"
           "                 exit; no window, no display needed. Ctrl+C stops the typing\n"
           "                 in order. Exit status 0 when all was typed, 1 when the\n"
           "                 transceiver failed or none answered, 2 when the text cannot\n"
           "                 be typed, 128 + the signal when interrupted (130 Ctrl+C):\n"
           "                   fm77av-keyboard --type listing.bas --basic /dev/ttyUSB0\n"
           "                 Given no DEVICE, it hands the text to a running instance\n"
           "                 when there is one (the window program, or --headless as\n"
           "                 over SSH to the service).\n"
           "  --basic        with --type: wait 500 ms after each line, as\n"
           "                 AUTO-TYPE(BASIC) does\n"
           "  -v, --verbose  with --type: print every character and code as it is typed\n"
           "  --decode FILE  print a saved traffic log (comlog.bin) as the commands,\n"
           "                 replies and FM77AV key events it holds, then exit (no\n"
           "                 window):\n"
           "                   fm77av-keyboard --decode comlog.bin\n"
           "  -q, --quiet    leave out the console's traffic lines (each typed character,\n"
           "                 the bytes sent, byte dumps), the port set-up (bits, parity,\n"
           "                 speeds tried) and the heartbeat; connection events stay\n"
           "  -h, --help     show this text\n"
           "      --version  show the version\n"
           "\n"
           "Options may come in any order, short ones bundled (-qv), values as --type=FILE;\n"
           "after --, every argument is a DEVICE.\n";
}
#endif
