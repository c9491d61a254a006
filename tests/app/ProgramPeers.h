#pragma once
// The parties of the whole-program tests against the Prosody rig: alice,
// whose account the program logs in, and bob, the slixmpp client on the
// other side.

#include "MissingPeer.h"
#include "ProsodyFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace ProgramTest {

constexpr const char* kAlicePassword = "alice-pw";
constexpr const char* kBobPassword = "bob-pw";

// alice has bob in her roster, each subscribed to the other; alice's own
// session for it ends before the program logs her in.
inline void BecomeContacts(const XmppPeers::ProsodyRig& rig, XmppPeers::XmppPeer& bob) {
    XmppPeers::XmppPeer alice(rig, "alice", kAlicePassword, false, "setup");
    ASSERT_TRUE(alice.Ready()) << alice.Log();
    const std::string aliceJid = rig.Jid("alice"), bobJid = rig.Jid("bob");
    ASSERT_TRUE(alice.Do({"add", bobJid, "Bob", "Friends"}));
    ASSERT_TRUE(alice.Do({"subscribe", bobJid}));
    ASSERT_TRUE(bob.WaitForKind("SUBSCRIBE", aliceJid));
    ASSERT_TRUE(bob.Do({"subscribed", aliceJid}));
    ASSERT_TRUE(bob.Do({"subscribe", aliceJid}));
    ASSERT_TRUE(alice.WaitForKind("SUBSCRIBE", bobJid));
    ASSERT_TRUE(alice.Do({"subscribed", bobJid}));
    ASSERT_TRUE(alice.WaitForKind("SUBSCRIBED", bobJid));
    // bob hears alice's answer only once the server has taken it: until
    // then his request stays pending and would reach the program as an
    // authorization request when it logs alice in.
    ASSERT_TRUE(bob.WaitForKind("SUBSCRIBED", aliceJid));
}

// A fixture (on testing::Test or a parameterised test) with the rig up,
// bob logged in and the two in each other's rosters.
template <typename Base>
class WithAliceAndBob : public Base {
protected:
    void SetUp() override {
        if (!XmppPeers::RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        rig = std::make_unique<XmppPeers::ProsodyRig>(
            XmppPeers::ProsodyRig::Options{{{"alice", kAlicePassword}, {"bob", kBobPassword}}, {}});
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        bob = std::make_unique<XmppPeers::XmppPeer>(*rig, "bob", kBobPassword);
        ASSERT_TRUE(bob->Ready()) << bob->Log();
        BecomeContacts(*rig, *bob);
    }

    std::unique_ptr<XmppPeers::ProsodyRig> rig;
    std::unique_ptr<XmppPeers::XmppPeer> bob;
};

}  // namespace ProgramTest
