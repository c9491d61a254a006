// A newcomer's first account, made with the keyboard alone in the real
// program: the first start's two questions, Preferences on its Accounts
// page, Tab to Add, the XMPP entry of the networks' menu, the account's
// page filled in field by field (the whole address in Account, Server left
// empty, the password saved, the port of the Prosody rig), OK, OK; the
// account then signs in, and bob, in alice's roster, shows online. Each
// step waits for the control that has the keys to be the one it expects.

#include "ProgramPeers.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ProgramTest;

class ProgramWithPeerFirstAccount : public WithAliceAndBob<testing::Test> {};

TEST_F(ProgramWithPeerFirstAccount, IsAddedWithTheKeysAndSignsIn) {
    if (IsSkipped() || HasFatalFailure())
        return;
    ProgramFolder folder;
    Child yol(folder.PathOf("yol"), {"--headless"}, {{"XDG_RUNTIME_DIR", folder.Runtime()}}, folder.PathOf("yol.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
    const Keys keys(folder);
    const auto ask = [&](const std::string& line) { return keys.Ask(line); };
    const auto press = [&](const std::string& key) { keys.Press(key); };
    const auto expect = [&](const std::string& control) { keys.Expect(control); };

    keys.PassFirstStart();
    // Preferences, on the strip's Accounts tab.
    press("tab");
    expect("listview");
    press("tab");
    expect("button Add");
    press("space");
    // The networks' menu, where XMPP(Jabber) comes last: Up from no entry
    // reaches it.
    press("up");
    expect("YOLMENUWNDCLASS XMPP(Jabber)");
    press("enter");
    // The new account's settings, on the strip's Account tab.
    expect("button Account");
    press("tab");
    expect("edit");
    const std::string jid = rig->Jid("alice");
    ASSERT_EQ(ask("input " + jid), "OK");
    expect("edit " + jid);
    press("tab");
    ASSERT_EQ(ask("input " + std::string(kAlicePassword)), "OK");
    press("tab");  // Show password
    press("tab");  // Save password
    press("space");
    press("tab");  // Resource
    press("tab");  // Server, left empty
    expect("edit");
    press("tab");
    expect("edit 5222");
    press("end");
    for (int i = 0; i < 4; ++i)
        press("back");
    const std::string port = std::to_string(rig->PlainPort());
    ASSERT_EQ(ask("input " + port), "OK");
    expect("edit " + port);
    press("softkey1");
    // Back on Preferences, on the button that opened the settings.
    expect("button Add");
    press("softkey1");
    EXPECT_EQ(ask("wait-online " + rig->Jid("bob") + " 30000"), "OK")
        << ReadText(folder.PathOf("yol.log")) << ask("rows");
    EXPECT_EQ(ask("close"), "OK");
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
