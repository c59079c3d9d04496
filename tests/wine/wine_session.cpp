#include "wine_session.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

WineSession::WineSession() : prefix(WINDOWS_BUILD_DIR "/wine-prefix") {
    char pattern[] = "/tmp/fm77av-wine-XXXXXX";
    if (mkdtemp(pattern)) {
        scratch = pattern;
        std::filesystem::copy_file(WINDOWS_BUILD_DIR "/app/fm77av-keyboard.exe",
                                   scratch + "/fm77av-keyboard.exe");
    }
}

WineSession::~WineSession() {
    if (emulator.Running()) {
        emulator.Signal(SIGKILL);
    }
    std::error_code ignored;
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
    if (!StartWindowsProgram(prepare, "cmd", {"/c", "exit"})) {
        return false;
    }
    int status = -1;
    if (!prepare.WaitForExit(60000, status) || status != 0) {
        return false;
    }
    const std::string link = prefix + "/dosdevices/com" + std::to_string(n);
    std::error_code error;
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(path, link, error);
    if (error) {
        return false;
    }
    mappedPorts.push_back(link);
    return true;
}

WineTransceiver* WineSession::StartTransceiver(int n, const std::vector<std::string>& switches) {
    auto transceiver = std::make_unique<WineTransceiver>();
    // The line must be the simulator's controlling terminal, or Wine's server takes it.
    std::vector<std::string> argv = {SIMULATOR_PATH, "--own-terminal"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    if (!transceiver->process.Start(argv)) {
        return nullptr;
    }
    const size_t end = transceiver->process.WaitForOutput("\n", 10000);
    if (end == std::string::npos) {
        return nullptr;
    }
    transceiver->path = transceiver->process.Output().substr(0, end - 1);
    transceiver->comName = "COM" + std::to_string(n);
    if (!MapComPort(n, transceiver->path)) {
        return nullptr;
    }
    transceivers.push_back(std::move(transceiver));
    return transceivers.back().get();
}

bool WineSession::StartWindowsProgram(ChildProcess& process, const std::string& exe,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {WINE_RUN, prefix, exe};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return process.Start(argv, {display.EnvEntry()}, scratch);
}

bool WineSession::StartEmulator(const std::vector<std::string>& ports) {
    if (!StartWindowsProgram(emulator, scratch + "/fm77av-keyboard.exe", ports)) {
        return false;
    }
    window = display.FindWindow("Main Window", 30000);
    return window != 0;
}

std::string WineSession::Console() {
    return WithoutCarriageReturns(emulator.Output());
}

size_t WineSession::WaitForConsole(const std::string& text, int timeoutMs, size_t from) {
    for (int waited = 0;; waited += 20) {
        const size_t found = Console().find(text, from);
        if (found != std::string::npos) {
            return found + text.size();
        }
        if (waited >= timeoutMs || !emulator.Running()) {
            return std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int WineSession::ExitStatusWithin(int timeoutMs) {
    int status = -1;
    if (!emulator.WaitForExit(timeoutMs, status)) {
        return -1;
    }
    return status;
}

bool WineSession::Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, 20000, nullptr, {display.EnvEntry()}) == 0;
}

bool WineSession::ClickAt(int x, int y) {
    WindowGeometry geometry;
    if (!display.GetGeometry(window, geometry)) {
        return false;
    }
    // Without a window manager Wine draws the frame itself, inside the X window: borders of
    // equal width around the 640 x 480 client area, and the caption above it.
    const int border = (geometry.width - kClientWidth) / 2;
    const int caption = geometry.height - kClientHeight - 2 * border;
    return Xdotool({"mousemove", std::to_string(geometry.x + border + x),
                    std::to_string(geometry.y + border + caption + y), "click", "1"});
}

bool WineSession::Focus() {
    return Xdotool({"windowfocus", "--sync", std::to_string(window)});
}

std::vector<std::string> KeyEvents(const std::string& transceiverOutput) {
    std::vector<std::string> events;
    size_t start = 0;
    while (start < transceiverOutput.size()) {
        const size_t end = transceiverOutput.find('\n', start);
        if (end == std::string::npos) {
            break;
        }
        const std::string line = transceiverOutput.substr(start, end - start);
        size_t at = line.find("press ");
        if (at == std::string::npos) {
            at = line.find("release ");
        }
        if (at != std::string::npos) {
            events.push_back(line.substr(at));
        }
        start = end + 1;
    }
    return events;
}
