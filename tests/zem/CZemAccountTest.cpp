// The account object over a recording sockets service, driven by events on
// its own queue thread as the program drives it: events that a socket the
// account no longer uses reports late.

#include "CLinkWatch.h"
#include "ServerNoise.h"
#include "StatusSteps.h"
#include "WatchedClock.h"
#include "ZemAccountFixture.h"
#include "ZemStatuses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using Services::CEventArg_Data;
using ZemTest::U;

// The account, its packets read back one by one, its timers and
// reconnection on a clock the tests move.
class ZemAccountHarness : public ZemTest::ZemAccountFixture {
protected:
    // The packets sent since the last look, each as its type and body.
    std::vector<std::pair<uint32_t, std::string>> SentPackets() {
        const std::string bytes = sockets.TakeSent();
        std::vector<std::pair<uint32_t, std::string>> packets;
        for (size_t at = 0; at + Mrim::kHeaderSize <= bytes.size();) {
            const MrimHeader header = ReadMrimHeader(reinterpret_cast<const unsigned char*>(bytes.data() + at));
            packets.emplace_back(header.type, bytes.substr(at + Mrim::kHeaderSize, header.length));
            at += Mrim::kHeaderSize + header.length;
        }
        return packets;
    }

    WatchedClock clock;
};

TEST_F(ZemAccountHarness, TheRedirectSocketLivesUntilItsCloseAndItsLateEventsTouchNoSession) {
    Command(Protocols::AccountCommand::SetStatus, new CEventArg_Data<Protocols::Status>(Protocols::Online));
    ASSERT_EQ(Connects(), 1u);
    Sockets::CYolSocket* redirect = Socket(0);
    SocketEvent(redirect, Sockets::SocketEvent::ConnectResult, 0);
    Receive(redirect, "127.0.0.1:2041\n");
    Settle();
    ASSERT_EQ(Connects(), 2u);
    Sockets::CYolSocket* session = Socket(1);
    // The redirect socket is closed but still known to the service, so no
    // new socket can be made at its address while its events are queued.
    EXPECT_TRUE(sockets.IsValidSocket(redirect));
    EXPECT_NE(redirect, session);
    sockets.TakeSent();
    Receive(redirect, "garbage that is no packet at all, forty-four bytes and more...");
    SocketEvent(redirect, Sockets::SocketEvent::ConnectResult, -1);
    SocketEvent(redirect, Sockets::SocketEvent::Closed, 0);
    EXPECT_FALSE(sockets.IsValidSocket(redirect));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    SocketEvent(session, Sockets::SocketEvent::ConnectResult, 0);
    EXPECT_EQ(ToHex(sockets.TakeSent().substr(12, 4)), "01100000");
    // The login greets the session server and waits for its answer: the
    // greeting's answer brings the credentials. (The redirect's late bytes
    // were never read; they go first.)
    DropUnread();
    Receive(session, ZemTest::Packet(MrimPacketType::HelloAck, 0, MrimBodyWriter().UL(30).Take()));
    EXPECT_EQ(ToHex(sockets.TakeSent().substr(12, 4)), "38100000");
    EXPECT_TRUE(sockets.IsValidSocket(session));
}

// The sign-on's time-out measures the server's silence, not the sign-on's
// length: a login whose server answers each step 25 s on goes on past 30 s,
// and one the server then leaves silent for 30 s is given up with a text.
TEST_F(ZemAccountHarness, ASignOnIsGivenUpAfterThirtySecondsOfSilenceNotOfLength) {
    const auto latestSignOnTimer = [&] {
        SettleManager();
        Protocols::TimerRequest signOn{};
        std::lock_guard guard(manager.lock);
        for (const Protocols::TimerRequest& timer : manager.timers)
            if (timer.info.callback == &CZemAccount::SignOnTimedOut)
                signOn = timer;
        return signOn;
    };
    const auto fire = [&](const Protocols::TimerRequest& timer) {
        services.SendEvent(account->GetClientId(), Protocols::TimerServiceGuid, Protocols::TimerEvent::Fire,
                           new CEventArg_Data<Protocols::TimerRequest>(timer), nullptr, true);
    };
    Sockets::CYolSocket* session = ConnectSession();
    ASSERT_NE(session, nullptr);
    const Protocols::TimerRequest first = latestSignOnTimer();
    ASSERT_NE(first.info.callback, nullptr);

    clock.Advance(25000);
    Receive(session, ZemTest::Packet(MrimPacketType::HelloAck, 0, MrimBodyWriter().UL(30).Take()));
    clock.Advance(10000);
    fire(first);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    // It waits for the rest of the silence it allows.
    const Protocols::TimerRequest second = latestSignOnTimer();
    ASSERT_NE(second.requestId, first.requestId);

    clock.Advance(20000);
    fire(second);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
    SettleManager();
    std::lock_guard guard(manager.lock);
    EXPECT_EQ(manager.texts, std::vector<std::string>{"The server does not answer"});
}

