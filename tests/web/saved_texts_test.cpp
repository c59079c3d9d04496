// The texts kept on the box: saved, listed, typed with one tap, renamed and deleted through
// the page's requests; kept across a restart; bounded in size and number; and no name reaches
// outside their directory.
#include "web/saved_texts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_environment.h"
#include "web/web_handlers.h"

namespace {

const std::string kToken(64, 'a');

// As a script sends it (the page's own requests go with its session, which the handlers' own
// tests cover).
WebRequest FromPage(const std::string& path, std::multimap<std::string, std::string> query = {},
                    std::string body = "") {
    WebRequest request;
    request.method = "POST";
    request.path = path;
    request.query = std::move(query);
    request.headers = {{"Host", "127.0.0.1:8077"},
                       {"Authorization", "Bearer " + kToken},
                       {"Origin", "http://127.0.0.1:8077"}};
    request.body = std::move(body);
    return request;
}

class SavedTextsTest : public testing::Test {
  protected:
    void SetUp() override {
        WebState ready;
        ready.status = "Ready";
        ready.takesKeys = true;
        bridge.Publish(ready);
        handlers.UseSavedTexts(&texts);
    }
    int Post(const std::string& path, std::multimap<std::string, std::string> query,
             std::string body = "") {
        return handlers.Handle(FromPage(path, std::move(query), std::move(body)), 1'000'000).status;
    }
    std::string List() {
        WebRequest request = FromPage("/api/texts");
        request.method = "GET";
        return handlers.Handle(request, 1'000'000).body;
    }

    const std::string directory = TestScratchDir() + "/state/texts";
    SavedTexts texts{directory};
    WebBridge bridge;
    WebHandlers handlers{bridge, kToken, std::chrono::milliseconds(0)};
};

TEST_F(SavedTextsTest, ATextKeptIsTypedWithOneTapRenamedDeletedAndOutlivesARestart) {
    EXPECT_EQ(List(), "{\"texts\":[],\"max\":100}\n");
    ASSERT_EQ(Post("/api/texts/save", {{"name", "hello かな"}}, "10 PRINT \"HI\"\n"), 200);
    ASSERT_EQ(Post("/api/texts/save", {{"name", "b"}}, "2"), 200);
    EXPECT_EQ(List(),
              "{\"texts\":[{\"name\":\"b\",\"bytes\":1},{\"name\":\"hello かな\",\"bytes\":14}],"
              "\"max\":100}\n");
    struct stat info {};
    ASSERT_EQ(stat((directory + "/b.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(Post("/api/texts/type", {{"name", "hello かな"}, {"basic", "1"}}), 202);
    std::vector<WebCall> calls = bridge.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    const auto& typed = std::get<Commands::TypeText>(std::get<AppCommand>(calls[0]));
    EXPECT_EQ(typed.text.text, U"10 PRINT \"HI\"\n");
    EXPECT_EQ(typed.lineDelayMs, kBasicLineDelayMs);

    // Saving under a name kept replaces it; a rename onto another name kept is refused.
    ASSERT_EQ(Post("/api/texts/save", {{"name", "b"}}, "22"), 200);
    EXPECT_EQ(Post("/api/texts/rename", {{"name", "b"}, {"to", "hello かな"}}), 409);
    ASSERT_EQ(Post("/api/texts/rename", {{"name", "b"}, {"to", "c"}}), 200);
    EXPECT_EQ(Post("/api/texts/type", {{"name", "b"}}), 404);
    EXPECT_EQ(Post("/api/texts/delete", {{"name", "hello かな"}}), 200);
    EXPECT_EQ(Post("/api/texts/delete", {{"name", "hello かな"}}), 404);

    // The program started again finds what was kept.
    SavedTexts again(directory);
    handlers.UseSavedTexts(&again);
    EXPECT_EQ(List(), "{\"texts\":[{\"name\":\"c\",\"bytes\":2}],\"max\":100}\n");
    EXPECT_TRUE(bridge.TakeCalls().empty());
    // Kept texts are typed only when the link is Ready, as any text.
    bridge.Publish(WebState{});
    EXPECT_EQ(Post("/api/texts/type", {{"name", "c"}}), 409);
}

TEST_F(SavedTextsTest, NamesStayInTheirDirectoryAndTheBoundsHold) {
    for (const char* bad : {"", "../escape", "a/b", "a\\b", ".hidden", " lead", "trail ",
                            "tab\there", "\xff", "nul"}) {
        std::string name = bad;
        if (name == "nul") {
            name = std::string("a\0b", 3);
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(Post("/api/texts/save", {{"name", name}}, "x"), 400);
        EXPECT_EQ(Post("/api/texts/type", {{"name", name}}), 404);
    }
    EXPECT_EQ(Post("/api/texts/save", {{"name", std::string(101, 'n')}}, "x"), 400);
    EXPECT_FALSE(std::filesystem::exists(TestScratchDir() + "/state/escape.txt"));
    EXPECT_EQ(Post("/api/texts/save", {}, "x"), 400);
    // A file of another's making in the directory is not listed.
    std::filesystem::create_directories(directory);
    std::ofstream(directory + "/notes.md") << "x";

    EXPECT_EQ(Post("/api/texts/save", {{"name", "big"}}, std::string(SavedTexts::kMaxBytes, 'A')),
              200);
    EXPECT_EQ(
        Post("/api/texts/save", {{"name", "bigger"}}, std::string(SavedTexts::kMaxBytes + 1, 'A')),
        413);
    for (size_t i = 1; i < SavedTexts::kMaxTexts; ++i) {
        ASSERT_EQ(Post("/api/texts/save", {{"name", "t" + std::to_string(i)}}, "x"), 200) << i;
    }
    EXPECT_EQ(Post("/api/texts/save", {{"name", "one too many"}}, "x"), 409);
    // A text kept may still be saved again.
    EXPECT_EQ(Post("/api/texts/save", {{"name", "t1"}}, "y"), 200);
    EXPECT_EQ(texts.List().size(), SavedTexts::kMaxTexts);
}

}  // namespace
