#pragma once
// The parties of the whole-program tests against the Prosody rig: alice,
// whose account the program logs in, and bob, the slixmpp client on the
// other side.

#include "MissingPeer.h"
#include "ProgramTestSupport.h"
#include "ProsodyFixture.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ProgramTest {

constexpr const char* kAlicePassword = "alice-pw";
constexpr const char* kBobPassword = "bob-pw";
constexpr const char* kCarolPassword = "carol-pw";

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

// alice and bob in each other's rosters, and the program to start on
// alice's account.
class ProgramWithPeer : public WithAliceAndBob<testing::TestWithParam<bool>> {
protected:
    // Alice's account in the folder, and the environment and arguments of a
    // start headless or on an X server (the test's parameter).
    void PrepareStart(YolTest::XvfbServer& xvfb, ProgramFolder& folder) {
        if (GetParam()) {
            if (!YolTest::Installed("Xvfb"))
                YOL_SKIP_MISSING_PEER("Xvfb is not installed");
            ASSERT_TRUE(xvfb.Start());
            env = {{"DISPLAY", xvfb.DisplayName()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"},
                   {"LSAN_OPTIONS", "detect_leaks=0"}};
        } else {
            args = {"--headless"};
        }
        env["XDG_RUNTIME_DIR"] = folder.Runtime();
        folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
    }

    // The program started from the prepared folder, once it shows bob
    // online; a test that finds a failure recorded stops there.
    std::unique_ptr<Child> StartOnline(ProgramFolder& folder) {
        auto yol = std::make_unique<Child>(folder.PathOf("yol"), args, env, folder.PathOf("yol.log"));
        if (!folder.WaitForSocket()) {
            ADD_FAILURE() << ReadText(folder.PathOf("yol.log"));
            return yol;
        }
        const std::optional<std::string> online = folder.Ask("wait-online " + rig->Jid("bob") + " 60000", 70000);
        if (online != std::optional<std::string>("OK"))
            ADD_FAILURE() << online.value_or("no answer") << "\n"
                          << ReadText(folder.PathOf("yol.log")) << folder.Ask("rows").value_or("");
        return yol;
    }

    std::map<std::string, std::string> env;
    std::vector<std::string> args;
};

}  // namespace ProgramTest
