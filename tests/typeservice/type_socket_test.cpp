// Where the socket is looked for, and what listening finds there: a stale socket, a live
// instance, something that is not a socket.
#include "typeservice/type_socket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "typeservice/type_client.h"

namespace {

// Sets or unsets a variable for the life of the object.
class ScopedVariable {
  public:
    // The old value is copied into a string, because the pointer from getenv may not survive the
    // setenv that follows. A null value unsets the variable, which is different from setting it to
    // an empty text.
    ScopedVariable(const char* variable, const char* value) : name(variable) {
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty optional means the variable did not exist before, so it is removed again and not
    // left behind as an empty one.
    ~ScopedVariable() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

  private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name;
    std::optional<std::string> previous;
};

TEST(TypeSocket, TheFoldersComeInTheirOrder) {
    struct Case {
        const char* runtime;
        const char* session;
        std::vector<std::string> folders;
    };
    // Of two folders in the first variable only the first is used. An unset variable and an empty
    // one are both passed over. The fixed folder comes last in every case, even when it is already
    // in the list.
    const Case cases[] = {
        {"/run/fm77av-keyboard:/run/other",
         "/run/user/1000",
         {"/run/fm77av-keyboard", "/run/user/1000", "/run/fm77av-keyboard"}},
        {nullptr, "/run/user/1000", {"/run/user/1000", "/run/fm77av-keyboard"}},
        {"", "", {"/run/fm77av-keyboard"}},
    };
    for (const Case& c : cases) {
        // Both objects live for one turn of the loop, so each case starts from the original
        // environment.
        const ScopedVariable runtime("RUNTIME_DIRECTORY", c.runtime);
        const ScopedVariable session("XDG_RUNTIME_DIR", c.session);
        EXPECT_EQ(TypeSocketDirectories(), c.folders);
    }
    EXPECT_EQ(TypeSocketPathIn("/run/user/1000"), "/run/user/1000/fm77av-keyboard.sock");
}

class TypeSocketListening : public testing::Test {
  protected:
    void SetUp() override {
        char made[] = "/tmp/fm77av-socket-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        folder = made;
        // The subfolder does not exist yet, so listening has to create it.
        path = TypeSocketPathIn(folder + "/run");  // a folder that is made
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
    std::string path;
};

TEST_F(TypeSocketListening, ListensWithItsModeAndIsFoundByClients) {
    std::string problem;
    const int listening = ListenOnTypeSocket(path, problem);
    ASSERT_GE(listening, 0) << problem;
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // Owner and group may connect and nobody else. The mask drops the file type bits, which were
    // checked just before.
    EXPECT_EQ(status.st_mode & 0777, 0660u);

    const ScopedVariable runtime("RUNTIME_DIRECTORY", (folder + "/run").c_str());
    // The search goes by the environment, so the variable has to point at the test's folder first.
    const std::optional<RunningInstance> found = FindRunningInstance();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, path);
    EXPECT_EQ(found->error, 0);

    // A second instance leaves the first its socket.
    EXPECT_EQ(ListenOnTypeSocket(path, problem), -1);
    // The first descriptor is still open here; closed earlier, its socket would be stale and would
    // be replaced.
    EXPECT_EQ(problem, "another instance listens there");
    close(listening);
}

TEST_F(TypeSocketListening, AStaleSocketIsReplacedAndAnythingElseLeftAlone) {
    std::string problem;
    // Closing a listening socket does not remove its file, and a plain bind to that path would
    // then fail.
    close(ListenOnTypeSocket(path, problem));  // its instance gone, the file left
    const int listening = ListenOnTypeSocket(path, problem);
    EXPECT_GE(listening, 0) << problem;
    close(listening);

    std::filesystem::remove(path);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anyone tries to listen there.
    std::ofstream(path) << "someone's file";
    EXPECT_EQ(ListenOnTypeSocket(path, problem), -1);
    EXPECT_EQ(problem, "Address already in use");
    std::ifstream kept(path);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "someone's file");

    // The path comes to 125 characters, more than the 108 bytes that a socket address holds on
    // Linux.
    EXPECT_EQ(ListenOnTypeSocket("/tmp/" + std::string(120, 'x'), problem), -1);
    EXPECT_EQ(problem, "the path is too long for a socket");
}

}  // namespace
