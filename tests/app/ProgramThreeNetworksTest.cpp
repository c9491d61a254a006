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
// while an account is still logging in. In the list by account, upright and
// turned, a hold anywhere on a contact's row opens that contact's menu, the
// keys and the wheel bring a row hidden under the status bar into view, and
// the right soft key follows the chosen row when its contact is deleted. A
// group deleted with a contact in it, on any of the three networks, stays
// deleted once the account signs on again. bob deleted and added back
// shows online again at once, on each network. A notice that arrives while the
// user is in a menu, over the chat or over the list, leaves the menu the keys.
// The meta-contact's chat menu offers the entries of the contact the chat
// goes through, and they act on that contact. An account that leaves
// invisible shows the user to bob again on every network, as its cell
// shows her, also after a restart while invisible. A password typed
// after a tap on the saved one's asterisks is what each account signs
// on with.

#include "ProgramTestSupport.h"
#include "ThreeNetworks.h"

#include "CYolDatabaseImpl.h"
#include "MissingPeer.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace ProgramTest;

constexpr int kThreeWaitMs = 120000;
constexpr size_t kXmpp = 0, kOscar = 1, kMrim = 2;
// The contact list's window as "control" reads it.
constexpr const char* kListControl = "Contact List Wnd Class CL";

// A text as the scripted servers report it: UTF-8 in hex.
std::string Hex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// A message's text as the network's server reports it (Prosody's peer
// reports it as it is).
std::string Reported(size_t network, const std::string& text) {
    return network == kXmpp ? "\t" + text : " " + Hex(text);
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
        // Its keys are the bubble's once the user can have seen it.
        ASSERT_EQ(Waited("softkeys bubble").rfind("OK bubble", 0), 0u) << Ask("softkeys");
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

    // The steps of the user below do nothing once one of them failed: the
    // next would only wait out its time.
    void Press(const std::string& key) {
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Ask("key " + key), "OK") << key;
    }
    // The list's choice moved down, as the arrow key moves it, to the row
    // `row` ("kind:text", as "rows" writes it). Each step waits for the key
    // to have moved the choice: a key is handled after the commands that
    // come while it waits.
    void Choose(const std::string& row) {
        if (HasFatalFailure())
            return;
        std::string chosen = Ask("selected");
        for (int step = 0; step < 40 && chosen != "OK " + row; ++step) {
            Press("down");
            chosen = Waited(chosen.rfind("OK ", 0) == 0 ? "selected !" + chosen.substr(3) : "selected");
        }
        ASSERT_EQ(chosen, "OK " + row) << Ask("rows");
    }
    // The menu of the soft key captioned `menu` (F1 "Menu", the main menu;
    // F2 the chosen row's, captioned with its kind once the list has told
    // the bar), `steps` entries down to `entry`, taken with `key` (enter,
    // or right for a sub-menu).
    void Pick(const std::string& menu, int steps, const std::string& entry, const std::string& key = "enter") {
        if (HasFatalFailure())
            return;
        const bool rows = menu != "Menu";
        if (rows) {
            ASSERT_EQ(Waited("softkeys main: Menu | " + menu), "OK main: Menu | " + menu) << Ask("selected");
        }
        Press(rows ? "softkey2" : "softkey1");
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS"), "OK YOLMENUWNDCLASS") << Ask("control");
        for (int step = 0; step < steps; ++step)
            Press("down");
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS " + entry), "OK YOLMENUWNDCLASS " + entry) << Ask("control");
        Press(key);
    }
    // Preferences from the main menu, on the page its sub-menu reaches with
    // `key` from the first page.
    void OpenPreferences(const std::string& key, const std::string& page) {
        if (HasFatalFailure())
            return;
        Pick("Menu", 8, "Preferences", "right");
        Press(key);
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS " + page), "OK YOLMENUWNDCLASS " + page);
        Press("enter");
        ASSERT_EQ(Waited("control button " + page), "OK button " + page);
    }
    // The name dialog, showing `shown`, takes `name` in its place; OK.
    void Name(const std::string& shown, const std::string& name) {
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Waited("control edit" + (shown.empty() ? "" : " " + shown)),
                  "OK edit" + (shown.empty() ? "" : " " + shown));
        Press("end");
        for (size_t i = 0; i < shown.size(); ++i)
            Press("back");
        ASSERT_EQ(Ask("input " + name), "OK");
        ASSERT_EQ(Waited("control edit " + name), "OK edit " + name);
        Press("softkey1");
    }
    // bob added to the network's account with the keys: main menu, Add
    // contact, the account, his login and name, the group the dialog offers
    // first (Friends), OK.
    void AddBob(size_t network) {
        if (HasFatalFailure())
            return;
        const std::string account = networks->Account(network);
        const std::string login = networks->Peer(network);
        Pick("Menu", 3, "Add contact", "right");
        // The accounts' menu opens on the first account, in the list's order.
        for (size_t i = 0; i < network; ++i)
            Press("down");
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS " + account), "OK YOLMENUWNDCLASS " + account);
        Press("enter");
        ASSERT_EQ(Waited("dialog Add contact"), "OK Add contact");
        ASSERT_EQ(Waited("control edit"), "OK edit");
        ASSERT_EQ(Ask("input " + login), "OK");
        ASSERT_EQ(Waited("control edit " + login), "OK edit " + login);
        Press("tab");
        ASSERT_EQ(Ask("input Bob"), "OK");
        ASSERT_EQ(Waited("control edit Bob"), "OK edit Bob");
        Press("tab");
        ASSERT_EQ(Waited("control combobox Friends"), "OK combobox Friends");
        Press("softkey1");
    }
    // The account's heading and rows once they are `rows`.
    void ExpectRows(size_t network, const std::string& rows) {
        if (HasFatalFailure())
            return;
        const std::string account = networks->Account(network);
        ASSERT_EQ(Waited("account-rows " + account + " -:" + account + rows), "OK -:" + account + rows);
    }
    // The account signs off and on again.
    void SignOnAgain(size_t network) {
        const std::string account = networks->Account(network);
        ASSERT_EQ(Ask("set-status " + account + " offline"), "OK");
        ASSERT_EQ(Waited("status " + account + " offline"), "OK offline menu:offline");
        ASSERT_EQ(Ask("set-status " + account + " online"), "OK");
        ASSERT_EQ(Waited("status " + account + " online"), "OK online menu:online");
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

    // The items of an answer "OK A | B | ..." ("menu") or "OK | A | B ..."
    // ("rows"), in their order.
    static std::vector<std::string> Items(const std::string& answer) {
        std::vector<std::string> items;
        const std::string separator = " | ";
        if (answer.rfind("OK", 0) != 0 || answer.size() < 3)
            return items;
        for (size_t from = answer.compare(2, 3, separator) == 0 ? 5 : 3;;) {
            const size_t at = answer.find(separator, from);
            items.push_back(answer.substr(from, at == std::string::npos ? at : at - from));
            if (at == std::string::npos)
                return items;
            from = at + separator.size();
        }
    }
    static std::string ScreenPath(const std::string& name) {
        const fs::path screens = fs::path(YOL_SCREENS_DIR);
        fs::create_directories(screens);
        return (screens / (name + ".png")).string();
    }
    // A row on the screen as "row-place" finds it: where it is (valid
    // whether or not it shows whole) and whether it shows whole.
    struct Place {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool whole = false;
        bool found = false;
    };
    Place PlaceOf(const std::string& row) {
        const std::string answer = Ask("row-place " + row);
        std::istringstream words(answer);
        std::string status, how;
        words >> status;
        Place place;
        place.whole = status == "OK";
        if (!place.whole)
            words >> how;
        words >> place.left >> place.top >> place.right >> place.bottom;
        place.found = !words.fail();
        EXPECT_TRUE(place.found) << row << ": " << answer;
        return place;
    }
    // Where the pen goes on a row: `across` of the way along its line, which
    // is as wide as the list (a contact's cell is its share of it).
    static std::string PointOn(const Place& row, int listRight, double across) {
        return std::to_string(row.left + static_cast<int>((listRight - row.left) * across)) + " " +
               std::to_string((row.top + row.bottom) / 2);
    }
};

