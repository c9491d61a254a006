// Files to bob on the three networks of the demo, sent by the real program
// as the user sends them: from each of bob's chats ("Send file" in its
// menu, the file typed by its whole path into the picker). On every network
// bob takes the file whole, the transfers window says so and the rig
// reports the bytes he got. His contacts are not joined into one here, so
// that each network's chat is the contact's own, each alone in its
// meta-contact: the MRIM chat's menu offers MRIM's "Wakeup", which reaches
// bob.

#include "ProgramTestSupport.h"
#include "ThreeNetworks.h"

#include <gtest/gtest.h>

namespace {

using namespace ProgramTest;

constexpr int kFilesWaitMs = 60000;

class ProgramOnThreeNetworksFiles : public OnThreeNetworks {
protected:
    // bob's three contacts apart, a chat each.
    void Tailor(ProgramSeed& seed) override { seed.metaContacts.clear(); }

    std::string Ask(const std::string& line) { return folder.Ask(line, kFilesWaitMs + 10000).value_or("no answer"); }
    std::string Waited(const std::string& line) { return Ask("wait " + std::to_string(kFilesWaitMs) + " " + line); }

    Keys keys{folder};
    TempFolder elsewhere;
};

TEST_F(ProgramOnThreeNetworksFiles, BobTakesAFileWholeOnEveryNetwork) {
    auto yol = StartHeadless(folder, "files.log");
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network = 0; network < 3; ++network)
        ASSERT_EQ(Ask("wait-online " + networks->Peer(network) + " " + std::to_string(kFilesWaitMs)), "OK")
            << ThreeNetworks::kNames[network] << "\n" << ReadText(folder.PathOf("files.log"));
    for (size_t network = 0; network < 3; ++network) {
        const std::string name = ThreeNetworks::kNames[network];
        SCOPED_TRACE(name);
        const std::string& bob = networks->Peer(network);
        const std::string file = "for-bob-" + name + ".txt";
        const std::string content = "A file for bob on " + name + "\n" + std::string(6000, char('a' + network));
        const std::string path = elsewhere.Put(file, content);
        const std::string opened = Ask("open-chat " + bob);
        ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
        const std::string tab = opened.substr(3);
        // bob's MRIM contact, alone in its meta-contact, has the chat's menu
        // offer MRIM's own entry, which wakes him up there.
        if (network == 2) {
            ASSERT_EQ(Waited("control edit"), "OK edit");
            ASSERT_EQ(Ask("key softkey2"), "OK");
            ASSERT_EQ(Waited("control YOLMENUWNDCLASS"), "OK YOLMENUWNDCLASS");
            ASSERT_EQ(keys.StepsTo("Wakeup"), 1) << Ask("menu");
            keys.PressTo("down", 1, "YOLMENUWNDCLASS Wakeup");
            ASSERT_EQ(Ask("key enter"), "OK");
            EXPECT_NE(networks->WaitForReport(network, "MESSAGE", " " + ToHex("wakeup")), "") << networks->ServersLog();
            ASSERT_EQ(Waited("control edit"), "OK edit");
        }
        // The XMPP chat, as it opens, shows bob's status text (the rig's),
        // whenever it comes: the menu and the picker opened meanwhile keep
        // the keys.
        ASSERT_NO_FATAL_FAILURE(keys.TypeFileToSend(path));
        ASSERT_EQ(Ask("key enter"), "OK");
        EXPECT_EQ(networks->WaitForReport(network, "RECEIVED", "", kFilesWaitMs),
                  "LOG " + name + " " + ReceivedReport(content, file));
        // The bubble comes as the transfers window has the report: this
        // transfer's row is the one selected there, completed.
        EXPECT_EQ(Waited("notification"), "OK File '" + file + "' loaded succesfully") << networks->ServersLog();
        const std::string listed = Ask("transfers");
        EXPECT_NE(listed.find(" | *" + bob + " <-- " + file + " | status: Loading completed"), std::string::npos)
            << listed;
        EXPECT_EQ(Ask("screenshot " + ScreenPath("file-transfers-" + name + "-completed")), "OK");
        if (network == 0) {
            EXPECT_EQ(Waited("wait-tab-text " + tab + " Happy to chat"), "OK") << Ask("tab-text " + tab);
        }
        // The bubble goes; the next chat comes in front of the transfers
        // window.
        ASSERT_EQ(Ask("key softkey1"), "OK");
        ASSERT_EQ(Waited("softkeys other").rfind("OK other", 0), 0u);
    }
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kFilesWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("files.log"));
}

}  // namespace
