// File transfer between two real accounts over real sockets, through the
// scripted OSCAR server of tests/peers and its rendezvous proxy: a large
// file each way arrives byte for byte with its progress reported, and a
// refused and a cancelled transfer leave no file behind. With a proxy set
// (dante's SOCKS5, tinyproxy's HTTP CONNECT) every transfer connection goes
// through it and the rendezvous proxy sees none come from anywhere else;
// where the proxy refuses the rendezvous proxy's port, the transfer fails
// saying so. A connection of another program that leaves the rendezvous
// proxy without a word is none of the transfers'.

#include "OscarChatFixture.h"
#include "UsersProxy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using namespace RuvPeers;

using Progress = Protocols::FTProgress;

// The transfer reports an account gave, kept as they are read.
struct Reports {
    explicit Reports(LiveRuvAccount& account) : account(account) {}
    // Waits until a report satisfies `match`.
    bool WaitFor(const std::function<bool(const Progress&)>& match, int timeoutMs = 120000) {
        return account.Eventually(
            [&] {
                for (const auto& event : account.manager.TakeEvents())
                    if (event.event == Protocols::AccountEvent::FileTransferProgress)
                        seen.push_back(event.progress);
                return std::any_of(seen.begin(), seen.end(), match);
            },
            timeoutMs);
    }
    bool WaitForState(unsigned int state) {
        return WaitFor([state](const Progress& p) { return p.state == state; });
    }
    size_t Count(unsigned int state) const {
        return static_cast<size_t>(
            std::count_if(seen.begin(), seen.end(), [state](const Progress& p) { return p.state == state; }));
    }
    const Progress* Last(unsigned int state) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->state == state)
                return &*it;
        return nullptr;
    }

    LiveRuvAccount& account;
    std::vector<Progress> seen;
};

class OscarScriptedTransfer : public OscarChatFixture {
protected:
    // One way a file goes: from an account to the contact it holds of the
    // other, who takes it into a folder of the files folder.
    struct Way {
        LiveRuvAccount& from;
        Reports& fromReports;
        unsigned int contact;
        LiveRuvAccount& to;
        Reports& toReports;
        unsigned int contactAtReceiver;
        std::string name;
        std::string folder;
    };
    Way AToB(const std::string& name) { return {a, aReports, aSeesB, b, bReports, bSeesA, name, "at-b"}; }
    Way BToA(const std::string& name) { return {b, bReports, bSeesA, a, aReports, aSeesB, name, "at-a"}; }

    // Offers a file of `size` bytes, which the other side accepts; answers
    // its path once both sides reported it complete and it arrived whole.
    std::string Carry(const Way& way, size_t size, unsigned int seed) {
        way.fromReports.seen.clear();
        way.toReports.seen.clear();
        std::filesystem::create_directories(files.PathOf(way.folder));
        const std::string path = MakeFile(way.name, size, seed);
        SendFile(way.from, way.contact, path);
        EXPECT_TRUE(way.toReports.WaitForState(0)) << Log();
        const Progress* offer = way.toReports.Last(0);
        if (offer == nullptr)
            return path;
        EXPECT_EQ(offer->contactId, way.contactAtReceiver);
        EXPECT_EQ(offer->fileName.ToUtf8(), way.name);
        EXPECT_EQ(offer->totalSize, size);
        const std::string target = files.PathOf(way.folder + "/" + way.name);
        AcceptFile(way.to, way.contactAtReceiver, way.name, target);
        EXPECT_TRUE(way.toReports.WaitForState(2)) << Log();
        EXPECT_TRUE(way.fromReports.WaitForState(2)) << Log();
        EXPECT_TRUE(ReadText(target) == ReadText(path));
        return path;
    }
    // The addresses the rendezvous proxy's next `count` connections came
    // from (fewer when no more came).
    std::vector<std::string> RendezvousSources(size_t count) {
        std::vector<std::string> sources;
        while (sources.size() < count)
            if (const std::string line = Report(); line.rfind("PROXY FROM ", 0) == 0)
                sources.push_back(line.substr(11));
            else if (line == "(nothing)")
                break;
        return sources;
    }