// Bytes that are no stream, as the redirect's text, from the session server
// signing the account on, or on the session, end the connection as a lost
// one does: the user hears it, and the account signs on again by itself
// after the delay with the status it had.
TEST_F(ZemAccountHarness, BytesThatAreNoStreamAreALostConnectionThatIsSaid) {
    const auto atTheRedirect = [&] {
        SetStatus(Protocols::Away);
        SocketEvent(Socket(Connects() - 1), Sockets::SocketEvent::ConnectResult, 0);
        return Socket(Connects() - 1);
    };
    const struct {
        const char* when;
        std::function<Sockets::CYolSocket*()> reach;
        std::string bytes = YolTest::ServerNoise();
    } cases[] = {
        {"as the redirect's text", atTheRedirect, YolTest::ServerNoise(40)},
        {"as a redirect's text too long", atTheRedirect},
        {"at the session server", [&] { return ConnectSession(Protocols::Away); }},
        {"signed on",
         [&] {
             Sockets::CYolSocket* session = ConnectSession(Protocols::Away);
             SignIn(session);
             return session;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Sockets::CYolSocket* socket = c.reach();
        ASSERT_NE(socket, nullptr);
        SettleManager();
        {
            std::lock_guard guard(manager.lock);
            manager.texts.clear();
        }
        Receive(socket, c.bytes);
        Settle();
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetIntendedStatus), Protocols::Away);
        EXPECT_EQ(sockets.OpenSockets(), 0);
        SettleManager();
        {
            std::lock_guard guard(manager.lock);
            EXPECT_EQ(manager.texts, std::vector<std::string>{"The server sent what the program cannot read"});
        }
        DropUnread();
        const size_t connects = Connects();
        clock.Advance(CZemAccount::DefaultReconnectDelay);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
        EXPECT_EQ(Connects(), connects + 1);
        SetStatus(Protocols::Offline);
    }
}

