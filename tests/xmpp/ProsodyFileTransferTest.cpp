// Files between the XMPP account and a real other party (slixmpp) on a real
// server (Prosody): through the server's SOCKS5 proxy and in band, in both
// directions, byte for byte, with progress reported; an offer refused at
// once or after a while, and one never answered; in band over a slow link,
// a few blocks at a time while the account's ping is answered. With a proxy
// set (dante's SOCKS5, tinyproxy's HTTP CONNECT) the bytestreams go through
// it and the server's file proxy sees none of ours come from anywhere else;
// where the proxy refuses the file proxy's port, the transfer fails saying
// so.

#include "CTransferWatch.h"
#include "CYolClock.h"
#include "ProsodyWithBob.h"
#include "RecordingRelay.h"
#include "UsersProxy.h"
#include "TestSupport.h"
#include "XmppFileTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <regex>

namespace {

using namespace XmppPeers;
namespace AccountCommand = Protocols::AccountCommand;

class ProsodyTransfers : public ProsodyWithBob {
protected:
    // Transfer reports until one has state `last` or ends the transfer
    // otherwise (kept with the rest): a transfer that failed is seen at once.
    std::vector<Protocols::FTProgress> ReportsUntil(unsigned int last, int timeoutMs = 60000) {
        std::vector<Protocols::FTProgress> reports;
        account->Eventually(
            [&] {
                for (const XmppTest::AccountEventRecord& record : account->manager.TakeEvents())
                    if (record.event == Protocols::AccountEvent::FileTransferProgress)
                        reports.push_back(record.progress);
                return !reports.empty() && (reports.back().state == last || reports.back().state >= 2);
            },
            timeoutMs);
        return reports;
    }
    static void ExpectProgressToTheEnd(const std::vector<Protocols::FTProgress>& reports, size_t size, bool outgoing) {
        ASSERT_GE(reports.size(), 2u);
        size_t progress = 0;
        for (const Protocols::FTProgress& report : reports)
            if (report.state == 1) {
                ++progress;
                EXPECT_EQ(report.outgoing, outgoing ? 1u : 0u);
                EXPECT_EQ(report.totalSize, size);
            }
        EXPECT_GT(progress, 1u);
        EXPECT_EQ(reports.back().state, 2u);
        EXPECT_EQ(reports.back().doneSize, size);
    }

    // We offer bob a file of `size` bytes, which he takes: answers the
    // account's reports from the offer to the end.
    std::vector<Protocols::FTProgress> WeSend(size_t size) {
        const std::string content = PseudoRandomText(size);
        const std::string path = files.Put("Отчёт за год.bin", content);
        files.Put("received/.keep");
        EXPECT_TRUE(bob->Do({"files", "accept", files.PathOf("received")}));
        account->Command(AccountCommand::SendFile, LiveXmppAccount::Arg(bobContact), LiveXmppAccount::Arg(path));
        // Our last byte is out before bob has it: our end first, then his file.
        const std::vector<Protocols::FTProgress> reports = ReportsUntil(2, 120000);
        if (reports.empty() || reports.back().state != 2u)
            return reports;
        const auto arrived = bob->WaitForKind("FILE", {}, 120000);
        EXPECT_TRUE(arrived) << bob->Log();
        EXPECT_EQ(arrived ? (*arrived)[1] : "", "Отчёт за год.bin");
        EXPECT_TRUE(ReadText(files.PathOf("received/Отчёт за год.bin")) == content);
        std::filesystem::remove(files.PathOf("received/Отчёт за год.bin"));
        return reports;
    }
    // bob offers a file of `size` bytes by `method`, which we accept:
    // answers the account's reports from the acceptance to the end.
    std::vector<Protocols::FTProgress> BobSends(size_t size, const std::string& method) {
        const std::string content = PseudoRandomText(size);
        const std::string path = files.Put("from-bob/photo.jpg", content);
        EXPECT_TRUE(bob->Do({"sendfile", aliceFullJid, path, method}));
        const std::vector<Protocols::FTProgress> offered = ReportsUntil(0);
        if (offered.empty() || offered.back().state != 0u) {
            ADD_FAILURE() << "no offer: " << bob->Log();
            return offered;
        }
        EXPECT_EQ(offered.back().fileName.ToUtf8(), "photo.jpg");
        EXPECT_EQ(offered.back().totalSize, content.size());
        const std::string target = files.PathOf("photo.jpg");
        account->Command(AccountCommand::AcceptFile, LiveXmppAccount::Arg(bobContact),
                         new Services::CEventArg_Data<Protocols::StringPair>(
                             Protocols::StringPair(U("photo.jpg"), U(target))));
        const std::vector<Protocols::FTProgress> reports = ReportsUntil(2, 120000);
        if (reports.empty() || reports.back().state != 2u)
            return reports;
        EXPECT_TRUE(ReadText(target) == content);
        EXPECT_TRUE(bob->WaitForKind("SENT")) << bob->Log();
        std::filesystem::remove(target);
        return reports;
    }

