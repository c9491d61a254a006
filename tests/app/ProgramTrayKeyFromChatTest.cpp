// The notification area's key from a chat: carol's message waits in the
// area when alice opens her chat with bob, and what carol writes meanwhile
// does not pop up over the chat but waits there too. F5, pressed with the
// chat in front, shows their bubbles in turn, then puts the last one back,
// and the chat's editor keeps the keys. Headless and on an X server; the
// chat with a bubble over it is left in the build's tests/screens/ for
// review.

#include "ProgramPeers.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;

constexpr int kTrayKeyWaitMs = 60000;

// The program on alice's account, with bob and carol in her roster and
// online.
class ProgramWithPeersTrayKeyFromChat : public ProgramWithPeer {
protected:
    void SetUp() override {
        if (!RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        rig = std::make_unique<ProsodyRig>(ProsodyRig::Options{
            {{"alice", kAlicePassword}, {"bob", kBobPassword}, {"carol", kCarolPassword}},
            {},
            {{"alice", "bob"}, {"alice", "carol"}}});
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        bob = std::make_unique<XmppPeer>(*rig, "bob", kBobPassword);
        ASSERT_TRUE(bob->Ready()) << bob->Log();
        carol = std::make_unique<XmppPeer>(*rig, "carol", kCarolPassword);
        ASSERT_TRUE(carol->Ready()) << carol->Log();
        PrepareStart(xvfb, folder);
    }

    std::string Ask(const std::string& line) { return folder.Ask(line, kTrayKeyWaitMs + 10000).value_or("no answer"); }
    std::string Waited(const std::string& line) { return Ask("wait " + std::to_string(kTrayKeyWaitMs) + " " + line); }

    YolTest::XvfbServer xvfb;
    ProgramFolder folder;
    std::unique_ptr<XmppPeer> carol;
};

TEST_P(ProgramWithPeersTrayKeyFromChat, TheAreasKeyShowsWhatWaitsThereWithAChatInFront) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartOnline(folder);
    if (HasFailure())
        return;
    ASSERT_EQ(Ask("wait-online " + rig->Jid("carol") + " " + std::to_string(kTrayKeyWaitMs)), "OK");
    const std::string before = "carol wrote before you opened the chat";
    const std::string meanwhile = "carol writes while you talk with bob";
    ASSERT_TRUE(carol->Do({"message", rig->Jid("alice"), before, "", "active"}));
    ASSERT_EQ(Waited("tray n:carol"), "OK | n:carol | i:") << Ask("tray");
    const std::string opened = Ask("open-chat " + rig->Jid("bob"));
    ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    ASSERT_EQ(Waited("softkeys other: Minimize | Menu"), "OK other: Minimize | Menu") << Ask("softkeys");
    const std::string editor = Ask("control");
    ASSERT_TRUE(carol->Do({"message", rig->Jid("alice"), meanwhile, "", "active"}));
    ASSERT_EQ(Waited("tray 2 n:carol"), "OK | n:carol | n:carol | i:") << Ask("tray");
    EXPECT_EQ(Ask("notification"), "ERR none") << "nothing popped up over the chat";

    // The area's key, with the chat in front, shows each one's bubble in
    // turn, then none.
    for (const std::string& text : {before, meanwhile}) {
        ASSERT_EQ(Ask("key tray"), "OK");
        EXPECT_EQ(Waited("notification " + text), "OK " + text) << Ask("tray");
        EXPECT_EQ(Ask("softkeys bubble"), "OK bubble: Open | Hide");
        if (text == meanwhile) {
            const fs::path screens = fs::path(YOL_SCREENS_DIR);
            fs::create_directories(screens);
            const std::string shot = GetParam() ? "tray-key-over-chat-sdl.png" : "tray-key-over-chat.png";
            EXPECT_EQ(Ask("screenshot " + (screens / shot).string()), "OK");
        }
    }
    ASSERT_EQ(Ask("key tray"), "OK");
    EXPECT_EQ(Waited("tray 0 n*:"), "OK | n:carol | n:carol | i:");
    EXPECT_EQ(Ask("softkeys other"), "OK other: Minimize | Menu");
    EXPECT_EQ(Ask("control"), editor) << "the chat's editor keeps the keys";

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kTrayKeyWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramWithPeersTrayKeyFromChat, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Sdl" : "Headless"; });

}  // namespace
