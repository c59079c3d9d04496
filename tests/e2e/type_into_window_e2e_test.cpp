// --type while the window program runs: the window takes texts on the same socket as a box,
// so the text is typed through it. Under Xvfb, on the build machine's own architecture.
#include <fstream>
#include <string>
#include <vector>

#include "e2e_session.h"
#include "support/child_process.h"

namespace {

// The window program takes texts on the same socket: --type while the panel is open types
// through it, with the same progress, lines and statuses, and the window goes on.
TEST(TypeIntoTheWindow, TypeWhileTheWindowProgramRunsIsTypedThroughIt) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    ASSERT_NE(session.WaitForConsole("Texts to type are taken on " + session.runtime +
                                     "/fm77av-keyboard.sock\n"),
              std::string::npos)
        << session.emulator.Output();
    const std::string file = session.scratch + "/ab.txt";
    std::ofstream(file, std::ios::binary) << "ab\n";
    ChildProcess client;
    ASSERT_TRUE(client.Start(
        {"env", "-u", "DISPLAY", "-u", "XDG_RUNTIME_DIR", "--", EMULATOR_PATH, "--type", file},
        {"RUNTIME_DIRECTORY=" + session.runtime}));
    int status = -1;
    ASSERT_TRUE(client.WaitForExit(30000, status));
    EXPECT_EQ(status, 0) << client.Output() << client.ErrorOutput();
    EXPECT_NE(client.Output().find("Typed 3 characters, 1 line, in "), std::string::npos)
        << client.Output();
    EXPECT_EQ(client.ErrorOutput(), "");
    const std::vector<std::string> expected =
        StrokeEvents({StrokeEvents("A"), StrokeEvents("B"), StrokeEvents("RETURN")});
    EXPECT_EQ(device->WaitForKeyEvents(expected.size(), 10000), expected);
    EXPECT_NE(session.WaitForConsole("Typed 3 characters for a client\n", 5000), std::string::npos);
    EXPECT_TRUE(session.emulator.Running());
}

}  // namespace
