// The command line's rules: what is accepted in which spelling, and the texts of the refusals.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls the parser with a program name in front, as main would. The arguments are taken by value
// because the parser gets writable pointers into these strings; they are destroyed on return, so
// the result must not keep pointers into argv.
ParsedCommandLine Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "fm77av-keyboard");
    std::vector<char*> argv;
    // Pointers are collected only after the insert above, which may move the strings. The vector
    // must not change from here until the parser has returned.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    // A null pointer ends argv, as it does for main. The count passed below comes from arguments,
    // so it leaves this entry out.
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, SpellingsOfTheSameRequestAgree) {
    // One row for each command line, with all the fields it should set. Rows also fix less obvious
    // rules: --help wins over --list, -qv is the same as -q -v, devices may stand before and after
    // options, and an empty device name is dropped.
    struct Case {
        std::vector<std::string> arguments;
        ProgramAction action;
        std::string typed;
        bool basic, verbose, quiet;
        std::vector<std::string> devices;
    };
    const Case cases[] = {
        {{}, ProgramAction::Window, "", false, false, false, {}},
        {{"-q", "/dev/ttyUSB0"}, ProgramAction::Window, "", false, false, true, {"/dev/ttyUSB0"}},
        {{"--type", "a.bas", "--basic", "-v", "d"},
         ProgramAction::Type,
         "a.bas",
         true,
         true,
         false,
         {"d"}},
        {{"--type=a.bas", "-qv", "d"}, ProgramAction::Type, "a.bas", false, true, true, {"d"}},
        {{"d1", "--type", "-", "d2"}, ProgramAction::Type, "-", false, false, false, {"d1", "d2"}},
        // After --, a name that looks like an option is a device.
        {{"--list", "--", "-weird", ""}, ProgramAction::List, "", false, false, false, {"-weird"}},
        {{"--decode=comlog.bin"}, ProgramAction::Decode, "", false, false, false, {}},
        {{"--list", "--help"}, ProgramAction::ShowHelp, "", false, false, false, {}},
        {{"-h"}, ProgramAction::ShowHelp, "", false, false, false, {}},
        {{"--version"}, ProgramAction::ShowVersion, "", false, false, false, {}},
        {{"--headless", "-q", "d"}, ProgramAction::Headless, "", false, false, true, {"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ParsedCommandLine parsed = Parse(c.arguments);
        // A refused line would make the field checks below meaningless, so this ends the test and
        // shows the parser's own message.
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.line.action, c.action);
        EXPECT_EQ(parsed.line.typing.path, c.typed);
        EXPECT_EQ(parsed.line.typing.basic, c.basic);
        EXPECT_EQ(parsed.line.typing.verbose, c.verbose);
        EXPECT_EQ(parsed.line.quiet, c.quiet);
        EXPECT_EQ(parsed.line.devices, c.devices);
    }
    // The table has no column for the decode path, so it is checked here, with the path as a
    // separate argument instead of after an equals sign.
    EXPECT_EQ(Parse({"--decode", "x.bin"}).line.decodePath, "x.bin");
}

TEST(CommandLine, HeadlessKeyboardOptions) {
    // Without further options no keyboard is named, grabbing is on, the layout is empty and the
    // mode is Translation.
    const HeadlessOptions defaults = Parse({"--headless"}).line.headless;
    EXPECT_TRUE(defaults.keyboards.empty());
    EXPECT_TRUE(defaults.grab);
    EXPECT_EQ(defaults.layout, "");
    EXPECT_EQ(defaults.mode, TranslationMode::Translation);

    const ParsedCommandLine parsed =
        Parse({"--headless", "--keyboard", "/dev/input/by-id/kbd", "--no-grab", "--keyboard=k2",
               "--layout=jp", "--mode", "rkana", "-q", "d"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // --keyboard may be repeated; the paths add up in the order given, whichever spelling each one
    // uses.
    EXPECT_EQ(parsed.line.headless.keyboards,
              (std::vector<std::string>{"/dev/input/by-id/kbd", "k2"}));
    EXPECT_FALSE(parsed.line.headless.grab);
    EXPECT_EQ(parsed.line.headless.layout, "jp");
    EXPECT_EQ(parsed.line.headless.mode, TranslationMode::Rkana);
    EXPECT_EQ(parsed.line.devices, std::vector<std::string>{"d"});
    EXPECT_EQ(Parse({"--headless", "--mode=direct"}).line.headless.mode, TranslationMode::Direct);
    EXPECT_EQ(Parse({"--mode=translation", "--headless"}).line.headless.mode,
              TranslationMode::Translation);
}

TEST(CommandLine, TheWebPanelsAddressDefaultsToThisMachineOnly) {
    struct Case {
        std::string argument;
        bool ok;
        std::string address;
        int port;
    };
    // A bare port gets the loopback address. Ports run from 1 to 65535, in digits only, so a sign
    // or a trailing letter is refused. An IPv6 address needs brackets, which are stripped from the
    // result; without them its last colon could not be told from the one before the port.
    const Case cases[] = {
        {"8077", true, "127.0.0.1", 8077},
        {"0.0.0.0:80", true, "0.0.0.0", 80},
        {"192.0.2.7:65535", true, "192.0.2.7", 65535},
        {"[::1]:8077", true, "::1", 8077},
        {"localhost:1", true, "localhost", 1},
        {"", false, "", 0},
        {":8077", false, "", 0},
        {"0", false, "", 0},
        {"65536", false, "", 0},
        {"host:", false, "", 0},
        {"::1:8077", false, "", 0},
        {"[]:8077", false, "", 0},
        {"8077x", false, "", 0},
        {"+8077", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Fresh for each case, because a refusal is expected to leave the address empty and the
        // port 0.
        std::string address;
        int port = 0;
        EXPECT_EQ(ParseWebAddress(c.argument, address, port), c.ok);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(port, c.port);
    }
    const ParsedCommandLine headless = Parse({"--headless", "--web=0.0.0.0:8077", "d"});
    ASSERT_TRUE(headless.ok) << headless.error;
    EXPECT_EQ(headless.line.webAddress, "0.0.0.0");
    EXPECT_EQ(headless.line.webPort, 8077);
    EXPECT_EQ(headless.line.devices, std::vector<std::string>{"d"});
    // Port 0 means that no web panel was asked for. ParseWebAddress refuses 0, so a request cannot
    // produce it.
    EXPECT_EQ(Parse({"-q"}).line.webPort, 0);
    // Both options may be repeated and keep their order. A host is a bare name, while an origin
    // carries its scheme and may carry a port.
    const ParsedCommandLine proxied =
        Parse({"--headless", "--web=8077", "--web-host", "fm77av.lan", "--web-host=box",
               "--web-origin", "https://fm77av.example.org", "--web-origin=http://x:81"});
    ASSERT_TRUE(proxied.ok) << proxied.error;
    EXPECT_EQ(proxied.line.webHosts, (std::vector<std::string>{"fm77av.lan", "box"}));
    EXPECT_EQ(proxied.line.webOrigins,
              (std::vector<std::string>{"https://fm77av.example.org", "http://x:81"}));
    // --web-login is an action of its own and needs no --web beside it.
    EXPECT_EQ(Parse({"--web-login"}).line.action, ProgramAction::WebLogin);
}

TEST(CommandLine, RefusalsUseTheStandardTextsWithOutsideTextEscaped) {
    // Ends the refusals of a single option. Those about options that do not go together leave it
    // out, and some of them point to --help in their own text.
    const std::string tryHelp = "Try 'fm77av-keyboard --help' for more information.\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Control characters from the command line must come out as visible text: the ESC byte becomes
    // the four characters \x1b, since a raw one could start a terminal control sequence when the
    // message is printed. In a group such as -qx only the letter that failed is named.
    const Case cases[] = {
        {{"--bogus"}, "fm77av-keyboard: unrecognized option '--bogus'\n" + tryHelp},
        {{"--\x1b[2J"}, "fm77av-keyboard: unrecognized option '--\\x1b[2J'\n" + tryHelp},
        {{"-qx"}, "fm77av-keyboard: invalid option -- 'x'\n" + tryHelp},
        {{"-\x07"}, "fm77av-keyboard: invalid option -- '\\x07'\n" + tryHelp},
        {{"--basic", "--type"},
         "fm77av-keyboard: option '--type' requires an argument\n" + tryHelp},
        {{"--decode"}, "fm77av-keyboard: option '--decode' requires an argument\n" + tryHelp},
        {{"--type", ""}, "fm77av-keyboard: option '--type' needs a FILE\n" + tryHelp},
        {{"--list=x"}, "fm77av-keyboard: option '--list' doesn't allow an argument\n" + tryHelp},
        {{"--web"}, "fm77av-keyboard: option '--web' requires an argument\n" + tryHelp},
        {{"--web", "host:\x1b"},
         "fm77av-keyboard: option '--web' needs [ADDRESS:]PORT, not 'host:\\x1b'\n" + tryHelp},
        {{"--web=8077", "--list"}, "fm77av-keyboard: --web goes with the window or --headless\n"},
        {{"--web-host", "box"}, "fm77av-keyboard: --web-host and --web-origin go with --web\n"},
        {{"--web=8077", "--web-host", "a/b"},
         "fm77av-keyboard: option '--web-host' needs a host NAME, not 'a/b'\n" + tryHelp},
        {{"--web=8077", "--web-origin", "fm77av.example.org"},
         "fm77av-keyboard: option '--web-origin' needs an http:// or https:// URL, not "
         "'fm77av.example.org'\n" +
             tryHelp},
        {{"--basic"}, "fm77av-keyboard: --basic and -v go with --type (see --help)\n"},
        {{"-v", "--list"}, "fm77av-keyboard: --basic and -v go with --type (see --help)\n"},
        {{"--headless", "--keyboard", ""},
         "fm77av-keyboard: option '--keyboard' needs a PATH\n" + tryHelp},
        {{"--headless", "--layout="},
         "fm77av-keyboard: option '--layout' needs a LAYOUT\n" + tryHelp},
        {{"--headless", "--mode", "Direct\x1b"},
         "fm77av-keyboard: option '--mode' takes translation, direct or rkana, not "
         "'Direct\\x1b'\n" +
             tryHelp},
        {{"--no-grab"},
         "fm77av-keyboard: --keyboard, --no-grab, --layout and --mode go with --headless (see "
         "--help)\n"},
        {{"--type", "f", "--layout", "us"},
         "fm77av-keyboard: --keyboard, --no-grab, --layout and --mode go with --headless (see "
         "--help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ParsedCommandLine parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.ok);
        // The whole text is compared, line ends included, so any change of wording in the parser
        // has to be made here too.
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(CommandLine, TheHelpFitsEightyColumns) {
    // Walks the text line by line; start is the first byte of the current line and end is its
    // newline, so end - start is the length without the newline. It counts bytes, which equal
    // columns only for ASCII text.
    const std::string help = UsageText();
    size_t start = 0;
    while (start < help.size()) {
        const size_t end = help.find('\n', start);
        // Every line, the last included, must end in a newline. This has to stop the test: with
        // npos, end + 1 would wrap to 0 and the loop would begin again without end.
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