TEST_F(ProgramOnThreeNetworks, TheListByAccountAnswersThePenAndTheKeysUprightAndTurned) {
    {
        // The list by account, as the user sets it on the Contact list page.
        Database::CYolDatabaseImpl settings(nullptr, CYolString::FromUtf8(folder.PathOf("settings.yol")));
        settings.SetByte(PreferencesGuid, CYolString(u"CLMeta"), 0);
    }
    auto yol = StartHeadless(folder, "list.log");
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network : {kXmpp, kOscar, kMrim})
        ASSERT_TRUE(Online(network)) << ThreeNetworks::kNames[network] << "\n" << Logs("list.log");
    // bob's rows in the accounts' order, each as "row-place" names it ("N
    // TEXT": the Nth row of that text), and the titles of his menus.
    std::vector<std::string> bobs, titles;
    std::map<std::string, int> seen;
    for (const std::string& row : Items(Ask("rows")))
        if (row.rfind("c:", 0) == 0) {
            const std::string text = row.substr(2);
            titles.push_back(networks->Peer(bobs.size()) + " - " + text);
            bobs.push_back(std::to_string(++seen[text]) + " " + text);
        }
    ASSERT_EQ(bobs.size(), 3u) << Ask("rows");
    const std::string firstRow = "1 " + networks->Account(kXmpp);
    const std::string lastRow = bobs[kMrim];
    // The menu that opens is bob's of that network; it is closed again.
    const auto expectMenu = [&](size_t network) {
        const std::vector<std::string> menu = Items(Waited("menu"));
        ASSERT_FALSE(menu.empty());
        EXPECT_EQ(menu[0], titles[network]);
        ASSERT_EQ(Ask("key escape"), "OK");
        // Gone before anything else comes: the socket's questions would
        // overtake the key.
        ASSERT_EQ(Waited("control " + std::string(kListControl)), "OK " + std::string(kListControl));
    };

    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        if (turned) {
            ASSERT_EQ(Ask("turn"), "OK 640 480");
        }
        const int right = PlaceOf(firstRow).right;
        // One contact chosen with a tap; a hold past the end of another's
        // name, in the empty half of its line, chooses that one and opens
        // its own menu, which the right soft key then opens too. And back.
        ASSERT_EQ(Ask("tap " + PointOn(PlaceOf(bobs[kXmpp]), right, 0.1)), "OK");
        // The right soft key works once it names the chosen row.
        ASSERT_EQ(Waited("softkeys main: Menu | Contact"), "OK main: Menu | Contact");
        ASSERT_EQ(Ask("hold " + PointOn(PlaceOf(bobs[kOscar]), right, 0.75)), "OK");
        expectMenu(kOscar);
        ASSERT_EQ(Ask("key softkey2"), "OK");
        expectMenu(kOscar);
        ASSERT_EQ(Ask("hold " + PointOn(PlaceOf(bobs[kXmpp]), right, 0.9)), "OK");
        expectMenu(kXmpp);
        if (!turned) {
            EXPECT_TRUE(PlaceOf(lastRow).whole) << "upright every row shows";
            continue;
        }
        // Turned, the nine rows do not fit: the last one lies under the
        // status bar until the keys choose it (six rows below XMPP's bob).
        EXPECT_FALSE(PlaceOf(lastRow).whole);
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(Ask("key down"), "OK");
        EXPECT_EQ(Waited("row-place " + lastRow).rfind("OK ", 0), 0u) << Ask("row-place " + lastRow);
        EXPECT_EQ(Ask("screenshot " + ScreenPath("list-by-account-turned-last-row")), "OK");
        // The wheel, away from the user, back to the top, then down again.
        ASSERT_EQ(Ask("wheel " + PointOn(PlaceOf(lastRow), right, 0.5) + " -3"), "OK");
        EXPECT_EQ(Waited("row-place " + firstRow).rfind("OK ", 0), 0u) << Ask("row-place " + firstRow);
        EXPECT_FALSE(PlaceOf(lastRow).whole);
        ASSERT_EQ(Ask("wheel " + PointOn(PlaceOf(firstRow), right, 0.5) + " 3"), "OK");
        EXPECT_EQ(Waited("row-place " + lastRow).rfind("OK ", 0), 0u) << Ask("row-place " + lastRow);
    }

    // XMPP's bob deleted from his menu: his group, the row chosen now,
    // names the right soft key. The key named the group before and bob
    // after he was chosen, so no move of the user's is still to be told.
    const int right = PlaceOf(firstRow).right;
    ASSERT_EQ(Ask("tap " + PointOn(PlaceOf("1 Friends"), right, 0.1)), "OK");
    ASSERT_EQ(Waited("softkeys main: Menu | Group"), "OK main: Menu | Group");
    ASSERT_EQ(Ask("tap " + PointOn(PlaceOf(bobs[kXmpp]), right, 0.1)), "OK");
    ASSERT_EQ(Waited("softkeys main: Menu | Contact"), "OK main: Menu | Contact");
    ASSERT_EQ(Ask("key softkey2"), "OK");
    const std::vector<std::string> menu = Items(Waited("menu"));
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu[0], titles[kXmpp]);
    const auto entry = std::find(menu.begin() + 1, menu.end(), "Delete contact");
    ASSERT_NE(entry, menu.end());
    // The menu opens on no entry (its title comes first in "menu"); each
    // Down goes one entry on.
    for (auto at = menu.begin(); at != entry; ++at)
        ASSERT_EQ(Ask("key down"), "OK");
    ASSERT_EQ(Waited("control YOLMENUWNDCLASS Delete contact"), "OK YOLMENUWNDCLASS Delete contact");
    ASSERT_EQ(Ask("key enter"), "OK");
    EXPECT_EQ(Waited("softkeys main: Menu | Group"), "OK main: Menu | Group") << Ask("rows");
    // Added back, he asks bob for his presence again and, granted it, shows
    // bob online.
    AddBob(kXmpp);
    EXPECT_TRUE(Online(kXmpp)) << Logs("list.log");

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("list.log"));
}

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
    EXPECT_EQ(Waited("rows meta -:Friends | c:Bob | -:Not in list"), "OK | -:Friends | c:Bob | -:Not in list");

    // The chat of any of his contacts is the meta-contact's.
    const std::string opened = Ask("open-chat " + networks->Peer(kOscar));
    ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    const std::string tab = opened.substr(3);
    EXPECT_GE(std::stoul(tab), 0xC0000000ul) << "not the meta-contact's tab";
    EXPECT_EQ(Ask("open-chat " + networks->Peer(kMrim)), opened);

    {
        // bob wakes alice up on MRIM while she is in a menu: over the chat
        // the notice shows in the tab under the menu; over the list it
        // waits in the tab with a notification, which opens the chat. The
        // menu keeps the keys both times.
        SCOPED_TRACE("a wake-up while a menu is open");
        const std::string wakeUp = "wakeup " + networks->Peer(kMrim) + " " + networks->Account(kMrim);
        const std::string menu = "OK YOLMENUWNDCLASS";
        Press("softkey2");
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS"), menu);
        // The chat goes through bob's XMPP contact, which adds no entries.
        EXPECT_EQ(Ask("menu").find("Wakeup"), std::string::npos) << Ask("menu");
        ASSERT_TRUE(networks->TellMrim(wakeUp));
        ASSERT_EQ(Waited("wait-tab-text " + tab + " Contact trying to wake you"), "OK") << Ask("tab-text " + tab);
        EXPECT_EQ(Ask("control"), menu);
        Press("escape");
        ASSERT_EQ(Waited("control edit"), "OK edit");
        Press("softkey1");
        ASSERT_EQ(Waited("softkeys main").rfind("OK main", 0), 0u) << Ask("softkeys");
        Press("softkey1");
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS"), menu);
        ASSERT_TRUE(networks->TellMrim(wakeUp));
        const std::string told = Waited("tray n:");
        ASSERT_EQ(told.rfind("OK ", 0), 0u) << told;
        EXPECT_EQ(Ask("control"), menu);
        EXPECT_NE(Ask("tabs").find(":unread=1:smileys=0 hidden"), std::string::npos) << Ask("tabs");
        Press("escape");
        ASSERT_EQ(Waited("control " + std::string(kListControl)), "OK " + std::string(kListControl));
        const std::vector<std::string> items = Items(told);
        const auto notice = std::find_if(items.begin(), items.end(),
                                         [](const std::string& item) { return item.rfind("n:", 0) == 0; });
        ASSERT_EQ(Ask("tray-tap " + std::to_string(notice - items.begin())), "OK");
        ASSERT_EQ(Waited("softkeys bubble: Open | Hide"), "OK bubble: Open | Hide") << Ask("notification");
        EXPECT_EQ(Ask("notification"), "OK Contact trying to wake you");
        Press("softkey1");
        ASSERT_EQ(Waited("softkeys other").rfind("OK other", 0), 0u) << Ask("softkeys");
        EXPECT_NE(Ask("tabs").find("*" + tab + ":"), std::string::npos) << Ask("tabs");
        EXPECT_EQ(Waited("control edit"), "OK edit");
    }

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
    {
        // The chat goes through bob's MRIM contact now: its menu offers
        // MRIM's own entry, which wakes bob up there.
        SCOPED_TRACE("the chat menu of the contact the chat goes through");
        Press("softkey2");
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS"), "OK YOLMENUWNDCLASS");
        const std::vector<std::string> entries = Items(Ask("menu"));
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[1], "Wakeup") << Ask("menu");
        Press("down");
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS Wakeup"), "OK YOLMENUWNDCLASS Wakeup");
        Press("enter");
        EXPECT_NE(networks->WaitForReport(kMrim, "MESSAGE", Reported(kMrim, "wakeup")), "") << Logs("online.log");
        EXPECT_EQ(Waited("control edit"), "OK edit");
    }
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

