// Every file transfer the user starts ends with a report the program shows:
// an offer that cannot go out is reported failed (or, for a file already on
// its way to the contact, that transfer comes forward again), and a transfer
// that stays silent for two minutes on the clock is stopped at its network
// and reported failed, the network's own report of the stop giving way; a
// transfer the user stopped is not reported again. No connection holds its
// transfer either: one that does not connect, or whose far end stays
// silent once connected, for the time-out on the clock is closed and
// reported to its transfer as refused, while one that was answered, or
// keeps answering, is left alone. Transfer connections go through the proxy the user set, and a
// transfer that fails of its connection says where and why.

#include "AccountEvents.h"
#include "CAccount.h"
#include "CTransferSlots.h"
#include "CTransferWatch.h"
#include "CYolClock.h"
#include "PluginTestSupport.h"
#include "RecordingSockets.h"
#include "TransferRoutingAccount.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

Protocols::FTProgress Progress(unsigned int contact, const std::string& name, unsigned int state,
                               unsigned int outgoing = 1) {
    Protocols::FTProgress p;
    p.contactId = contact;
    p.fileName = W(name);
    p.state = state;
    p.outgoing = outgoing;
    return p;
}

TEST(TransferWatch, KnowsATransferByItsNameUntilItEndsAcrossTheTickWrap) {
    CTransferWatch watch;
    const uint32_t start = 0xFFFFFF00u;
    watch.Note(Progress(7, "/home/me/a.bin", 1), start);
    // Named by its path, or by its name alone where the network names it so.
    watch.Note(Progress(7, "b.bin", 1), start);
    watch.Note(Progress(7, "offered.bin", 0, 0), start);
    watch.Note(Progress(8, "in.bin", 1, 0), start);
    EXPECT_NE(watch.Running(7, W("/home/me/a.bin")), nullptr);
    EXPECT_NE(watch.Running(7, W("/elsewhere/b.bin")), nullptr);
    EXPECT_EQ(watch.Running(7, W("/elsewhere/a.bin")), nullptr);
    EXPECT_EQ(watch.Running(8, W("/home/me/a.bin")), nullptr);
    EXPECT_EQ(watch.Running(8, W("in.bin")), nullptr) << "a file we receive is not one we could send again";
    EXPECT_EQ(watch.NextDue(start), CTransferWatch::kSilenceMs);

    // Progress starts the wait again; the clock's 32 bits wrap meanwhile.
    watch.Note(Progress(7, "b.bin", 1), start + 60000);
    EXPECT_EQ(watch.NextDue(start + 100000), CTransferWatch::kSilenceMs - 100000);
    const std::vector<Protocols::FTProgress> silent = watch.TakeSilent(start + CTransferWatch::kSilenceMs);
    ASSERT_EQ(silent.size(), 2u) << "the offer we received waits for our user, not for the peer";
    EXPECT_EQ(silent[0].fileName.ToUtf8(), "/home/me/a.bin");
    EXPECT_EQ(silent[1].fileName.ToUtf8(), "in.bin");
    EXPECT_EQ(watch.NextDue(start + CTransferWatch::kSilenceMs), 60000u);

    watch.Note(Progress(7, "b.bin", 3), start + 130000);
    EXPECT_TRUE(watch.Empty());
    EXPECT_EQ(watch.NextDue(start), 0u);
}

// A network's transfers reduced to what the user sees of them: an offer is
// reported as a transfer that has moved nothing yet, unless refusing is
// asked for or the same file is on its way already; a stop is reported as
// cancelled, as OSCAR and MRIM report it, or as failed without a word when
// asked (as a network reports the transfers its ended session took along).
class OfferingList final : public MTransferList {
public:
    explicit OfferingList(MTransferLinks& links) : links(links) {}

