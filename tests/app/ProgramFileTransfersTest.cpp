// File transfers as the user meets them in the real program: the main menu's
// "File transfers" with none says so; a file outside the home folder, typed
// by its whole path into the chat's file picker, is offered to the peer,
// listed in the transfers window while the peer keeps it waiting, and ends
// visibly (row and notification) when the peer refuses it, or with a
// warning that says why when its account goes offline. The screens are
// left in the build's tests/screens for review.

#include "ProgramPeers.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;

constexpr int kTransferWaitMs = 30000;

class ProgramWithPeerFileTransfers : public WithAliceAndBob<testing::Test> {
protected:
    void SetUp() override {
        WithAliceAndBob::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
        // The picker starts in the home folder: one of the test's own.
        std::filesystem::create_directories(folder.PathOf("home"));
        yol = std::make_unique<Child>(
            folder.PathOf("yol"), std::vector<std::string>{"--headless"},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", folder.Runtime()}, {"HOME", folder.PathOf("home")}},
            folder.PathOf("yol.log"));
        ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
        ASSERT_EQ(WaitFor("wait-online " + rig->Jid("bob") + " " + std::to_string(kTransferWaitMs)), "OK")
            << ReadText(folder.PathOf("yol.log"));
        // bob's sign-on bubble holds the soft keys while it shows.
        ASSERT_EQ(WaitFor("softkeys main").rfind("OK main", 0), 0u);
    }

    std::string Ask(const std::string& line) { return folder.Ask(line, kTransferWaitMs + 10000).value_or("no answer"); }
    std::string WaitFor(const std::string& line) { return Ask("wait " + std::to_string(kTransferWaitMs) + " " + line); }

    ProgramFolder folder;
    Keys keys{folder};
    TempFolder elsewhere;
    std::unique_ptr<Child> yol;
};

TEST_F(ProgramWithPeerFileTransfers, AreListedWhileTheyRunAndEndVisibly) {
    // None yet: the main menu's entry says so.
    EXPECT_EQ(Ask("transfers"), "OK hidden | status: ");
    ASSERT_EQ(Ask("key softkey1"), "OK");
    ASSERT_NO_FATAL_FAILURE(keys.PressTo("down", 4, "YOLMENUWNDCLASS File transfers"));
    ASSERT_EQ(Ask("key enter"), "OK");
    EXPECT_EQ(WaitFor("notification"), "OK No file transfers");
    EXPECT_EQ(Ask("screenshot " + ScreenPath("file-transfers-none")), "OK");
    EXPECT_EQ(Ask("transfers"), "OK hidden | status: ");
    ASSERT_EQ(WaitFor("softkeys bubble").rfind("OK bubble", 0), 0u) << Ask("softkeys");
    ASSERT_EQ(Ask("key softkey1"), "OK");
    ASSERT_EQ(WaitFor("softkeys main").rfind("OK main", 0), 0u);

    // A file outside the home folder, typed by its whole path into the
    // picker the chat's "Send file" opens.
    ASSERT_TRUE(bob->Do({"files", "hold", elsewhere.Root()}));
    const std::string path = elsewhere.Put("notes/a.txt", "text");
    ASSERT_EQ(Ask("open-chat " + rig->Jid("bob")).rfind("OK ", 0), 0u);
    ASSERT_NO_FATAL_FAILURE(keys.TypeFileToSend(path));
    EXPECT_EQ(Ask("dialog-screenshot " + ScreenPath("file-picker-typed-path")).rfind("OK", 0), 0u);
    ASSERT_EQ(Ask("key enter"), "OK");
    const auto offered = bob->WaitForKind("FILEOFFER");
    ASSERT_TRUE(offered) << bob->Log();
    EXPECT_EQ((*offered)[2], "a.txt");

    // Listed while bob keeps it waiting, ended when he refuses it.
    const std::string row = "*" + rig->Jid("bob") + " <-- a.txt";
    EXPECT_EQ(WaitFor("transfers 0 / 4 b"), "OK shown | " + row + " | status: 0 / 4 b");
    EXPECT_EQ(Ask("screenshot " + ScreenPath("file-transfers-waiting")), "OK");
    ASSERT_TRUE(bob->Do({"answer", "refuse"})) << bob->Log();
    EXPECT_EQ(WaitFor("transfers Loading terminated"), "OK shown | " + row + " | status: Loading terminated");
    EXPECT_EQ(WaitFor("notification"), "OK File 'a.txt' loading cancel");
    EXPECT_EQ(Ask("screenshot " + ScreenPath("file-transfers-refused")), "OK");

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

// A file on its way when its account goes offline fails with the session
// it travelled on: the row and a warning say why, the warning once, and
// once its bubble's time is up it waits by its mark until it is seen.
TEST_F(ProgramWithPeerFileTransfers, AFileOnItsWayWhenItsAccountGoesOfflineIsToldOnceWithWhy) {
    ASSERT_TRUE(bob->Do({"files", "hold", elsewhere.Root()}));
    const std::string path = elsewhere.Put("notes/a.txt", "text");
    ASSERT_EQ(Ask("open-chat " + rig->Jid("bob")).rfind("OK ", 0), 0u);
    ASSERT_NO_FATAL_FAILURE(keys.TypeFileToSend(path));
    ASSERT_EQ(Ask("key enter"), "OK");
    ASSERT_TRUE(bob->WaitForKind("FILEOFFER")) << bob->Log();
    const std::string row = "*" + rig->Jid("bob") + " <-- a.txt";
    ASSERT_EQ(WaitFor("transfers 0 / 4 b"), "OK shown | " + row + " | status: 0 / 4 b");

    ASSERT_EQ(Ask("set-status " + rig->Jid("alice") + " offline"), "OK");
    EXPECT_EQ(WaitFor("transfers Loading terminated"),
              "OK shown | " + row + " | status: Loading terminated | why: the account is not connected");
    EXPECT_EQ(WaitFor("tray n:Warning"), "OK | n:Warning | i:") << Ask("notification");
    EXPECT_EQ(Ask("warnings"), "OK 1 | Error during loading of file 'a.txt' the account is not connected");

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
