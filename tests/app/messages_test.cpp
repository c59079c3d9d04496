// The lines that name the fix: where --type looked before typing itself, the ways to run
// without a display, and the program holding a port, on the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/control_panel.h"
#include "app/type_command.h"

namespace {

TEST(Messages, EachNamesWhatToDo) {
    struct Case {
        std::string shown;
        std::string text;
    };
    const Case cases[] = {
        // --type with a DEVICE named looks for no instance; on Windows there is none to ask.
        {NoSerialDevicesText({}), "No serial devices found."},
        {NoSerialDevicesText({"/run/fm77av-keyboard/fm77av-keyboard.sock"}),
         "No serial devices found (no USB serial adapter is plugged in), and no running "
         "instance answered at /run/fm77av-keyboard/fm77av-keyboard.sock."},
        {NoSerialDevicesText({"/run/user/1000/fm77av-keyboard.sock", "/run/a\x1b/s",
                              "/run/fm77av-keyboard/fm77av-keyboard.sock"}),
         "No serial devices found (no USB serial adapter is plugged in), and no running "
         "instance answered at /run/user/1000/fm77av-keyboard.sock, /run/a\\x1b/s or "
         "/run/fm77av-keyboard/fm77av-keyboard.sock."},
        {kNoDisplayHint, "without a display, use --headless, --type FILE or --list (see --help)."},
        {InUseText("minicom"), "CONDITION:IN USE BY MINICOM"},
        {InUseText("fm77av-keyboard"), "CONDITION:IN USE BY FM77AV-KEYBOARD"},
        {InUseText("a\x1b\xc3\xa9"), "CONDITION:IN USE BY A???"},
        {InUseText(""), "CONDITION:PORT IN USE, RETRYING"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shown, c.text);
    }
}

}  // namespace