// The user goes invisible in each account's status cell and comes back
// online there: on every network bob sees her leave and come back, as her
// cells show her. On OSCAR invisible hides her through the privacy mode the
// server keeps in her list; online gives back the mode she had, also after
// she quit while invisible and the program signed her on invisible again.
TEST_F(ProgramOnThreeNetworks, BobSeesAliceAsHerCellsShowHerLeavingInvisibleAfterARestartToo) {
    auto yol = StartHeadless(folder, "invisible.log");
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network : {kXmpp, kOscar, kMrim})
        ASSERT_TRUE(Online(network)) << ThreeNetworks::kNames[network] << "\n" << Logs("invisible.log");
    // What bob is told of her on each network, hidden and shown: the
    // presence his client receives, the status the server tells him, what
    // the server shows him by her status word and privacy mode.
    const struct {
        const char* prefix;
        std::string hidden;
        std::string shown;
    } told[] = {
        {"PRESENCE", "\tunavailable\t", "\tavailable\t"},
        {"SHOWN", "gone", "0000"},
        {"STATUS", networks->Account(kMrim) + " 2147483649 ", networks->Account(kMrim) + " 1 "},
    };
    EXPECT_NE(networks->WaitForReport(kXmpp, "PRESENCE", told[kXmpp].shown), "");
    EXPECT_NE(networks->WaitForReport(kOscar, "SHOWN", told[kOscar].shown), "");
    // The status chosen in each account's cell, what bob is told, and the
    // privacy mode the OSCAR server is given (none when `mode` is empty).
    const auto choose = [&](const std::string& word, bool shown, const std::string& mode, const std::string& log) {
        for (size_t network : {kXmpp, kOscar, kMrim}) {
            SCOPED_TRACE(std::string(ThreeNetworks::kNames[network]) + " " + word);
            const std::string account = networks->Account(network);
            ASSERT_EQ(Ask("set-status " + account + " " + word), "OK");
            EXPECT_EQ(Waited("status " + account + " " + word), "OK " + word + " menu:" + word);
            if (network == kOscar && !mode.empty()) {
                EXPECT_EQ(networks->WaitForReport(kOscar, "EDIT", ""), "LOG oscar EDIT 09 4: mode " + mode)
                    << Logs(log);
            }
            const auto& what = told[network];
            EXPECT_NE(networks->WaitForReport(network, what.prefix, shown ? what.shown : what.hidden), "")
                << Logs(log);
        }
    };
    choose("invisible", false, "3", "invisible.log");
    choose("online", true, "4", "invisible.log");
    choose("invisible", false, "3", "invisible.log");
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("invisible.log"));

    // The server hands her list back with the mode invisible wrote.
    yol = StartHeadless(folder, "again.log");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(networks->WaitForReport(kOscar, "LIST", "4:"), "LOG oscar LIST 0:100300 1:Friends 4:");
    for (size_t network : {kXmpp, kOscar, kMrim})
        EXPECT_EQ(Waited("status " + networks->Account(network) + " invisible"), "OK invisible menu:invisible")
            << Logs("again.log");
    choose("online", true, "4", "again.log");
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("again.log"));
}

