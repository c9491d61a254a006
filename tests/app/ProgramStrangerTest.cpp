// A stranger's request to add the user, as the user meets it with the
// settings of a fresh data folder, where the anti-spam question is on: the
// stranger (carol, in nobody's list) is sent the question and nothing shows
// yet; her right answer brings her confirmation and the "Authorization
// request" bubble, whose Accept grants her the user's presence and files her
// as adding would: in the group of the user's roster, asked for her
// presence, so that she shows online there once she accepts in turn.

#include "MissingPeer.h"
#include "ProgramPeers.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;

constexpr int kStrangerWaitMs = 60000;

class ProgramWithPeerStranger : public testing::Test {
protected:
    void SetUp() override {
        if (!RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        // bob, never online, gives alice's roster its one group.
        rig = std::make_unique<ProsodyRig>(ProsodyRig::Options{
            {{"alice", kAlicePassword}, {"bob", "bob-pw"}, {"carol", kCarolPassword}}, {}, {{"alice", "bob"}}});
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        carol = std::make_unique<XmppPeer>(*rig, "carol", kCarolPassword);
        ASSERT_TRUE(carol->Ready()) << carol->Log();
    }

    // What the program said to carol next: the text of its message.
    std::string NextTextToCarol() {
        const std::optional<PeerLine> said = carol->WaitForKind("MESSAGE", rig->Jid("alice"), kStrangerWaitMs);
        return said && said->size() > 4 ? (*said)[4] : "nothing (" + carol->Log() + ")";
    }

    std::unique_ptr<ProsodyRig> rig;
    std::unique_ptr<XmppPeer> carol;
};

TEST_F(ProgramWithPeerStranger, ARequestHeldByTheQuestionShowsOnceTheStrangerAnswersRight) {
    ProgramFolder folder;
    folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
    const std::unique_ptr<Child> yol = StartHeadless(folder, "yol.log");
    ASSERT_FALSE(HasFatalFailure());
    auto ask = [&](const std::string& line) { return folder.Ask(line, kStrangerWaitMs + 10000).value_or("no answer"); };
    ASSERT_EQ(ask("wait-ready " + std::to_string(kStrangerWaitMs)), "OK");

    // The server keeps the request until alice is online, whenever that is.
    const std::string aliceJid = rig->Jid("alice");
    ASSERT_TRUE(carol->Do({"subscribe", aliceJid}));
    EXPECT_EQ(NextTextToCarol(),
              "Hello! This is an anti-spam control: your message reaches me once you answer a simple question. "
              "Which word is written here in capital letters: PLUMO?")
        << ReadText(folder.PathOf("yol.log"));
    EXPECT_EQ(ask("notification"), "ERR none") << "the request waits for the answer";

    ASSERT_TRUE(carol->Do({"message", aliceJid, "plumo"}));
    EXPECT_EQ(NextTextToCarol(), "Thank you. Now you can send messages directly to my contact list.");
    const std::string shown = ask("wait " + std::to_string(kStrangerWaitMs) + " notification");
    EXPECT_NE(shown.find("Authorization request"), std::string::npos) << shown << "\n"
                                                                      << ReadText(folder.PathOf("yol.log"));
    EXPECT_EQ(ask("wait " + std::to_string(kStrangerWaitMs) + " softkeys bubble: Accept | Decline"),
              "OK bubble: Accept | Decline")
        << "once the user can have seen it";

    ASSERT_EQ(ask("key softkey1"), "OK");
    EXPECT_TRUE(carol->WaitForKind("SUBSCRIBED", aliceJid, kStrangerWaitMs)) << ReadText(folder.PathOf("yol.log"));
    EXPECT_TRUE(carol->WaitForKind("SUBSCRIBE", aliceJid, kStrangerWaitMs)) << "alice asks for carol's presence";
    ASSERT_TRUE(carol->Do({"subscribed", aliceJid}));
    // (The heading of contacts outside groups is always there, hidden when empty.)
    const std::string rows = "-:" + aliceJid + " | -:Friends | c:carol | o:bob | -:Not in list";
    EXPECT_EQ(ask("wait " + std::to_string(kStrangerWaitMs) + " account-rows " + aliceJid + " " + rows), "OK " + rows)
        << "carol online in the group the server holds, no other group: " << ask("account-rows " + aliceJid) << "\n"
        << ReadText(folder.PathOf("yol.log"));

    EXPECT_EQ(ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
