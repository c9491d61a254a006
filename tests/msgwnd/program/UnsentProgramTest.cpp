// A message that cannot go, with the real program as a child process,
// headless, signed in to the scripted MRIM server of tests/peers: the chat
// opens on a message kept for the user, the user writes while the server
// takes texts without answering them, and the server drops the session.
// The chat marks the message, says that it may not have arrived (the
// account lost its server before the server confirmed it) and offers its
// text again in the editor; the history keeps it as it was written.

#include "MissingPeer.h"
#include "PeerProcess.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace ProgramTest;

constexpr const char* kMrimPython = "/usr/bin/python3";
constexpr int kUnsentWaitMs = 60000;

constexpr const char* kMrimUsers = R"({"users": {
  "alice@mail.ru": {"password": "alice-pw", "groups": ["Friends"],
    "contacts": [{"address": "bob@mail.ru", "nick": "Bob", "group": 0}]},
  "bob@mail.ru": {"password": "bob-pw", "groups": ["Friends"],
    "contacts": [{"address": "alice@mail.ru", "nick": "Alice", "group": 0}]}
}})";

class ChatWithPeerServerLost : public testing::Test {
protected:
    void SetUp() override {
        if (::access(kMrimPython, X_OK) != 0)
            YOL_SKIP_MISSING_PEER("/usr/bin/python3 is missing");
        const std::string config = folder.PathOf("mrim.json");
        {
            std::ofstream out(config);
            out << kMrimUsers;
        }
        server = std::make_unique<PeerProcess>(
            std::vector<std::string>{kMrimPython, std::string(YOL_PEERS_DIR) + "/mrim_server.py", "--config", config},
            folder.PathOf("mrim.log"), true, true);
        while (std::optional<std::string> line = server->NextLine(20000)) {
            if (line->rfind("REDIRECT ", 0) == 0)
                redirect = static_cast<unsigned int>(std::stoul(line->substr(9)));
            else if (*line == "READY")
                break;
        }
        ASSERT_NE(redirect, 0u) << ReadText(folder.PathOf("mrim.log"));
        ASSERT_TRUE((ProgramSeed{{{SeedNetwork::Mrim, "alice@mail.ru", "alice-pw", "127.0.0.1", redirect}}, {}})
                        .WriteInto(folder.Root(), YOL_PROGRAM_FOLDER));
    }

    // Runs a command of the server's and waits for its "OK".
    bool Server(const std::string& line) {
        if (!server->WriteLine(line))
            return false;
        const std::string done = "OK " + line.substr(0, line.find(' '));
        while (std::optional<std::string> report = server->NextLine(20000))
            if (*report == done)
                return true;
        return false;
    }
    // The server's next report that starts with `prefix`; "" when none came.
    std::string Report(const std::string& prefix) {
        while (std::optional<std::string> report = server->NextLine(20000))
            if (report->rfind(prefix, 0) == 0)
                return *report;
        return {};
    }
    std::string Ask(const std::string& line) { return folder.Ask(line, kUnsentWaitMs + 10000).value_or("no answer"); }
    std::string WaitFor(const std::string& line) { return Ask("wait " + std::to_string(kUnsentWaitMs) + " " + line); }

    ProgramFolder folder;
    std::unique_ptr<PeerProcess> server;
    unsigned int redirect = 0;
};

TEST_F(ChatWithPeerServerLost, AMessageInFlightWhenTheSessionDropsIsMarkedAndOfferedAgain) {
    // A message from bob waits on the server; it opens the chat.
    std::string hi;
    for (char16_t c : std::u16string(u"hi alice")) {
        hi += static_cast<char>(c & 0xFF);
        hi += static_cast<char>(c >> 8);
    }
    ASSERT_TRUE(Server("offline alice@mail.ru bob@mail.ru 00100000 " + ToHex("Mon, 1 Mar 2010 10:00:00 +0300") + " " +
                       ToHex(hi)));
    Child yol(folder.PathOf("yol"), {"--headless"}, {{"XDG_RUNTIME_DIR", folder.Runtime()}}, folder.PathOf("yol.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
    const std::string opened = WaitFor("open-unread");
    ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened << ReadText(folder.PathOf("yol.log"));
    const std::string tab = opened.substr(3);
    EXPECT_NE(Ask("tab-text " + tab).find("hi alice"), std::string::npos);

    // The server takes the text and never answers it, then drops the session.
    ASSERT_TRUE(Server("mute alice@mail.ru"));
    EXPECT_EQ(Ask("send " + tab + " are you there?"), "OK");
    EXPECT_NE(Report("MESSAGE alice@mail.ru bob@mail.ru"), "") << ReadText(folder.PathOf("mrim.log"));
    EXPECT_EQ(Ask("editor-text " + tab), "OK ");
    ASSERT_TRUE(Server("drop alice@mail.ru"));

    // The server had the text: it may have arrived, whatever the account
    // does now.
    const std::string why =
        "May not have arrived: the account Zem alice@mail.ru lost its connection before its server confirmed it";
    EXPECT_EQ(WaitFor("wait-tab-text " + tab + " " + why), "OK")
        << Ask("tab-text " + tab) << ReadText(folder.PathOf("yol.log")) << ReadText(folder.PathOf("mrim.log"));
    EXPECT_EQ(Ask("editor-text " + tab), "OK are you there?");
    const std::string text = Ask("tab-text " + tab);
    const size_t written = text.find("are you there?");
    const size_t marked = text.find(why);
    EXPECT_TRUE(written != std::string::npos && written < marked) << text;
    const std::string shot = folder.PathOf("unsent.png");
    EXPECT_EQ(Ask("chat-screenshot " + shot), "OK");
    if (const char* keep = std::getenv("YOL_KEEP_SCREENSHOTS"))
        fs::copy_file(shot, fs::path(keep) / "chat-not-sent.png", fs::copy_options::overwrite_existing);

    // The history holds the message as it was written, once.
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol.Wait(kUnsentWaitMs), std::optional<int>(0));
    std::string stored;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Root()))
        if (entry.is_regular_file() && entry.path().string().find("History") != std::string::npos)
            stored += ReadText(entry.path().string());
    const size_t first = stored.find("are you there?");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(stored.find("are you there?", first + 1), std::string::npos);
}

}  // namespace
