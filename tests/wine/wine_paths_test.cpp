// Paths as Windows has them under Wine: folders whose names the ANSI code page cannot hold (or
// holds as other characters), and a program's folder that its user cannot write, as Program
// Files is for an installed program.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/key_events.h"
#include "support/wait_until.h"
#include "wine_session.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTypedAb = StrokeEvents({StrokeEvents("A"), StrokeEvents("B")});

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The program copied into `folder`, which becomes its working directory.
void MoveProgramTo(WineSession& session, const std::string& folder) {
    fs::create_directories(folder);
    fs::copy_file(session.scratch + "/fm77av-keyboard.exe", folder + "/fm77av-keyboard.exe");
    session.programDirectory = folder;
    session.workingDirectory = folder;
}

// A text value as `reg query` shows it ("    Personal    REG_EXPAND_SZ    %USERPROFILE%\..."),
// or an empty text.
std::string RegistryValue(WineSession& session, const std::string& key, const std::string& name) {
    std::string output;
    session.Reg({"query", key, "/v", name}, &output);
    for (const char* type : {"REG_EXPAND_SZ", "REG_SZ"}) {
        const size_t at = output.find(type);
        if (at == std::string::npos) {
            continue;
        }
        const size_t start = output.find_first_not_of(' ', at + std::string(type).size());
        const size_t end = output.find_first_of("\r\n", start);
        return start == std::string::npos ? "" : output.substr(start, end - start);
    }
    return {};
}

struct FolderName {
    const char* label;
    const char* name;
};

void PrintTo(const FolderName& folder, std::ostream* out) {
    *out << folder.label;
}

class WineFolderNames : public testing::TestWithParam<FolderName> {};

}  // namespace

// The three ways a file or a folder's name reaches the program: `--type` with a full path, the
// Open dialog of AUTO-TYPE starting in the start-up folder, and SAVE LOG beside the program.
TEST_P(WineFolderNames, TypeAutoTypeAndSaveLogWorkInAFolderOfThatName) {
    WineSession session;
    REQUIRE_WINE(session);
    const std::string folder = session.scratch + "/" + GetParam().name;
    MoveProgramTo(session, folder);
    WriteFile(folder + "/ab.txt", "ab");
    SimulatedTransceiver* typingDevice = session.StartTransceiver(7);
    ASSERT_NE(typingDevice, nullptr);

    ChildProcess typing;
    ASSERT_TRUE(session.StartWindowsProgram(
        typing, folder + "/fm77av-keyboard.exe",
        {"--type", WineSession::WindowsPath(folder + "/ab.txt"), "COM7"}));
    int status = -1;
    ASSERT_TRUE(typing.WaitForExit(60000, status)) << typing.Output();
    EXPECT_EQ(status, 0) << typing.Output() << typing.ErrorOutput();
    EXPECT_EQ(typingDevice->WaitForKeyEvents(kTypedAb.size(), 5000), kTypedAb);

    SimulatedTransceiver* device = session.StartReady(8);
    ASSERT_NE(device, nullptr) << session.Console();
    const size_t mark = device->process.Output().size();
    const unsigned long panelWindow = session.window;
    ASSERT_TRUE(session.Click(panel::kAutoType));
    session.window = session.display.FindWindow("Select File", 20000);
    ASSERT_NE(session.window, 0u) << "no Open dialog\n" << session.Console();
    // Without a window manager the focus moves only when asked, once the dialog is mapped.
    ASSERT_TRUE(WaitUntil([&] { return session.Focus(); }, 10000));
    // Only the file's name: the dialog must start in the folder the program was started in.
    ASSERT_TRUE(session.Xdotool({"type", "--delay", "40", "ab.txt"}));
    ASSERT_TRUE(session.Xdotool({"key", "Return"}));
    session.window = panelWindow;
    EXPECT_EQ(device->WaitForKeyEvents(kTypedAb.size(), 15000, mark), kTypedAb)
        << session.Console();

    ASSERT_TRUE(session.Click(panel::kSaveLog));
    const std::string saved =
        "Saved traffic log to " + WineSession::WindowsPath(folder + "/comlog.bin") + "\n";
    EXPECT_NE(session.WaitForConsole(saved, 10000), std::string::npos) << session.Console();
    EXPECT_TRUE(fs::is_regular_file(folder + "/comlog.bin")) << session.Console();
}

INSTANTIATE_TEST_SUITE_P(JapaneseAccentedAndEmoji, WineFolderNames,
                         testing::Values(FolderName{"Japanese", "日本語のフォルダ"},
                                         FolderName{"Accented", "Ångström"},
                                         FolderName{"Emoji", "keys 🎹"}),
                         [](const testing::TestParamInfo<FolderName>& param) {
                             return param.param.label;
                         });

// An installed program's folder cannot be written by its user: the log goes to the user's
// Documents (here a folder of the test's own, with a name of its own), said in full on the
// console and in short on the panel, and no failure is reported for the first folder tried.
TEST(WineSaveLog, AProgramFolderThatCannotBeWrittenSavesInDocuments) {
    WineSession session;
    REQUIRE_WINE(session);
    const std::string program = session.scratch + "/Program Files/FM77AV Keyboard";
    MoveProgramTo(session, program);
    const std::string documents = session.scratch + "/Dokumente Jürgen";
    fs::create_directories(documents);
    // Root writes anywhere whatever the mode: the folder is made immutable as well.
    ASSERT_EQ(chmod(program.c_str(), 0555), 0);
    if (geteuid() == 0) {
        RunCommand({"chattr", "+i", program}, 10000);
    }
    const bool unwritable =
        access(program.c_str(), W_OK) != 0 || !std::ofstream(program + "/probe").good();
    const std::string shellFolders =
        "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    const std::string before = RegistryValue(session, shellFolders, "Personal");
    session.Reg({"add", shellFolders, "/v", "Personal", "/t", "REG_EXPAND_SZ", "/d",
                 WineSession::WindowsPath(documents), "/f"});

    SimulatedTransceiver* device = session.StartReady(7);
    if (device != nullptr) {
        ASSERT_TRUE(session.Click(panel::kSaveLog));
        session.WaitForConsole("comlog.bin", 10000);
        ASSERT_TRUE(session.display.RequestClose(session.window));
        session.ExitStatusWithin(15000);
    }
    if (before.empty()) {
        session.Reg({"delete", shellFolders, "/v", "Personal", "/f"});
    } else {
        session.Reg(
            {"add", shellFolders, "/v", "Personal", "/t", "REG_EXPAND_SZ", "/d", before, "/f"});
    }
    if (geteuid() == 0) {
        RunCommand({"chattr", "-i", program}, 10000);
    }
    chmod(program.c_str(), 0755);
    ASSERT_TRUE(unwritable) << "the program's folder could be written";
    ASSERT_NE(device, nullptr) << session.Console() << session.emulator.ErrorOutput();

    const std::string console = session.Console();
    EXPECT_NE(console.find("Saved traffic log to " + WineSession::WindowsPath(documents) +
                           "\\comlog.bin\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("Cannot create"), std::string::npos) << console;
    EXPECT_TRUE(fs::is_regular_file(documents + "/comlog.bin")) << console;
    EXPECT_FALSE(fs::exists(program + "/comlog.bin"));
}
