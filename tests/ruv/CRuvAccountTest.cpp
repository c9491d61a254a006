// The account object over a recording sockets service, driven by events on
// its own thread as the program drives it: which status requests connect,
// events of sockets it no longer uses, failed connects and the reconnection
// after the delay, the keep-alive after sign-on, and settings changed under
// a session.

#include "AccountOverSockets.h"
#include "CLinkWatch.h"
#include "CRuvAccount.h"
#include "CYolMenuInfo.h"
#include "RuvPlugin.h"
#include "RuvTestSupport.h"
#include "ServerNoise.h"
#include "StatusSteps.h"
#include "WatchedClock.h"
#include "XmppAccountHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using RuvTest::Bytes;
using RuvTest::Hex;
using RuvTest::Snac;
using Services::CEventArg_Data;
using XmppTest::U;

class RuvAccountHarness : public YolTest::AccountOverSockets<CRuvAccount, XmppTest::XmppFakeProtocolsManager> {
protected:
    static constexpr unsigned int kAccountId = 0x30000002;

    RuvAccountHarness() : AccountOverSockets(kAccountId) {}

    void BeforeAccount() override {
        manager.accountId = kAccountId;
        manager.SetAccountString(kAccountId, U("SrvLogName"), U("100200"), false);
        manager.SetAccountString(kAccountId, U("SrvConServer"), U("127.0.0.1"), false);
        manager.SetAccountDword(kAccountId, U("SrvConPort"), 15190);
    }

    std::vector<XmppTest::AccountEventRecord> Events(int event) {
        std::vector<XmppTest::AccountEventRecord> out;
        for (auto& record : AllEvents())
            if (record.event == event)
                out.push_back(record);
        return out;
    }
    std::vector<XmppTest::AccountEventRecord> AllEvents() {
        Settle();
        SettleManager();
        return manager.TakeEvents();
    }
    std::vector<std::string> TextsShown() {
        std::vector<std::string> texts;
        for (const auto& shown : Events(Protocols::AccountEvent::ShowText))
            texts.push_back(shown.text.ToUtf8());
        return texts;
    }
    // A connection just lost: the account signs on again by itself once
    // the delay is over.
    void ExpectTriedAgainAfterTheDelay() {
        DropUnread();
        const size_t connects = Connects();
        clock.Advance(CRuvAccount::DefaultReconnectDelay);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
        EXPECT_EQ(Connects(), connects + 1);
    }
    // Connected to the login server, which has said nothing yet; answers
    // its socket.
    Sockets::CYolSocket* AtTheLoginServer(Protocols::Status wanted) {
        SetStatus(wanted);
        SocketEvent(Socket(Connects() - 1), Sockets::SocketEvent::ConnectResult, 0);
        return Socket(Connects() - 1);
    }
    // Logs in up to the redirect; answers the session socket.
    Sockets::CYolSocket* ToSession(Protocols::Status wanted = Protocols::Online) {
        SetStatus(wanted);
        return Redirected(Connects() - 1);
    }
    // The login server's side of the connect numbered `login`, up to its
    // redirect; answers the session socket.
    Sockets::CYolSocket* Redirected(size_t login) {
        if (Connects() != login + 1)
            return nullptr;
        SocketEvent(Socket(login), Sockets::SocketEvent::ConnectResult, 0);
        Receive(Socket(login), RuvTest::Hello());
        Receive(Socket(login), Snac(0x17, 7, Bytes("0000")));
        Receive(Socket(login), Snac(0x17, 3, Bytes("0005000b" + Hex("h:5190") + "0000000000" + "00060001ff")));
        return Connects() == login + 2 ? Socket(login + 1) : nullptr;
    }

