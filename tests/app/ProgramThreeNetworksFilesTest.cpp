// Files to bob on the three networks of the demo, sent by the real program
// as the user sends them: from each of bob's chats ("Send file" in its
// menu, the file typed by its whole path into the picker). On every network
// bob takes the file whole, the transfers window says so and the rig
// reports the bytes he got. His contacts are not joined into one here, so
// that each network's chat is the contact's own, each alone in its
// meta-contact: the MRIM chat's menu offers MRIM's "Wakeup", which reaches
// bob. A file bob offers on MRIM from an address that takes the connection
// and never says a word, accepted from its bubble and saved, is in the
// transfers window at once and comes through the server's proxy once that
// address is given up. With a SOCKS 5 proxy set, the files to bob all go
// through it.

#include "CYolDatabaseImpl.h"
#include "ProgramTestSupport.h"
#include "RealProxies.h"
#include "ThreeNetworks.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ProgramTest;

constexpr int kFilesWaitMs = 60000;

class ProgramOnThreeNetworksFiles : public OnThreeNetworks {
protected:
    // bob's three contacts apart, a chat each.
    void Tailor(ProgramSeed& seed) override { seed.metaContacts.clear(); }

    std::string Ask(const std::string& line) { return folder.Ask(line, kFilesWaitMs + 10000).value_or("no answer"); }
    std::string Waited(const std::string& line) { return Ask("wait " + std::to_string(kFilesWaitMs) + " " + line); }

    // From each of bob's chats in turn, a file sent to him, which he takes
    // whole; the transfers window says so (its screenshots named with
    // `shots` after the network).
    void SendBobAFileOnEveryNetwork(const std::string& shots) {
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
            EXPECT_EQ(Ask("screenshot " + ScreenPath("file-transfers-" + name + shots + "-completed")), "OK");
            if (network == 0) {
                EXPECT_EQ(Waited("wait-tab-text " + tab + " Happy to chat"), "OK") << Ask("tab-text " + tab);
            }
            // The bubble goes; the next chat comes in front of the transfers
            // window.
            ASSERT_EQ(Waited("softkeys bubble").rfind("OK bubble", 0), 0u) << Ask("softkeys");
            ASSERT_EQ(Ask("key softkey1"), "OK");
            ASSERT_EQ(Waited("softkeys other").rfind("OK other", 0), 0u);
        }
    }

    Keys keys{folder};
    TempFolder elsewhere;
};

TEST_F(ProgramOnThreeNetworksFiles, BobTakesAFileWholeOnEveryNetwork) {
    auto yol = StartHeadless(folder, "files.log");
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network = 0; network < 3; ++network)
        ASSERT_EQ(Ask("wait-online " + networks->Peer(network) + " " + std::to_string(kFilesWaitMs)), "OK")
            << ThreeNetworks::kNames[network] << "\n" << ReadText(folder.PathOf("files.log"));
    SendBobAFileOnEveryNetwork("");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kFilesWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("files.log"));
}

// With a SOCKS 5 proxy set on Preferences' Connection page, the accounts
// sign on through it and every file to bob goes through it as well: the
// OSCAR rendezvous proxy and the port bob takes MRIM files on see each of
// the program's connections come from the proxy's address, none from the
// program itself.
TEST_F(ProgramOnThreeNetworksFiles, BehindTheUsersSocksProxyBobTakesAFileOnEveryNetworkThroughIt) {
    std::unique_ptr<YolTest::RealPeer> proxy = YolTest::Dante();
    START_PEER_OR_SKIP(*proxy);
    {
        // The Connection page's fourth type, "SOCKS 5".
        constexpr unsigned char kSocks5 = 3;
        Database::CYolDatabaseImpl settings(nullptr, CYolString::FromUtf8(folder.PathOf("settings.yol")));
        settings.SetByte(SocketsManagerGuid, CYolString(u"Proxy type"), kSocks5);
        settings.SetString(SocketsManagerGuid, CYolString(u"Proxy hostname"), CYolString(u"127.0.0.1"));
        settings.SetDword(SocketsManagerGuid, CYolString(u"Proxy port"), proxy->port);
    }
    auto yol = StartHeadless(folder, "proxied.log");
    ASSERT_FALSE(HasFatalFailure());
    for (size_t network = 0; network < 3; ++network)
        ASSERT_EQ(Ask("wait-online " + networks->Peer(network) + " " + std::to_string(kFilesWaitMs)), "OK")
            << ThreeNetworks::kNames[network] << "\n" << ReadText(folder.PathOf("proxied.log"));
    SendBobAFileOnEveryNetwork("-proxied");
    if (HasFatalFailure())
        return;
    for (const AccountSeed& account : networks->Seed().accounts)
        EXPECT_TRUE(proxy->Carried(account.port)) << account.login << "\n" << proxy->Log();
    // OSCAR: bob makes the rendezvous session from where he is and the
    // program joins it; MRIM: the program connects to bob's port.
    const struct {
        size_t network;
        const char* taken;
        std::vector<std::string> sources;
    } seen[] = {{1, "PROXY FROM ", {"127.0.0.1", YolTest::kProxyOutgoing}},
                {2, "TRANSFERFROM ", {YolTest::kProxyOutgoing}}};
    for (const auto& expected : seen) {
        SCOPED_TRACE(ThreeNetworks::kNames[expected.network]);
        std::vector<std::string> sources;
        for (std::string line; !(line = networks->WaitForReport(expected.network, expected.taken, "", 2000)).empty();)
            sources.push_back(line.substr(line.rfind(' ') + 1));
        std::sort(sources.begin(), sources.end());
        EXPECT_EQ(sources, expected.sources);
    }
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kFilesWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("proxied.log"));
}

