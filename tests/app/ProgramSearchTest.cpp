// The find-user dialog in the real program, on the three networks the demo
// runs, driven with the keys: every search ends and says how. XMPP on a
// server without a user directory says so, MRIM that found nobody says
// "Nothing found", and OSCAR, whose scripted server is told to leave
// searches unanswered, ends after the dialog's wait and says that the
// server did not answer; its left key then reads "Search" and its next
// press searches again. A search that finds a contact already in the list (bob on
// MRIM, who keeps no nickname on the server) leaves his name as it was
// wherever the program draws it: his chat's tab, his lines in it, as they
// come and from the history, his message's bubble and its mark in the
// notification area. The list shows each account's own contacts here, so
// that bob's MRIM contact has a chat of its own.
//
// Someone found who is in nobody's list is written to from the result's
// menu, as the user does, with the list showing meta-contacts as it does
// from the start: on every network the message reaches that person, whose
// answer comes into the same chat, and the chat the list opens for the
// contact under "Not in list" is that chat and sends too.

#include "ProgramTestSupport.h"
#include "ThreeNetworks.h"

#include "MissingPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ProgramTest;

constexpr int kSearchRigWaitMs = 120000;

class ProgramOnThreeNetworksSearch : public OnThreeNetworks {
protected:
    std::string Ask(const std::string& line) {
        return folder.Ask(line, kSearchRigWaitMs + 10000).value_or("no answer");
    }
    void Press(const std::string& key) { ASSERT_EQ(Ask("key " + key), "OK") << key; }
    // Waits until the keys are on that control ("CLASS TEXT").
    void Expect(const std::string& control) {
        ASSERT_EQ(Ask("wait 30000 control " + control), "OK " + control)
            << Ask("control") << "; " << Ask("softkeys") << "; " << Ask("notification") << "; " << Ask("dialog");
    }
    // Main menu, Add/find users, the network's account: the dialog on its
    // first page, the keys in that page's first field.
    void OpenFindUser(size_t network, const std::string& firstPage) {
        Press("softkey1");
        ASSERT_NO_FATAL_FAILURE(Expect("YOLMENUWNDCLASS"));
        Press("down");
        ASSERT_NO_FATAL_FAILURE(Expect("YOLMENUWNDCLASS Add/find users"));
        Press("right");
        ASSERT_NO_FATAL_FAILURE(Expect("YOLMENUWNDCLASS " + networks->Account(0)));
        for (size_t i = 0; i < network; ++i)
            Press("down");
        ASSERT_NO_FATAL_FAILURE(Expect("YOLMENUWNDCLASS " + networks->Account(network)));
        Press("enter");
        ASSERT_NO_FATAL_FAILURE(Expect("button " + firstPage));
    }
    // Types `criterion` into the shown page's field and searches.
    void Search(const std::string& criterion) {
        Press("tab");
        ASSERT_NO_FATAL_FAILURE(Expect("edit"));
        ASSERT_EQ(Ask("input " + criterion), "OK");
        ASSERT_NO_FATAL_FAILURE(Expect("edit " + criterion));
        Press("softkey1");
    }
    // The dialog is idle again, its left key searching, and is closed.
    void CloseIdle() {
        ASSERT_NO_FATAL_FAILURE(Idle());
        Press("softkey2");
        EXPECT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u);
    }
    void Idle() { ASSERT_EQ(Ask("wait 30000 softkeys other: Search | Close"), "OK other: Search | Close"); }
    // Searches, and expects the search to end with `said` in a bubble; the
    // bubble is answered and the dialog, idle again, is closed (unless
    // `close` is false).
    void SearchAndHear(const std::string& criterion, const std::string& said, int waitMs = 30000,
                       bool close = true) {
        ASSERT_NO_FATAL_FAILURE(Search(criterion));
        EXPECT_EQ(Ask("wait " + std::to_string(waitMs) + " notification"), "OK " + said)
            << Ask("softkeys") << "\n" << networks->ServersLog();
        // Its key is the bubble's once the user can have seen it.
        ASSERT_EQ(Ask("wait 30000 softkeys bubble").rfind("OK bubble", 0), 0u) << Ask("softkeys");
        Press("softkey1");
        if (close)
            ASSERT_NO_FATAL_FAILURE(CloseIdle());
        else
            ASSERT_NO_FATAL_FAILURE(Idle());
    }
    // Searches for the address on MRIM, which finds it (a search reaches the
    // server only once the dialog is busy with it), and closes the dialog.
    void SearchAndFind(const std::string& address, const std::string& sent) {
        ASSERT_NO_FATAL_FAILURE(Search(address));
        EXPECT_NE(networks->WaitForReport(2, "SEARCH", sent), "") << networks->ServersLog();
        ASSERT_NO_FATAL_FAILURE(CloseIdle());
    }
    // Whether the chat tab `tab` shows `text`.
    bool Shows(const std::string& tab, const std::string& text) {
        return Ask("wait 30000 wait-tab-text " + tab + " " + text) == "OK";
    }

    // The program, headless, once bob shows online on every network and the
    // list's soft keys show, with the keys on the list, as a user looks
    // before pressing.
    std::unique_ptr<Child> StartWithBobOnline() {
        std::unique_ptr<Child> yol = StartHeadless(folder, "yol.log");
        for (size_t network = 0; network < 3; ++network)
            EXPECT_EQ(Ask("wait-online " + networks->Peer(network) + " " + std::to_string(kSearchRigWaitMs)), "OK")
                << ReadText(folder.PathOf("yol.log")) << Ask("rows");
        EXPECT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u) << Ask("softkeys");
        EXPECT_EQ(Ask("focus"), "OK main");
        return yol;
    }

    void Tailor(ProgramSeed& seed) override { seed.metaContactsShown = false; }
};