    TempFolder files;
};

struct Method {
    const char* name;  // the peer's name of the method
    bool proxy;        // whether our offers list the proxy (SOCKS5 is then taken)
    size_t size;
};
void PrintTo(const Method& method, std::ostream* out) { *out << method.name; }

class ProsodyFileTransfer : public ProsodyTransfers, public testing::WithParamInterface<Method> {
protected:
    void SetUp() override { Start(GetParam().proxy); }
};

TEST_P(ProsodyFileTransfer, AFileWeSendArrivesWhole) {
    ExpectProgressToTheEnd(WeSend(GetParam().size), GetParam().size, true);
}

TEST_P(ProsodyFileTransfer, AFileThePeerSendsArrivesWhole) {
    ExpectProgressToTheEnd(BobSends(GetParam().size, GetParam().name), GetParam().size, false);
}

// The offer is listed (brought forward, nothing moved yet) until the peer
// refuses it, at once or after a while.
TEST_P(ProsodyFileTransfer, AnOfferThePeerRefusesIsListedUntilItsRefusal) {
    for (const char* mode : {"refuse", "hold"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(bob->Do({"files", mode, files.PathOf("")}));
        const std::string path = files.Put(std::string(mode) + ".txt", "text");
        account->Command(AccountCommand::SendFile, LiveXmppAccount::Arg(bobContact), LiveXmppAccount::Arg(path));
        EXPECT_TRUE(bob->WaitForKind("FILEOFFER")) << bob->Log();
        if (std::string(mode) == "hold") {
            const std::vector<Protocols::FTProgress> listed = ReportsUntil(1);
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].state, 1u);
            ASSERT_TRUE(bob->Do({"answer", "refuse"})) << bob->Log();
        }
        std::vector<Protocols::FTProgress> reports = ReportsUntil(3);
        if (std::string(mode) == "refuse") {
            ASSERT_EQ(reports.size(), 2u);
            EXPECT_EQ(reports[0].state, 1u);
            EXPECT_EQ(reports[0].activate, 1u);
            EXPECT_EQ(reports[0].doneSize, 0u);
            EXPECT_EQ(reports[0].totalSize, 4u);
            reports.erase(reports.begin());
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].state, 3u);
        EXPECT_EQ(reports[0].outgoing, 1u);
        EXPECT_EQ(reports[0].fileName.ToUtf8(), path);
    }
}

// An offer the peer never answers ends once the account has waited for it
// two minutes on the clock, reported failed.
TEST_P(ProsodyFileTransfer, AnOfferThePeerNeverAnswersEndsFailedAfterTheWait) {
    ASSERT_TRUE(bob->Do({"files", "hold", files.PathOf("")}));
    account->manager.TakeEvents();
    account->Command(AccountCommand::SendFile, LiveXmppAccount::Arg(bobContact),
                     LiveXmppAccount::Arg(files.Put("a.txt", "text")));
    EXPECT_TRUE(bob->WaitForKind("FILEOFFER")) << bob->Log();
    // The wait's timer is asked for with the report that lists the offer.
    std::vector<XmppTest::AccountEventRecord> events;
    auto listed = events.end();
    ASSERT_TRUE(account->Eventually([&] {
        for (const XmppTest::AccountEventRecord& record : account->manager.TakeEvents())
            events.push_back(record);
        listed = std::find_if(events.begin(), events.end(), [](const XmppTest::AccountEventRecord& r) {
            return r.event == Protocols::AccountEvent::FileTransferProgress;
        });
        return listed != events.end() && listed + 1 != events.end();
    }));
    EXPECT_EQ(listed->progress.state, 1u);
    ASSERT_EQ((listed + 1)->event, Protocols::AccountEvent::SetTimer);

    CYolManualClock later(CYolClock::System().TickCount64() + CTransferWatch::kSilenceMs,
                          CYolClock::System().Now() + CTransferWatch::kSilenceMs / 1000);
    CYolClock::Install(&later);
    // The account's thread reads the clock until it stops: it stops first.
    struct StopsFirst {
        std::unique_ptr<LiveXmppAccount>& account;
        ~StopsFirst() { account.reset(); }
    } stopsFirst{account};
    account->FireTimer((listed + 1)->timer);
    const std::vector<Protocols::FTProgress> reports = ReportsUntil(4);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].state, 4u);
    EXPECT_EQ(reports[0].outgoing, 1u);
    EXPECT_EQ(reports[0].fileName.ToUtf8(), files.PathOf("a.txt"));
}

