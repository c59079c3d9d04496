#include "typing_steps.h"

#include "support/wait_until.h"

std::string AutoTypeThroughChooser(E2eSession& session, const std::string& path) {
    if (!session.Click(panel::kAutoType))
        return "the click on AUTO-TYPE failed";
    // The chooser's window once it is on the screen (GTK names more windows than that one).
    std::string found;
    if (RunCommand({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Select File"}, 20000,
                   &found, {session.display.EnvEntry()}) != 0)
        return "no file chooser appeared";
    const unsigned long dialog = std::stoul(found);
    // GTK's chooser takes a typed path after ctrl+L, but only once it is ready for keys, which
    // nothing on the screen tells: the path is typed again while the chooser stays open.
    auto chooserOpen = [&] {
        return RunCommand({"xdotool", "search", "--onlyvisible", "--name", "Select File"}, 5000,
                          nullptr, {session.display.EnvEntry()}) == 0;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!session.Xdotool({"windowfocus", "--sync", std::to_string(dialog)}) ||
            !session.Xdotool({"key", "ctrl+l", "ctrl+a"}) ||
            !session.Xdotool({"type", "--delay", "20", path}) ||
            !session.Xdotool({"key", "Return"}))
            return "xdotool failed";
        if (WaitUntil([&] { return !chooserOpen(); }, 3000, 50))
            return "";
    }
    return "the file chooser did not take the path";
}