    int SendFile(unsigned int contact, const CYolString& path) override {
        if (refuse || std::count(offered.begin(), offered.end(), path.ToUtf8()) > 0)
            return -1;
        offered.push_back(path.ToUtf8());
        Protocols::FTProgress report = Progress(contact, path.ToUtf8(), 1);
        report.activate = 1;
        report.totalSize = 5;
        links.ReportProgress(report);
        return 0;
    }
    void AcceptFile(unsigned int, const CYolString&, const CYolString&) override {}
    void RefuseFile(unsigned int contact, const CYolString& name) override {
        stopped.push_back(name.ToUtf8());
        std::erase(offered, name.ToUtf8());
        links.ReportProgress(Progress(contact, name.ToUtf8(), stopFails ? 4 : 3));
    }
    void OnSocketConnected(int, int) override {}
    void OnSocketData(int, const uint8_t*, size_t) override {}
    void OnSocketSendResult(int, int) override {}
    void OnSocketClosed(int, int) override {}

    // Touched on the account's thread; read by the test once its command
    // has been handled there.
    std::vector<std::string> offered;
    std::vector<std::string> stopped;
    bool refuse = false;
    bool stopFails = false;

private:
    MTransferLinks& links;
};

class OfferingAccount final : public Protocols::CAccount {
public:
    using CAccount::CAccount;

    std::atomic<bool> online{true};
    CTransferSlots slots{*this, [] { return nullptr; }, [this]() -> MTransferList& { return list; },
                         [this] { return online.load(); }, CTransferSlots::SendAnswer::AlwaysZero};
    OfferingList list{slots};
};

// An account's slots on a clock the test moves, with the account timers'
// requests and fires in the test's hands.
template <typename Account>
class SlotsOnTheClock : public ::testing::Test, public TempFolder {
protected:
    void SetUp() override {
        previous = CYolClock::Install(&clock);
        account = new Account(&rig.services, 0x10000009, rig.managerKey);
        account->SetProtocolId(RuvProtocolGuid);
    }
    void TearDown() override {
        account->Destroy();
        CYolClock::Install(previous);
    }

    void Send(const std::string& path) {
        rig.services.SendEvent(account->GetClientId(), ProtocolsManagerGuid, Protocols::AccountCommand::SendFile,
                               Arg(7u), Arg(W(path)), true);
    }
    void Stop(const std::string& path) {
        rig.services.SendEvent(account->GetClientId(), ProtocolsManagerGuid, Protocols::AccountCommand::RefuseFile,
                               Arg(7u), Arg(W(path)), true);
    }
    // What the timer service does when the request comes due.
    void Fire(const Protocols::TimerRequest& request) {
        rig.services.SendEvent(request.clientId, Protocols::TimerServiceGuid, Protocols::TimerEvent::Fire,
                               rig.factory.NewTimerRequest(request), nullptr, true);
    }

    // The next event of that kind the manager got after those of the kind
    // already taken; none when none came.
    std::optional<ReceivedEvent> Next(int kind) {
        size_t& seen = taken[kind];
        for (;;) {
            const std::vector<ReceivedEvent> events = rig.manager.Events();
            for (; seen < events.size(); ++seen)
                if (events[seen].event == kind)
                    return events[seen++];
            if (!rig.manager.WaitFor(events.size() + 1))
                return std::nullopt;
        }
    }

    CYolManualClock clock{5000000, 1700000000};
    CYolClock* previous = nullptr;
    PluginRig rig;
    Account* account = nullptr;
    std::map<int, size_t> taken;
};

class TransferWatchSlots : public SlotsOnTheClock<OfferingAccount> {
protected:
    // The transfer reports the manager got from now until a marker report,
    // as "state name" (" first" when it brings the window forward).
    std::vector<std::string> ReportsFromHere() {
        account->online = false;
        Send("marker");
        account->online = true;
        std::vector<std::string> reports;
        while (std::optional<ReceivedEvent> got = Next(Protocols::AccountEvent::FileTransferProgress)) {
            const std::string name = got->progress->fileName.ToUtf8();
            if (name == "marker")
                break;
            reports.push_back(std::to_string(got->progress->state) + " " + name.substr(name.rfind('/') + 1) +
                              (got->progress->activate ? " first" : ""));
        }
        return reports;
    }
};