    // A file of `size` pseudo-random bytes in the files folder.
    std::string MakeFile(const std::string& name, size_t size, unsigned int seed) {
        std::string bytes(size, '\0');
        std::mt19937 random(seed);
        for (char& c : bytes)
            c = static_cast<char>(random());
        return files.Put(name, bytes);
    }
    static void SendFile(LiveRuvAccount& from, unsigned int contact, const std::string& path) {
        from.Command(Protocols::AccountCommand::SendFile, LiveRuvAccount::Arg(contact), LiveRuvAccount::Arg(path));
    }
    static void AcceptFile(LiveRuvAccount& at, unsigned int contact, const std::string& name,
                           const std::string& target) {
        at.Command(Protocols::AccountCommand::AcceptFile, LiveRuvAccount::Arg(contact),
                   new Services::CEventArg_Data<CYolPair<CYolString, CYolString>>(
                       CYolPair<CYolString, CYolString>(U(name), U(target))));
    }
    static void RefuseFile(LiveRuvAccount& at, unsigned int contact, const std::string& name) {
        at.Command(Protocols::AccountCommand::RefuseFile, LiveRuvAccount::Arg(contact), LiveRuvAccount::Arg(name));
    }

    TempFolder files;
    Reports aReports{a};
    Reports bReports{b};
};

TEST_F(OscarScriptedTransfer, TenMegabytesEachWayThroughTheProxy) {
    Start({"--proxy", "--timeout", "120"});
    constexpr size_t kSize = 10 * 1024 * 1024;
    unsigned int seed = 1;
    for (const Way& way : {AToB("to-b.bin"), BToA("to-a.bin")}) {
        SCOPED_TRACE(way.name);
        Carry(way, kSize, seed++);
        if (HasFailure())
            return;
        const std::string target = files.PathOf(way.folder + "/" + way.name);
        // Progress came on both sides, growing to the whole file.
        for (const Reports* side : {&way.fromReports, &way.toReports}) {
            EXPECT_GT(side->Count(1), 1u);
            EXPECT_EQ(side->Count(4), 0u);
            EXPECT_EQ(side->Last(2)->doneSize, kSize);
        }
        EXPECT_EQ(way.fromReports.Last(2)->outgoing, 1u);
        EXPECT_EQ(way.toReports.Last(2)->outgoing, 0u);
        EXPECT_EQ(way.toReports.Last(2)->fileName.ToUtf8(), target);
    }
}

TEST_F(OscarScriptedTransfer, RefusedAndCancelledTransfersLeaveNoFile) {
    // The proxy passes the receiver only the start of what the sender
    // sends, so the cancelled transfer is still under way when it is
    // cancelled.
    Start({"--proxy", "--proxy-drop", "300000"});
    std::filesystem::create_directories(files.PathOf("in"));
    const std::string path = MakeFile("refused.bin", 1 << 20, 7);
    SendFile(a, aSeesB, path);
    ASSERT_TRUE(bReports.WaitForState(0)) << Log();
    RefuseFile(b, bSeesA, "refused.bin");
    ASSERT_TRUE(aReports.WaitForState(3)) << Log();
    ASSERT_TRUE(bReports.WaitForState(3)) << Log();
    EXPECT_EQ(aReports.Last(3)->fileName.ToUtf8(), path);

    const std::string cancelled = MakeFile("cancelled.bin", 1 << 20, 8);
    SendFile(a, aSeesB, cancelled);
    ASSERT_TRUE(bReports.WaitFor([](const Progress& p) { return p.state == 0 && p.fileName.ToUtf8() == "cancelled.bin"; }))
        << Log();
    const std::string target = files.PathOf("in/cancelled.bin");
    AcceptFile(b, bSeesA, "cancelled.bin", target);
    ASSERT_TRUE(bReports.WaitFor([](const Progress& p) { return p.state == 1 && p.doneSize > 0; })) << Log();
    EXPECT_TRUE(std::filesystem::exists(target));
    RefuseFile(b, bSeesA, "cancelled.bin");
    ASSERT_TRUE(bReports.WaitFor([](const Progress& p) { return p.state == 3 && p.fileName.ToUtf8() != "refused.bin"; }))
        << Log();
    // The sender hears of it through the server or sees its connection
    // go, whichever comes first.
    ASSERT_TRUE(aReports.WaitFor([&](const Progress& p) {
        return (p.state == 3 || p.state == 4) && p.fileName.ToUtf8() == cancelled;
    })) << Log();
    EXPECT_EQ(bReports.Count(2), 0u);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_empty(files.PathOf("in")));
}

