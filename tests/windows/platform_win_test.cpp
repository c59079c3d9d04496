// The Windows platform layer: port names, device arguments, the program's folder, the clock,
// and files read as they are.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ftdi_latency_win.h"
#include "keyboard/typing_sources.h"
#include "serial/port_open_problem.h"
#include "serial/serial_port.h"
#include "window/tw.h"

namespace {

class PortNames : public ::testing::Test {
  protected:
    void TearDown() override { SetPortCandidates({}); }
};

// Said as the user knows them: COM10, never the device namespace's \\.\COM10.
TEST_F(PortNames, PortNumbersAreComPortsOneToThirtyOne) {
    SetPortCandidates({});
    const struct {
        int number;
        const char* name;
    } kCases[] = {
        {0, ""}, {1, "COM1"}, {9, "COM9"}, {10, "COM10"}, {31, "COM31"}, {32, ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(PortDevicePath(c.number), c.name) << c.number;
    }
}

// Port n is COMn whether named or scanned, above COM31 too; another device named takes the
// lowest number no named COM port has, and a port named twice counts once.
TEST_F(PortNames, NamedComPortsKeepTheirNumbersAndOtherDevicesTakeTheFreeOnes) {
    SetPortCandidates(
        {"COM7", "\\\\.\\COM12", "\\\\.\\CNCA0", "COM35", "com7", "COM1", "\\\\.\\CNCB0"});
    EXPECT_EQ(ListedPortNumbers(), (std::vector<int>{1, 2, 3, 7, 12, 35}));
    EXPECT_EQ(PortDevicePath(1), "COM1");
    EXPECT_EQ(PortDevicePath(2), "\\\\.\\CNCA0");
    EXPECT_EQ(PortDevicePath(3), "\\\\.\\CNCB0");
    EXPECT_EQ(PortDevicePath(7), "COM7");
    EXPECT_EQ(PortDevicePath(12), "\\\\.\\COM12");
    EXPECT_EQ(PortDevicePath(35), "COM35");
    EXPECT_EQ(PortDevicePath(4), "");
    EXPECT_TRUE(PortCandidatesNamed());
}

// A named port that is absent keeps its reason, for the console and the panel, as on Linux.
TEST_F(PortNames, PortsThatDoNotExistAreNotFoundAndDoNotOpen) {
    SetPortCandidates({"COM29", "\\\\.\\COM30"});
    EXPECT_TRUE(EnumerateComPorts().empty());
    EXPECT_EQ(LastOpenProblem(29).failure, PortOpenFailure::NoSuchDevice);
    EXPECT_EQ(LastOpenProblem(30).failure, PortOpenFailure::NoSuchDevice);
    SerialPort port;
    EXPECT_FALSE(port.Open(29));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.PortNumber(), -1);
    EXPECT_TRUE(port.Read().empty());
    const uint8_t byte = 0;
    EXPECT_EQ(port.Write(1, &byte), 0);
}

// A tree laid out as FTDI's driver keeps its devices, under the test's own key.
class FtdiRegistry : public ::testing::Test {
  protected:
    static constexpr const wchar_t* kBus = L"Software\\fm77av-keyboard-test\\FTDIBUS";
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\fm77av-keyboard-test");
        Instance(L"VID_0403+PID_6001+A10K1234A\\0000", L"COM3", 16);
        Instance(L"VID_0403+PID_6015+DN05XYZ\\0000", L"COM12", 1);
        Instance(L"VID_0403+PID_6001+NOTIMER\\0000", L"COM5", -1);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\fm77av-keyboard-test");
    }
    void Instance(const std::wstring& device, const wchar_t* port, int timer) {
        const std::wstring path = std::wstring(kBus) + L"\\" + device + L"\\Device Parameters";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                       static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t)));
        if (timer >= 0) {
            const DWORD value = static_cast<DWORD>(timer);
            RegSetValueExW(key, L"LatencyTimer", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), sizeof value);
        }
        RegCloseKey(key);
    }
};

TEST_F(FtdiRegistry, TheTimerIsReadFromTheInstanceWhosePortItIs) {
    const struct {
        const char* portName;
        int timer;
    } kCases[] = {
        {"COM3", 16},         {"\\\\.\\COM12", 1},
        {"com3", 16},         {"COM5", -1},  // an FTDI port whose timer is not in the registry
        {"COM4", -1},                        // no FTDI device has it
        {"/dev/ttyUSB0", -1},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(FtdiLatencyTimerMs(ComNumberOf(c.portName), HKEY_CURRENT_USER, kBus), c.timer)
            << c.portName;
    }
    EXPECT_EQ(FtdiLatencyTimerMs(3, HKEY_CURRENT_USER, L"Software\\no-such-key"), -1);
}

TEST(DeviceArguments, ComNamesAndAbsolutePathsStayRelativePathsFollowTheStartFolder) {
    const struct {
        const char* argument;
        const char* path;
    } kCases[] = {
        {"COM7", "COM7"},
        {"com12", "com12"},
        {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"C:\\ports\\x", "C:\\ports\\x"},
        {"ports\\x", "D:\\start\\ports\\x"},
        {"COMX", "D:\\start\\COMX"},
        {"COM5:", "COM5"},  // as DOS wrote it, not a file
        {"com35:", "com35"},
        {"COM0", "D:\\start\\COM0"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(DevicePathFromArgument(c.argument, "D:\\start"), c.path) << c.argument;
    }
}

TEST(ProgramFolder, ChangeToProgramDirGoesToTheExecutablesFolder) {
    wchar_t executable[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, executable, MAX_PATH), 0u);
    std::wstring expected(executable);
    expected.erase(expected.find_last_of(L'\\'));
    wchar_t previous[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
    TwChangeToProgramDir();
    wchar_t now[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, now), 0u);
    EXPECT_EQ(std::wstring(now), expected);
    SetCurrentDirectoryW(previous);
}

TEST(Clock, RealClockAdvancesInTicksAndSleepsAtLeastAsLongAsAsked) {
    TwUseRealClock();
    const int64_t before = TwNow();
    TwSleep(20);
    const int64_t slept = TwNow() - before;
    EXPECT_GE(slept, 20 * kTwTicksPerMs - kTwTicksPerMs / 2);  // the timer may round by a hair
    // Ticks are 100 ns: a 20 ms sleep is no second and no microsecond count.
    EXPECT_LT(slept, 10000 * kTwTicksPerMs);
    const int64_t target = TwNow() + 5 * kTwTicksPerMs;
    TwSleepUntil(target);
    EXPECT_GE(TwNow(), target);
}

TEST(Clock, DrivenClockReadsWhatWasSet) {
    TwSetDrivenClock(1000);
    TwAdvanceDrivenClockMs(5);
    EXPECT_EQ(TwNow(), 1000 + 5 * kTwTicksPerMs);
    TwUseRealClock();
    EXPECT_GT(TwNow(), 1000 + 5 * kTwTicksPerMs);
}

// The C library opens files in text mode by default, which would turn CR LF into a lone LF
// (a line end that types nothing) and end the file at the first Ctrl+Z.
TEST(TypedFiles, AreReadByteForByteOnceTheConsoleIsSetUp) {
    TwSetUpConsole();  // as the program does first
    const std::vector<uint8_t> content = {'1', '0', '\r', '\n', 'A', 0x1A, 'B', '\n', '\r'};
    char directory[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, directory), 0u);
    const std::string path = std::string(directory) + "fm77av-typed-file-test.txt";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFileToType(path.c_str(), bytes));
    EXPECT_EQ(bytes, content);
    std::remove(path.c_str());
}

}  // namespace