    // Through the session's service handshake, up to the own information
    // and the list; answers the session socket.
    Sockets::CYolSocket* AtTheList(Protocols::Status wanted) { return SessionAtTheList(ToSession(wanted)); }
    Sockets::CYolSocket* SessionAtTheList(Sockets::CYolSocket* session) {
        if (session == nullptr)
            return nullptr;
        SocketEvent(session, Sockets::SocketEvent::ConnectResult, 0);
        Receive(session, RuvTest::Hello());
        Receive(session, Snac(1, 3, Bytes("0001")));
        Receive(session, Snac(1, 0x18, Bytes("00010004")));
        Receive(session, Snac(1, 7, Bytes("0000")));
        return session;
    }
    // Through the session's sign-on; answers the session socket. The
    // server reports the account online before the list, as every server
    // does, whatever status the account signs on with.
    Sockets::CYolSocket* SignedOn(Protocols::Status wanted = Protocols::Online) {
        return SessionSignedOn(ToSession(wanted));
    }
    Sockets::CYolSocket* SessionSignedOn(Sockets::CYolSocket* session) {
        if (SessionAtTheList(session) == nullptr)
            return nullptr;
        Receive(session, Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0000")));
        Receive(session, Snac(0x13, 6, Bytes("00 0000 00000000")));
        return session;
    }
    // The privacy modes written into the list by what went out since the
    // last take: the mode byte of each visibility item added or updated.
    // The privacy modes written to the server's list; `records` gets each
    // write's kind (13/08 add, 13/09 modify) and item id.
    std::vector<int> SentModes(std::vector<std::string>* records = nullptr) {
        std::vector<int> modes;
        for (const std::string& snac : SentSnacs()) {
            const std::string kind = Hex(snac.substr(0, 4));
            if (snac.size() < 12 || (kind != "00130008" && kind != "00130009"))
                continue;
            const size_t name = static_cast<uint8_t>(snac[10]) << 8 | static_cast<uint8_t>(snac[11]);
            const std::string item = snac.substr(12 + name);
            if (Hex(item.substr(4, 2)) != "0004")
                continue;
            if (records != nullptr)
                records->push_back(kind + " " + Hex(item.substr(2, 2)));
            const size_t mode = item.find(Bytes("00ca0001"), 8);
            modes.push_back(mode == std::string::npos ? -1 : static_cast<uint8_t>(item[mode + 4]));
        }
        return modes;
    }
    // The status words sent (01/1E) since the last take, in hex.
    std::vector<std::string> SentWords() {
        std::vector<std::string> words;
        for (const std::string& snac : SentSnacs()) {
            const size_t tlv = snac.find(Bytes("00060004"), 10);
            if (Hex(snac.substr(0, 4)) == "0001001e" && tlv != std::string::npos)
                words.push_back(Hex(snac.substr(tlv + 6, 2)));
        }
        return words;
    }
    // The SNACs (channel 2 frames, from their header on) sent since the
    // last take.
    std::vector<std::string> SentSnacs() {
        std::vector<std::string> snacs;
        const std::string sent = sockets.TakeSent();
        for (size_t at = 0; at + 6 <= sent.size();) {
            const size_t length = static_cast<uint8_t>(sent[at + 4]) << 8 | static_cast<uint8_t>(sent[at + 5]);
            if (sent[at + 1] == 2)
                snacs.push_back(sent.substr(at + 6, length));
            at += 6 + length;
        }
        return snacs;
    }
    // The statuses the account reported since the last take.
    std::vector<int> Reported() {
        std::vector<int> out;
        for (const auto& change : Events(Protocols::AccountEvent::StatusChanged))
            out.push_back(change.status.status);
        return out;
    }
    // The caption of the item its status menu marks.
    std::string MarkedInMenu() {
        CYolMenuInfo menu;
        services.SendEvent(account->GetClientId(), ProtocolsManagerGuid, Protocols::AccountCommand::GetAccountMenu,
                           new CEventArg_Data<CYolMenuInfo*>(&menu), new CEventArg_Data<unsigned int>(0), true);
        for (int i = 0; i < menu.Count(); ++i)
            if (menu[i].marked)
                return menu[i].caption.GetLocalized().ToUtf8();
        return "none";
    }
    int Fire(const Protocols::TimerRequest& timer) {
        return services.SendEvent(account->GetClientId(), Protocols::TimerServiceGuid, Protocols::TimerEvent::Fire,
                                  new CEventArg_Data<Protocols::TimerRequest>(timer), nullptr, true);
    }

    WatchedClock clock;
};

// The status bar numbers an account's cells in the order it adds them: the
// status at 0, then the privacy mode at 1, which a change of mode replaces.
TEST_F(RuvAccountHarness, WhenReadyAddsItsStatusCellThenThePrivacyCellTheSettingsShow) {
    Protocols::StatusInfo offline;
    RuvPlugin::FindStatus(Protocols::Offline, offline);
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "privacy shown" : "privacy not shown");
        manager.SetAccountBool(kAccountId, U("Show priv status in statusbar"), shown);
        Command(Protocols::AccountCommand::ReloadSettings);
        Events(Protocols::AccountEvent::SetStatusIcon);
        Command(Protocols::AccountCommand::Ready);
        const auto added = Events(Protocols::AccountEvent::AddStatusIcon);
        ASSERT_EQ(added.size(), shown ? 2u : 1u);
        ASSERT_GT(offline.icon.Count(), 0);
        EXPECT_EQ(added[0].icon.Count(), offline.icon.Count());
        EXPECT_EQ(added[0].icon[0], offline.icon[0]);
        if (shown) {
            EXPECT_EQ(added[1].icon.Count(), 1);
        }
    }
}

