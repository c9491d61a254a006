// A dialog over the contact list leaves the list free: with "Move to
// metacontact" open, the control socket reads the list at once and a
// message bob sends meanwhile arrives and marks his row; OK with the group
// chosen keeps the dialog open, and Cancel leaves the list as it was. The
// dialog's picture, with the line that says why OK was refused, is left in
// the build's tests/screens/.

#include "ProgramPeers.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ProgramTest;

constexpr int kDialogWaitMs = 60000;

class ProgramWithPeerDialogOverTheList : public WithAliceAndBob<testing::Test> {
protected:
    std::string Ask(const std::string& line, int timeoutMs = kDialogWaitMs + 10000) {
        return folder.Ask(line, timeoutMs).value_or("no answer");
    }
    std::string Waited(const std::string& line) { return Ask("wait " + std::to_string(kDialogWaitMs) + " " + line); }
    void Press(const std::string& key) { ASSERT_EQ(Ask("key " + key), "OK") << key; }

    ProgramFolder folder;
};

TEST_F(ProgramWithPeerDialogOverTheList, TheListAnswersAndMessagesArriveWhileMoveToMetacontactIsOpen) {
    folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
    auto yol = StartHeadless(folder, "yol.log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Ask("wait-online " + rig->Jid("bob") + " " + std::to_string(kDialogWaitMs)), "OK")
        << ReadText(folder.PathOf("yol.log"));
    const std::string rows = "OK | -:Friends | c:Bob | -:Not in list";
    // Bob's meta-contact takes his presence a moment after his contact does.
    ASSERT_EQ(Waited("rows meta -:Friends | c:Bob | -:Not in list"), rows);
    ASSERT_EQ(Waited("softkeys main").rfind("OK main:", 0), 0u) << Ask("softkeys");
    ASSERT_EQ(Ask("tray"), "OK | i:") << "no notification before bob writes";

    // Bob's row (below his group), its menu, and in it "Move to
    // metacontact".
    for (const char* key : {"down", "down"})
        Press(key);
    ASSERT_EQ(Waited("softkeys main: Menu | Contact"), "OK main: Menu | Contact") << Ask("softkeys");
    Press("softkey2");
    ASSERT_NO_FATAL_FAILURE(OpenMoveToMetacontact(folder, kDialogWaitMs));
    EXPECT_EQ(Ask("focus"), "OK dialog");

    // The list answers at once, and so does the status bar.
    EXPECT_EQ(Ask("rows meta", 10000), rows);
    EXPECT_EQ(Ask("status-bar", 10000).rfind("OK global:", 0), 0u);

    // His group is all the tree offers him: OK with it chosen, or with
    // nothing, is refused and says why.
    for (const char* key : {"softkey1", "down", "softkey1"})
        Press(key);

    // bob writes while the dialog is up: his message is announced in the
    // notification area and marks his row.
    const std::string text = "Written while your dialog is open";
    ASSERT_TRUE(bob->Do({"message", rig->Jid("alice"), text, "", "active"}));
    EXPECT_EQ(Waited("tray n:Bob"), "OK | n:Bob | i:");
    EXPECT_EQ(Ask("rows meta", 10000), "OK | -:Friends | c*:Bob | -:Not in list");
    EXPECT_EQ(Ask("focus"), "OK dialog") << "the refused OK kept the dialog";
    const std::string screens = std::string(YOL_SCREENS_DIR);
    fs::create_directories(screens);
    EXPECT_EQ(Ask("dialog-screenshot " + screens + "/move-to-metacontact-refused.png").rfind("OK", 0), 0u);

    // Cancel: the list is as it was, with the message waiting.
    Press("softkey2");
    ASSERT_EQ(Waited("softkeys main").rfind("OK main:", 0), 0u) << Ask("softkeys");
    EXPECT_EQ(Ask("rows meta"), "OK | -:Friends | c*:Bob | -:Not in list");
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kDialogWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
