// A signed-on Zem account given another login on the Accounts page, with
// the keys alone in the real program: the main menu's Preferences, its
// Accounts page, Settings, the new address and its password, OK, OK. The
// scripted MRIM server sees the old session close and the new login sign on
// with the status the account had; the status bar and the list show the new
// login and its list, the old one's are gone, and a text written to the old
// login meanwhile is kept by the server for it and shown nowhere. A wrong
// password given the same way is told once Preferences is closed, the OK
// that closes it never taken for the warning's.

#include "AccountSeed.h"
#include "MissingPeer.h"
#include "MrimServerProcess.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace {

using namespace ProgramTest;

constexpr const char* kUsers = R"({"users": {
  "alice@zem.test": {"password": "alice-pw", "groups": ["Friends"],
    "contacts": [{"address": "carol@zem.test", "nick": "Carol", "group": 0}]},
  "bob@zem.test": {"password": "bob-pw", "groups": ["Work"],
    "contacts": [{"address": "carol@zem.test", "nick": "Carol", "group": 0}]},
  "carol@zem.test": {"password": "carol-pw", "groups": ["Friends"], "answers": true,
    "contacts": [{"address": "alice@zem.test", "nick": "Alice", "group": 0},
                 {"address": "bob@zem.test", "nick": "Bob", "group": 0}]}
}})";

class ProgramWithPeerRelogin : public testing::Test {
protected:
    void SetUp() override {
        if (::access(ZemPeers::kPython, X_OK) != 0)
            YOL_SKIP_MISSING_PEER("/usr/bin/python3 is missing");
        server = std::make_unique<ZemPeers::MrimServer>(logs, kUsers);
        ASSERT_TRUE(server->Ready()) << server->Log();
        ProgramSeed seed;
        seed.accounts.push_back({SeedNetwork::Mrim, "alice@zem.test", "alice-pw", "127.0.0.1", server->RedirectPort()});
        seed.metaContactsShown = false;
        ASSERT_TRUE(seed.WriteInto(folder.Root(), YOL_PROGRAM_FOLDER));
    }
    void TearDown() override {
        if (server)
            server->ExpectNoFailures();
    }

    TempFolder logs;
    ProgramFolder folder;
    std::unique_ptr<ZemPeers::MrimServer> server;
};

// The account page's OK signs the account on again at once, and the
// server refuses the password while Preferences is still in front: the
// warning waits by its mark there, so the user's next OK closes
// Preferences, and pops up over the list.
TEST_F(ProgramWithPeerRelogin, AWrongPasswordOnTheAccountsPageIsToldOncePreferencesIsClosed) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartHeadless(folder, "yol.log");
    const Keys keys(folder);
    const auto ask = [&](const std::string& line) { return keys.Ask(line); };
    ASSERT_EQ(ask("wait-online carol@zem.test 30000"), "OK") << ReadText(folder.PathOf("yol.log")) << server->Log();

    keys.OpenPreferences(1, "Accounts");
    keys.PressTo("tab", 3, "button Settings");
    keys.Press("space");
    keys.Expect("button Account");
    keys.PressTo("tab", 3, "edit");
    keys.Press("back");
    ASSERT_EQ(ask("input wrong-pw"), "OK");
    keys.Press("softkey1");
    keys.Expect("button Settings");
    EXPECT_EQ(server->WaitFor("REJECTED "), "REJECTED alice@zem.test") << server->Log();
    EXPECT_EQ(ask("wait 30000 tray n:Warning"), "OK | n:Warning | i:");
    EXPECT_EQ(ask("notification"), "ERR none") << "nothing popped up over Preferences";

    keys.Press("softkey1");
    EXPECT_EQ(ask("wait 30000 softkeys main").rfind("OK main", 0), 0u) << ask("dialog");
    EXPECT_EQ(ask("wait 30000 notification Zem alice@zem.test: Invalid login"),
              "OK Zem alice@zem.test: Invalid login");
    EXPECT_EQ(ask("status alice@zem.test").rfind("OK offline", 0), 0u);

    EXPECT_EQ(ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

TEST_F(ProgramWithPeerRelogin, AnotherLoginOnTheAccountsPageSignsTheAccountOffAndOnAsIt) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartHeadless(folder, "yol.log");
    const Keys keys(folder);
    const auto ask = [&](const std::string& line) { return keys.Ask(line); };
    // What a field holds goes, a key at a time, as the user takes it back.
    const auto erase = [&](int characters) {
        keys.Press("end");
        for (int i = 0; i < characters; ++i)
            keys.Press("back");
    };
    ASSERT_EQ(ask("wait-online carol@zem.test 30000"), "OK") << ReadText(folder.PathOf("yol.log")) << server->Log();
    ASSERT_EQ(server->WaitFor("LOGIN "), "LOGIN alice@zem.test 1 STATUS_ONLINE");
    ASSERT_EQ(ask("set-status alice@zem.test away"), "OK");
    ASSERT_EQ(server->WaitFor("STATUS alice"), "STATUS alice@zem.test 2 STATUS_AWAY") << server->Log();

    keys.OpenPreferences(1, "Accounts");
    // The account's row is chosen: its Settings.
    keys.PressTo("tab", 3, "button Settings");
    keys.Press("space");
    keys.Expect("button Account");
    // A login of no listed domain stands whole in Account.
    keys.PressTo("tab", 1, "edit alice@zem.test");
    erase(14);
    ASSERT_EQ(ask("input bob@zem.test"), "OK");
    keys.Expect("edit bob@zem.test");
    // Past Domain to Password, which shows the stored password's mask.
    keys.PressTo("tab", 2, "edit");
    erase(14);
    ASSERT_EQ(ask("input bob-pw"), "OK");
    keys.Press("softkey1");
    keys.Expect("button Settings");
    keys.Press("softkey1");

    EXPECT_EQ(server->WaitFor("CLOSED "), "CLOSED alice@zem.test") << server->Log();
    EXPECT_EQ(server->WaitFor("LOGIN "), "LOGIN bob@zem.test 2 STATUS_AWAY") << server->Log();
    EXPECT_EQ(ask("wait 30000 status-bar global:away | bob@zem.test:away"), "OK global:away | bob@zem.test:away");
    EXPECT_EQ(ask("wait 30000 account-rows bob@zem.test -:bob@zem.test | -:Work | c:Carol | -:Not in list"),
              "OK -:bob@zem.test | -:Work | c:Carol | -:Not in list");
    EXPECT_EQ(ask("account-rows alice@zem.test"), "ERR unknown account");

    // carol writes to alice ("are you there?"): nobody is signed on as her.
    ASSERT_TRUE(server->Command("write carol@zem.test alice@zem.test 61726520796f752074686572653f"));
    EXPECT_EQ(server->WaitFor("KEPT "), "KEPT alice@zem.test");
    EXPECT_EQ(ask("tray"), "OK | i:");
    EXPECT_EQ(ask("rows"), "OK | -:bob@zem.test | -:Work | c:Carol | -:Not in list");

    EXPECT_EQ(ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