TEST_F(RuvAccountHarness, OnlyARealStatusConnectsAndOfflineWhileOfflineSaysNothing) {
    SetStatus(Protocols::Connecting);
    SetStatus(Protocols::Offline);
    EXPECT_EQ(Connects(), 0u);
    EXPECT_TRUE(Events(Protocols::AccountEvent::StatusChanged).empty());
    SetStatus(Protocols::Away);
    ASSERT_EQ(Connects(), 1u);
    EXPECT_EQ(sockets.connects[0].settings.host.ToUtf8(), "127.0.0.1");
    EXPECT_EQ(sockets.connects[0].settings.port, 15190u);
    auto changes = Events(Protocols::AccountEvent::StatusChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].status.status, Protocols::Connecting);
}

TEST_F(RuvAccountHarness, TheLoginConnectionsEventsStopCountingOnceTheSessionTakesOver) {
    Sockets::CYolSocket* session = ToSession();
    ASSERT_NE(session, nullptr);
    Sockets::CYolSocket* login = Socket(0);
    // The dropped login socket lives on until its close is told, so that
    // no new socket takes its address while its events are under way.
    EXPECT_TRUE(sockets.IsValidSocket(login));
    EXPECT_NE(login, session);
    sockets.TakeSent();
    // The login server's goodbye arrives late: nothing of the session ends.
    SocketEvent(login, Sockets::SocketEvent::ConnectResult, -1);
    SocketEvent(login, Sockets::SocketEvent::Closed, 0);
    EXPECT_FALSE(sockets.IsValidSocket(login));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    Receive(session, RuvTest::Hello());
    EXPECT_EQ(Hex(sockets.TakeSent().substr(6)), "00000001" "00060001ff");
    // The session's login waits for the server's families and answers them
    // with the versions it uses.
    Receive(session, Snac(1, 3, Bytes("00010013")));
    EXPECT_EQ(Hex(sockets.TakeSent().substr(6, 4)), "00010017");
}

