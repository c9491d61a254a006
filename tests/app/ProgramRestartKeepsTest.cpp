// What the user chose and what waits unread outlive a kill: the real
// program, headless, on Ruv and Zem. alice quits cleanly with Ruv
// invisible; started again, she chooses Online on Ruv and Away on Zem, bob
// writes five messages on Zem, and the program is killed (SIGKILL, as a
// crash or a power cut ends it). The next start brings each account back
// with the status she chose, and bob's messages as unread: his row marked,
// a mark each in the notification area, and his chat showing them. Once
// read, a clean quit leaves nothing unread for the start after it.

#include "ThreeNetworks.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace ProgramTest;

constexpr size_t kRestartRuv = 1;
constexpr size_t kRestartZem = 2;
constexpr int kRestartWaitMs = 60000;

class ProgramOnThreeNetworksRestarted : public OnThreeNetworks {
protected:
    // alice on Ruv and Zem alone, bob listed under each account.
    void Tailor(ProgramSeed& seed) override {
        seed.metaContacts.clear();
        std::erase_if(seed.accounts, [](const AccountSeed& account) { return account.network == SeedNetwork::Xmpp; });
    }

    std::string Ask(const std::string& line) { return folder.Ask(line, kRestartWaitMs + 10000).value_or("no answer"); }
    std::string Waited(const std::string& line) { return Ask("wait " + std::to_string(kRestartWaitMs) + " " + line); }
    std::string Status(size_t network, const std::string& word) {
        return Waited("status " + networks->Account(network) + " " + word);
    }
    std::unique_ptr<Child> Start(const std::string& log) {
        auto yol = StartHeadless(folder, log);
        EXPECT_EQ(Ask("wait-ready " + std::to_string(kRestartWaitMs)), "OK") << ReadText(folder.PathOf(log));
        return yol;
    }
    void Quit(Child& yol, const std::string& log) {
        EXPECT_EQ(Ask("close"), "OK");
        EXPECT_EQ(yol.Wait(kRestartWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf(log));
    }
    // Whether a row under alice's account on the network (bob's, the one
    // contact there) holds unread messages.
    bool MarkedUnder(size_t network) {
        return Ask("account-rows " + networks->Account(network)).find("*:") != std::string::npos;
    }
    bool MarkedUnderZem() { return MarkedUnder(kRestartZem); }
};

TEST_F(ProgramOnThreeNetworksRestarted, StatusesChosenAndMessagesNotReadOutliveAKill) {
    const std::string ruv = networks->Account(kRestartRuv), zem = networks->Account(kRestartZem);
    auto yol = Start("clean.log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Ask("set-status " + ruv + " invisible"), "OK");
    EXPECT_EQ(Status(kRestartRuv, "invisible"), "OK invisible menu:invisible") << ReadText(folder.PathOf("clean.log"));
    Quit(*yol, "clean.log");

    yol = Start("killed.log");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Status(kRestartRuv, "invisible"), "OK invisible menu:invisible");
    ASSERT_EQ(Ask("set-status " + ruv + " online"), "OK");
    ASSERT_EQ(Ask("set-status " + zem + " away"), "OK");
    EXPECT_EQ(Status(kRestartRuv, "online"), "OK online menu:online");
    EXPECT_EQ(Status(kRestartZem, "away"), "OK away menu:away");
    ASSERT_EQ(Ask("wait-online " + networks->Peer(kRestartZem) + " " + std::to_string(kRestartWaitMs)), "OK");
    std::vector<std::string> said;
    for (int n = 1; n <= 5; ++n) {
        said.push_back("unread " + std::to_string(n));
        ASSERT_TRUE(networks->TellMrim("say " + networks->Peer(kRestartZem) + " " + zem + " " + ToHex(said.back())));
        // The receipt goes once the message is kept.
        ASSERT_NE(networks->WaitForReport(kRestartZem, "RECEIPT " + zem, "", kRestartWaitMs), "")
            << networks->ServersLog();
    }
    // Their marks are written a moment after the burst: a kill within it
    // may lose the newest.
    ASSERT_EQ(Waited("unread-saved"), "OK");
    ASSERT_EQ(kill(yol->Pid(), SIGKILL), 0);
    EXPECT_EQ(yol->Wait(kRestartWaitMs), std::optional<int>(128 + SIGKILL));

    yol = Start("again.log");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Status(kRestartRuv, "online"), "OK online menu:online") << ReadText(folder.PathOf("again.log"));
    EXPECT_EQ(Status(kRestartZem, "away"), "OK away menu:away");
    EXPECT_TRUE(MarkedUnderZem()) << Ask("account-rows " + zem);
    EXPECT_EQ(Ask("tray 5 n:").rfind("OK", 0), 0u) << Ask("tray");
    const std::string answer = Ask("open-unread");
    ASSERT_EQ(answer.rfind("OK ", 0), 0u) << answer;
    const std::string tab = answer.substr(3);
    for (const std::string& text : said)
        EXPECT_EQ(Waited("wait-tab-text " + tab + " " + text), "OK") << Ask("tab-text " + tab);
    Quit(*yol, "again.log");

    yol = Start("read.log");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(MarkedUnderZem()) << Ask("account-rows " + zem);
    EXPECT_EQ(Ask("tray n:"), "ERR none") << Ask("tray");
    Quit(*yol, "read.log");
}

// However many messages wait, every contact with unread ones is marked
// after a start: a flood from bob on Zem, past what the file of unread
// messages keeps the texts of, does not push out his one message on Ruv.
TEST_F(ProgramOnThreeNetworksRestarted, AFloodOnOneNetworkLeavesTheOthersUnreadMarked) {
    constexpr int kFlood = 1001;
    const std::string zem = networks->Account(kRestartZem);
    ASSERT_TRUE(networks->TellOscar("stored 1 " + ToHex("left on Ruv")));
    auto yol = Start("flood.log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Waited("tray 1 n:").rfind("OK", 0), 0u) << Ask("tray");
    ASSERT_EQ(Ask("wait-online " + networks->Peer(kRestartZem) + " " + std::to_string(kRestartWaitMs)), "OK");
    ASSERT_TRUE(networks->TellMrim("burst " + networks->Peer(kRestartZem) + " " + zem + " " +
                                   std::to_string(kFlood) + " " + ToHex("flood")));
    for (int n = 0; n < kFlood; ++n)
        ASSERT_NE(networks->WaitForReport(kRestartZem, "RECEIPT " + zem, "", kRestartWaitMs), "")
            << n << networks->ServersLog();
    Quit(*yol, "flood.log");

    yol = Start("after.log");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Waited("tray n:").rfind("OK", 0), 0u);
    EXPECT_TRUE(MarkedUnder(kRestartRuv)) << Ask("account-rows " + networks->Account(kRestartRuv));
    EXPECT_TRUE(MarkedUnderZem()) << Ask("account-rows " + zem);
    // Its text came back with it.
    const std::string answer = Ask("open-chat " + networks->Peer(kRestartRuv));
    ASSERT_EQ(answer.rfind("OK ", 0), 0u) << answer;
    const std::string tab = answer.substr(3);
    EXPECT_EQ(Waited("wait-tab-text " + tab + " left on Ruv 1"), "OK") << Ask("tab-text " + tab);
    Quit(*yol, "after.log");
}

}  // namespace