// Another program on this machine may try the rendezvous proxy's port (one
// it took for free, or its own server's, not up yet) and leave without a
// word, as tests and their peers do while they wait for a server: that
// connection is none of the transfers' and no fault of a client, so the
// proxy reports only the two connections of the transfer and no failure.
TEST_F(OscarScriptedTransfer, AConnectionThatLeavesTheRendezvousProxyWithoutAWordIsNoneOfTheTransfers) {
    Start({"--proxy"});
    ASSERT_TRUE(Accepts(rendezvousPort));
    Carry(AToB("to-b.bin"), 200000, 1);
    std::vector<std::string> taken;
    std::vector<std::string> failed;
    for (std::string line; (line = Report()).rfind("PROXY CLOSED ", 0) != 0 && line != "(nothing)";) {
        if (line.rfind("PROXY FROM ", 0) == 0)
            taken.push_back(line);
        if (line.find("FAIL") != std::string::npos)
            failed.push_back(line);
    }
    EXPECT_EQ(taken, std::vector<std::string>(2, "PROXY FROM 127.0.0.1"));
    EXPECT_EQ(failed, std::vector<std::string>());
}

// With a proxy set in Preferences, both accounts sign on through it and
// every transfer connection goes through it too: the rendezvous proxy sees
// the sessions made and joined come from the proxy, none from the program.
class OscarTransferThroughTheUsersProxy : public OscarScriptedTransfer,
                                          public testing::WithParamInterface<const char*> {};

TEST_P(OscarTransferThroughTheUsersProxy, AFileEachWayGoesThroughTheProxyAndNeverAroundIt) {
    YolTest::UsersProxy proxy = YolTest::StartUsersProxy(GetParam());
    START_PEER_OR_SKIP(*proxy.peer);
    for (LiveRuvAccount* account : {&a, &b})
        account->sockets->SetSettings(proxy.settings);
    Start({"--proxy"});
    Carry(AToB("to-b.bin"), 200000, 1);
    Carry(BToA("to-a.bin"), 200000, 2);
    EXPECT_TRUE(proxy.peer->Carried(rendezvousPort)) << proxy.peer->Log();
    // Each transfer's session made by its receiver and joined by its sender.
    EXPECT_EQ(RendezvousSources(4), std::vector<std::string>(4, YolTest::kProxyOutgoing));
}

INSTANTIATE_TEST_SUITE_P(Proxies, OscarTransferThroughTheUsersProxy, testing::Values("socks5", "http"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Behind a proxy that carries nothing to the rendezvous proxy (an HTTP proxy
// that only tunnels to 443) a transfer cannot be made either way: it fails
// saying that the proxy refused it and where to, each address it tried, and
// nothing goes around it.
TEST_F(OscarScriptedTransfer, AProxyThatRefusesTheRendezvousProxyFailsTheTransferSayingWhy) {
    Start({"--proxy"});
    YolTest::UsersProxy proxy = YolTest::StartUsersProxy("http", {.connectPorts = {443}});
    START_PEER_OR_SKIP(*proxy.peer);
    a.sockets->SetSettings(proxy.settings);
    const std::string why = "127.0.0.1:" + std::to_string(rendezvousPort) + ": HTTP proxy server error 403";
    std::filesystem::create_directories(files.PathOf("in"));

    // b makes the session and names it; a can neither join it nor make one.
    const std::string sent = MakeFile("sent.bin", 1000, 3);
    SendFile(a, aSeesB, sent);
    ASSERT_TRUE(bReports.WaitForState(0)) << Log();
    AcceptFile(b, bSeesA, "sent.bin", files.PathOf("in/sent.bin"));
    ASSERT_TRUE(aReports.WaitForState(4)) << Log();
    EXPECT_EQ(aReports.Last(4)->fileName.ToUtf8(), sent);
    // b's session refused first, then the one a would make.
    EXPECT_THAT(aReports.Last(4)->text.ToUtf8(),
                testing::MatchesRegex("127\\.0\\.0\\.1:[0-9]+: HTTP proxy server error 403; " + why));

    // Offered to a, who cannot make the session.
    SendFile(b, bSeesA, MakeFile("taken.bin", 1000, 4));
    ASSERT_TRUE(aReports.WaitFor([](const Progress& p) { return p.state == 0 && p.fileName.ToUtf8() == "taken.bin"; }))
        << Log();
    const std::string target = files.PathOf("in/taken.bin");
    AcceptFile(a, aSeesB, "taken.bin", target);
    ASSERT_TRUE(aReports.WaitFor([&](const Progress& p) { return p.state == 4 && p.fileName.ToUtf8() == target; }))
        << Log();
    EXPECT_EQ(aReports.Last(4)->text.ToUtf8(), why);

    EXPECT_TRUE(proxy.peer->Refused(rendezvousPort)) << proxy.peer->Log();
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