TEST_F(RuvAccountHarness, AFailedConnectComesBackAfterTheDelayUnlessTheServiceSaysNot) {
    struct Case {
        int code;
        size_t connectsAfterDelay;
    } cases[] = {{-1, 2}, {-3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const size_t before = Connects();
        SetStatus(Protocols::Online);
        SocketEvent(Socket(before), Sockets::SocketEvent::ConnectResult, c.code);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
        clock.Advance(CRuvAccount::DefaultReconnectDelay);
        // The reconnection posts to the account; a status query queues
        // behind it.
        Command(Protocols::AccountCommand::GetStatus);
        EXPECT_EQ(Connects() - before, c.connectsAfterDelay);
        SetStatus(Protocols::Offline);
    }
}

// The sign-on's time-out measures the server's silence, not the sign-on's
// length: a login whose server answers each step 25 s on goes on past 30 s,
// and one the server then leaves silent for 30 s is given up with a text.
TEST_F(RuvAccountHarness, ASignOnIsGivenUpAfterThirtySecondsOfSilenceNotOfLength) {
    const auto signOnTimer = [&] {
        Protocols::TimerRequest latest{};
        for (const auto& set : Events(Protocols::AccountEvent::SetTimer))
            if (set.timer.info.callback == &CRuvAccount::SignOnTimedOut)
                latest = set.timer;
        return latest;
    };
    SetStatus(Protocols::Online);
    Sockets::CYolSocket* login = Socket(0);
    SocketEvent(login, Sockets::SocketEvent::ConnectResult, 0);
    const Protocols::TimerRequest first = signOnTimer();
    ASSERT_NE(first.info.callback, nullptr);

    clock.Advance(25000);
    Receive(login, RuvTest::Hello());
    clock.Advance(10000);
    Fire(first);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    // It waits for the rest of the silence it allows.
    const Protocols::TimerRequest second = signOnTimer();
    ASSERT_NE(second.info.callback, nullptr);

    clock.Advance(20000);
    Fire(second);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
    std::vector<std::string> texts;
    for (const auto& shown : Events(Protocols::AccountEvent::ShowText))
        texts.push_back(shown.text.ToUtf8());
    EXPECT_EQ(texts, std::vector<std::string>{"The server does not answer"});
}

// Bytes that are no stream, from the login server, from the session server
// signing the account on, or on the session, end the connection as a lost
// one does: the user hears it, the status menu keeps the status asked for,
// and the account signs on again by itself after the delay.
TEST_F(RuvAccountHarness, BytesThatAreNoStreamAreALostConnectionThatIsSaid) {
    const struct {
        const char* when;
        std::function<Sockets::CYolSocket*()> reach;
    } cases[] = {
        {"at the login server", [&] { return AtTheLoginServer(Protocols::Away); }},
        {"at the session server", [&] { return AtTheList(Protocols::Away); }},
        {"signed on", [&] { return SignedOn(Protocols::Away); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Sockets::CYolSocket* socket = c.reach();
        ASSERT_NE(socket, nullptr);
        AllEvents();
        Receive(socket, YolTest::ServerNoise());
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetIntendedStatus), Protocols::Away);
        EXPECT_EQ(sockets.OpenSockets(), 0);
        EXPECT_EQ(TextsShown(), std::vector<std::string>{"The server sent what the program cannot read"});
        ExpectTriedAgainAfterTheDelay();
        SetStatus(Protocols::Offline);
    }
}

// A server that takes the connection and closes it while it signs the
// account on, the login server at once or the session server before the
// account is in, would do so at every try: it is said, as one that cannot
// be reached is. One that closes a session it let in is tried again unsaid
// until a try fails.
TEST_F(RuvAccountHarness, AServerThatClosesWhileSigningOnIsSaid) {
    const struct {
        const char* when;
        std::function<Sockets::CYolSocket*()> reach;
        std::vector<std::string> said;
    } cases[] = {
        {"at the login server", [&] { return AtTheLoginServer(Protocols::Away); },
         {"The server closed the connection"}},
        {"at the session server", [&] { return AtTheList(Protocols::Away); }, {"The server closed the connection"}},
        {"signed on", [&] { return SignedOn(Protocols::Away); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Sockets::CYolSocket* socket = c.reach();
        ASSERT_NE(socket, nullptr);
        AllEvents();
        SocketEvent(socket, Sockets::SocketEvent::Closed, 0);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetIntendedStatus), Protocols::Away);
        EXPECT_EQ(TextsShown(), c.said);
        ExpectTriedAgainAfterTheDelay();
        SetStatus(Protocols::Offline);
    }
}

// The status a later start sets again is the one the user asked for: a
// dropped connection and the logins that try to get it back keep it, a
// refused login and the user's own offline end it.
TEST_F(RuvAccountHarness, TheStatusToRestoreOutlivesAnOutageButNotARefusalOrTheUsersOffline) {
    using Protocols::Away, Protocols::Connecting, Protocols::Offline, Protocols::Online;
    const auto latest = [&] { return Socket(Connects() - 1); };
    const auto refusedLogin = [&] {
        SocketEvent(latest(), Sockets::SocketEvent::ConnectResult, 0);
        Receive(latest(), RuvTest::Hello());
        Receive(latest(), Snac(0x17, 7, Bytes("0000")));
        Receive(latest(), Snac(0x17, 3, Bytes("00080002 0005")));
    };
    YolTest::WalkStatusSteps(
        {
            {"online", [&] { ASSERT_NE(SignedOn(), nullptr); }, Online, Online},
            {"dropped, waiting to reconnect", [&] { SocketEvent(latest(), Sockets::SocketEvent::Closed, 0); }, Offline,
             Online},
            // The reconnection posts to the account; the status query below
            // queues behind it.
            {"logging in again", [&] { clock.Advance(CRuvAccount::DefaultReconnectDelay); }, Connecting, Online},
            {"that login refused", refusedLogin, Offline, Offline},
            {"a login under way", [&] { SetStatus(Away); }, Connecting, Away},
            {"its connect failed", [&] { SocketEvent(latest(), Sockets::SocketEvent::ConnectResult, -1); }, Offline,
             Away},
            {"the user's offline while waiting", [&] { SetStatus(Offline); }, Offline, Offline},
        },
        [&](int command) { return Command(command); });
}

// Settings put in force under a session: what the sign-on uses (another
// login, the password, the login server's host or port) signs the session
// off, with its goodbye on the close channel, and on again with the new
// settings and the status it had; only another login (not the same one
// spelt otherwise) empties the list, and only once the old session is gone.
// What the sign-on does not use leaves the session as it is.
TEST_F(RuvAccountHarness, SignOnSettingsChangedUnderASessionSignItOffAndOnAgain) {
    const auto storeString = [&](const char* key, const char* value) {
        return [=, this] { manager.SetAccountString(kAccountId, U(key), U(value), false); };
    };
    const auto storePassword = [&](const std::string& password) {
        return [=, this] {
            const std::string blob = RuvTest::StoredPassword(password);
            manager.SetAccountBlob(kAccountId, U("SrvLogPass"), blob.data(), static_cast<unsigned int>(blob.size()));
        };
    };
    const struct {
        const char* what;
        std::function<void()> change;
        bool signsOnAgain;
        bool clears;
        const char* host = "127.0.0.1";
        unsigned int port = 15190;
    } cases[] = {
        {"another login", storeString("SrvLogName", "100201"), true, true},
        {"the same login spelt otherwise", storeString("SrvLogName", "100 200"), false, false},
        {"the password", storePassword("another"), true, false},
        {"the login server", storeString("SrvConServer", "127.0.0.2"), true, false, "127.0.0.2"},
        {"its port", [&] { manager.SetAccountDword(kAccountId, U("SrvConPort"), 15191); }, true, false, "127.0.0.1",
         15191},
        {"what the list shows", [&] { manager.SetAccountBool(kAccountId, U("Show clients icons"), false); }, false,
         false},
        {"a proxy set in Preferences", [&] { sockets.SetSettings(YolTest::ThroughSocks5()); }, true, false},
        {"a proxy's fields with no proxy type",
         [&] {
             Sockets::ConnectionSettings none = YolTest::ThroughSocks5();
             none.proxyType = Sockets::ProxyType::None;
             sockets.SetSettings(none);
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sockets.SetSettings({});
        storeString("SrvLogName", "100200")();
        storePassword("secret")();
        storeString("SrvConServer", "127.0.0.1")();
        manager.SetAccountDword(kAccountId, U("SrvConPort"), 15190);
        manager.SetAccountBool(kAccountId, U("Show clients icons"), true);
        Command(Protocols::AccountCommand::ReloadSettings);
        Sockets::CYolSocket* session = SignedOn(Protocols::Away);
        ASSERT_NE(session, nullptr);
        AllEvents();
        sockets.TakeSent();
        const size_t connects = Connects();
        const int closes = sockets.closes;

        c.change();
        Command(Protocols::AccountCommand::ReloadSettings);
        const std::vector<std::string> trail = XmppTest::SessionTrail(AllEvents());
        if (!c.signsOnAgain) {
            EXPECT_EQ(sockets.TakeSent(), "");
            EXPECT_EQ(Connects(), connects);
            EXPECT_TRUE(trail.empty());
            EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Away);
            SetStatus(Protocols::Offline);
            continue;
        }
        const std::string goodbye = sockets.TakeSent();
        EXPECT_EQ(Hex(goodbye.substr(0, 2)) + Hex(goodbye.substr(4)), "2a04" "0000");
        EXPECT_EQ(sockets.closes, closes + 1);
        EXPECT_EQ(trail, YolTest::SignedOffAndOn(c.clears));
        ASSERT_EQ(Connects(), connects + 1);
        EXPECT_EQ(sockets.connects.back().settings.host.ToUtf8(), c.host);
        EXPECT_EQ(sockets.connects.back().settings.port, c.port);
        EXPECT_TRUE(Sockets::SameRoute(sockets.connects.back().settings, sockets.defaults));
        // Nothing more of the old session is read.
        const std::string late = Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0000"));
        Receive(session, late);
        EXPECT_EQ(sockets.Pending(), late.size());
        DropUnread();
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
        // The login is the one now stored, and the session comes back as the
        // user had it.
        Sockets::CYolSocket* again = Redirected(connects);
        EXPECT_NE(sockets.TakeSent().find(c.clears ? "100201" : "100200"), std::string::npos);
        ASSERT_NE(SessionSignedOn(again), nullptr);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Away);
        SetStatus(Protocols::Offline);
    }
}

// The keep-alive switch reaches a session under way: off stops its timer,
// on again starts it, and the session goes on either way.
TEST_F(RuvAccountHarness, TheKeepAliveSwitchReachesASessionUnderWay) {
    ASSERT_NE(SignedOn(), nullptr);
    AllEvents();
    manager.SetAccountByte(kAccountId, U("Keep alive"), 0);
    Command(Protocols::AccountCommand::ReloadSettings);
    auto stopped = Events(Protocols::AccountEvent::KillTimer);
    std::erase_if(stopped, [](const auto& e) { return e.timerInfo.callback != &CRuvAccount::KeepAliveTimer; });
    EXPECT_EQ(stopped.size(), 1u);
    manager.SetAccountByte(kAccountId, U("Keep alive"), 1);
    Command(Protocols::AccountCommand::ReloadSettings);
    auto started = Events(Protocols::AccountEvent::SetTimer);
    std::erase_if(started, [](const auto& e) { return e.timer.info.callback != &CRuvAccount::KeepAliveTimer; });
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    EXPECT_EQ(Connects(), 2u);
}

TEST_F(RuvAccountHarness, AfterSignOnTheKeepAliveNumbersOnFromTheSession) {
    Sockets::CYolSocket* session = SignedOn();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    // Besides the sign-on's time-outs, one keep-alive.
    auto timers = Events(Protocols::AccountEvent::SetTimer);
    std::erase_if(timers, [](const auto& e) { return e.timer.info.callback != &CRuvAccount::KeepAliveTimer; });
    ASSERT_EQ(timers.size(), 1u);
    std::string sent = sockets.TakeSent();
    const uint16_t last = static_cast<uint16_t>(static_cast<uint8_t>(sent[sent.size() - 14]) << 8 |
                                                static_cast<uint8_t>(sent[sent.size() - 13]));
    EXPECT_EQ(Fire(timers[0].timer), 0);
    EXPECT_EQ(Hex(sockets.TakeSent()), "2a05" + Hex(std::string{static_cast<char>((last + 1) >> 8),
                                                                static_cast<char>((last + 1) & 0xFF)}) +
                                           "0000");
    EXPECT_EQ(CRuvAccount::KeepAliveTimer(nullptr), 0u);
}

// A session whose connection died without a close is noticed: the keep-alive
// frame gets no answer, so a server silent for 30 s is asked for its
// messaging parameters, which it answers at any time; a session that
// answers goes on, one silent for a minute is lost as a closed one is:
// offline, and the same reconnection 15 s on.
TEST_F(RuvAccountHarness, AConnectionSilentForAMinuteIsLostAsAClosedOneIs) {
    Sockets::CYolSocket* session = SignedOn();
    ASSERT_NE(session, nullptr);
    Protocols::TimerRequest watch{};
    const auto nextLook = [&] {
        for (const auto& e : Events(Protocols::AccountEvent::SetTimer))
            if (e.timer.info.callback == &CLinkWatch::Look)
                watch = e.timer;
        return watch.info.callback != nullptr;
    };
    // Whether the look after `after` ms asked the server something.
    const auto look = [&](uint64_t after) {
        clock.Advance(after);
        SentSnacs();
        Fire(watch);
        bool asked = false;
        for (const std::string& snac : SentSnacs())
            asked = asked || Hex(snac.substr(0, 4)) == "00040004";
        nextLook();
        return asked;
    };
    ASSERT_TRUE(nextLook());

    clock.Advance(20000);
    Receive(session, Bytes("2a05 0200 0000"));
    EXPECT_FALSE(look(10000)) << "a busy session is asked nothing";
    EXPECT_TRUE(look(20000));
    Receive(session, Snac(4, 5, Bytes("0002 00000003 1f40 03e7 03e7 00000000")));
    EXPECT_FALSE(look(20000));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);

    // The account's own backlog is no silence: bytes it has not got to yet,
    // however long they wait, are the server speaking.
    const std::string parameters = Snac(4, 5, Bytes("0002 00000003 1f40 03e7 03e7 00000000"));
    sockets.Queue(parameters);
    EXPECT_FALSE(look(70000));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    SocketEvent(session, Sockets::SocketEvent::DataAvailable, static_cast<int>(parameters.size()));
    // A look that comes late (the account was busy) finds a silence no
    // question asked to break: it asks, and the answer has its time.
    EXPECT_TRUE(look(70000));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    Receive(session, Snac(4, 5, Bytes("0002 00000003 1f40 03e7 03e7 00000000")));
    EXPECT_FALSE(look(20000));

    // The network holds every byte from now on.
    EXPECT_TRUE(look(10000));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    look(30000);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Offline);
    EXPECT_EQ(sockets.OpenSockets(), 0);
    EXPECT_EQ(Connects(), 2u);
    clock.Advance(CRuvAccount::DefaultReconnectDelay);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    EXPECT_EQ(Connects(), 3u);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetIntendedStatus), Protocols::Online);
}

