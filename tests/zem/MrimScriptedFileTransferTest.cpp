// Files between two MRIM accounts of the real plug-in library, through the
// scripted server, which relays the offers and answers and pairs the two
// sides on its transfer proxy: ten megabytes each way byte for byte with
// progress reported, never over a file that is there already, and an offer
// the receiver refuses and a transfer it cancels half-way, which end with
// their reports on both sides and leave no partial file. Users there without
// a client answer an offer at once, taking it whole or refusing it, and the
// server passes over one to someone not online, the session going on. A
// file offered from an address that takes the connection and never says a
// word is listed from its acceptance, given up there after the time-out on
// the program's clock, and comes through the proxy; while such a transfer
// is stuck, the peer's new offer of the file is answered, and the user can
// cancel it. With a proxy set (dante's SOCKS5, tinyproxy's HTTP CONNECT)
// every transfer connection goes through it and the server sees none come
// from anywhere else (another program's port probe is none of them); where
// the proxy refuses the transfer proxy's port, the transfer fails on both
// sides saying so.

#include "CSocketsManagerImpl.h"
#include "CTransferHandshakes.h"
#include "UsersProxy.h"
#include "TestSupport.h"
#include "ZemPeerRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

namespace {

using namespace ZemPeers;

// alice and bob sign on with the plug-in. carol and dave are there without a
// client, as the demo's bob is: carol takes the files offered to her into
// the folder the test names, dave has none and refuses them. nobody@ is in
// alice's list and not a user of the server.
std::string TransferConfig(const std::string& carolsFolder) {
    return R"({"users": {
  "alice@mail.ru": {"password": "a", "contacts": [{"address": "bob@mail.ru", "nick": "Bob"},
    {"address": "carol@mail.ru", "nick": "Carol"}, {"address": "dave@mail.ru", "nick": "Dave"},
    {"address": "nobody@mail.ru", "nick": "Nobody"}]},
  "bob@mail.ru": {"password": "b", "contacts": [{"address": "alice@mail.ru", "nick": "Alice"}]},
  "carol@mail.ru": {"password": "c", "answers": true, "files": ")" +
           carolsFolder + R"("},
  "dave@mail.ru": {"password": "d", "answers": true}
}})";
}

class MrimScriptedFileTransfer : public ::testing::Test {
protected:
    void SetUp() override { SignOn(); }
    // Starts the server and signs alice and bob on; with `proxy`, through
    // the proxy the user set, as every connection of the program.
    void SignOn(const Sockets::ConnectionSettings* proxy = nullptr) {
        if (::access(kPython, X_OK) != 0)
            YOL_SKIP_MISSING_PEER("/usr/bin/python3 is missing");
        server = std::make_unique<MrimServer>(folder, TransferConfig(files.PathOf("carol")));
        ASSERT_TRUE(server->Ready()) << server->Log();
        core = std::make_unique<ZemCore>(folder);
        if (proxy != nullptr)
            Core::g_socketsManager->SetSettings(*proxy);
        alice = core->AddAccount("alice@mail.ru", "a", server->RedirectPort());
        bob = core->AddAccount("bob@mail.ru", "b", server->RedirectPort());
        for (unsigned int account : {alice, bob}) {
            core->Manager().SetStatus(account, Protocols::Online);
            ASSERT_TRUE(core->Eventually([&] { return core->Status(account) == Protocols::Online; }));
        }
        ASSERT_TRUE(core->Eventually([&] { return (bobAtAlice = core->ContactOf(alice, "bob@mail.ru")) != 0; }));
        ASSERT_TRUE(core->Eventually([&] { return (aliceAtBob = core->ContactOf(bob, "alice@mail.ru")) != 0; }));
    }
    void TearDown() override {
        if (server)
            server->ExpectNoFailures();
        core.reset();
        server.reset();
    }
    // Every event the account and the core's queues hold has been handled.
    void Settled(unsigned int account) {
        core->services.SendEvent(core->Manager().GetAccountClientId(account), ServicesManagerGuid, 0, nullptr,
                                 nullptr, true);
        core->Drain();
    }
    // dave, who has no client, offers alice `name` from the address he
    // names ("silent": one that takes the connection and never answers);
    // she accepts it into the folder "in". Answers the content.
    std::string DaveOffersAndAliceAccepts(const std::string& name, bool silent) {
        const std::string content = PseudoRandomText(100000);
        const std::string path = files.Put("dave/" + name, content);
        files.Put("in/.keep");
        unsigned int dave = 0;
        EXPECT_TRUE(core->Eventually([&] { return (dave = core->ContactOf(alice, "dave@mail.ru")) != 0; }));
        EXPECT_TRUE(server->Command("offer dave@mail.ru alice@mail.ru " + path + (silent ? " silent" : "")));
        EXPECT_EQ(Report(alice, 0, false), "ft " + std::to_string(alice) + " 0 0 " + name + " 0/100000");
        core->log.ForgetProgress();
        core->Manager().AcceptFile(alice, dave, U(name), U(files.PathOf("in/" + name)));
        return content;
    }
    // The addresses the next `count` connections the transfer proxy and the
    // takers' ports took came from (fewer when no more came).
    std::vector<std::string> TransferSources(size_t count) {
        std::vector<std::string> sources;
        for (std::string line; sources.size() < count && !(line = server->WaitFor("TRANSFERFROM ")).empty();)
            sources.push_back(line.substr(13));
        return sources;
    }
    // dave's file went whole through the proxy and alice has it.
    void ExpectGivenThroughTheProxy(const std::string& name, const std::string& content) {
        EXPECT_EQ(server->WaitFor("FTACK alice"), "FTACK alice@mail.ru dave@mail.ru 4");
        EXPECT_EQ(server->WaitFor("PROXYACK alice"), "PROXYACK alice@mail.ru dave@mail.ru 1");
        EXPECT_EQ(server->WaitFor("GIVEN"), "GIVEN" + ReceivedReport(content, name).substr(8)) << server->Log();
        EXPECT_EQ(Report(alice, 2, false), "ft " + std::to_string(alice) + " 2 0 " + name + " 100000/100000");
        EXPECT_TRUE(ReadText(files.PathOf("in/" + name)) == content);
    }