// A server that takes the connection and closes it at once, at the redirect
// or while the session server signs the account on, is said with the first
// try that meets it, as one that cannot be reached is; the tries every 15 s
// after it meet it without a further word. A session the server let in
// and then closed is tried again unsaid (the next try that fails is said).
TEST_F(ZemAccountHarness, AServerThatClosesAtOnceIsSaidWithTheFirstTry) {
    const auto atTheRedirect = [&] {
        SocketEvent(Socket(Connects() - 1), Sockets::SocketEvent::ConnectResult, 0);
        return Socket(Connects() - 1);
    };
    const auto atTheSessionServer = [&] { return Redirected(Connects() - 1); };
    const auto signedOn = [&] {
        Sockets::CYolSocket* session = Redirected(Connects() - 1);
        SignIn(session);
        return session;
    };
    const struct {
        const char* when;
        std::function<Sockets::CYolSocket*()> reach;
        std::vector<std::string> said;
    } cases[] = {
        {"at the redirect", atTheRedirect, {"The server closed the connection"}},
        {"at the session server", atTheSessionServer, {"The server closed the connection"}},
        {"signed on", signedOn, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        SetStatus(Protocols::Away);
        for (int attempt = 0; attempt < 3; ++attempt) {
            Sockets::CYolSocket* socket = c.reach();
            ASSERT_NE(socket, nullptr);
            SocketEvent(socket, Sockets::SocketEvent::Closed, 0);
            Settle();
            EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
            EXPECT_EQ(Command(Protocols::AccountCommand::GetIntendedStatus), Protocols::Away);
            DropUnread();
            const size_t connects = Connects();
            clock.Advance(CZemAccount::DefaultReconnectDelay);
            EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
            ASSERT_EQ(Connects(), connects + 1);
        }
        SettleManager();
        {
            std::lock_guard guard(manager.lock);
            EXPECT_EQ(manager.texts, c.said);
            manager.texts.clear();
        }
        SetStatus(Protocols::Offline);
    }
}

// The status a later start sets again is the one the user asked for: a
// dropped connection and the logins that try to get it back keep it, a
// refused login and the user's own offline end it.
TEST_F(ZemAccountHarness, TheStatusToRestoreOutlivesAnOutageButNotARefusalOrTheUsersOffline) {
    using Protocols::Away, Protocols::Connecting, Protocols::Offline, Protocols::Online;
    const auto latest = [&] { return Socket(Connects() - 1); };
    const auto refusedLogin = [&] {
        SignIn(Redirected(Connects() - 1), MrimPacketType::LoginReject,
               MrimBodyWriter().LpsUtf8(U("Invalid login")).Take());
    };
    YolTest::WalkStatusSteps(
        {
            {"online", [&] { SignIn(ConnectSession()); }, Online, Online},
            {"dropped, waiting to reconnect", [&] { SocketEvent(latest(), Sockets::SocketEvent::Closed, 0); }, Offline,
             Online},
            {"logging in again",
             [&] {
                 clock.Advance(CZemAccount::DefaultReconnectDelay);
                 Settle();
             },
             Connecting, Online},
            {"that login refused", refusedLogin, Offline, Offline},
            {"a login under way", [&] { SetStatus(Away); }, Connecting, Away},
            {"its connect failed", [&] { SocketEvent(latest(), Sockets::SocketEvent::ConnectResult, -1); }, Offline,
             Away},
            {"the user's offline while waiting", [&] { SetStatus(Offline); }, Offline, Offline},
        },
        [&](int command) { return Command(command); });
}

// Until the login is accepted only the login's packets are taken, and after
// it only the session's: a message that comes before the acceptance is not
// shown or receipted, and a greeting answer or refusal that comes after it
// starts no second login and ends nothing.
TEST_F(ZemAccountHarness, PacketsAreTakenOnlyOnTheirSideOfTheLogin) {
    Sockets::CYolSocket* session = ConnectSession();
    ASSERT_NE(session, nullptr);
    // The types of the packets sent since the last look.
    const auto sent = [&] {
        std::vector<uint32_t> types;
        for (const auto& packet : SentPackets())
            types.push_back(packet.first);
        return types;
    };
    const std::string message = ZemTest::Packet(
        MrimPacketType::IncomingMessage, 0,
        MrimBodyWriter().UL(9).UL(0x00100000).LPS("bob@mail.ru").LPS(ToUtf16Bytes(U("hi"))).LPS({}).Take());
    sent();

    Receive(session, ZemTest::Packet(MrimPacketType::HelloAck, 0, MrimBodyWriter().UL(30).Take()));
    EXPECT_EQ(sent(), std::vector<uint32_t>{Wire(MrimPacketType::Login)});
    Receive(session, message);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);

    Receive(session, ZemTest::Packet(MrimPacketType::LoginAck, 0, {}));
    ASSERT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    sent();
    Receive(session, ZemTest::Packet(MrimPacketType::HelloAck, 0, MrimBodyWriter().UL(30).Take()));
    Receive(session, ZemTest::Packet(MrimPacketType::LoginReject, 0, MrimBodyWriter().LPS("late").Take()));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);

    // The same message once the session is there is taken, and receipted.
    Receive(session, message);
    EXPECT_EQ(sent(), std::vector<uint32_t>{Wire(MrimPacketType::MessageReceived)});
}

