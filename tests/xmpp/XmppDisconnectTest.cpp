// Ending a session: the server's authentication failure and stream errors,
// the reconnection after a lost connection and the wait before it, and the
// account's own status slots around them.

#include "CLinkWatch.h"
#include "CReconnectWait.h"
#include "StatusSteps.h"
#include "XmppAccountHarness.h"
#include "XmppSessionSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace XmppTest;

namespace {

class XmppDisconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = CYolClock::Install(&clock);
        h.SetValue("SrvLogName", "alice@example.org");
    }
    void TearDown() override { CYolClock::Install(previous); }

    void Online() {
        h.Init();
        ASSERT_EQ(h.GoOnline(Protocols::Away), Protocols::Away);
        h.Events();
    }
    // The wait posts its status as the clock moves past the delay, so once
    // the account's queue has drained, the connect it causes has been made.
    size_t Connects() {
        h.Drain();
        std::lock_guard guard(h.sockets.lock);
        return h.sockets.connects.size();
    }

    CYolManualClock clock{5000000, 1700000000};
    CYolClock* previous = nullptr;
    XmppAccountHarness h;
};

TEST_F(XmppDisconnectTest, SaslFailureShowsInvalidLoginAndStaysOffline) {
    h.Init();
    h.SetStatus(Protocols::Online);
    h.Connected();
    h.Receive(std::string(XmppAccountHarness::kServerHeader) + "<failure xmlns='urn:other'/>");
    EXPECT_EQ(h.GetStatus(), Protocols::Connecting);
    h.TakeSent();
    h.Receive("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
    EXPECT_EQ(h.TakeSent(), "</stream:stream>");
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    auto texts = h.Events(Protocols::AccountEvent::ShowText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.ToUtf8(), "Invalid account name or password");
    EXPECT_FALSE(h.ReconnectPending());
}

TEST_F(XmppDisconnectTest, ConflictIsSaidAndGoesOfflineForGood) {
    Online();
    h.Receive("<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
              "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>Replaced</text></stream:error>");
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    EXPECT_EQ(h.sockets.OpenSockets(), 0);
    EXPECT_FALSE(h.ReconnectPending());
    auto events = h.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().event, Protocols::AccountEvent::ShowText);
    EXPECT_EQ(events.back().text.ToUtf8(), "The account signed in elsewhere with the same resource: Replaced");
}

TEST_F(XmppDisconnectTest, OtherStreamErrorsAreSaidAndLeaveTheCloseToTheServer) {
    Online();
    h.Receive("<stream:error><system-shutdown xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
              "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>Bye</text></stream:error>");
    EXPECT_EQ(h.TakeSent(), "</stream:stream>");
    EXPECT_EQ(h.GetStatus(), Protocols::Away);
    auto texts = h.Events(Protocols::AccountEvent::ShowText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.ToUtf8(), "The server is shutting down: Bye");
}

TEST_F(XmppDisconnectTest, DroppedConnectionReconnectsWithTheLastStatusAfterTheDelay) {
    Online();
    h.Closed();
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    auto events = h.Events();
    int offline = 0, killed = 0;
    for (const AccountEventRecord& e : events) {
        offline += e.event == Protocols::AccountEvent::StatusChanged && e.status.status == Protocols::Offline;
        killed += e.event == Protocols::AccountEvent::KillTimer && e.timerInfo.callback == &CJabberAccount::KeepAlive;
    }
    EXPECT_EQ(offline, 1);
    EXPECT_EQ(killed, 1);
    ASSERT_TRUE(h.ReconnectPending());
    clock.Advance(14999);
    EXPECT_EQ(Connects(), 1u);
    EXPECT_TRUE(h.ReconnectPending());
    clock.Advance(1);
    EXPECT_EQ(Connects(), 2u);
    EXPECT_EQ(h.GetStatus(), Protocols::Connecting);
    // The status it connects for is the one it lost.
    h.Connected();
    h.TakeSent();
    EXPECT_EQ(h.GetIntendedStatus(), Protocols::Away);
}

