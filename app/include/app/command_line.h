// The program's command line: what to do and with which options. Parsing is kept apart from
// main() so that the rules (bundled short options, --opt=VALUE, --, the error messages) are
// tested without starting the program.
#pragma once

#include <string>
#include <vector>

#include "app/type_command.h"
#include "keyboard/keyboard_translator.h"

// What the window program says after "Could not open a window.": the ways to run without a
// display.
inline constexpr const char* kNoDisplayHint =
    "without a display, use --headless, --type FILE or --list (see --help).";

enum class ProgramAction { Window, Headless, List, Type, Decode, ShowHelp, ShowVersion };

// --headless's keyboards: the kernel's, each one the system has (or those named), grabbed
// from the console, their characters made on a layout.
struct HeadlessOptions {
    std::vector<std::string> keyboards;  // --keyboard PATH, in order; empty: every keyboard
    bool grab = true;                    // --no-grab: false
    std::string layout;                  // --layout LAYOUT[:VARIANT]; empty: the system's
    TranslationMode mode = TranslationMode::Translation;  // --mode
};

struct CommandLine {
    ProgramAction action = ProgramAction::Window;
    bool quiet = false;
    std::vector<std::string> devices;  // as given; empty arguments are dropped
    TypeCommandOptions typing;         // path, --basic and -v; devices are filled in by main()
    std::string decodePath;
    HeadlessOptions headless;
    // --web [ADDRESS:]PORT: the web panel's address; port 0 when not asked for.
    std::string webAddress;
    int webPort = 0;
};

struct ParsedCommandLine {
    bool ok = false;
    CommandLine line;
    // When not ok: the lines for stderr, ending in a newline; the exit status is 2.
    std::string error;
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

// "[ADDRESS:]PORT" as --web takes it: ADDRESS 127.0.0.1 when left out, an IPv6 one in
// brackets; false when it is not one.
bool ParseWebAddress(const std::string& text, std::string& address, int& port);

// The --help text; no line is wider than 80 columns.
const char* UsageText();