    std::string Report(unsigned int account, int state, bool outgoing, int timeoutMs = 120000) {
        return core->log.WaitFor("ft " + std::to_string(account) + " " + std::to_string(state) + " " +
                                     (outgoing ? "1 " : "0 "),
                                 timeoutMs);
    }
    // Offers `content` as `name` from one account to the other and waits
    // for the offer to be shown.
    void Offer(unsigned int from, unsigned int contact, unsigned int to, const std::string& name,
               const std::string& content) {
        const std::string path = files.Put("out/" + name, content);
        core->Manager().SendFile(from, contact, U(path));
        EXPECT_EQ(Report(to, 0, false), "ft " + std::to_string(to) + " 0 0 " + name + " 0/" +
                                            std::to_string(content.size()));
    }

    TempFolder folder;
    TempFolder files;
    // The test's clock outlives the accounts, whose threads read it until
    // TearDown stops them.
    std::optional<ManualTime> time;
    std::unique_ptr<MrimServer> server;
    std::unique_ptr<ZemCore> core;
    unsigned int alice = 0;
    unsigned int bob = 0;
    unsigned int bobAtAlice = 0;
    unsigned int aliceAtBob = 0;
};

TEST_F(MrimScriptedFileTransfer, TenMegabytesCrossTheProxyEachWayWholeAndBesideAnExistingFile) {
    const std::string content = PseudoRandomText(size_t{10} << 20);
    struct Way {
        unsigned int from, contactAtSender, to, contactAtReceiver;
        std::string name;
        std::string saved;  // the name beside the file of that name
    } ways[] = {{alice, bobAtAlice, bob, aliceAtBob, "Отчёт.bin", "Отчёт (1).bin"},
                {bob, aliceAtBob, alice, bobAtAlice, "photo", "photo (1)"}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string kept = files.Put("in/" + way.name, "already here");
        core->log.ForgetProgress();
        Offer(way.from, way.contactAtSender, way.to, way.name, content);
        core->Manager().AcceptFile(way.to, way.contactAtReceiver, U(way.name), U(kept));
        const std::string size = std::to_string(content.size());
        // The receiver is told the name it saved the file under.
        EXPECT_EQ(Report(way.to, 2, false), "ft " + std::to_string(way.to) + " 2 0 " + way.saved + " " + size + "/" + size);
        EXPECT_EQ(Report(way.from, 2, true),
                  "ft " + std::to_string(way.from) + " 2 1 " + way.name + " " + size + "/" + size);
        EXPECT_FALSE(server->WaitFor("PROXYPAIR").empty());
        // The file that was there stays; the new one takes the next free name.
        EXPECT_EQ(ReadText(kept), "already here");
        const std::string arrived = files.PathOf("in/" + way.saved);
        EXPECT_TRUE(ReadText(arrived) == content);
        // Each side's window comes forward with the transfer's first report
        // (the offer, the acceptance) and with the first bytes.
        for (const auto& [account, activations] : {std::pair{way.from, 2u}, std::pair{way.to, 2u}}) {
            const BroadcastLog::Progress progress = core->log.ProgressOf(account);
            EXPECT_GT(progress.reports, 1u);
            EXPECT_EQ(progress.activations, activations);
            EXPECT_EQ(progress.done, content.size());
        }
    }
}