INSTANTIATE_TEST_SUITE_P(ProsodyMethods, ProsodyFileTransfer,
                         testing::Values(Method{"socks5", true, 10u << 20}, Method{"ibb", false, 200u << 10}),
                         [](const testing::TestParamInfo<Method>& info) { return std::string(info.param.name); });

// Over a slow link (the account's connection carries 20 KB a second) an
// in-band file goes at the pace of its blocks' answers: never more than the
// window of blocks is on the link unanswered, and the ping the account
// writes behind a message sent while the file goes is answered before the
// file is through, as any answer the link watch waits for would be.
class ProsodyInBandOverASlowLink : public ProsodyTransfers {
protected:
    static constexpr size_t kPace = 20000;

    // One direction of the link: its bytes, and after each pass the size
    // they had and the pass's number, counted over both directions.
    struct Side {
        std::string text;
        std::vector<std::pair<size_t, int>> ends;
        // The pass that carried the byte at `offset`.
        int PassOf(size_t offset) const {
            const auto it = std::upper_bound(ends.begin(), ends.end(), std::make_pair(offset, INT32_MAX));
            return it == ends.end() ? INT32_MAX : it->second;
        }
    };

    void SetUp() override {
        relay.Throttle(kPace);
        relay.onPass = [this](bool fromClient, std::string_view bytes) {
            std::lock_guard<std::mutex> hold(lock);
            Side& side = fromClient ? client : server;
            side.text.append(bytes);
            side.ends.emplace_back(side.text.size(), ++passes);
        };
        Start(false);
    }
    unsigned int AccountPort(unsigned int serverPort) override {
        relay.Start(serverPort);
        return relay.Port();
    }
    // The ids of the answers the server passed on (a result or an error),
    // each with the pass that carried its end.
    static std::map<std::string, int> Answers(const Side& server) {
        std::map<std::string, int> answers;
        const std::regex tag("<iq [^>]*>");
        const std::regex id("id=['\"](yol_[0-9]+)['\"]");
        for (auto it = std::sregex_iterator(server.text.begin(), server.text.end(), tag); it != std::sregex_iterator();
             ++it) {
            const std::string text = it->str();
            std::smatch found;
            if (text.find("type='get'") == std::string::npos && text.find("type='set'") == std::string::npos &&
                std::regex_search(text, found, id))
                answers.emplace(found[1], server.PassOf(static_cast<size_t>(it->position() + it->length() - 1)));
        }
        return answers;
    }

    void TearDown() override { account.reset(); }

    PcapCapture capture;
    std::mutex lock;
    Side client;
    Side server;
    int passes = 0;
    // Last, so that it stops before what it tells of goes.
    RecordingRelay relay{capture};
};

TEST_F(ProsodyInBandOverASlowLink, BlocksGoAtThePaceOfTheirAnswersAndAPingIsAnsweredMeanwhile) {
    const std::string content = PseudoRandomText(60000);
    const std::string path = files.Put("slow.bin", content);
    files.Put("received/.keep");
    ASSERT_TRUE(bob->Do({"files", "accept", files.PathOf("received")}));
    account->Command(AccountCommand::SendFile, LiveXmppAccount::Arg(bobContact), LiveXmppAccount::Arg(path));
    // Once the first bytes went, the user writes to bob.
    std::vector<Protocols::FTProgress> reports;
    for (int i = 0; i < 4 && (reports.empty() || reports.back().doneSize == 0); ++i)
        reports = ReportsUntil(1);
    ASSERT_FALSE(reports.empty());
    ASSERT_EQ(reports.back().state, 1u);
    ASSERT_GT(reports.back().doneSize, 0u);
    Protocols::MessageInfo message;
    message.contactId = bobContact;
    message.messageId = 1;
    message.text = U("while the file goes");
    account->services.SendEvent(account->account->GetClientId(), ProtocolsManagerGuid, AccountCommand::SendMessage,
                                new Services::CEventArg_Data<Protocols::MessageInfo>(message), nullptr, false);
    reports = ReportsUntil(2, 120000);
    ASSERT_FALSE(reports.empty());
    ASSERT_EQ(reports.back().state, 2u) << reports.back().text.ToUtf8();
    ASSERT_TRUE(bob->WaitForKind("FILE", {}, 60000)) << bob->Log();
    EXPECT_TRUE(ReadText(files.PathOf("received/slow.bin")) == content);

    std::lock_guard<std::mutex> hold(lock);
    const std::map<std::string, int> answers = Answers(server);
    // Each block on the link from the pass that carried its end until the
    // pass that carried its answer's.
    std::vector<std::pair<int, int>> steps;
    const std::regex block("<(?:iq|message) [^>]*id='(yol_[0-9]+)'[^>]*><data xmlns='http://jabber.org/protocol/ibb'");
    int lastBlock = 0;
    size_t blocks = 0;
    for (auto it = std::sregex_iterator(client.text.begin(), client.text.end(), block); it != std::sregex_iterator();
         ++it) {
        ++blocks;
        lastBlock = client.PassOf(client.text.find('>', static_cast<size_t>(it->position() + it->length())));
        steps.emplace_back(lastBlock, 1);
        const auto answer = answers.find((*it)[1]);
        if (answer != answers.end())
            steps.emplace_back(answer->second, -1);
    }
    EXPECT_GT(blocks, size_t{XmppFileTransfer::kInBandWindow});
    std::sort(steps.begin(), steps.end());
    int unanswered = 0, most = 0;
    for (const auto& [pass, step] : steps)
        most = std::max(most, unanswered += step);
    EXPECT_LE(most, static_cast<int>(XmppFileTransfer::kInBandWindow));
    // The ping written behind the message.
    const size_t sentText = client.text.find("<body>while the file goes</body>");
    ASSERT_NE(sentText, std::string::npos);
    std::smatch ping;
    const std::string after = client.text.substr(sentText);
    ASSERT_TRUE(std::regex_search(after, ping, std::regex("id='(yol_[0-9]+)'[^>]*><ping xmlns='urn:xmpp:ping'/>")));
    const auto pinged = answers.find(ping[1]);
    ASSERT_NE(pinged, answers.end());
    EXPECT_LT(pinged->second, lastBlock) << "the ping's answer came only after the whole file";
}