// bob turns Do not disturb, "In a meeting", while his chat shows: the chat
// says it as the tab's picture changes, without being opened again.
TEST_F(ProgramOnThreeNetworks, AnOpenChatShowsTheStatusTextBobChangesTo) {
    auto yol = StartHeadless(folder, "status-text.log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Online(kXmpp)) << Logs("status-text.log");
    const std::string opened = Ask("open-chat " + networks->Peer(kXmpp));
    ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    const std::string tab = opened.substr(3);
    ASSERT_EQ(Waited("wait-tab-text " + tab + " Happy to chat"), "OK") << Ask("tab-text " + tab);
    ASSERT_TRUE(networks->TellXmpp("presence dnd In a meeting"));
    EXPECT_EQ(Waited("wait-tab-text " + tab + " In a meeting"), "OK") << Ask("tab-text " + tab);
    EXPECT_EQ(Ask("chat-screenshot " + ScreenPath("status-text-in-chat")), "OK");
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("status-text.log"));
}

// On each network the user types the account's password again, as users
// told of it: the account taken offline, its settings opened from
// Preferences' Accounts page, a tap on the saved password's asterisks, the
// password typed, OK. The account signs on again, so its server took
// exactly what was typed (the asterisks once stayed around the typed text
// and went with it, and the server refused the sign-on).
TEST_F(ProgramOnThreeNetworks, APasswordTypedOverTheSavedOnesAsterisksSignsOnOnEveryNetwork) {
    auto yol = StartHeadless(folder, "password.log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Ask("wait-ready " + std::to_string(kThreeWaitMs)), "OK");
    for (size_t network : {kXmpp, kOscar, kMrim})
        ASSERT_TRUE(Online(network)) << ThreeNetworks::kNames[network] << "\n" << Logs("password.log");
    // The Settings button of Preferences' Accounts page, the Password field
    // of an account's page.
    const int settings = 1002, password = 1016;
    for (size_t network : {kXmpp, kOscar, kMrim}) {
        SCOPED_TRACE(ThreeNetworks::kNames[network]);
        const std::string account = networks->Account(network);
        ASSERT_EQ(Ask("set-status " + account + " offline"), "OK");
        ASSERT_EQ(Waited("status " + account + " offline"), "OK offline menu:offline");
        OpenPreferences("up", "Accounts");
        // The keys into the list choose its first account; the others follow
        // in the order they were added.
        Press("tab");
        ASSERT_EQ(Waited("control listview"), "OK listview");
        for (size_t i = 0; i < network; ++i)
            Press("down");
        ASSERT_EQ(Ask("tap-control " + std::to_string(settings)), "OK");
        ASSERT_EQ(Waited("control button Account"), "OK button Account");
        ASSERT_EQ(Ask("tap-control " + std::to_string(password)), "OK");
        ASSERT_EQ(Waited("control edit"), "OK edit");
        ASSERT_EQ(Ask("input " + networks->Seed().accounts[network].password), "OK");
        Press("softkey1");
        ASSERT_EQ(Waited("control button Settings"), "OK button Settings");
        Press("softkey1");
        ASSERT_EQ(Waited("softkeys main").rfind("OK main:", 0), 0u);
        ASSERT_EQ(Ask("set-status " + account + " online"), "OK");
        ASSERT_EQ(Waited("status " + account + " online"), "OK online menu:online") << Logs("password.log");
        EXPECT_TRUE(Online(network)) << Logs("password.log");
    }
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("password.log"));
}

