// The language chosen as a user chooses it, in Preferences' Interface page
// while the program runs: what shows already takes it. bob's message waits
// in the notification area in English; once Russian is chosen, its bubble
// opened again from its mark shows Russian keys, and the heading of the
// contacts outside groups reads in Russian too.

#include "ProgramPeers.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;

constexpr int kLanguageWaitMs = 60000;
// The Interface page's language drop-down list.
constexpr int kLanguageList = 1034;

class ProgramWithPeerLanguage : public WithAliceAndBob<testing::Test> {
protected:
    std::string Ask(const std::string& line) { return folder.Ask(line, kLanguageWaitMs + 10000).value_or("no answer"); }
    std::string WaitFor(const std::string& line) { return Ask("wait " + std::to_string(kLanguageWaitMs) + " " + line); }

    // Main menu, Preferences, Interface; the list's second language; OK.
    void ChooseRussian() {
        for (const char* key : {"softkey1", "up", "up", "right", "down", "down", "down", "down"})
            ASSERT_EQ(Ask(std::string("key ") + key), "OK");
        ASSERT_EQ(WaitFor("control YOLMENUWNDCLASS Interface"), "OK YOLMENUWNDCLASS Interface");
        ASSERT_EQ(Ask("key enter"), "OK");
        ASSERT_EQ(WaitFor("tap-control " + std::to_string(kLanguageList)), "OK");
        ASSERT_EQ(Ask("key down"), "OK");
        ASSERT_EQ(Ask("key enter"), "OK");
        ASSERT_EQ(WaitFor("control combobox Russian"), "OK combobox Russian");
        ASSERT_EQ(Ask("key softkey1"), "OK");
    }

    ProgramFolder folder;
};

TEST_F(ProgramWithPeerLanguage, ALanguageChosenWhileRunningReachesWhatAlreadyShows) {
    folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
    const std::unique_ptr<Child> yol = StartHeadless(folder, "yol.log");
    ASSERT_FALSE(HasFatalFailure());
    const std::string aliceJid = rig->Jid("alice");
    ASSERT_EQ(Ask("wait-online " + rig->Jid("bob") + " " + std::to_string(kLanguageWaitMs)), "OK")
        << ReadText(folder.PathOf("yol.log"));
    ASSERT_TRUE(bob->Do({"message", aliceJid, "hello"}));
    ASSERT_EQ(WaitFor("tray n:Bob").rfind("OK", 0), 0u) << ReadText(folder.PathOf("yol.log"));
    ASSERT_EQ(Ask("notification"), "ERR none") << "put aside in its mark";

    ChooseRussian();
    ASSERT_FALSE(HasFatalFailure());
    const std::string keys = WaitFor("softkeys main");
    ASSERT_EQ(keys.rfind("OK main: Меню |", 0), 0u) << keys;
    const std::string rows = "-:" + aliceJid + " | -:Friends | c*:Bob | -:Не в списке";
    EXPECT_EQ(Ask("account-rows " + aliceJid), "OK " + rows);

    ASSERT_EQ(Ask("tray-tap 0"), "OK");
    EXPECT_EQ(WaitFor("softkeys bubble"), "OK bubble: Открыть | Скрыть") << "the keys of the bubble put aside";

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kLanguageWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