class ProgramOnThreeNetworksStrangers : public ProgramOnThreeNetworksSearch {
protected:
    void Tailor(ProgramSeed&) override {}

    // Holds the first result until its menu opens, and chooses "Send
    // message" with the keys; the chat that opens, "" when none did.
    std::string SendMessageFromTheResult() {
        ChooseFromTheResult({"Copy contact name", "Send message"});
        if (HasFatalFailure())
            return {};
        EXPECT_EQ(Ask("wait 30000 dialog Messages"), "OK Messages") << Ask("dialog");
        // "OK ...*ID:TITLE:..." marks the current tab.
        const std::string tabs = Ask("tabs");
        const size_t current = tabs.find('*');
        if (current == std::string::npos)
            return {};
        return tabs.substr(current + 1, tabs.find(':', current) - current - 1);
    }
    // Holds the first result until its menu opens and chooses `entry` with
    // the keys, going down from its first entry.
    void ChooseFromTheResult(const std::vector<std::string>& down) {
        const std::string place = Ask("wait 30000 item-place 1022 0");
        std::istringstream corners(place.substr(std::min<size_t>(place.size(), 3)));
        int left = 0, top = 0, right = 0, bottom = 0;
        corners >> left >> top >> right >> bottom;
        ASSERT_EQ(place.rfind("OK ", 0), 0u) << place << "; " << Ask("notification") << "; " << Ask("softkeys");
        EXPECT_EQ(Ask("hold " + std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2)), "OK");
        const std::string menu = Ask("wait 10000 menu");
        EXPECT_NE(menu.find("| " + down.back()), std::string::npos) << menu;
        for (const std::string& entry : down) {
            Press("down");
            ASSERT_NO_FATAL_FAILURE(Expect("YOLMENUWNDCLASS " + entry));
        }
        Press("enter");
    }
    // What the network's server says its stranger read.
    std::string StrangerRead(size_t network, const std::string& text) {
        switch (network) {
            case 0:
                return networks->WaitForReport(0, "ERIN MESSAGE", "\t" + text + "\t");
            case 1:
                return networks->WaitForReport(1, "STRANGER", networks->Stranger(1) + " " + ToHex(text));
            default:
                return networks->WaitForReport(2, "MESSAGE", networks->Account(2) + " " + networks->Stranger(2));
        }
    }
};