// Offers on one session to users without a client and to someone not
// online: the server passes the one to nobody@ over, dave refuses his at
// once, and carol takes hers on the port she listens on and keeps it whole.
TEST_F(MrimScriptedFileTransfer, UsersWithoutAClientAnswerAtOnceAndAnOfferToNobodyIsPassedOver) {
    const std::string content = PseudoRandomText(100000);
    const std::string size = std::to_string(content.size());
    const struct {
        std::string to;
        std::string reported;  // by the server
        int state;             // of alice's transfer as it ends; -1: it does not
        std::string done;
    } offers[] = {
        {"nobody", "UNDELIVERED alice@mail.ru nobody@mail.ru 1026", -1, ""},
        {"dave", "FTACK dave@mail.ru alice@mail.ru 0", 3, "0/" + size},
        {"carol", ReceivedReport(content, "to-carol.bin"), 2, size + "/" + size},
    };
    for (const auto& offer : offers) {
        SCOPED_TRACE(offer.to);
        const std::string name = "to-" + offer.to + ".bin";
        unsigned int contact = 0;
        ASSERT_TRUE(core->Eventually([&] { return (contact = core->ContactOf(alice, offer.to + "@mail.ru")) != 0; }));
        core->Manager().SendFile(alice, contact, U(files.Put("out/" + name, content)));
        EXPECT_EQ(server->WaitFor(offer.reported.substr(0, offer.reported.find(' '))), offer.reported)
            << server->Log();
        if (offer.state >= 0) {
            EXPECT_EQ(Report(alice, offer.state, true), "ft " + std::to_string(alice) + " " +
                                                            std::to_string(offer.state) + " 1 " + name + " " +
                                                            offer.done);
        }
    }
    EXPECT_TRUE(ReadText(files.PathOf("carol/to-carol.bin")) == content);
}

TEST_F(MrimScriptedFileTransfer, AFileFromASilentAddressIsListedAtOnceAndComesThroughTheProxyAfterTheTimeOut) {
    ManualTime& time = this->time.emplace();
    const std::string content = DaveOffersAndAliceAccepts("notes.bin", true);
    // In the transfers window before a byte moved.
    ASSERT_TRUE(core->Eventually([&] { return core->log.ProgressOf(alice).reports > 0; }));
    EXPECT_EQ(core->log.ProgressOf(alice).done, 0u);
    EXPECT_EQ(core->log.ProgressOf(alice).activations, 1u);
    EXPECT_EQ(server->WaitFor("SILENT"), "SILENT dave@mail.ru alice@mail.ru taken");
    Settled(alice);
    // A moment short of the time-out the connection still waits.
    time.clock.Advance(CTransferHandshakes::kTimeoutMs - 1000);
    Settled(alice);
    EXPECT_EQ(server->WaitFor("SILENT", 500), "");
    time.clock.Advance(1000);
    EXPECT_EQ(server->WaitFor("SILENT"), "SILENT dave@mail.ru alice@mail.ru dropped");
    ExpectGivenThroughTheProxy("notes.bin", content);
}

