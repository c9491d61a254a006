// The chat shows each message once across restarts: the peer has a status
// text, its messages are written to the history as they arrive, and after
// a clean close or a kill -9 the chat opened from the notice or from the
// list shows the stored conversation with what is new after it, never a
// line twice. The fixed screen is left in the build's tests/screens/.

#include "ProgramPeers.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;

constexpr int kChatWaitMs = 60000;

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ProgramWithPeerChat : public WithAliceAndBob<testing::Test> {
protected:
    void SetUp() override {
        WithAliceAndBob::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // What the program is told of bob at every login carries a text.
        ASSERT_TRUE(bob->Do({"presence", "chat", "Happy to chat: write me anything"}));
        folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
    }

    std::unique_ptr<Child> Start(const std::string& log) {
        auto yol = StartHeadless(folder, log);
        EXPECT_EQ(Ask("wait-online " + rig->Jid("bob") + " " + std::to_string(kChatWaitMs)), "OK")
            << ReadText(folder.PathOf(log));
        return yol;
    }
    std::string Ask(const std::string& line) {
        return folder.Ask(line, kChatWaitMs + 10000).value_or("no answer");
    }
    std::string WaitFor(const std::string& line) { return Ask("wait " + std::to_string(kChatWaitMs) + " " + line); }

    ProgramFolder folder;
};

// Each row: how the run before ended, how the chat is opened, and whether
// a message waits for it (with none, one arrives once the chat is open).
struct ChatRun {
    bool killed;
    const char* open;
    bool messageWaits;
};

TEST_F(ProgramWithPeerChat, EachMessageIsShownOnceAfterEveryKindOfRestart) {
    const std::string aliceJid = rig->Jid("alice");
    const ChatRun runs[] = {
        {false, "open-unread", true},
        {false, "open-unread", true},
        {true, "open-unread", true},
        {true, "open-chat", false},
        {false, "open-chat", false},
    };
    std::vector<std::string> said;
    std::unique_ptr<Child> yol;
    for (size_t i = 0; i < std::size(runs); ++i) {
        const ChatRun& run = runs[i];
        const std::string log = "yol" + std::to_string(i) + ".log";
        SCOPED_TRACE(std::string(run.killed ? "after a kill -9, " : "after a clean close, ") + run.open + " " +
                     std::to_string(i));
        yol = Start(log);
        ASSERT_FALSE(HasFatalFailure());
        const std::string message = "message number " + std::to_string(i) + " :-)";
        said.push_back(message);
        if (run.messageWaits) {
            ASSERT_TRUE(bob->Do({"message", aliceJid, message, "", "active"}));
        }
        const std::string opened =
            run.messageWaits ? WaitFor(run.open) : Ask(std::string(run.open) + " " + rig->Jid("bob"));
        ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened << ReadText(folder.PathOf(log));
        const std::string tab = opened.substr(3);
        if (!run.messageWaits) {
            ASSERT_TRUE(bob->Do({"message", aliceJid, message, "", "active"}));
            EXPECT_EQ(WaitFor("wait-tab-text " + tab + " " + message), "OK") << Ask("tab-text " + tab);
        }
        const std::string text = Ask("tab-text " + tab);
        for (const std::string& line : said)
            EXPECT_EQ(Occurrences(text, line), 1u) << line << " in " << text;
        EXPECT_LE(Occurrences(text, "Happy to chat"), 1u) << text;
        EXPECT_EQ(Ask("open-chat nobody@" + rig->Jid("bob").substr(rig->Jid("bob").find('@') + 1)), "ERR no contact");
        const std::string screens = std::string(YOL_PROGRAM_FOLDER) + "/tests/screens";
        fs::create_directories(screens);
        const std::string shot = screens + "/chat-shown-once.png";
        EXPECT_EQ(Ask("chat-screenshot " + shot), "OK");
        const ChatRun& next = runs[(i + 1) % std::size(runs)];
        if (next.killed) {
            // What the chat read is on disk before the kill.
            ASSERT_EQ(WaitFor("unread-saved"), "OK");
            ASSERT_EQ(kill(yol->Pid(), SIGKILL), 0);
            EXPECT_EQ(yol->Wait(kChatWaitMs), std::optional<int>(128 + SIGKILL));
        } else {
            EXPECT_EQ(Ask("close"), "OK");
            EXPECT_EQ(yol->Wait(kChatWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf(log));
        }
    }
}

}  // namespace
