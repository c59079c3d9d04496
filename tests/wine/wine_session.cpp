/*
 * Runs Windows programs through the Wine wrapper in one prefix shared by the whole build, while
 * each session has its own scratch folder and display. A test maps device paths as COM ports,
 * starts the program on them and follows its console text. Each mapping is a symbolic link in the
 * prefix, recorded so that the destructor can take it out again. StartReady chains the steps in
 * the order they depend on each other: simulator, link, program, ready message, focus.
 */
#include "wine_session.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

std::string WithoutCarriageReturns(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (char c : text) {
        if (c != '\r') {
            plain += c;
        }
    }
    return plain;
}

}  // namespace

// When mkdtemp fails, the folder members are not set here and nothing is copied. A failed copy
// throws, as this copy_file is given no error_code.
WineSession::WineSession() : prefix(WINDOWS_BUILD_DIR "/wine-prefix") {
    char pattern[] = "/tmp/fm77av-wine-XXXXXX";
    if (mkdtemp(pattern)) {
        scratch = pattern;
        programDirectory = scratch;
        workingDirectory = scratch;
        std::filesystem::copy_file(WINDOWS_BUILD_DIR "/app/fm77av-keyboard.exe",
                                   scratch + "/fm77av-keyboard.exe");
    }
}

// The emulator goes first: it has the mapped ports open and its folder as working directory.
WineSession::~WineSession() {
    if (emulator.Running()) {
        emulator.Signal(SIGKILL);
    }
    std::error_code ignored;
    // Removing a link leaves the device it points to alone. A port mapped twice is listed twice;
    // the second removal finds nothing, which is no error.
    for (const std::string& link : mappedPorts) {
        std::filesystem::remove(link, ignored);
    }
    if (!scratch.empty()) {
        std::filesystem::remove_all(scratch, ignored);
    }
}

bool WineSession::MapComPort(int n, const std::string& path) {
    // The prefix is made on first use by the wrapper that runs every Windows program.
    ChildProcess prepare;
    // Waiting for this empty command ensures that dosdevices exists before the link is made in it.
    if (!StartWindowsProgram(prepare, "cmd", {"/c", "exit"})) {
        return false;
    }
    int status = -1;
    if (!prepare.WaitForExit(60000, status) || status != 0) {
        return false;
    }
    const std::string link = prefix + "/dosdevices/com" + std::to_string(n);
    std::error_code error;
    // create_symlink fails on a name that exists, so a link from an earlier mapping must go first.
    // Its result then replaces that of the removal in `error`.
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(path, link, error);
    if (error) {
        return false;
    }
    mappedPorts.push_back(link);
    return true;
}

SimulatedTransceiver* WineSession::StartTransceiver(int n,
                                                    const std::vector<std::string>& switches) {
    // The line must be the simulator's controlling terminal, or Wine's server takes it.
    std::vector<std::string> argv = {"--own-terminal"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    SimulatedTransceiver* transceiver = AddTransceiver(argv);
    // The simulator comes first, because its terminal's path is the link's target.
    if (transceiver == nullptr || !MapComPort(n, transceiver->path)) {
        return nullptr;
    }
    return transceiver;
}

bool WineSession::StartWindowsProgram(ChildProcess& process, const std::string& exe,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {WINE_RUN, prefix, exe};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return process.Start(argv, {display.EnvEntry()}, workingDirectory);
}

int WineSession::Reg(std::vector<std::string> arguments, std::string* output) {
    arguments.insert(arguments.begin(), {WINE_RUN, prefix, "reg"});
    // With the display: the Wine server that this starts serves the programs started later.
    return RunCommand(arguments, 30000, output, {"WINEPREFIX=" + prefix, display.EnvEntry()});
}

std::string WineSession::WindowsPath(const std::string& path) {
    // An absolute path is needed: /tmp/a/keys.txt becomes Z:\tmp\a\keys.txt.
    std::string windows = "Z:" + path;
    for (char& c : windows) {
        if (c == '/') {
            c = '\\';
        }
    }
    return windows;
}

bool WineSession::StartEmulator(const std::vector<std::string>& ports) {
    if (!StartWindowsProgram(emulator, programDirectory + "/fm77av-keyboard.exe", ports)) {
        return false;
    }
    window = display.FindWindow("Main Window", 30000);
    return window != 0;
}

std::string WineSession::Console() {
    return WithoutCarriageReturns(emulator.Output());
}

size_t WineSession::WaitForConsole(const std::string& text, int timeoutMs, size_t from) {
    size_t found = std::string::npos;
    // Positions count in the text without CRs, so a returned one can be passed back as `from`. A
    // 24-character text found at 100 gives 124.
    emulator.WaitUntil([&] { return (found = Console().find(text, from)) != std::string::npos; },
                       timeoutMs);
    return found == std::string::npos ? found : found + text.size();
}

SimulatedTransceiver* WineSession::StartReady(int n, const std::vector<std::string>& switches) {
    SimulatedTransceiver* device = StartTransceiver(n, switches);
    if (device == nullptr || !StartEmulator({"COM" + std::to_string(n)}) ||
        WaitForConsole("Raw Sampling Mode\n") == std::string::npos || !Focus()) {
        return nullptr;
    }
    return device;
}

bool WineSession::ClientOrigin(int& x, int& y) {
    WindowGeometry geometry;
    if (!display.GetGeometry(window, geometry)) {
        return false;
    }
    // Without a window manager Wine draws the frame itself, inside the X window: borders of
    // equal width around the 640 x 480 client area, and the caption above it.
    const int border = (geometry.width - kClientWidth) / 2;
    // For example, a 648 x 514 window has borders of 4 and a caption of 514 - 480 - 8 = 26, so the
    // client area begins 4 right of and 30 below the window's corner.
    const int caption = geometry.height - kClientHeight - 2 * border;
    x = geometry.x + border;
    y = geometry.y + border + caption;
    return true;
}