TEST_F(ProgramOnThreeNetworksSearch, EverySearchEndsAndSaysHowAndAListedContactFoundKeepsItsName) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartWithBobOnline();
    ASSERT_FALSE(HasFailure());

    {
        SCOPED_TRACE("xmpp by e-mail");
        ASSERT_NO_FATAL_FAILURE(OpenFindUser(0, "By JID"));
        Press("right");
        ASSERT_NO_FATAL_FAILURE(Expect("button By Email"));
        ASSERT_NO_FATAL_FAILURE(SearchAndHear("ivan@example.org", "This server has no user directory to search"));
    }
    {
        SCOPED_TRACE("mrim by e-mail");
        ASSERT_NO_FATAL_FAILURE(OpenFindUser(2, "By Email"));
        ASSERT_NO_FATAL_FAILURE(SearchAndHear("nobody@mail.ru", "Nothing found"));
        // The address as the server read it (hex UTF-8).
        EXPECT_NE(networks->WaitForReport(2, "SEARCH", "0=6e6f626f6479,1=6d61696c2e7275"), "");
    }
    {
        SCOPED_TRACE("oscar by number");
        ASSERT_TRUE(networks->TellOscar("hold"));
        ASSERT_NO_FATAL_FAILURE(OpenFindUser(1, "By Ruv#"));
        // The dialog waits 30 s for an answer.
        ASSERT_NO_FATAL_FAILURE(
            SearchAndHear(networks->Peer(1), "The server did not answer: the search has stopped", 90000, false));
        Press("softkey1");
        EXPECT_EQ(Ask("wait 30000 softkeys other: Stop | Close"), "OK other: Stop | Close");
        Press("softkey1");
        EXPECT_EQ(Ask("wait 30000 softkeys other: Search | Close"), "OK other: Search | Close");
        Press("softkey2");
        EXPECT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u);
    }
    {
        SCOPED_TRACE("mrim finds bob, who is in the list");
        const std::string bob = networks->Peer(2);
        ASSERT_NO_FATAL_FAILURE(OpenFindUser(2, "By Email"));
        ASSERT_NO_FATAL_FAILURE(SearchAndFind(bob, "0=626f62,1=6d61696c2e7275"));
        const std::string opened = Ask("open-chat " + bob);
        ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
        const std::string tab = opened.substr(3);
        EXPECT_NE(Ask("tabs").find("*" + tab + ":Bob:"), std::string::npos) << Ask("tabs");
        ASSERT_EQ(Ask("send " + tab + " hello"), "OK");
        EXPECT_TRUE(Shows(tab, "Bob: You wrote: hello")) << Ask("tab-text " + tab);
        // His next message finds his chat closed: with the program in front
        // it is told by its mark in the notification area, whose tap shows
        // its bubble; then the chat opens on it with the history.
        ASSERT_EQ(Ask("close-tab " + tab), "OK");
        ASSERT_TRUE(networks->TellMrim("say " + bob + " " + networks->Account(2) + " 41726520796f752074686572653f"));
        EXPECT_EQ(Ask("wait 30000 tray n:Bob"), "OK | n:Bob | i:") << Ask("tray");
        ASSERT_EQ(Ask("tray-tap 0"), "OK");
        EXPECT_EQ(Ask("wait 30000 tray n*:Bob"), "OK | n*:Bob | i:") << Ask("tray");
        EXPECT_EQ(Ask("notification"), "OK Are you there?");
        EXPECT_EQ(Ask("open-unread"), "OK " + tab);
        EXPECT_TRUE(Shows(tab, "Bob: You wrote: hello")) << Ask("tab-text " + tab);
        EXPECT_TRUE(Shows(tab, "Bob: Are you there?")) << Ask("tab-text " + tab);
        EXPECT_EQ(Ask("tab-text " + tab).find(" : "), std::string::npos) << "a line without a name";
    }
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