TEST_F(TransferWatchSlots, AnOfferThatCannotGoOutIsReportedFailedOrShowsTheTransferUnderWay) {
    const std::string path = Put("a.bin", "12345");
    account->online = false;
    Send(path);
    account->online = true;
    account->list.refuse = true;
    Send(path);
    account->list.refuse = false;
    Send(path);
    // The list refuses a second transfer of the same file.
    Send(path);
    EXPECT_EQ(ReportsFromHere(), (std::vector<std::string>{"4 a.bin", "4 a.bin", "1 a.bin first", "1 a.bin first"}));
    const std::vector<ReceivedEvent> events = rig.manager.Events();
    const auto failed = std::find_if(events.begin(), events.end(), [](const ReceivedEvent& e) { return e.progress; });
    ASSERT_NE(failed, events.end());
    EXPECT_EQ(failed->progress->outgoing, 1u);
    EXPECT_EQ(failed->progress->totalSize, 5u);
    // Without a session, the failure says so.
    EXPECT_EQ(failed->progress->text.ToUtf8(), "the account is not connected");
    EXPECT_EQ(account->list.offered, std::vector<std::string>{path});
}

// A file that cannot be read is not offered, and the failure says why in
// the system's words.
TEST_F(TransferWatchSlots, AnOfferOfAFileThatCannotBeReadSaysWhy) {
    account->list.refuse = true;
    const std::string empty = Put("empty.bin");
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {PathOf("missing.bin"), std::strerror(ENOENT)},
        {Root(), std::strerror(EISDIR)},
        {empty, "the file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Send(c.path);
        const std::optional<ReceivedEvent> got = Next(Protocols::AccountEvent::FileTransferProgress);
        ASSERT_TRUE(got && got->progress);
        EXPECT_EQ(got->progress->state, 4u);
        EXPECT_EQ(got->progress->text.ToUtf8(), "could not read " + c.path + ": " + c.why);
    }
}

// A transfer its network ends as failed without saying why (one in band on
// the account's connection, or any whose offer travelled on the session,
// when the session ended) says that the account is not connected, when it
// is not; while it is, nothing is made up.
TEST_F(TransferWatchSlots, AFailureWithoutAWordWhileTheAccountIsOfflineSaysSo) {
    account->list.stopFails = true;
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        Send(PathOf("a.bin"));
        account->online = online;
        Stop(PathOf("a.bin"));
        account->online = true;
        std::optional<ReceivedEvent> got;
        while ((got = Next(Protocols::AccountEvent::FileTransferProgress)) && got->progress->state != 4) {
        }
        ASSERT_TRUE(got && got->progress);
        EXPECT_EQ(got->progress->text.ToUtf8(), online ? "" : "the account is not connected");
    }
}

TEST_F(TransferWatchSlots, ASilentTransferIsStoppedAndReportedFailedOnceAndAStoppedOneNotAgain) {
    Send(PathOf("a.bin"));
    const std::optional<ReceivedEvent> first = Next(Protocols::AccountEvent::SetTimer);
    ASSERT_TRUE(first && first->timerRequest);

    // Half way, the timer (come early) finds nothing silent and asks again
    // for the rest of the wait.
    clock.Advance(CTransferWatch::kSilenceMs / 2);
    Fire(*first->timerRequest);
    const std::optional<ReceivedEvent> again = Next(Protocols::AccountEvent::SetTimer);
    ASSERT_TRUE(again && again->timerRequest);
    EXPECT_TRUE(account->list.stopped.empty());

    // The second transfer the user stops himself.
    Send(PathOf("b.bin"));
    Stop(PathOf("b.bin"));
    EXPECT_EQ(ReportsFromHere(), (std::vector<std::string>{"1 a.bin first", "1 b.bin first", "3 b.bin"}));

    clock.Advance(CTransferWatch::kSilenceMs / 2);
    Fire(*again->timerRequest);
    EXPECT_EQ(account->list.stopped, (std::vector<std::string>{PathOf("b.bin"), PathOf("a.bin")}));
    // The list's own report of the stop gives way to the failure, which
    // says why.
    EXPECT_EQ(ReportsFromHere(), std::vector<std::string>{"4 a.bin"});
    const std::vector<ReceivedEvent> events = rig.manager.Events();
    const auto failed = std::find_if(events.rbegin(), events.rend(), [this](const ReceivedEvent& e) {
        return e.progress && e.progress->state == 4 && e.progress->fileName.ToUtf8() == PathOf("a.bin");
    });
    ASSERT_NE(failed, events.rend());
    EXPECT_EQ(failed->progress->text.ToUtf8(), "nothing moved for two minutes");
    // Nothing is left to wait for: the stopped transfer would have asked for
    // the timer again.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const ReceivedEvent& e) { return e.event == Protocols::AccountEvent::SetTimer; }),
              2);
}

}  // namespace