TEST_F(MrimScriptedFileTransfer, WhileATransferIsStuckThePeersNewOfferIsAnsweredAndTheUserCanCancelIt) {
    DaveOffersAndAliceAccepts("notes.bin", true);
    EXPECT_EQ(server->WaitFor("SILENT"), "SILENT dave@mail.ru alice@mail.ru taken");
    // dave gave up and offers the file again: the stuck transfer makes way.
    const std::string content = DaveOffersAndAliceAccepts("notes.bin", false);
    EXPECT_EQ(Report(alice, 3, false), "ft " + std::to_string(alice) + " 3 0 notes.bin 0/100000");
    EXPECT_EQ(server->WaitFor("SILENT"), "SILENT dave@mail.ru alice@mail.ru dropped");
    ExpectGivenThroughTheProxy("notes.bin", content);

    // Stuck again, and the user cancels it from the transfers window.
    DaveOffersAndAliceAccepts("other.bin", true);
    EXPECT_EQ(server->WaitFor("SILENT"), "SILENT dave@mail.ru alice@mail.ru taken");
    unsigned int dave = core->ContactOf(alice, "dave@mail.ru");
    core->Manager().RefuseFile(alice, dave, U("other.bin"));
    EXPECT_EQ(server->WaitFor("FTACK alice"), "FTACK alice@mail.ru dave@mail.ru 0");
    EXPECT_EQ(server->WaitFor("SILENT"), "SILENT dave@mail.ru alice@mail.ru dropped");
    EXPECT_EQ(Report(alice, 3, false), "ft " + std::to_string(alice) + " 3 0 other.bin 0/100000");
    EXPECT_FALSE(std::filesystem::exists(files.PathOf("in/other.bin")));
}

TEST_F(MrimScriptedFileTransfer, ARefusedOfferEndsOnBothSidesWithNothingWritten) {
    Offer(alice, bobAtAlice, bob, "notes.txt", "some notes");
    core->Manager().RefuseFile(bob, aliceAtBob, U("notes.txt"));
    EXPECT_EQ(server->WaitFor("FTACK "), "FTACK bob@mail.ru alice@mail.ru 0");
    EXPECT_EQ(Report(alice, 3, true), "ft " + std::to_string(alice) + " 3 1 notes.txt 0/10");
    EXPECT_EQ(Report(bob, 3, false), "ft " + std::to_string(bob) + " 3 0 notes.txt 0/10");
    // The same file may be offered again once the first offer is over.
    Offer(alice, bobAtAlice, bob, "notes.txt", "some notes");
}

TEST_F(MrimScriptedFileTransfer, ACancelHalfWayEndsBothSidesAndLeavesNoPartialFile) {
    const std::string content = PseudoRandomText(size_t{10} << 20);
    Offer(alice, bobAtAlice, bob, "big.bin", content);
    files.Put("in/.keep");
    core->Manager().AcceptFile(bob, aliceAtBob, U("big.bin"), U(files.PathOf("in/big.bin")));
    ASSERT_TRUE(core->Eventually([&] { return core->log.ProgressOf(bob).reports > 0; }));
    core->Manager().RefuseFile(bob, aliceAtBob, U("big.bin"));
    EXPECT_FALSE(Report(bob, 3, false).empty());
    // The sender hears of it from the server, or sees its connection cut
    // first: either way its transfer ends with a report.
    EXPECT_TRUE(core->Eventually([&] {
        return core->log.Has("ft " + std::to_string(alice) + " 3 1 ") ||
               core->log.Has("ft " + std::to_string(alice) + " 4 1 ");
    }));
    EXPECT_FALSE(std::filesystem::exists(files.PathOf("in/big.bin")));
}

// With a proxy set in Preferences, every transfer connection goes through
// it, as the sign-on did: to the server's transfer proxy and to a user's
// listening port alike; the server sees each of them come from the proxy,
// none from the program itself.
class MrimTransferThroughTheUsersProxy : public MrimScriptedFileTransfer,
                                         public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        proxy = YolTest::StartUsersProxy(GetParam());
        START_PEER_OR_SKIP(*proxy.peer);
        SignOn(&proxy.settings);
    }

    YolTest::UsersProxy proxy;
};