TEST_F(XmppDisconnectTest, WithoutKeepAliveADroppedConnectionStaysOffline) {
    h.SetByte("KeepAlive", 0);
    Online();
    h.Closed();
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    EXPECT_FALSE(h.ReconnectPending());
}

// A connection that died without a close (a network that holds every byte,
// a NAT that forgot it) is noticed: a server silent for 30 s is pinged, a
// session that answers goes on, and one silent for a minute is lost as a
// closed one is: offline, the same reconnection 15 s on with the status it
// had. A message the server answered for stays sent; one written into the
// silence comes back as not sent, marked as written. The account's own
// backlog is no silence, and a late look asks before it gives up.
TEST_F(XmppDisconnectTest, AConnectionSilentForAMinuteIsLostAsAClosedOneIs) {
    h.Init();
    ContactListLog log;
    log.Attach(h.services);
    ASSERT_EQ(h.GoOnline(Protocols::Away), Protocols::Away);
    h.Receive("<iq type='set' id='push'><query xmlns='jabber:iq:roster'><item jid='bob@example.org' "
              "subscription='both'/></query></iq>");
    const unsigned int bob = h.ContactOf("bob@example.org");
    ASSERT_NE(bob, 0u);
    Protocols::TimerRequest watch{};
    // The watch's next look, as the account last asked for it.
    const auto nextLook = [&] {
        for (const AccountEventRecord& e : h.Events(Protocols::AccountEvent::SetTimer))
            if (e.timer.info.callback == &CLinkWatch::Look)
                watch = e.timer;
        return watch.info.callback != nullptr;
    };
    const auto look = [&](uint64_t after) {
        clock.Advance(after);
        h.TakeSent();
        h.FireTimer(watch);
        const bool pinged = h.TakeSent().find("<iq type='get' to='example.org' id='yol_") != std::string::npos;
        nextLook();
        return pinged;
    };
    const auto send = [&](unsigned int id) {
        Protocols::MessageInfo message;
        message.contactId = bob;
        message.messageId = id;
        message.text = U("m" + std::to_string(id));
        h.Command(Protocols::AccountCommand::SendMessage, new CEventArg_Data<Protocols::MessageInfo>(message));
        return RequestNumber(h.TakeSent(), "ping");
    };
    ASSERT_TRUE(nextLook());

    // A busy session is never pinged.
    clock.Advance(20000);
    h.Receive(" ");
    EXPECT_FALSE(look(10000));
    // A message goes, and the ping behind it is answered.
    const int ping = send(1);
    ASSERT_GT(ping, 0);
    h.Receive("<iq type='result' from='example.org' id='yol_" + std::to_string(ping) + "'/>");
    EXPECT_EQ(log.WaitFor("ack "), "ack " + std::to_string(bob) + " 1");
    // Quiet for 30 s: pinged; its answer, like any byte, keeps the session.
    EXPECT_TRUE(look(30000));
    h.Receive("<iq type='result' from='example.org' id='x'/>");
    EXPECT_FALSE(look(20000));
    EXPECT_EQ(h.GetStatus(), Protocols::Away);

    // The account's own backlog is no silence: bytes it has not got to yet,
    // however long they wait, are the server speaking.
    h.sockets.Queue(" ");
    EXPECT_FALSE(look(70000));
    EXPECT_EQ(h.GetStatus(), Protocols::Away);
    h.SocketEvent(Sockets::SocketEvent::DataAvailable, new CEventArg_Data<int>(1));
    // A look that comes late (the account was busy) finds a silence no ping
    // asked to break: it pings, and the answer has its time.
    EXPECT_TRUE(look(70000));
    EXPECT_EQ(h.GetStatus(), Protocols::Away);
    h.Receive("<iq type='result' from='example.org' id='x'/>");
    EXPECT_FALSE(look(20000));

    // The network holds every byte from now on.
    EXPECT_GT(send(2), 0);
    EXPECT_TRUE(look(10000));
    EXPECT_EQ(h.GetStatus(), Protocols::Away);
    look(30000);
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    EXPECT_EQ(h.sockets.OpenSockets(), 0);
    EXPECT_EQ(log.WaitFor("notsent "), "notsent " + std::to_string(bob) + " 2 m2");
    EXPECT_EQ(log.WaitFor("notsent ", 0), "");
    // It was written before the connection went: it may have reached the
    // server, and says so.
    const std::vector<Protocols::MessageInfo> unsent = log.TakeUnsent();
    ASSERT_EQ(unsent.size(), 1u);
    EXPECT_TRUE(unsent[0].written);
    ASSERT_TRUE(h.ReconnectPending());
    clock.Advance(CJabberAccount::DefaultReconnectDelay);
    EXPECT_EQ(Connects(), 2u);
    EXPECT_EQ(h.GetStatus(), Protocols::Connecting);
    EXPECT_EQ(h.GetIntendedStatus(), Protocols::Away);
}

