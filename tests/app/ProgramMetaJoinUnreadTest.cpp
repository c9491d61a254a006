// What waits unread goes along when its contact joins a meta contact: the
// real program, headless, on Ruv and Zem, meta contacts shown, bob's Ruv
// contact alone in the meta contact "Bob". bob writes four messages on Zem;
// then "Move to metacontact" puts his Zem contact into "Bob": the merged
// row is marked, the four marks wait in the notification area, and the
// chat of "Bob" shows all four.

#include "ThreeNetworks.h"

#include <gtest/gtest.h>

namespace {

using namespace ProgramTest;

constexpr size_t kJoinRuv = 1;
constexpr size_t kJoinZem = 2;
constexpr int kJoinWaitMs = 60000;

class ProgramOnThreeNetworksJoined : public OnThreeNetworks {
protected:
    void Tailor(ProgramSeed& seed) override {
        std::erase_if(seed.accounts, [](const AccountSeed& account) { return account.network == SeedNetwork::Xmpp; });
        for (MetaContactSeed& meta : seed.metaContacts)
            std::erase_if(meta.contacts, [](const auto& contact) { return contact.first != SeedNetwork::Oscar; });
    }
    std::string Ask(const std::string& line) { return folder.Ask(line, kJoinWaitMs + 10000).value_or("no answer"); }
    std::string Waited(const std::string& line) { return Ask("wait " + std::to_string(kJoinWaitMs) + " " + line); }
    void Press(const std::string& key) { ASSERT_EQ(Ask("key " + key), "OK") << key; }
};

TEST_F(ProgramOnThreeNetworksJoined, AContactJoiningAMetaContactBringsItsUnreadAlong) {
    const std::string zem = networks->Account(kJoinZem);
    auto yol = StartHeadless(folder, "join.log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Ask("wait-ready " + std::to_string(kJoinWaitMs)), "OK") << ReadText(folder.PathOf("join.log"));
    ASSERT_EQ(Ask("wait-online " + networks->Peer(kJoinZem) + " " + std::to_string(kJoinWaitMs)), "OK");
    ASSERT_EQ(Ask("wait-online " + networks->Peer(kJoinRuv) + " " + std::to_string(kJoinWaitMs)), "OK");
    std::vector<std::string> said;
    for (int n = 1; n <= 4; ++n) {
        said.push_back("before the join " + std::to_string(n));
        ASSERT_TRUE(networks->TellMrim("say " + networks->Peer(kJoinZem) + " " + zem + " " + ToHex(said.back())));
        ASSERT_NE(networks->WaitForReport(kJoinZem, "RECEIPT " + zem, "", kJoinWaitMs), "") << networks->ServersLog();
    }
    ASSERT_EQ(Waited("tray 4 n:").rfind("OK", 0), 0u) << Ask("tray");
    const std::string before = Ask("rows meta");

    // The Zem contact's row (marked, so first under the group), its menu,
    // "Move to metacontact", and in the tree the group's "Bob".
    for (const char* key : {"down", "down"})
        Press(key);
    ASSERT_EQ(Waited("softkeys main: Menu | Contact"), "OK main: Menu | Contact") << Ask("softkeys") << before;
    Press("softkey2");
    ASSERT_NO_FATAL_FAILURE(OpenMoveToMetacontact(folder, kJoinWaitMs));
    // The meta group, opened, and the meta contact in it.
    for (const char* key : {"down", "right", "down"})
        Press(key);
    const std::string chosen = Ask("control");
    Press("softkey1");
    ASSERT_EQ(Waited("softkeys main").rfind("OK main:", 0), 0u) << Ask("softkeys") << chosen;

    EXPECT_EQ(Waited("rows meta -:Friends | c*:Bob | -:Not in list"), "OK | -:Friends | c*:Bob | -:Not in list")
        << before << " then " << chosen;
    EXPECT_EQ(Ask("tray 4 n:").rfind("OK", 0), 0u) << Ask("tray");
    const std::string answer = Ask("open-chat " + networks->Peer(kJoinZem));
    ASSERT_EQ(answer.rfind("OK ", 0), 0u) << answer;
    const std::string tab = answer.substr(3);
    for (const std::string& text : said)
        EXPECT_EQ(Waited("wait-tab-text " + tab + " " + text), "OK") << Ask("tab-text " + tab);
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kJoinWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("join.log"));
}

}  // namespace
