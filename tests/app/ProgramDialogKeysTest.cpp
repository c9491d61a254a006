// Dialogs in the real program, driven with the keys and the stylus as a
// user does. The contact's details opened from a chat's menu belong to the
// contact list; closed, they leave the chat in front with its own soft keys
// and the keys in its editor, the text typed before still there. The
// Accounts page of Preferences, turned to landscape, is taller than its
// area: it opens at its top, and neither the keys nor a tap on its list
// scroll it while the list shows across the page, so a tap on "Settings"
// opens the account's settings, which give the keys back to "Settings" once
// closed. A picture of the page lands in tests/screens/ of the build.

#include "ProgramTestSupport.h"

#include "MissingPeer.h"
#include "ProsodyFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace ProgramTest;

// The Accounts page's list and its "Add" and "Settings" buttons.
constexpr int kAccountList = 1000;
constexpr int kAddButton = 1001;
constexpr int kSettingsButton = 1002;

class ProgramWithPeerDialogKeys : public testing::Test {
protected:
    void SetUp() override {
        if (!XmppPeers::RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        rig = std::make_unique<XmppPeers::ProsodyRig>(
            XmppPeers::ProsodyRig::Options{{{"alice", "alice-pw"}, {"bob", "bob-pw"}}, {}, {{"alice", "bob"}}});
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        bob = std::make_unique<XmppPeers::XmppPeer>(*rig, "bob", "bob-pw");
        ASSERT_TRUE(bob->Ready()) << bob->Log();
        folder.WriteXmppAccount(rig->Jid("alice"), "alice-pw", rig->PlainPort());
    }

    std::string Ask(const std::string& line) { return folder.Ask(line, 40000).value_or("no answer"); }
    void Press(const std::string& key) { ASSERT_EQ(Ask("key " + key), "OK") << key; }
    // Waits until the keys are on that control ("CLASS TEXT").
    void Expect(const std::string& control) {
        ASSERT_EQ(Ask("wait 30000 control " + control), "OK " + control)
            << Ask("control") << "; " << Ask("softkeys") << "; " << Ask("dialog");
    }
    // How far the page of the Accounts list is scrolled.
    std::string Scrolled() { return Ask("scrolled " + std::to_string(kAccountList)); }

    std::unique_ptr<XmppPeers::ProsodyRig> rig;
    std::unique_ptr<XmppPeers::XmppPeer> bob;
    ProgramFolder folder;
};

TEST_F(ProgramWithPeerDialogKeys, KeysComeBackToTheChatAndATurnedPageStaysWhereItShows) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartHeadless(folder, "yol.log");
    ASSERT_EQ(Ask("wait-online " + rig->Jid("bob") + " 30000"), "OK") << ReadText(folder.PathOf("yol.log"));
    ASSERT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u) << Ask("softkeys");

    {
        SCOPED_TRACE("contact details from the chat");
        const std::string opened = Ask("open-chat " + rig->Jid("bob"));
        ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
        const std::string tab = opened.substr(3);
        const std::string chatKeys = "OK other: Minimize | Menu";
        ASSERT_EQ(Ask("wait 30000 softkeys other"), chatKeys);
        Expect("edit");
        ASSERT_EQ(Ask("input hello"), "OK");
        Expect("edit hello");
        // The chat's menu from its bottom up: Close, Close tab, Settings,
        // Message history, Contact details.
        Press("softkey2");
        Expect("YOLMENUWNDCLASS");
        for (const char* entry : {"Close", "Close tab", "Settings", "Message history", "Contact details"}) {
            Press("up");
            Expect(std::string("YOLMENUWNDCLASS ") + entry);
        }
        Press("enter");
        ASSERT_EQ(Ask("wait 30000 softkeys other: Update | Close"), "OK other: Update | Close");
        Press("softkey2");
        Expect("edit hello");
        EXPECT_EQ(Ask("softkeys"), chatKeys);
        EXPECT_EQ(Ask("dialog"), "OK Messages");
        ASSERT_EQ(Ask("input again"), "OK");
        Expect("edit helloagain");
        EXPECT_EQ(Ask("editor-text " + tab), "OK helloagain");
        ASSERT_EQ(Ask("close-tab " + tab), "OK");
        ASSERT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u) << Ask("softkeys");
    }
    {
        SCOPED_TRACE("the Accounts page in landscape");
        ASSERT_EQ(Ask("turn"), "OK 640 480");
        // Main menu from its bottom up: Quit Yol, Preferences; its pages
        // from their end: Accounts.
        Press("softkey1");
        Expect("YOLMENUWNDCLASS");
        Press("up");
        Expect("YOLMENUWNDCLASS Quit Yol");
        Press("up");
        Expect("YOLMENUWNDCLASS Preferences");
        Press("right");
        Expect("YOLMENUWNDCLASS General");
        Press("up");
        Expect("YOLMENUWNDCLASS Accounts");
        Press("enter");
        Expect("button Accounts");
        EXPECT_EQ(Scrolled(), "OK 0");
        const fs::path screens = fs::path(YOL_PROGRAM_FOLDER) / "tests" / "screens";
        fs::create_directories(screens);
        EXPECT_EQ(Ask("screenshot " + (screens / "accounts-landscape.png").string()), "OK");

        // The keys into the list, on to "Add" and back by the stylus.
        Press("tab");
        Expect("listview");
        EXPECT_EQ(Scrolled(), "OK 0");
        Press("tab");
        Expect("button Add");
        EXPECT_EQ(Ask("in-view " + std::to_string(kAddButton)), "OK " + std::to_string(kAddButton));
        EXPECT_EQ(Scrolled(), "OK 0");
        ASSERT_EQ(Ask("tap-control " + std::to_string(kAccountList)), "OK");
        Expect("listview");
        EXPECT_EQ(Scrolled(), "OK 0");
        // The tap fell below the rows: the keys choose alice's.
        Press("down");

        // The tap gave "Settings" the keys; the account's settings, closed,
        // give them back to it.
        ASSERT_EQ(Ask("tap-control " + std::to_string(kSettingsButton)), "OK");
        Expect("button Account");
        Press("softkey2");
        Expect("button Settings");
        EXPECT_EQ(Scrolled(), "OK 0");

        ASSERT_EQ(Ask("turn"), "OK 480 640");
        EXPECT_EQ(Scrolled(), "OK 0");
        Press("softkey2");
        ASSERT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u) << Ask("softkeys");
    }
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
