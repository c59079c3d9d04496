#include "typing_steps.h"

#include <chrono>
#include <thread>

// Gives the open chooser `path`; what went wrong, or an empty text.
std::string ChooseInDialog(E2eSession& session, const std::string& path) {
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
        for (int i = 0; i < 60; ++i) {
            if (!chooserOpen())
                return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return "the file chooser did not take the path";
}

bool PutOnClipboard(E2eSession& session, ChildProcess& clipboard, const std::string& printfText,
                    const std::string& text) {
    if (!clipboard.Start(
            {"sh", "-c", "printf '" + printfText + "' | xclip -selection clipboard -t UTF8_STRING"},
            {session.display.EnvEntry()}))
        return false;
    for (int i = 0; i < 250; ++i) {
        std::string served;
        if (RunCommand({"xclip", "-selection", "clipboard", "-o"}, 2000, &served,
                       {session.display.EnvEntry()}) == 0 &&
            served == text)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