TEST_F(ProgramOnThreeNetworksStrangers, SomeoneFoundIsWrittenToFromTheResultAndAnswersIntoThatChat) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartWithBobOnline();
    ASSERT_FALSE(HasFailure());
    const char* firstPages[] = {"By JID", "By Ruv#", "By Email"};
    for (size_t network = 0; network < 3; ++network) {
        SCOPED_TRACE(ThreeNetworks::kNames[network]);
        const std::string stranger = networks->Stranger(network);
        ASSERT_NO_FATAL_FAILURE(OpenFindUser(network, firstPages[network]));
        ASSERT_NO_FATAL_FAILURE(Search(stranger));
        const std::string tab = SendMessageFromTheResult();
        ASSERT_FALSE(tab.empty()) << Ask("tabs") << "; " << Ask("dialog");
        EXPECT_EQ(Ask("send " + tab + " hello there"), "OK");
        EXPECT_NE(StrangerRead(network, "hello there"), "") << networks->ServersLog();
        EXPECT_TRUE(Shows(tab, "You wrote: hello there")) << Ask("tab-text " + tab);
        EXPECT_TRUE(Shows(tab, "I: hello there")) << "the user's own line: " << Ask("tab-text " + tab);

        // Back to the dialog behind the chat, which closes; the contact
        // now shows under "Not in list", and the chat its row opens is the
        // same and sends as well.
        Press("softkey1");
        ASSERT_NO_FATAL_FAILURE(CloseIdle());
        EXPECT_EQ(Ask("open-chat " + stranger), "OK " + tab) << Ask("tabs");
        EXPECT_EQ(Ask("send " + tab + " still there?"), "OK");
        EXPECT_NE(StrangerRead(network, "still there?"), "") << networks->ServersLog();
        EXPECT_TRUE(Shows(tab, "You wrote: still there?")) << Ask("tab-text " + tab);
        const std::string shown = Ask("tab-text " + tab);
        EXPECT_EQ(shown.find("Not sent"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Message not sent"), std::string::npos) << shown;
        // The last tab closed hides the chat: the list is in front again.
        ASSERT_EQ(Ask("close-tab " + tab), "OK");
        EXPECT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u) << Ask("softkeys");
    }
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

// Someone found and written to from the result, then added from the same
// result under the name the user types over the one offered: on every
// network the contact the chat was opened with is the one filed in the
// group, by that name, in the list, on the chat's tab and in its
// meta-contact; the chat stays open, and after a restart the list and the
// chat still name her so.
TEST_F(ProgramOnThreeNetworksStrangers, SomeoneChattedWithAndAddedFromTheResultIsShownByTheTypedName) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartWithBobOnline();
    ASSERT_FALSE(HasFailure());
    const char* firstPages[] = {"By JID", "By Ruv#", "By Email"};
    // Each account's rows once she is added (bob's name on each, and
    // whether the network's server shows her online), and the merged view's
    // after each network: her meta-contacts, one a network, all "erin".
    const std::string accountRows[] = {" | -:Friends | c:bob | o:erin | -:Not in list",
                                       " | -:Friends | c:Bob | o:erin | -:Not in list",
                                       " | -:Friends | c:Bob | c:erin | -:Not in list"};
    const std::string metaRows[] = {"-:Friends | c:Bob | o:erin | -:Not in list",
                                    "-:Friends | c:Bob | o:erin | o:erin | -:Not in list",
                                    "-:Friends | c:Bob | c:erin | o:erin | o:erin | -:Not in list"};
    for (size_t network = 0; network < 3; ++network) {
        SCOPED_TRACE(ThreeNetworks::kNames[network]);
        const std::string alice = networks->Account(network);
        const std::string erin = networks->Stranger(network);
        ASSERT_NO_FATAL_FAILURE(OpenFindUser(network, firstPages[network]));
        ASSERT_NO_FATAL_FAILURE(Search(erin));
        const std::string tab = SendMessageFromTheResult();
        ASSERT_FALSE(tab.empty()) << Ask("tabs") << "; " << Ask("dialog");
        EXPECT_EQ(Ask("send " + tab + " hello there"), "OK");
        EXPECT_NE(StrangerRead(network, "hello there"), "") << networks->ServersLog();
        // Her answer, read in the open chat, leaves no mark on her row.
        EXPECT_TRUE(Shows(tab, "You wrote: hello there")) << Ask("tab-text " + tab);

        // Back to the dialog behind the chat; "Add contact" from the
        // result, with the name typed over the one the result offers (its
        // nickname, where it has one).
        Press("softkey1");
        ASSERT_NO_FATAL_FAILURE(Idle());
        ASSERT_NO_FATAL_FAILURE(
            ChooseFromTheResult({"Copy contact name", "Send message", "Contact details", "Add contact"}));
        ASSERT_EQ(Ask("wait 30000 dialog Add contact"), "OK Add contact") << Ask("dialog");
        // The keys come to its first field a moment after its title shows.
        std::string offered = Ask("control");
        for (int tries = 0; tries < 100 && offered.rfind("OK edit", 0) != 0; ++tries) {
            Ask("wait 300 control edit");
            offered = Ask("control");
        }
        ASSERT_EQ(offered.rfind("OK edit", 0), 0u) << offered;
        Press("end");
        for (size_t left = offered.size(); left > std::string("OK edit").size(); --left)
            Press("back");
        ASSERT_NO_FATAL_FAILURE(Expect("edit"));
        ASSERT_EQ(Ask("input erin"), "OK");
        ASSERT_NO_FATAL_FAILURE(Expect("edit erin"));
        Press("tab");
        ASSERT_NO_FATAL_FAILURE(Expect("combobox Friends"));
        Press("softkey1");
        ASSERT_NO_FATAL_FAILURE(CloseIdle());

        // One contact of hers, in the group, by the typed name; none left
        // under "Not in list" (its heading stays, hidden when empty).
        const std::string rows = "-:" + alice + accountRows[network];
        EXPECT_EQ(Ask("wait 30000 account-rows " + alice + " " + rows), "OK " + rows)
            << Ask("account-rows " + alice) << "; " << Ask("rows meta");
        EXPECT_EQ(Ask("wait 30000 tabs " + tab + ":erin").rfind("OK ", 0), 0u)
            << "her chat is still open, by the typed name: " << Ask("tabs");
        // Her meta-contact, which took its name from her, is renamed with her.
        EXPECT_EQ(Ask("wait 30000 rows meta " + metaRows[network]), "OK | " + metaRows[network])
            << Ask("rows meta");
        EXPECT_EQ(Ask("open-chat " + erin), "OK " + tab) << Ask("tabs");
        ASSERT_EQ(Ask("close-tab " + tab), "OK");
        EXPECT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u) << Ask("softkeys");
    }

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
    yol = StartWithBobOnline();
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network = 0; network < 3; ++network) {
        SCOPED_TRACE(ThreeNetworks::kNames[network]);
        const std::string alice = networks->Account(network);
        const std::string rows = "-:" + alice + accountRows[network];
        EXPECT_EQ(Ask("wait 30000 account-rows " + alice + " " + rows), "OK " + rows)
            << Ask("account-rows " + alice) << "; " << Ask("rows meta");
        const std::string reopened = Ask("open-chat " + networks->Stranger(network));
        ASSERT_EQ(reopened.rfind("OK ", 0), 0u) << reopened;
        EXPECT_EQ(Ask("wait 30000 tabs " + reopened.substr(3) + ":erin").rfind("OK ", 0), 0u) << Ask("tabs");
    }
    EXPECT_EQ(Ask("wait 30000 rows meta " + metaRows[2]), "OK | " + metaRows[2]) << Ask("rows meta");
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