// What the server sent before the user ends the session is no part of what
// ends: a message the socket still holds, its data event not yet handled,
// is taken (and receipted) before the session goes.
TEST_F(ZemAccountHarness, GoingOfflineHandsOverWhatTheServerAlreadySent) {
    Sockets::CYolSocket* session = ConnectSession();
    ASSERT_NE(session, nullptr);
    SignIn(session);
    ASSERT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    SentPackets();
    sockets.Queue(ZemTest::Packet(
        MrimPacketType::IncomingMessage, 0,
        MrimBodyWriter().UL(9).UL(0x00100000).LPS("bob@mail.ru").LPS(ToUtf16Bytes(U("hi"))).LPS({}).Take()));
    Command(Protocols::AccountCommand::SetStatus, new CEventArg_Data<Protocols::Status>(Protocols::Offline));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
    std::vector<uint32_t> types;
    for (const auto& packet : SentPackets())
        types.push_back(packet.first);
    EXPECT_THAT(types, ::testing::Contains(Wire(MrimPacketType::MessageReceived)));
    EXPECT_EQ(sockets.Pending(), 0u);
}

// A status chosen while the login is on its way goes to the server once the
// login is taken: the login carried the one chosen before, which peers
// would go on seeing while the account showed the new one.
TEST_F(ZemAccountHarness, AStatusChosenWhileTheLoginIsOnItsWayGoesOutOnceItIsTaken) {
    Sockets::CYolSocket* session = ConnectSession();
    ASSERT_NE(session, nullptr);
    SentPackets();
    Receive(session, ZemTest::Packet(MrimPacketType::HelloAck, 0, MrimBodyWriter().UL(30).Take()));
    ASSERT_EQ(SentPackets().size(), 1u);
    Command(Protocols::AccountCommand::SetStatus, new CEventArg_Data<Protocols::Status>(Protocols::Invisible));
    EXPECT_TRUE(SentPackets().empty());
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);

    Receive(session, ZemTest::Packet(MrimPacketType::LoginAck, 0, {}));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Invisible);
    const std::vector<std::pair<uint32_t, std::string>> told{
        {Wire(MrimPacketType::ChangeStatus), BuildChangeStatusBody(Protocols::Invisible)}};
    EXPECT_EQ(SentPackets(), told);
}

// The server names the keep-alive period in seconds; the timer takes
// milliseconds. A period whose milliseconds overflow 32 bits once made a
// timer that fired at once, over and over; a tiny or huge one is held to a
// period that keeps the session alive without flooding it.
// A session whose connection died without a close is noticed: the server
// answers no ping, so one silent for 30 s is asked for a mail key, which it
// answers (the answer asks for nothing to be shown); a session that answers
// goes on, one silent for a minute is lost as a closed one is: offline, and
// the same reconnection 15 s on.
TEST_F(ZemAccountHarness, AConnectionSilentForAMinuteIsLostAsAClosedOneIs) {
    Sockets::CYolSocket* session = ConnectSession();
    ASSERT_NE(session, nullptr);
    SignIn(session);
    ASSERT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    Protocols::TimerRequest watch{};
    const auto nextLook = [&] {
        SettleManager();
        std::lock_guard guard(manager.lock);
        for (const Protocols::TimerRequest& timer : manager.timers)
            if (timer.info.callback == &CLinkWatch::Look)
                watch = timer;
        manager.timers.clear();
        return watch.info.callback != nullptr;
    };
    // Whether the look after `after` ms asked the server for a key.
    const auto look = [&](uint64_t after) {
        clock.Advance(after);
        SentPackets();
        services.SendEvent(account->GetClientId(), Protocols::TimerServiceGuid, Protocols::TimerEvent::Fire,
                           new CEventArg_Data<Protocols::TimerRequest>(watch), nullptr, true);
        bool asked = false;
        for (const auto& [type, body] : SentPackets())
            asked = asked || type == Wire(MrimPacketType::GetMailSession);
        nextLook();
        return asked;
    };
    ASSERT_TRUE(nextLook());

    clock.Advance(20000);
    Receive(session, ZemTest::Packet(MrimPacketType::MailboxStatus, 0, MrimBodyWriter().UL(0).Take()));
    EXPECT_FALSE(look(10000)) << "a busy session is asked nothing";
    EXPECT_TRUE(look(20000));
    Receive(session,
            ZemTest::Packet(MrimPacketType::MailSession, 0, MrimBodyWriter().UL(1).LPS("key").Take()));
    EXPECT_FALSE(look(20000));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    EXPECT_EQ(manager.Events(Protocols::AccountEvent::Notification), 0);
    EXPECT_EQ(manager.Events(Protocols::AccountEvent::OpenUrl), 0);

    // The account's own backlog is no silence: bytes it has not got to yet,
    // however long they wait, are the server speaking.
    const std::string mailbox = ZemTest::Packet(MrimPacketType::MailboxStatus, 0, MrimBodyWriter().UL(0).Take());
    sockets.Queue(mailbox);
    EXPECT_FALSE(look(70000));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    SocketEvent(session, Sockets::SocketEvent::DataAvailable, static_cast<int>(mailbox.size()));
    // A look that comes late (the account was busy) finds a silence no
    // question asked to break: it asks, and the answer has its time.
    EXPECT_TRUE(look(70000));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    Receive(session,
            ZemTest::Packet(MrimPacketType::MailSession, 0, MrimBodyWriter().UL(1).LPS("key").Take()));
    EXPECT_FALSE(look(20000));

    // The network holds every byte from now on.
    EXPECT_TRUE(look(10000));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    look(30000);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
    EXPECT_EQ(sockets.OpenSockets(), 0);
    const size_t before = Connects();
    clock.Advance(CZemAccount::DefaultReconnectDelay);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    EXPECT_EQ(Connects(), before + 1);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetIntendedStatus), Protocols::Online);
}