TEST_F(RuvAccountHarness, TheIconServiceConnectsOnTheRedirectAndKeepsAliveOnItsOwnTimer) {
    Sockets::CYolSocket* session = SignedOn();
    ASSERT_NE(session, nullptr);
    Events(0);
    Receive(session, Snac(1, 5, Bytes("0005000e" + Hex("127.0.0.1:5191") + "00060002abcd")));
    ASSERT_EQ(Connects(), 3u);
    EXPECT_EQ(sockets.connects[2].settings.port, 5191u);
    Sockets::CYolSocket* icons = Socket(2);
    SocketEvent(icons, Sockets::SocketEvent::ConnectResult, 0);
    Receive(icons, RuvTest::Hello());
    Receive(icons, Snac(1, 3, Bytes("00010010")));
    Receive(icons, Snac(1, 7, Bytes("0000")));
    // The link is ready: it has told the icon server so, and keeps alive
    // from now on.
    EXPECT_NE(Hex(sockets.TakeSent()).find("00010002"), std::string::npos);
    auto timers = Events(Protocols::AccountEvent::SetTimer);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].timer.info.callback, &CRuvAccount::IconLinkTimer);
    sockets.TakeSent();
    // Each firing sends one keep-alive on the icon connection and asks
    // for the next one.
    EXPECT_EQ(Fire(timers[0].timer), 0);
    EXPECT_EQ(Hex(sockets.TakeSent()), "2a050104" "0000");
    timers = Events(Protocols::AccountEvent::SetTimer);
    ASSERT_EQ(timers.size(), 1u);
    // Going offline ends the icon connection and its timer with it; only
    // the session says goodbye.
    SetStatus(Protocols::Offline);
    EXPECT_EQ(Hex(sockets.TakeSent().substr(0, 2)), "2a04");
    bool killed = false;
    for (const auto& kill : Events(Protocols::AccountEvent::KillTimer))
        killed = killed || kill.timerInfo.callback == &CRuvAccount::IconLinkTimer;
    EXPECT_TRUE(killed);
    // Its socket is closed, and kept until its close is told.
    EXPECT_EQ(sockets.OpenSockets(), 0);
    EXPECT_TRUE(sockets.IsValidSocket(icons));
    SocketEvent(icons, Sockets::SocketEvent::Closed, 0);
    EXPECT_FALSE(sockets.IsValidSocket(icons));
    EXPECT_EQ(Fire(timers[0].timer), 0);
    EXPECT_TRUE(sockets.TakeSent().empty());
    // No link is left: an icon frame on the old socket goes nowhere.
    Receive(icons, Snac(1, 7, Bytes("0000")));
    EXPECT_TRUE(sockets.TakeSent().empty());
}