// With a proxy set in Preferences the account signs on through it, and its
// SOCKS5 bytestreams go through it to the server's file proxy in both
// directions: the server sees bob's connections to its file proxy come from
// bob and ours from the proxy, none of ours from the program itself.
class ProsodyTransferThroughTheUsersProxy : public ProsodyTransfers, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        proxy = YolTest::StartUsersProxy(GetParam());
        START_PEER_OR_SKIP(*proxy.peer);
        Start(true, &proxy.settings);
    }

    // The addresses the server's file proxy took connections from, as its
    // log says from `since` on.
    std::vector<std::string> FileProxySources(size_t since) {
        const std::string log = rig->ServerLog().substr(since);
        const std::regex taken("New connection FD [0-9]+ \\(([0-9.]+), [0-9]+, [0-9.]+, " +
                               std::to_string(rig->ProxyPort()) + "\\)");
        std::vector<std::string> sources;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), taken); it != std::sregex_iterator(); ++it)
            sources.push_back((*it)[1]);
        std::sort(sources.begin(), sources.end());
        return sources;
    }

    YolTest::UsersProxy proxy;
};

TEST_P(ProsodyTransferThroughTheUsersProxy, AFileEachWayGoesThroughTheProxyAndNeverAroundIt) {
    const size_t since = rig->ServerLog().size();
    ExpectProgressToTheEnd(WeSend(300000), 300000, true);
    ExpectProgressToTheEnd(BobSends(300000, "socks5"), 300000, false);
    EXPECT_TRUE(proxy.peer->Carried(rig->ProxyPort())) << proxy.peer->Log();
    EXPECT_EQ(FileProxySources(since), (std::vector<std::string>{"127.0.0.1", "127.0.0.1", YolTest::kProxyOutgoing,
                                                                 YolTest::kProxyOutgoing}));
}

INSTANTIATE_TEST_SUITE_P(Proxies, ProsodyTransferThroughTheUsersProxy, testing::Values("socks5", "http"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Behind a proxy that carries nothing to the server's file proxy (an HTTP
// proxy that only tunnels to 443) a bytestream cannot be made either way:
// the transfer fails saying that the proxy refused it and where to.
class ProsodyTransferBehindARefusingProxy : public ProsodyTransfers {
protected:
    void SetUp() override { Start(true); }
};

TEST_F(ProsodyTransferBehindARefusingProxy, TheTransferFailsSayingWhy) {
    YolTest::UsersProxy proxy = YolTest::StartUsersProxy("http", {.connectPorts = {443}});
    START_PEER_OR_SKIP(*proxy.peer);
    account->sockets->SetSettings(proxy.settings);
    const std::string why = "127.0.0.1:" + std::to_string(rig->ProxyPort()) + ": HTTP proxy server error 403";
    for (const bool weSend : {true, false}) {
        SCOPED_TRACE(weSend ? "we send" : "bob sends");
        const std::vector<Protocols::FTProgress> reports = weSend ? WeSend(1000) : BobSends(1000, "socks5");
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().state, 4u);
        EXPECT_EQ(reports.back().outgoing, weSend ? 1u : 0u);
        EXPECT_EQ(reports.back().text.ToUtf8(), why);
    }
    EXPECT_TRUE(proxy.peer->Refused(rig->ProxyPort())) << proxy.peer->Log();
    EXPECT_FALSE(std::filesystem::exists(files.PathOf("photo.jpg")));
}

}  // namespace
