// The program on three networks at once, as the demo runs it: alice's
// accounts on XMPP, OSCAR and MRIM come online together, and bob's three
// contacts are one meta-contact whose chat goes through whichever of them
// is online, answered on each network. A server that goes away takes only
// its own account offline, with one text that names the account however
// often it is tried again, and the account comes back by itself with its
// server; a start with every server gone shows the saved
// list of all three accounts at once, and quitting it then keeps them as the
// user left them: once the servers are back, the next start brings every
// account online. The status bar's cells and the status menus follow the
// global status and each account's own, also when a global status comes
// while an account is still logging in.

#include "ProgramTestSupport.h"
#include "ThreeNetworks.h"

#include "MissingPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace ProgramTest;

constexpr int kThreeWaitMs = 120000;
constexpr size_t kXmpp = 0, kOscar = 1, kMrim = 2;

// The text as the scripted servers report it: UTF-8 in hex (Prosody's peer
// reports it as it is).
std::string Reported(size_t network, const std::string& text) {
    if (network == kXmpp)
        return "\t" + text;
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return " " + hex;
}

class ProgramOnThreeNetworks : public OnThreeNetworks {
protected:
    std::string Ask(const std::string& line) { return folder.Ask(line, kThreeWaitMs + 10000).value_or("no answer"); }
    std::string Waited(const std::string& line) { return Ask("wait " + std::to_string(kThreeWaitMs) + " " + line); }
    bool Online(size_t network) {
        return Ask("wait-online " + networks->Peer(network) + " " + std::to_string(kThreeWaitMs)) == "OK";
    }
    // What a failed wait is told with: the program's log, the servers' and
    // the rows and status cells the program shows.
    std::string Logs(const std::string& log) {
        return "program:\n" + ReadText(folder.PathOf(log)) + "\nservers:\n" + networks->ServersLog() +
               "\nrows: " + Ask("rows") + "\nstatus bar: " + Ask("status-bar");
    }
    // Sends `text` in the meta-contact's tab and expects it to reach bob on
    // `network` and his answer to show in the tab.
    void SendThrough(const std::string& tab, size_t network, const std::string& text) {
        SCOPED_TRACE(std::string("through ") + ThreeNetworks::kNames[network]);
        ASSERT_EQ(Ask("send " + tab + " " + text), "OK");
        EXPECT_NE(networks->WaitForReport(network, "MESSAGE", Reported(network, text)), "");
        EXPECT_EQ(Waited("wait-tab-text " + tab + " You wrote: " + text), "OK") << Ask("tab-text " + tab);
    }
    // The warning the user is shown as the network's account goes offline:
    // it says which of the accounts, all on one host, it is about.
    void ExpectWarning(size_t network, const std::string& log) {
        const std::string said = Waited("notification");
        const std::string named = " " + networks->Account(network) + ": ";
        EXPECT_TRUE(said.rfind("OK ", 0) == 0 && said.find(named) != std::string::npos)
            << said << "\n" << ReadText(folder.PathOf(log));
        ASSERT_EQ(Ask("key softkey1"), "OK");
        EXPECT_EQ(Waited("softkeys other").rfind("OK other:", 0), 0u) << "the bubble stays";
    }
    // The network's account tries its gone server again `attempts` times
    // (a reconnection every 15 s) and fails each time without a word.
    void ExpectQuietReconnections(size_t network, int attempts, const std::string& log) {
        const std::string login = networks->Account(network);
        const std::string warned = Ask("warnings");
        std::string last = Ask("attempted " + login);
        ASSERT_EQ(last.rfind("OK ", 0), 0u) << last;
        for (int i = 0; i < attempts; ++i) {
            last = Waited("attempted " + login + " " + last.substr(3));
            ASSERT_EQ(last.rfind("OK ", 0), 0u) << "no reconnection " << i + 1 << ": " << last << "\n" << Logs(log);
        }
        // Each attempt but the last failed 15 s before the next began: its
        // warning, had it said one, is on the list by now.
        EXPECT_EQ(Ask("warnings"), warned);
    }

    // What the status bar shows once every cell shows `word`: the global
    // cell, then alice's accounts in their order.
    std::string AllCells(const std::string& word) {
        std::string cells = "global:" + word;
        for (size_t network : {kXmpp, kOscar, kMrim})
            cells += " | " + networks->Account(network) + ":" + word;
        return cells;
    }
    // Every cell shows `word`, and the global status menu and each account's
    // mark it, as the account's status (the global status) is.
    void ExpectEverywhere(const std::string& word, const std::string& log) {
        SCOPED_TRACE(word);
        EXPECT_EQ(Waited("status-bar " + AllCells(word)), "OK " + AllCells(word)) << Logs(log);
        for (const std::string& account :
             {std::string("global"), networks->Account(kXmpp), networks->Account(kOscar), networks->Account(kMrim)})
            EXPECT_EQ(Waited("status " + account + " " + word), "OK " + word + " menu:" + word)
                << account << " shows " << Ask("status " + account);
    }

};