TEST_F(ProgramOnThreeNetworksFiles, AFileBobOffersFromASilentAddressIsListedOnceAcceptedAndComesThroughTheProxy) {
    constexpr size_t kMrim = 2;
    // The download folder the save dialog offers is the test's own.
    std::filesystem::create_directories(folder.PathOf("home"));
    auto yol = std::make_unique<Child>(
        folder.PathOf("yol"), std::vector<std::string>{"--headless"},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", folder.Runtime()}, {"HOME", folder.PathOf("home")}},
        folder.PathOf("offer.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("offer.log"));
    const std::string& bob = networks->Peer(kMrim);
    ASSERT_EQ(Ask("wait-online " + bob + " " + std::to_string(kFilesWaitMs)), "OK") << ReadText(folder.PathOf("offer.log"));
    // bob's sign-on bubble holds the soft keys while it shows.
    ASSERT_EQ(Waited("softkeys main").rfind("OK main", 0), 0u);

    const std::string content = "A file from bob\n" + std::string(6000, 'b');
    const std::string path = elsewhere.Put("from-bob.txt", content);
    ASSERT_TRUE(networks->TellMrim("offer " + bob + " " + networks->Account(kMrim) + " " + path + " silent"));
    ASSERT_EQ(Waited("softkeys bubble: OK | Hide"), "OK bubble: OK | Hide");
    EXPECT_EQ(Ask("notification"), "OK Received file 'from-bob.txt' (size: 5.9 Kb)?");
    ASSERT_EQ(Ask("key softkey1"), "OK");
    ASSERT_EQ(Waited("softkeys other: Save | Menu"), "OK other: Save | Menu");
    ASSERT_EQ(Waited("control edit from-bob.txt"), "OK edit from-bob.txt");
    ASSERT_EQ(Ask("key softkey1"), "OK");

    // Listed while the silent address holds the connection.
    const std::string row = " | *" + bob + " --> from-bob.txt | status: ";
    EXPECT_EQ(Waited("transfers 0 / 6016 b"), "OK shown" + row + "0 / 6016 b");
    const std::string silent = "LOG mrim SILENT " + bob + " " + networks->Account(kMrim);
    EXPECT_EQ(networks->WaitForReport(kMrim, "SILENT", "taken"), silent + " taken");
    EXPECT_EQ(Ask("screenshot " + ScreenPath("file-transfers-silent-peer-listed")), "OK");
    // Given up after its time-out, the file comes through the proxy.
    EXPECT_EQ(networks->WaitForReport(kMrim, "SILENT", "dropped", kFilesWaitMs), silent + " dropped");
    EXPECT_EQ(networks->WaitForReport(kMrim, "GIVEN", "", kFilesWaitMs),
              "LOG mrim GIVEN" + ReceivedReport(content, "from-bob.txt").substr(8));
    EXPECT_EQ(Waited("transfers Loading completed"), "OK shown" + row + "Loading completed");
    EXPECT_TRUE(ReadText(folder.PathOf("home/Downloads/from-bob.txt")) == content);
    EXPECT_EQ(Ask("screenshot " + ScreenPath("file-transfers-silent-peer-completed")), "OK");

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kFilesWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("offer.log"));
}

}  // namespace