// Sign-on settings changed under a session with its icon link: the account
// signs on again at once. Each socket of the old session is kept until its
// close is told, so the new login's socket, made at once and where the
// allocator likes (the handle destroyed last), is never at the address of
// one whose close is still on its way, and never takes that close for a
// lost connection of its own and waits out the reconnection delay.
TEST_F(RuvAccountHarness, SignOnSettingsChangedUnderASessionWithIconsSignItOnAgainAtOnce) {
    sockets.reuseHandles = true;
    Sockets::CYolSocket* session = SignedOn();
    ASSERT_NE(session, nullptr);
    Receive(session, Snac(1, 5, Bytes("0005000e" + Hex("127.0.0.1:5191") + "00060002abcd")));
    ASSERT_EQ(Connects(), 3u);
    Sockets::CYolSocket* icons = Socket(2);
    SocketEvent(icons, Sockets::SocketEvent::ConnectResult, 0);
    Receive(icons, RuvTest::Hello());

    sockets.SetSettings(YolTest::ThroughSocks5());
    Command(Protocols::AccountCommand::ReloadSettings);
    ASSERT_EQ(Connects(), 4u);
    Sockets::CYolSocket* login = Socket(3);
    EXPECT_NE(login, icons);
    EXPECT_NE(login, session);
    // The old sockets' closes arrive after the new connect started.
    SocketEvent(icons, Sockets::SocketEvent::Closed, 0);
    SocketEvent(session, Sockets::SocketEvent::Closed, 0);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    EXPECT_EQ(sockets.OpenSockets(), 1);
    EXPECT_TRUE(sockets.IsValidSocket(login));
    ASSERT_NE(SessionSignedOn(Redirected(3)), nullptr);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
}