TEST_F(ProgramOnThreeNetworks, TheStatusCellsAndMenusShowTheGlobalStatusAndEachAccounts) {
    auto yol = StartHeadless(folder, "statuses.log");
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network : {kXmpp, kOscar, kMrim})
        ASSERT_TRUE(Online(network)) << ThreeNetworks::kNames[network] << "\n" << Logs("statuses.log");
    ExpectEverywhere("online", "statuses.log");
    // The global status, chosen from its menu, reaches every account.
    for (const char* word : {"away", "invisible"}) {
        ASSERT_EQ(Ask(std::string("set-status global ") + word), "OK");
        ExpectEverywhere(word, "statuses.log");
    }
    // One account's own choice: its cell and menu show it; the global status
    // stays the last one all the accounts agreed on.
    const std::string oscar = networks->Account(kOscar);
    ASSERT_EQ(Ask("set-status " + oscar + " occupied"), "OK");
    EXPECT_EQ(Waited("status " + oscar + " occupied"), "OK occupied menu:occupied");
    const std::string mixed = "global:invisible | " + networks->Account(kXmpp) + ":invisible | " + oscar +
                              ":occupied | " + networks->Account(kMrim) + ":invisible";
    EXPECT_EQ(Waited("status-bar " + mixed), "OK " + mixed);
    EXPECT_EQ(Ask("status global"), "OK invisible menu:invisible");

    // Offline, then online again: while it logs in, a global status comes;
    // the account signs in with it.
    ASSERT_EQ(Ask("set-status " + oscar + " offline"), "OK");
    EXPECT_EQ(Waited("status " + oscar + " offline"), "OK offline menu:offline");
    ASSERT_EQ(Ask("set-status " + oscar + " online"), "OK");
    ASSERT_EQ(Ask("set-status global away"), "OK");
    ExpectEverywhere("away", "statuses.log");

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("statuses.log"));
}

TEST_F(ProgramOnThreeNetworks, OneChatReachesBobOnWhicheverNetworkIsOnline) {
    auto yol = StartHeadless(folder, "online.log");
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network : {kXmpp, kOscar, kMrim})
        ASSERT_TRUE(Online(network)) << ThreeNetworks::kNames[network] << "\n" << Logs("online.log");
    const std::vector<std::string> online = SortedRows(Ask("rows"));
    for (const std::string& account : {networks->Account(kXmpp), networks->Account(kOscar), networks->Account(kMrim)})
        EXPECT_EQ(std::count(online.begin(), online.end(), "-:" + account), 1) << account;
    EXPECT_EQ(std::count(online.begin(), online.end(), "c:bob") + std::count(online.begin(), online.end(), "c:Bob"), 3);
    // By meta groups the user sees bob once.
    EXPECT_EQ(Ask("rows meta"), "OK | -:Friends | c:Bob | -:Not in list");

    // The chat of any of his contacts is the meta-contact's.
    const std::string opened = Ask("open-chat " + networks->Peer(kOscar));
    ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    const std::string tab = opened.substr(3);
    EXPECT_GE(std::stoul(tab), 0xC0000000ul) << "not the meta-contact's tab";
    EXPECT_EQ(Ask("open-chat " + networks->Peer(kMrim)), opened);

    // While all are online the first of his contacts carries the chat; as
    // each server goes, the next one takes over, the others staying online.
    SendThrough(tab, kXmpp, "via xmpp");
    ASSERT_TRUE(networks->Stop(kXmpp));
    ExpectWarning(kXmpp, "online.log");
    SendThrough(tab, kOscar, "via oscar");
    ASSERT_TRUE(networks->Stop(kOscar));
    ExpectWarning(kOscar, "online.log");
    ExpectQuietReconnections(kOscar, 2, "online.log");
    EXPECT_EQ(Ask("rows meta"), "OK | -:Friends | c:Bob | -:Not in list");
    SendThrough(tab, kMrim, "via mrim");
    const std::vector<std::string> one = SortedRows(Ask("rows"));
    EXPECT_EQ(std::count(one.begin(), one.end(), "o:bob") + std::count(one.begin(), one.end(), "o:Bob"), 2);
    EXPECT_EQ(std::count(one.begin(), one.end(), "c:Bob"), 1);
    const std::string history = Ask("tab-text " + tab);
    for (const char* answer : {"You wrote: via xmpp", "You wrote: via oscar", "You wrote: via mrim"})
        EXPECT_NE(history.find(answer), std::string::npos) << history;

    // The servers back: each account returns by itself, and the chat goes
    // through the first of his contacts again.
    ASSERT_TRUE(networks->Start(kXmpp));
    ASSERT_TRUE(networks->Start(kOscar));
    EXPECT_TRUE(Online(kXmpp)) << Logs("online.log");
    EXPECT_TRUE(Online(kOscar)) << Logs("online.log");
    SendThrough(tab, kXmpp, "back on xmpp");
    EXPECT_EQ(SortedRows(Ask("rows")), online);
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("online.log"));

    // Every server gone: the saved lists of all three accounts show at once.
    for (size_t network : {kXmpp, kOscar, kMrim})
        ASSERT_TRUE(networks->Stop(network)) << ThreeNetworks::kNames[network];
    yol = StartHeadless(folder, "down.log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Ask("wait-ready " + std::to_string(kThreeWaitMs)), "OK") << ReadText(folder.PathOf("down.log"));
    EXPECT_EQ(SortedRows(Ask("rows")), AllOffline(online));
    EXPECT_EQ(Ask("rows meta"), "OK | -:Friends | o:Bob | -:Not in list");
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("down.log"));

    // The outage was not the user's choice: quitting during it kept the
    // accounts' statuses, so they come back with their servers.
    for (size_t network : {kXmpp, kOscar, kMrim})
        ASSERT_TRUE(networks->Start(network)) << ThreeNetworks::kNames[network];
    yol = StartHeadless(folder, "back.log");
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network : {kXmpp, kOscar, kMrim})
        EXPECT_TRUE(Online(network)) << ThreeNetworks::kNames[network] << "\n" << Logs("back.log");
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("back.log"));
}

}  // namespace