TEST_F(XmppDisconnectTest, ASecondFailureReplacesTheFirstWait) {
    Online();
    h.Closed();
    ASSERT_TRUE(h.ReconnectPending());
    // A second failure before the first wait ended: still one attempt,
    // a delay after the second.
    clock.Advance(5000);
    h.SetStatus(Protocols::Online);
    ASSERT_EQ(Connects(), 2u);
    h.Closed();
    ASSERT_TRUE(h.ReconnectPending());
    clock.Advance(14999);
    EXPECT_EQ(Connects(), 2u);
    clock.Advance(1);
    EXPECT_EQ(Connects(), 3u);
    clock.Advance(60000);
    EXPECT_EQ(Connects(), 3u);
}

TEST_F(XmppDisconnectTest, GoingOfflineOrShuttingDownCancelsTheWait) {
    Online();
    h.Closed();
    ASSERT_TRUE(h.ReconnectPending());
    h.SetStatus(Protocols::Offline);
    EXPECT_FALSE(h.ReconnectPending());
    h.SetStatus(Protocols::Online);
    h.Closed();
    ASSERT_TRUE(h.ReconnectPending());
    h.Shutdown();
    EXPECT_FALSE(h.ReconnectPending());
    clock.Advance(30000);
    EXPECT_EQ(Connects(), 2u);
}