// A status set on a session shows at once, as on every network, in the
// status bar's cell and marked in the status menu alike, whether the server
// confirms it or not; what the server reports it then shows too.
TEST_F(RuvAccountHarness, AStatusSetOnASessionShowsAtOnceAndTheServersWordAfterIt) {
    using Protocols::Away, Protocols::Invisible, Protocols::Online;
    Sockets::CYolSocket* session = SignedOn();
    ASSERT_NE(session, nullptr);
    Events(0);
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<int> reported;
        int shown;
        const char* marked;
    } steps[] = {
        {"away asked for", [&] { SetStatus(Away); }, {Away}, Away, "Away"},
        {"then invisible, the server silent", [&] { SetStatus(Invisible); }, {Invisible}, Invisible, "Invisible"},
        {"the server confirms it",
         [&] { Receive(session, Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0100"))); }, {}, Invisible,
         "Invisible"},
        {"the server puts the account online",
         [&] { Receive(session, Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0000"))); }, {Online}, Online,
         "Online"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(Reported(), step.reported);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), step.shown);
        EXPECT_EQ(MarkedInMenu(), step.marked);
    }
}

// The server reports the account online before its list; the status it
// signs on with goes out once the list is there, and shows then, though
// the server says no more.
TEST_F(RuvAccountHarness, ALoginShowsTheStatusItSignsOnWithThoughTheServerReportedOnline) {
    ASSERT_NE(SignedOn(Protocols::Away), nullptr);
    const std::vector<int> reported = Reported();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), Protocols::Away);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Away);
    EXPECT_EQ(MarkedInMenu(), "Away");
}

// While a login is under way the menu marks the status it signs on with.
TEST_F(RuvAccountHarness, WhileConnectingTheMenuMarksTheStatusTheLoginIsFor) {
    ASSERT_NE(ToSession(Protocols::Away), nullptr);
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    EXPECT_EQ(MarkedInMenu(), "Away");
    SetStatus(Protocols::Invisible);
    EXPECT_EQ(MarkedInMenu(), "Invisible");
}

