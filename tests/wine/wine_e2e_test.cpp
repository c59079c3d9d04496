// The Windows program under Wine on Xvfb, against the simulated transceiver on a COM port:
// bring-up on both device kinds, live typing, a paste, the saved traffic log and the closing
// exchange.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "wine_session.h"

namespace {

constexpr int kPaste[2] = {496, 290};
constexpr int kSaveLog[2] = {228, 426};

std::vector<std::string> WaitForEvents(WineTransceiver& device, size_t mark, size_t count,
                                       int timeoutMs) {
    std::vector<std::string> events;
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        events = KeyEvents(device.process.Output().substr(mark));
        if (events.size() >= count) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return events;
}

std::vector<std::string> Stroke(const std::string& key, bool shift = false) {
    if (shift) {
        return {"press LEFT_SHIFT", "press " + key, "release " + key, "release LEFT_SHIFT"};
    }
    return {"press " + key, "release " + key};
}

std::vector<std::string> Strokes(const std::vector<std::vector<std::string>>& strokes) {
    std::vector<std::string> all;
    for (const auto& stroke : strokes) {
        all.insert(all.end(), stroke.begin(), stroke.end());
    }
    return all;
}

void ExpectInOrder(const std::string& console, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = console.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing: " << line << "\nconsole:\n" << console;
        at = found + line.size();
    }
}

class WineBringUp : public testing::TestWithParam<bool> {};

}  // namespace

// Typed text covers both device kinds: a code device takes whole key codes, a pulse device
// pulse trains, and the simulator decodes either back into key events.
TEST_P(WineBringUp, ReachesReadyTypesTheWindowsKeysAndClosesInOrder) {
    const bool pulse = GetParam();
    WineSession session;
    REQUIRE_WINE(session);
    WineTransceiver* device = session.StartTransceiver(
        7, pulse ? std::vector<std::string>{"--pulse"} : std::vector<std::string>{});
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(session.StartEmulator({"COM7"})) << session.Console();
    ASSERT_NE(session.WaitForConsole("Raw Sampling Mode\n"), std::string::npos)
        << session.Console();
    std::vector<std::string> expected = {
        "Testing COM7\n",     "Found Port 1.\n", "Port 1 is COM7",          "Default Bits/Byte=",
        "Default Baud Rate=", "Speed set to ",   "COM7 has no modem lines", "Sent 5 bytes\n"};
    if (pulse) {
        expected.push_back("Danger! '$' detected!  Not going to send it!\n");
    }
    expected.push_back("Raw Sampling Mode\n");
    ExpectInOrder(session.Console(), expected);

    ASSERT_TRUE(session.Focus());
    const size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "40", "Hi, 7!"}));
    const std::vector<std::string> typed =
        Strokes({Stroke("H", true), Stroke("I"), Stroke("NUM_COMMA"), Stroke("MID_SPACE"),
                 Stroke("NUM_7"), Stroke("1", true)});
    EXPECT_EQ(WaitForEvents(*device, mark, typed.size(), 15000), typed);

    const size_t consoleMark = session.Console().size();
    const size_t deviceMark = device->process.Output().size();
    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(15000), 0) << session.Console();
    // The closing exchange: five zero bytes and "R", which the device answers.
    ExpectInOrder(session.Console().substr(consoleMark), {"Sent 5 bytes\n", "Sent 1 bytes\n"});
    EXPECT_NE(device->process.Output().find("closing exchange answered", deviceMark),
              std::string::npos)
        << device->process.Output();
}

INSTANTIATE_TEST_SUITE_P(BothDeviceKinds, WineBringUp, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "PulseDevice" : "CodeDevice";
                         });

TEST(WineDesktop, PasteTypesTheClipboardAndTheSavedLogHoldsTheTraffic) {
    WineSession session;
    REQUIRE_WINE(session);
    ASSERT_TRUE(ProgramAvailable("xclip")) << "xclip is not installed";
    WineTransceiver* device = session.StartTransceiver(8, {"--trace"});
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(session.StartEmulator({"COM8"})) << session.Console();
    ASSERT_NE(session.WaitForConsole("Raw Sampling Mode\n"), std::string::npos)
        << session.Console();
    ASSERT_TRUE(session.Focus());

    // Wine reads the CLIPBOARD selection only; xclip serves it from the background.
    ChildProcess clipboard;
    ASSERT_TRUE(clipboard.Start({"sh", "-c", "printf 'A\\r\\nb' | xclip -selection clipboard"},
                                {session.display.EnvEntry()}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t mark = device->process.Output().size();
    ASSERT_TRUE(session.ClickAt(kPaste[0], kPaste[1]));
    const std::vector<std::string> pasted =
        Strokes({Stroke("A", true), Stroke("RETURN"), Stroke("B")});
    EXPECT_EQ(WaitForEvents(*device, mark, pasted.size(), 15000), pasted);
    clipboard.Signal(SIGTERM);

    ASSERT_TRUE(session.ClickAt(kSaveLog[0], kSaveLog[1]));
    const std::string logPath = session.scratch + "/comlog.bin";
    ASSERT_NE(session.WaitForConsole("comlog.bin"), std::string::npos) << session.Console();
    std::ifstream file(logPath, std::ios::binary);
    ASSERT_TRUE(file.good()) << "no comlog.bin beside the program";
    const std::vector<unsigned char> log((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(log.size() % 2, 0u);
    // What the log says was sent is what the device traced as received ("rx XX").
    std::string sent;
    for (size_t i = 0; i < log.size(); i += 2) {
        if (log[i] == 'S') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", log[i + 1]);
            sent += hex;
        }
    }
    std::string deviceReceived;
    const std::string& trace = device->process.Output();
    for (size_t at = trace.find("rx "); at != std::string::npos; at = trace.find("rx ", at + 1)) {
        deviceReceived += trace.substr(at + 3, 2);
    }
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(sent, deviceReceived);
}