namespace {

// A network's transfers reduced to their connections: each offer connects
// to its peer, whose first bytes are its answer unless they ask to "wait"
// (a proxy that holds the connection until the peer joins), and what the
// list hears of its sockets is kept as text. A connection that fails fails
// its transfer.
class ConnectingList final : public MTransferList {
public:
    explicit ConnectingList(MTransferLinks& links) : links(links) {}

    int SendFile(unsigned int, const CYolString& path) override {
        const int socket = links.ConnectTransfer(CYolString(u"10.0.0.1"), 4000);
        files[socket] = path.ToUtf8();
        return socket != 0 ? 0 : -1;
    }
    void AcceptFile(unsigned int, const CYolString&, const CYolString&) override {}
    void RefuseFile(unsigned int, const CYolString&) override {}
    void OnSocketConnected(int socket, int code) override {
        Hear("connected", socket, code);
        if (code != 0)
            Failed(socket);
    }
    void OnSocketData(int socket, const uint8_t* data, size_t size) override {
        Hear("data", socket, static_cast<int>(size));
        if (std::string_view(reinterpret_cast<const char*>(data), size) != "wait")
            links.HandshakeDone(socket);
    }
    void OnSocketSendResult(int, int) override {}
    void OnSocketClosed(int socket, int code) override {
        Hear("closed", socket, code);
        if (code != 0)
            Failed(socket);
    }

    // What the list heard; read by the test once its events were handled.
    std::vector<std::string> heard;

private:
    // A file named "...again..." tries a second address once, as a peer's
    // other address or a proxy is tried; then the transfer fails.
    void Failed(int socket) {
        const std::string path = files[socket];
        if (path.find("again") != std::string::npos && tried.insert(path).second) {
            const int next = links.ConnectTransfer(CYolString(u"10.0.0.2"), 5190);
            files[next] = path;
            return;
        }
        links.ReportProgress(Progress(7, path, 4));
    }

    void Hear(const char* what, int socket, int value) {
        heard.push_back(std::string(what) + " " + std::to_string(socket) + " " + std::to_string(value));
    }

    MTransferLinks& links;
    std::map<int, std::string> files;
    std::set<std::string> tried;
};

class ConnectingAccount final : public TransferRoutingAccount {
public:
    using TransferRoutingAccount::TransferRoutingAccount;