// The user chose "Visible only for contact list" in the privacy menu, kept
// in the account's settings.
TEST_F(RuvAccountHarness, AStatusSetBringsItsPrivacyModeAndItsIcon) {
    manager.SetAccountByte(kAccountId, U("Privacy status"), 5);
    Sockets::CYolSocket* session = SignedOn();
    ASSERT_NE(session, nullptr);
    sockets.TakeSent();
    Events(0);
    // Each step: the status asked for, the word the server confirms, the
    // "Auto-switch privacy status" setting, and the mode written (-1: none)
    // as the status is set; the server's word changes nothing more.
    const struct {
        Protocols::Status wanted;
        const char* word;
        unsigned char autoSwitch;
        int mode;
    } steps[] = {
        {Protocols::Invisible, "0100", 0, 3},
        // The server knows one invisible status; the user's choice decides.
        {Protocols::InvisibleForAll, "0100", 0, 2},
        {Protocols::InvisibleForAll, "0100", 0, -1},  // no change of status
        // Out of the invisible statuses, the mode the user chose.
        {Protocols::Online, "0000", 0, 5},
        {Protocols::Away, "0001", 0, -1},
        {Protocols::Invisible, "0100", 1, 3},
        // With auto-switch, every status brings its own.
        {Protocols::Online, "0000", 1, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.wanted) + " " + step.word);
        manager.SetAccountByte(kAccountId, U("Auto-switch privacy status"), step.autoSwitch);
        SetStatus(step.wanted);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), step.wanted);
        EXPECT_EQ(SentModes(), step.mode < 0 ? std::vector<int>{} : std::vector<int>{step.mode});
        Receive(session, Snac(1, 0x0F, Bytes(std::string("0137 0000 0001 00060004 0000") + step.word)));
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), step.wanted);
        EXPECT_TRUE(SentModes().empty());
        // The status bar's privacy icon follows the mode.
        const auto icons = Events(Protocols::AccountEvent::SetStatusIcon);
        ASSERT_EQ(icons.size(), step.mode < 0 ? 0u : 1u);
        if (step.mode > 0) {
            EXPECT_EQ(icons[0].iconIndex, 1);
            ASSERT_EQ(icons[0].icon.Count(), 1);
            EXPECT_EQ(icons[0].icon[0], RuvPlugin::ImageId(RuvPrivacy::ModeImage(step.mode)));
        }
    }
}

TEST_F(RuvAccountHarness, AnInvisibleStatusConfirmedBeforeTheListWaitsForItsActivation) {
    Sockets::CYolSocket* session = AtTheList(Protocols::Invisible);
    ASSERT_NE(session, nullptr);
    sockets.TakeSent();
    Events(0);
    Receive(session, Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0100")));
    EXPECT_TRUE(SentModes().empty());
    const auto icons = Events(Protocols::AccountEvent::SetStatusIcon);
    ASSERT_EQ(icons.size(), 1u);
    ASSERT_EQ(icons[0].icon.Count(), 1);
    EXPECT_EQ(icons[0].icon[0], RuvPlugin::ImageId(RuvPrivacy::ModeImage(3)));
    // The server's list holds the mode of the last session; the one the
    // status brought replaces it, in the list's own record, now mirrored.
    Receive(session, Snac(0x13, 6, Bytes("00 0001" "0000 0000 0009 0004 0005 00ca000104" "00000000")));
    std::vector<std::string> records;
    EXPECT_EQ(SentModes(&records), std::vector<int>{3});
    EXPECT_EQ(records, std::vector<std::string>{"00130009 0009"});
}

// A status chosen once the activation has gone but before the server said
// a word of it goes out at once: the status the login signed on with is
// not left in force while the user chose another.
TEST_F(RuvAccountHarness, AStatusChosenAfterTheActivationGoesOutBeforeTheServersWord) {
    Sockets::CYolSocket* session = AtTheList(Protocols::Invisible);
    ASSERT_NE(session, nullptr);
    Receive(session, Snac(0x13, 6, Bytes("00 0000 00000000")));
    EXPECT_EQ(SentWords(), std::vector<std::string>{"0100"});
    ASSERT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Connecting);
    SetStatus(Protocols::Online);
    EXPECT_EQ(SentWords(), std::vector<std::string>{"0000"});
    // The server's word on the first signs on with the second, which is on
    // its way; the word on the second then only repeats it.
    Events(0);
    Receive(session, Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0100")));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    Receive(session, Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0000")));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    EXPECT_EQ(Reported(), std::vector<int>{Protocols::Online});
    EXPECT_EQ(MarkedInMenu(), "Online");
}

// The server reports each word back, late: the report of an older word
// while a newer one is on its way neither shows the status the user left
// nor moves the privacy mode after it; the report of the newest only
// repeats it.
TEST_F(RuvAccountHarness, TheLateEchoOfAnOlderStatusWordChangesNothing) {
    manager.SetAccountByte(kAccountId, U("Privacy status"), 5);
    Sockets::CYolSocket* session = SignedOn();
    ASSERT_NE(session, nullptr);
    sockets.TakeSent();
    SetStatus(Protocols::InvisibleForAll);
    SetStatus(Protocols::Online);
    EXPECT_EQ(SentModes(), (std::vector<int>{2, 5}));
    Events(0);
    Receive(session, Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0100")));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    EXPECT_TRUE(SentModes().empty());
    Receive(session, Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0000")));
    EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Online);
    EXPECT_TRUE(SentModes().empty());
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(MarkedInMenu(), "Online");
}

}  // namespace