TEST_P(MrimTransferThroughTheUsersProxy, FilesEachWayAndToAListeningUserGoThroughTheProxyAndNeverAroundIt) {
    const std::string content = PseudoRandomText(200000);
    const std::string size = std::to_string(content.size());
    files.Put("in/.keep");
    struct Way {
        unsigned int from, contactAtSender, to, contactAtReceiver;
        std::string name;
    } ways[] = {{alice, bobAtAlice, bob, aliceAtBob, "to-bob.bin"}, {bob, aliceAtBob, alice, bobAtAlice, "to-alice.bin"}};
    // Another program on this machine trying the transfer proxy's port and
    // leaving without a word (a port it took for free) is none of the
    // transfers' connections.
    ASSERT_TRUE(Accepts(server->FileProxyPort()));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Offer(way.from, way.contactAtSender, way.to, way.name, content);
        core->Manager().AcceptFile(way.to, way.contactAtReceiver, U(way.name), U(files.PathOf("in/" + way.name)));
        EXPECT_EQ(Report(way.to, 2, false), "ft " + std::to_string(way.to) + " 2 0 " + way.name + " " + size + "/" + size);
        EXPECT_EQ(Report(way.from, 2, true),
                  "ft " + std::to_string(way.from) + " 2 1 " + way.name + " " + size + "/" + size);
        EXPECT_TRUE(ReadText(files.PathOf("in/" + way.name)) == content);
    }
    // carol takes hers on the port she listens on.
    unsigned int carol = 0;
    ASSERT_TRUE(core->Eventually([&] { return (carol = core->ContactOf(alice, "carol@mail.ru")) != 0; }));
    core->Manager().SendFile(alice, carol, U(files.Put("out/to-carol.bin", content)));
    EXPECT_EQ(server->WaitFor("RECEIVED"), ReceivedReport(content, "to-carol.bin")) << server->Log();
    EXPECT_EQ(Report(alice, 2, true), "ft " + std::to_string(alice) + " 2 1 to-carol.bin " + size + "/" + size);

    EXPECT_TRUE(proxy.peer->Carried(server->FileProxyPort())) << proxy.peer->Log();
    // Both ends of each transfer between alice and bob at the transfer
    // proxy, and alice at carol's port.
    EXPECT_EQ(TransferSources(5), std::vector<std::string>(5, YolTest::kProxyOutgoing)) << server->Log();
}

INSTANTIATE_TEST_SUITE_P(Proxies, MrimTransferThroughTheUsersProxy, testing::Values("socks5", "http"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A proxy that carries no connection to the transfer proxy's port (an HTTP
// proxy that only tunnels to 443) fails the transfer on both sides, each
// saying that the proxy refused it and where to; nothing goes around it.
TEST_F(MrimScriptedFileTransfer, AProxyThatRefusesTheTransferFailsItOnBothSidesSayingWhy) {
    YolTest::UsersProxy proxy = YolTest::StartUsersProxy("http", {.connectPorts = {443}});
    START_PEER_OR_SKIP(*proxy.peer);
    Core::g_socketsManager->SetSettings(proxy.settings);
    Offer(alice, bobAtAlice, bob, "notes.txt", "some notes");
    files.Put("in/.keep");
    core->Manager().AcceptFile(bob, aliceAtBob, U("notes.txt"), U(files.PathOf("in/notes.txt")));
    const std::string why =
        " | 127.0.0.1:" + std::to_string(server->FileProxyPort()) + ": HTTP proxy server error 403";
    EXPECT_EQ(Report(bob, 4, false), "ft " + std::to_string(bob) + " 4 0 notes.txt 0/10" + why);
    EXPECT_EQ(Report(alice, 4, true), "ft " + std::to_string(alice) + " 4 1 notes.txt 0/10" + why);
    EXPECT_TRUE(proxy.peer->Refused(server->FileProxyPort())) << proxy.peer->Log();
    EXPECT_FALSE(std::filesystem::exists(files.PathOf("in/notes.txt")));
}

// A file dave offers from an address of his through the same proxy: alice's
// failure names the address dave named and then the transfer proxy, each
// with the proxy's answer, though the proxy was sought in between.
TEST_F(MrimScriptedFileTransfer, AProxyThatRefusesEveryAddressNamesEachOneTriedInTheFailure) {
    YolTest::UsersProxy proxy = YolTest::StartUsersProxy("http", {.connectPorts = {443}});
    START_PEER_OR_SKIP(*proxy.peer);
    Core::g_socketsManager->SetSettings(proxy.settings);
    DaveOffersAndAliceAccepts("notes.bin", true);
    const std::string failed = Report(alice, 4, false);
    const std::regex named("ft " + std::to_string(alice) +
                           " 4 0 notes\\.bin 0/100000 \\| 127\\.0\\.0\\.1:[0-9]+: HTTP proxy server error 403; "
                           "127\\.0\\.0\\.1:" +
                           std::to_string(server->FileProxyPort()) + ": HTTP proxy server error 403");
    EXPECT_TRUE(std::regex_match(failed, named)) << failed;
    EXPECT_EQ(server->WaitFor("SILENT", 500), "") << "dave's port was never reached around the proxy";
}

}  // namespace
