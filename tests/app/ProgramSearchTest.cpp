// The find-user dialog in the real program, on the three networks the demo
// runs, driven with the keys: every search ends and says how. XMPP on a
// server without a user directory says so, MRIM that found nobody says
// "Nothing found", and OSCAR, whose scripted server leaves searches
// unanswered, ends after the dialog's wait and says that the server did
// not answer; its left key then reads "Search" and its next press searches
// again. A search that finds a contact already in the list (bob on
// MRIM, who keeps no nickname on the server) leaves his name as it was
// wherever the program draws it: his chat's tab, his lines in it, as they
// come and from the history, his message's bubble and its mark in the
// notification area. The list shows each account's own contacts here, so
// that bob's MRIM contact has a chat of its own.

#include "ProgramTestSupport.h"
#include "ThreeNetworks.h"

#include "MissingPeer.h"

#include <gtest/gtest.h>

#include <memory>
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

    void Tailor(ProgramSeed& seed) override { seed.metaContactsShown = false; }
};

TEST_F(ProgramOnThreeNetworksSearch, EverySearchEndsAndSaysHowAndAListedContactFoundKeepsItsName) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartHeadless(folder, "yol.log");
    for (size_t network = 0; network < 3; ++network)
        ASSERT_EQ(Ask("wait-online " + networks->Peer(network) + " " + std::to_string(kSearchRigWaitMs)), "OK")
            << ReadText(folder.PathOf("yol.log")) << Ask("rows");
    // The first key waits for the list's own soft keys, with the keys on the
    // list, as a user looks before pressing.
    ASSERT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u) << Ask("softkeys");
    ASSERT_EQ(Ask("focus"), "OK main");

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

}  // namespace