// The status a later start sets again is the one the user asked for: a
// dropped connection and the logins that try to get it back keep it, the
// user's own offline and a refused login end it.
TEST_F(XmppDisconnectTest, TheStatusToRestoreOutlivesAnOutageButNotARefusalOrTheUsersOffline) {
    using Protocols::Away, Protocols::Connecting, Protocols::DoNotDisturb, Protocols::Offline;
    const auto refusedLogin = [&] {
        h.Connected();
        h.Receive(std::string(XmppAccountHarness::kServerHeader) +
                  "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                  "<mechanism>PLAIN</mechanism></mechanisms></stream:features>");
        h.Receive("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
    };
    h.Init();
    YolTest::WalkStatusSteps(
        {
            {"online", [&] { h.GoOnline(Away); }, Away, Away},
            {"dropped, waiting to reconnect", [&] { h.Closed(); }, Offline, Away},
            {"the user's offline while waiting", [&] { h.SetStatus(Offline); }, Offline, Offline},
            {"online again", [&] { h.GoOnline(DoNotDisturb); }, DoNotDisturb, DoNotDisturb},
            {"dropped again", [&] { h.Closed(); }, Offline, DoNotDisturb},
            {"logging in again",
             [&] {
                 clock.Advance(CJabberAccount::DefaultReconnectDelay);
                 h.Drain();
             },
             Connecting, DoNotDisturb},
            {"that login refused", refusedLogin, Offline, Offline},
            {"a login under way", [&] { h.SetStatus(Away); }, Connecting, Away},
            {"its connect failed", [&] { h.Connected(-1); }, Offline, Away},
        },
        [&](int command) { return h.Command(command); });
}

TEST_F(XmppDisconnectTest, StatusSlotsChangeNothingWithoutCause) {
    h.Init();
    h.SetStatus(Protocols::Offline);
    h.SetStatus(Protocols::Connecting);
    EXPECT_TRUE(h.sockets.connects.empty());
    EXPECT_TRUE(h.Events().empty());
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
}

TEST_F(XmppDisconnectTest, OnlineStatusChangeStaysConnected) {
    Online();
    h.SetStatus(Protocols::DoNotDisturb);
    EXPECT_EQ(h.sockets.connects.size(), 1u);
    EXPECT_EQ(h.GetStatus(), Protocols::DoNotDisturb);
    auto changes = h.Events(Protocols::AccountEvent::StatusChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].status.status, Protocols::DoNotDisturb);
}

size_t ThreadsOfTheProcess() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST_F(XmppDisconnectTest, ASessionRunsOnTheAccountsThreadAlone) {
    h.Init();
    const size_t before = ThreadsOfTheProcess();
    ASSERT_EQ(h.GoOnline(), Protocols::Online);
    EXPECT_EQ(ThreadsOfTheProcess(), before);
    h.SetStatus(Protocols::Offline);
    h.SetStatus(Protocols::Online);
    EXPECT_EQ(ThreadsOfTheProcess(), before);
}

TEST_F(XmppDisconnectTest, LoginIsTheBareJidOfTheSettings) {
    h.Init();
    CYolString login;
    h.Command(Protocols::AccountCommand::GetLogin, new CEventArg_Data<CYolString*>(&login));
    EXPECT_EQ(login.ToUtf8(), "alice@example.org");
}

// ---- the wait itself

class ReconnectWaitTest : public ::testing::Test {
protected:
    void Fired() {
        std::lock_guard hold(lock);
        ++fired;
        wake.notify_all();
    }
    int Fires() {
        std::lock_guard hold(lock);
        return fired;
    }

    std::mutex lock;
    std::condition_variable wake;
    int fired = 0;
    CReconnectWait wait{[this] { Fired(); }};
};

TEST_F(ReconnectWaitTest, EndsOnTheFlowingSystemClock) {
    wait.Start(CYolClock::System().TickCount64() + 20);
    std::unique_lock hold(lock);
    ASSERT_TRUE(wake.wait_for(hold, std::chrono::seconds(10), [this] { return fired > 0; }));
    hold.unlock();
    EXPECT_FALSE(wait.IsPending());
    wait.Cancel();
    EXPECT_EQ(Fires(), 1);
}

TEST_F(ReconnectWaitTest, EndsOnceWhenAReplacedClockJumpsPastItsTick) {
    CYolManualClock clock{1000, 1700000000};
    CYolClock* previous = CYolClock::Install(&clock);
    wait.Start(3000);
    clock.Advance(1999);
    EXPECT_EQ(Fires(), 0);
    EXPECT_TRUE(wait.IsPending());
    clock.Advance(1);
    EXPECT_EQ(Fires(), 1);
    clock.Advance(5000);
    wait.Cancel();
    EXPECT_EQ(Fires(), 1);
    CYolClock::Install(previous);
}

TEST_F(ReconnectWaitTest, CancelledOrReplacedWaitsNeverEnd) {
    CYolManualClock clock{1000, 1700000000};
    CYolClock* previous = CYolClock::Install(&clock);
    wait.Start(2000);
    wait.Cancel();
    EXPECT_FALSE(wait.IsPending());
    wait.Start(2000);
    wait.Start(4000);
    clock.Advance(2000);
    EXPECT_EQ(Fires(), 0);
    clock.Advance(1000);
    EXPECT_EQ(Fires(), 1);
    wait.Cancel();
    CYolClock::Install(previous);
}

}  // namespace