    YolTest::RecordingSockets sockets;
    CTransferSlots slots{*this, [this] { return &sockets; }, [this]() -> MTransferList& { return list; },
                         [] { return true; }, CTransferSlots::SendAnswer::OfferSent};
    ConnectingList list{slots};

protected:
    CTransferSlots& Slots() override { return slots; }
};

class HandshakeSlots : public SlotsOnTheClock<ConnectingAccount> {
protected:
    // An event of the nth socket the account asked for (1 the first), as
    // the sockets service posts it; answers once it was handled.
    void SocketEvent(size_t socket, int event, int value, const std::string& bytes = {}) {
        if (!bytes.empty())
            account->sockets.Queue(bytes);
        Sockets::CYolSocket* handle = nullptr;
        {
            std::lock_guard guard(account->sockets.lock);
            handle = account->sockets.connects.at(socket - 1).socket;
        }
        rig.services.SendEvent(account->GetClientId(), SocketsManagerGuid, event,
                               new Services::CEventArg_Data<Sockets::CYolSocket*>(handle),
                               new Services::CEventArg_Data<int>(value), true);
    }
    // The words the sockets service says of the nth socket's failed connect step.
    void SocketError(size_t socket, const std::string& text) {
        Sockets::CYolSocket* handle = nullptr;
        {
            std::lock_guard guard(account->sockets.lock);
            handle = account->sockets.connects.at(socket - 1).socket;
        }
        rig.services.SendEvent(account->GetClientId(), SocketsManagerGuid, Sockets::SocketEvent::Error,
                               new Services::CEventArg_Data<Sockets::CYolSocket*>(handle),
                               new Services::CEventArg_Data<CYolString>(W(text)), true);
    }
    std::vector<std::string> Heard() {
        // The account's queue has handled everything before this.
        rig.services.SendEvent(account->GetClientId(), ServicesManagerGuid, 0, nullptr, nullptr, true);
        return std::exchange(account->list.heard, {});
    }
};

TEST_F(HandshakeSlots, AConnectionWhoseFarEndStaysSilentIsGivenUpAsRefusedAndOneThatAnsweredIsNot) {
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        Send(PathOf(name));
    const std::optional<ReceivedEvent> first = Next(Protocols::AccountEvent::SetTimer);
    ASSERT_TRUE(first && first->timerRequest);

    // Five seconds on, the second connects and its peer says nothing; the
    // third's peer answers.
    clock.Advance(5000);
    SocketEvent(2, Sockets::SocketEvent::ConnectResult, 0);
    SocketEvent(3, Sockets::SocketEvent::ConnectResult, 0);
    SocketEvent(3, Sockets::SocketEvent::DataAvailable, 2, "hi");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"connected 2 0", "connected 3 0", "data 3 2"}));

    // The first never connected: at the time-out it is given up as a
    // connect that failed; the second has five seconds left.
    clock.Advance(CTransferHandshakes::kTimeoutMs - 5000);
    Fire(*first->timerRequest);
    EXPECT_EQ(Heard(), std::vector<std::string>{"connected 1 10060"});
    const std::optional<ReceivedEvent> again = Next(Protocols::AccountEvent::SetTimer);
    ASSERT_TRUE(again && again->timerRequest);
    clock.Advance(4999);
    Fire(*again->timerRequest);
    EXPECT_TRUE(Heard().empty());
    const std::optional<ReceivedEvent> last = Next(Protocols::AccountEvent::SetTimer);
    ASSERT_TRUE(last && last->timerRequest);
    clock.Advance(1);
    Fire(*last->timerRequest);
    EXPECT_EQ(Heard(), std::vector<std::string>{"closed 2 10060"});

    // Both went at the sockets service; what they still report reaches no
    // one, and the answered one goes on.
    {
        std::lock_guard guard(account->sockets.lock);
        EXPECT_EQ(account->sockets.closes, 2);
    }
    SocketEvent(2, Sockets::SocketEvent::DataAvailable, 3);
    SocketEvent(1, Sockets::SocketEvent::ConnectResult, 0);
    SocketEvent(3, Sockets::SocketEvent::DataAvailable, 4, "more");
    EXPECT_EQ(Heard(), std::vector<std::string>{"data 3 4"});
    // Nothing is left to time: the timer was not asked for again.
    rig.services.SendEvent(rig.managerKey, ServicesManagerGuid, 0, nullptr, nullptr, true);
    const std::vector<ReceivedEvent> events = rig.manager.Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const ReceivedEvent& e) { return e.event == Protocols::AccountEvent::SetTimer; }),
              3);
}

TEST_F(HandshakeSlots, AFarEndThatKeepsAnsweringIsWaitedForAndOnlyItsSilenceCounts) {
    Send(PathOf("slow.bin"));
    const std::optional<ReceivedEvent> timer = Next(Protocols::AccountEvent::SetTimer);
    ASSERT_TRUE(timer && timer->timerRequest);
    SocketEvent(1, Sockets::SocketEvent::ConnectResult, 0);
    EXPECT_EQ(Heard(), std::vector<std::string>{"connected 1 0"});
    // Each word comes just within the time-out, the handshake long past it.
    std::optional<ReceivedEvent> next = timer;
    for (int word = 0; word < 3; ++word) {
        clock.Advance(CTransferHandshakes::kTimeoutMs - 1000);
        SocketEvent(1, Sockets::SocketEvent::DataAvailable, 4, "wait");
        Fire(*next->timerRequest);
        EXPECT_EQ(Heard(), std::vector<std::string>{"data 1 4"});
        next = Next(Protocols::AccountEvent::SetTimer);
        ASSERT_TRUE(next && next->timerRequest);
    }
    // Then it falls silent.
    clock.Advance(CTransferHandshakes::kTimeoutMs);
    Fire(*next->timerRequest);
    EXPECT_EQ(Heard(), std::vector<std::string>{"closed 1 10060"});
}