TEST_F(ZemAccountHarness, TheServersKeepAlivePeriodIsHeldBetweenItsBounds) {
    Sockets::CYolSocket* session = ConnectSession();
    ASSERT_NE(session, nullptr);

    // The keep-alive timer the last packet asked for, in seconds from
    // `before`; -1 for none.
    Protocols::TimerRequest ping{};
    auto pingDelay = [&](unsigned int before) {
        SettleManager();
        std::lock_guard guard(manager.lock);
        long long delay = -1;
        for (const Protocols::TimerRequest& timer : manager.timers) {
            if (timer.info.callback != &CZemAccount::OnPingTimer)
                continue;
            ping = timer;
            CYolTime fire = timer.fireTime;
            delay = static_cast<long long>(fire.GetUnixTime()) - static_cast<long long>(before);
        }
        manager.timers.clear();
        return delay;
    };
    unsigned int before = CYolTime().GetUnixTime();
    Receive(session, ZemTest::Packet(MrimPacketType::HelloAck, 0, MrimBodyWriter().UL(30).Take()));
    EXPECT_EQ(pingDelay(before), 30);
    Receive(session, ZemTest::Packet(MrimPacketType::LoginAck, 0, {}));
    ASSERT_GE(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);

    const struct {
        uint32_t seconds;
        long long expected;
    } cases[] = {
        {1, CZemAccount::kShortestKeepAliveSeconds},
        {4294967295u, CZemAccount::kLongestKeepAliveSeconds},
        {536870912, CZemAccount::kLongestKeepAliveSeconds},  // x1000 is 0 in 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        before = CYolTime().GetUnixTime();
        Receive(session, ZemTest::Packet(MrimPacketType::ConnectionParams, 0, MrimBodyWriter().UL(c.seconds).Take()));
        EXPECT_EQ(pingDelay(before), c.expected);
    }

    // Each ping starts the next one the same bounded period on.
    before = CYolTime().GetUnixTime();
    services.SendEvent(account->GetClientId(), Protocols::TimerServiceGuid, Protocols::TimerEvent::Fire,
                       new CEventArg_Data<Protocols::TimerRequest>(ping), nullptr, true);
    EXPECT_EQ(pingDelay(before), CZemAccount::kLongestKeepAliveSeconds);
}

}  // namespace
