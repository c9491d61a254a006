// A contact added with the keyboard alone in the real program: main menu,
// Add contact, the account, the contact's address and name, OK. bob, who
// accepts whoever asks, is asked for his presence with no further step and
// shows online. alice's roster holds carol in "Friends", which gives the
// account the group a contact needs, and carol online tells that the
// account is signed in.

#include "ProgramTestSupport.h"

#include "MissingPeer.h"
#include "ProsodyFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace ProgramTest;

class ProgramWithPeerAddContact : public testing::Test {
protected:
    void SetUp() override {
        if (!XmppPeers::RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        rig = std::make_unique<XmppPeers::ProsodyRig>(XmppPeers::ProsodyRig::Options{
            {{"alice", "alice-pw"}, {"bob", "bob-pw"}, {"carol", "carol-pw"}}, {}, {{"alice", "carol"}}});
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        carol = std::make_unique<XmppPeers::XmppPeer>(*rig, "carol", "carol-pw");
        ASSERT_TRUE(carol->Ready()) << carol->Log();
        bob = std::make_unique<XmppPeers::XmppPeer>(*rig, "bob", "bob-pw");
        ASSERT_TRUE(bob->Ready()) << bob->Log();
        ASSERT_TRUE(bob->Do({"autoaccept", "on"}));
    }

    std::unique_ptr<XmppPeers::ProsodyRig> rig;
    std::unique_ptr<XmppPeers::XmppPeer> carol, bob;
};

TEST_F(ProgramWithPeerAddContact, AddedWithTheKeysItIsAskedAndShowsOnline) {
    if (IsSkipped() || HasFatalFailure())
        return;
    ProgramFolder folder;
    folder.WriteXmppAccount(rig->Jid("alice"), "alice-pw", rig->PlainPort());
    std::unique_ptr<Child> yol = StartHeadless(folder, "yol.log");
    const auto ask = [&](const std::string& line) { return folder.Ask(line, 40000).value_or("no answer"); };
    const auto press = [&](const std::string& key) { ASSERT_EQ(ask("key " + key), "OK") << key; };
    const auto expect = [&](const std::string& control) {
        ASSERT_EQ(ask("wait 30000 control " + control), "OK " + control)
            << ask("control") << "; " << ask("softkeys") << "; " << ask("notification") << "; " << ask("dialog");
    };
    ASSERT_EQ(ask("wait-online " + rig->Jid("carol") + " 30000"), "OK") << ReadText(folder.PathOf("yol.log"));
    // The first key waits for the list's own soft keys, with the keys on the
    // list, as a user looks before pressing.
    ASSERT_EQ(ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u) << ask("softkeys");
    ASSERT_EQ(ask("focus"), "OK main");

    press("softkey1");
    expect("YOLMENUWNDCLASS");
    press("down");
    expect("YOLMENUWNDCLASS Add/find users");
    press("down");
    press("down");
    expect("YOLMENUWNDCLASS Add contact");
    press("right");
    expect("YOLMENUWNDCLASS " + rig->Jid("alice"));
    press("enter");
    ASSERT_EQ(ask("wait 30000 dialog Add contact"), "OK Add contact");
    expect("edit");
    ASSERT_EQ(ask("input " + rig->Jid("bob")), "OK");
    expect("edit " + rig->Jid("bob"));
    press("tab");
    ASSERT_EQ(ask("input Bob"), "OK");
    expect("edit Bob");
    press("tab");
    expect("combobox Friends");
    press("softkey1");

    EXPECT_TRUE(bob->WaitForKind("SUBSCRIBE", rig->Jid("alice"), 30000)) << bob->Log();
    EXPECT_EQ(ask("wait-online " + rig->Jid("bob") + " 30000"), "OK")
        << ReadText(folder.PathOf("yol.log")) << ask("rows");
    EXPECT_EQ(ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