// On each network in turn, in the list by account, the user makes a group,
// moves bob's contact into it, renames the group and deletes it with the
// contact in it. Every step reaches the server, and once the account signs
// on again the group and the contact are still gone: the server no longer
// holds them. (An XMPP group lives only in its contacts' roster items: at
// the next sign-on the account keeps no empty group.) A group made after
// that takes its place beside the groups left, and bob, added back on OSCAR
// and MRIM, shows online at once: each server tells him online as he is.
TEST_F(ProgramOnThreeNetworks, ADeletedGroupStaysDeletedOnEveryNetworkAfterSigningOnAgain) {
    auto yol = StartHeadless(folder, "groups.log");
    ASSERT_FALSE(HasFatalFailure());
    // Start-up brings the window forward once the list is shown: a menu
    // opened before that would lose the keys to it.
    ASSERT_EQ(Ask("wait-ready " + std::to_string(kThreeWaitMs)), "OK");
    for (size_t network : {kXmpp, kOscar, kMrim})
        ASSERT_TRUE(Online(network)) << ThreeNetworks::kNames[network] << "\n" << Logs("groups.log");
    EXPECT_EQ(networks->WaitForReport(kOscar, "LIST", ""), "LOG oscar LIST 0:100300 1:Friends");

    // Main menu, Preferences, Contact list: Metacontacts unticked.
    OpenPreferences("down", "Contact list");
    Press("tab");
    ASSERT_EQ(Waited("control button"), "OK button");
    Press("space");
    Press("softkey1");
    ASSERT_EQ(Waited("softkeys main").rfind("OK main:", 0), 0u);

    for (size_t network : {kXmpp, kOscar, kMrim}) {
        SCOPED_TRACE(ThreeNetworks::kNames[network]);
        const std::string account = networks->Account(network);
        const std::string bob = network == kXmpp ? "c:bob" : "c:Bob";
        Choose("-:" + account);
        Pick("Account", 3, "Create new group");
        Name("", "Work");
        ExpectRows(network, " | -:Friends | " + bob + " | -:Work | -:Not in list");
        Choose("-:" + account);
        Choose(bob);
        Pick("Contact", 8, "Move to group", "right");
        ASSERT_EQ(Waited("control YOLMENUWNDCLASS Work"), "OK YOLMENUWNDCLASS Work");
        Press("enter");
        ExpectRows(network, " | -:Friends | -:Work | " + bob + " | -:Not in list");
        Choose("-:Work");
        Pick("Group", 4, "Rename group");
        Name("Work", "Office");
        ExpectRows(network, " | -:Friends | -:Office | " + bob + " | -:Not in list");
        Choose("-:Office");
        Pick("Group", 5, "Delete group");
        ExpectRows(network, " | -:Friends | -:Not in list");
        if (HasFatalFailure())
            return;
    }
    // What each server was told, in order.
    const std::string mrim = networks->Account(kMrim) + " ";
    const std::vector<std::pair<size_t, std::string>> told = {
        {kOscar, "EDIT 08 1:Work"},
        {kOscar, "EDIT 0a 0:100300"},
        {kOscar, "EDIT 08 0:100300"},
        {kOscar, "EDIT 09 1:Office"},
        {kOscar, "EDIT 0a 0:100300"},
        {kOscar, "EDIT 0a 1:Office"},
        {kMrim, "ADDGROUP " + mrim + Hex("Work") + " 0"},
        {kMrim, "MODIFYCONTACT " + mrim + "bob@mail.ru 00000200 1 " + Hex("Bob") + " 0"},
        {kMrim, "MODIFYGROUP " + mrim + "1 01000202 " + Hex("Office") + " 0"},
        {kMrim, "MODIFYCONTACT " + mrim + "bob@mail.ru 00000201 1 " + Hex("Bob") + " 0"},
        {kMrim, "MODIFYGROUP " + mrim + "1 01000203 " + Hex("Office") + " 0"},
    };
    for (const auto& [network, line] : told) {
        const std::string prefix = line.substr(0, line.find(' '));
        EXPECT_EQ(networks->WaitForReport(network, prefix, ""),
                  std::string("LOG ") + ThreeNetworks::kNames[network] + " " + line);
    }
    // bob's roster item went from alice's roster: he is told she left it.
    EXPECT_NE(networks->WaitForReport(kXmpp, "UNSUBSCRIBE", ""), "");

    // Signed on again: the servers hand back no group and no contact that
    // was deleted. A group made now is answered after the list, so it shows
    // once that list is in.
    for (size_t network : {kXmpp, kOscar, kMrim}) {
        SCOPED_TRACE(ThreeNetworks::kNames[network]);
        SignOnAgain(network);
        if (network == kXmpp) {
            ExpectRows(network, " | -:Not in list");
            continue;
        }
        Choose("-:" + networks->Account(network));
        Pick("Account", 3, "Create new group");
        Name("", "Later");
        ExpectRows(network, " | -:Friends | -:Later | -:Not in list");
    }
    EXPECT_EQ(networks->WaitForReport(kOscar, "LIST", ""), "LOG oscar LIST 1:Friends");
    EXPECT_EQ(networks->WaitForReport(kMrim, "ADDGROUP", ""), "LOG mrim ADDGROUP " + mrim + Hex("Later") + " 0");
    // bob added back, the server tells him online as he is.
    for (size_t network : {kOscar, kMrim}) {
        SCOPED_TRACE(ThreeNetworks::kNames[network]);
        AddBob(network);
        EXPECT_TRUE(Online(network)) << Logs("groups.log");
    }
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kThreeWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("groups.log"));
}

}  // namespace