// A transfer's connection goes through the proxy the user set, as every
// connection of the program does; one that cannot be made fails its
// transfer saying where and why: the words of the sockets service for a
// proxy that refused it, "no answer" for a far end silent past its time.
TEST_F(HandshakeSlots, ATransferConnectionGoesThroughTheUsersProxyAndOneThatFailsSaysWhereAndWhy) {
    Sockets::ConnectionSettings users;
    users.proxyType = Sockets::ProxyType::Socks5;
    users.proxyHost = W("proxy.example");
    users.proxyPort = 1080;
    users.proxyAuth = 1;
    users.proxyLogin = W("me");
    users.proxyPassword = W("secret");
    account->sockets.SetSettings(users);
    Send(PathOf("refused.bin"));
    Send(PathOf("silent.bin"));
    {
        std::lock_guard guard(account->sockets.lock);
        ASSERT_EQ(account->sockets.connects.size(), 2u);
        const Sockets::ConnectionSettings& used = account->sockets.connects[0].settings;
        EXPECT_EQ(used.host.ToUtf8(), "10.0.0.1");
        EXPECT_EQ(used.port, 4000u);
        EXPECT_EQ(used.secure, 0u);
        EXPECT_EQ(used.proxyType, Sockets::ProxyType::Socks5);
        EXPECT_EQ(used.proxyHost.ToUtf8(), "proxy.example");
        EXPECT_EQ(used.proxyPort, 1080u);
        EXPECT_EQ(used.proxyAuth, 1u);
        EXPECT_EQ(used.proxyLogin.ToUtf8(), "me");
        EXPECT_EQ(used.proxyPassword.ToUtf8(), "secret");
    }

    SocketError(1, "SOCKS5 proxy server error: can't connect to destination host");
    SocketEvent(1, Sockets::SocketEvent::ConnectResult, -1);
    SocketEvent(2, Sockets::SocketEvent::ConnectResult, 0);
    const std::optional<ReceivedEvent> timer = Next(Protocols::AccountEvent::SetTimer);
    ASSERT_TRUE(timer && timer->timerRequest);
    clock.Advance(CTransferHandshakes::kTimeoutMs);
    Fire(*timer->timerRequest);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"connected 1 -1", "connected 2 0", "closed 2 10060"}));

    std::vector<std::string> said;
    for (int i = 0; i < 2; ++i) {
        const std::optional<ReceivedEvent> got = Next(Protocols::AccountEvent::FileTransferProgress);
        ASSERT_TRUE(got && got->progress);
        const std::string name = got->progress->fileName.ToUtf8();
        said.push_back(std::to_string(got->progress->state) + " " + name.substr(name.rfind('/') + 1) + ": " +
                       got->progress->text.ToUtf8());
    }
    EXPECT_EQ(said, (std::vector<std::string>{
                        "4 refused.bin: 10.0.0.1:4000: SOCKS5 proxy server error: can't connect to destination host",
                        "4 silent.bin: 10.0.0.1:4000: no answer"}));
}

// A transfer that tries another address in place of one that failed, and
// fails there too, names both, the refused one first.
TEST_F(HandshakeSlots, ATransferThatFailsAfterTryingAnotherAddressNamesEveryAddressThatFailed) {
    Send(PathOf("again.bin"));
    SocketError(1, "HTTP proxy server error 403");
    SocketEvent(1, Sockets::SocketEvent::ConnectResult, 403);
    SocketError(2, "HTTP proxy server error 500");
    SocketEvent(2, Sockets::SocketEvent::ConnectResult, 500);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"connected 1 403", "connected 2 500"}));
    const std::optional<ReceivedEvent> failed = Next(Protocols::AccountEvent::FileTransferProgress);
    ASSERT_TRUE(failed && failed->progress);
    EXPECT_EQ(failed->progress->state, 4u);
    EXPECT_EQ(failed->progress->text.ToUtf8(),
              "10.0.0.1:4000: HTTP proxy server error 403; 10.0.0.2:5190: HTTP proxy server error 500");
}

}  // namespace
