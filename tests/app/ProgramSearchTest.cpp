// The find-user dialog in the real program, on the three networks the demo
// runs, driven with the keys: every search ends and says how. XMPP on a
// server without a user directory says so, MRIM that found nobody says
// "Nothing found", and OSCAR, whose scripted server leaves searches
// unanswered, ends after the dialog's wait and says that the server did
// not answer; its left key then reads "Search" and its next press searches
// again.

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
    // Types `criterion` into the shown page's field, searches, and expects
    // the search to end with `said` in a bubble; the bubble is answered,
    // the dialog is idle again and is closed (unless `close` is false).
    void SearchAndHear(const std::string& criterion, const std::string& said, int waitMs = 30000,
                       bool close = true) {
        Press("tab");
        ASSERT_NO_FATAL_FAILURE(Expect("edit"));
        ASSERT_EQ(Ask("input " + criterion), "OK");
        ASSERT_NO_FATAL_FAILURE(Expect("edit " + criterion));
        Press("softkey1");
        EXPECT_EQ(Ask("wait " + std::to_string(waitMs) + " notification"), "OK " + said)
            << Ask("softkeys") << "\n" << networks->ServersLog();
        Press("softkey1");
        EXPECT_EQ(Ask("wait 30000 softkeys other: Search | Close"), "OK other: Search | Close");
        if (!close)
            return;
        Press("softkey2");
        EXPECT_EQ(Ask("wait 30000 softkeys main").rfind("OK main: Menu", 0), 0u);
    }

};

TEST_F(ProgramOnThreeNetworksSearch, EverySearchEndsAndSaysHow) {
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
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
