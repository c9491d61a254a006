// The login against the recording sink: every step of the way from the
// login server's greeting to the activated session, frames that arrive in
// the wrong state, and the ways a server ends a connection.

#include "ProtocolRecords.h"
#include "RuvListTestSupport.h"
#include "RuvLogin.h"
#include "RuvPackets.h"
#include "RuvTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RuvTest::Bytes;
using RuvTest::Flap;
using RuvTest::Hex;
using RuvTest::Snac;

// Each owner callback is recorded as one line of text, so tests compare whole sequences of what
// the login asked for.
class RecordingOwner final : public MRuvLoginOwner {
public:
    const CRuvSettings& LoginSettings() const override { return settings; }
    // The result drives the retry case: when it is false, the login ends the connection with a
    // reconnect.
    bool OpenSession(const CYolString& host, unsigned int port) override {
        log.push_back("session " + host.ToUtf8() + ":" + std::to_string(port));
        return sessionOpens;
    }
    // The reconnect flag is appended to the line, giving entries such as "end 134 reconnect".
    void EndConnection(int stringId, bool reconnect) override {
        log.push_back("end " + std::to_string(stringId) + (reconnect ? " reconnect" : ""));
    }
    // The reported status is also kept as confirmed, which the fixture's RuvOwnStatus reads back
    // as the confirmed status.
    void OwnStatusReported(int status) override {
        confirmed = status;
        log.push_back("status " + std::to_string(status));
    }
    void SessionActivated() override { log.push_back("activated"); }
    // std::exchange hands back the log and leaves an empty one, so each call returns only what
    // happened since the previous call.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    CRuvSettings settings;
    std::vector<std::string> log;
    bool sessionOpens = true;
    int confirmed = 1;
};

// Members are initialised in declaration order: own needs sink, status and owner, and login needs
// own, so these declarations must keep their order.
class RuvLoginFlow : public ::testing::Test {
protected:
    // Through the account's route table, as the account routes: by
    // whether the login has established the session.
    void Receive(std::string_view frame) {
        // The flag that routes a frame comes from the login's own state. In this fixture session
        // stays null, so session frames reach no session.
        RouteRuvFrame({.login = &login, .session = session}, login.State() == RuvLogin::LoginState::Established,
                      frame);
    }
    void SetUp() override {
        owner.settings.login = CYolString(u"7");
        std::string digest = Bytes("5ebe2294ecd0e0f08eab7690d2a6ee69");
        std::copy(digest.begin(), digest.end(), owner.settings.passwordDigest.begin());
        // Online is the status wanted before login. One test asks for AtHome instead, so the
        // wanted status differs from the confirmed one at activation.
        status.Ask(Protocols::Online);
    }
    // Runs the login up to the state that waits for the server's list.
    void UpToList() {
        login.Begin();
        Receive(RuvTest::Hello());
        Receive(Snac(0x17, 7, Bytes("0004 4b455931")));
        // The bytes after the address are the ones the session hello sends back, as the first test
        // shows.
        Receive(Snac(0x17, 3, Bytes("00010001370005000f" + Hex("127.0.0.1:15190") + "00060002abcd")));
        // The test calls BeginSession itself, once OpenSession has been logged, in the account's
        // place.
        login.BeginSession();
        Receive(RuvTest::Hello());
        Receive(Snac(1, 3, Bytes("00010013")));
        Receive(Snac(1, 0x18, Bytes("00010004")));
        Receive(Snac(1, 7, Bytes("0001 0001" + std::string(64, '0') + "00 0001 0000")));
        ASSERT_EQ(login.State(), RuvLogin::LoginState::List);
        sink.Take();
        owner.Take();
    }

    RuvTest::RecordingPacketSink sink;
    RecordingOwner owner;
    Protocols::CAccountStatus status{[](Protocols::Status) {}};
    // The first getter reads owner.confirmed, so a status report made through the owner changes
    // what RuvOwnStatus takes as confirmed.
    RuvOwnStatus own{sink, status, {[this] { return owner.confirmed; }, [] { return true; }, {}}};
    RuvLogin login{sink, owner, own};
    RuvSession* session = nullptr;
};

TEST_F(RuvLoginFlow, LoginServerExchangeLeadsToTheSessionServer) {
    login.Begin();
    Receive(RuvTest::Hello());
    EXPECT_EQ(login.State(), RuvLogin::LoginState::Key);
    // restarts is 1 after the login server's greeting and 2 after the session server's.
    EXPECT_EQ(sink.restarts, 1);
    auto frames = sink.Take();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Hex(frames[0]), "2a010001000c000000018003000400100000");
    EXPECT_EQ(Hex(frames[1]), "2a020002000f00170006000000000000" "0001000137");

    Receive(Snac(0x17, 7, Bytes("0004 4b455931")));
    frames = sink.Take();
    ASSERT_EQ(frames.size(), 1u);
    // The first 16 bytes are the 6-byte FLAP header and the 10-byte SNAC header. The 25 bytes
    // after them are compared.
    EXPECT_EQ(Hex(frames[0].substr(16, 25)), "0001000137" "00250010f804b2917c7dbfc395e66bd3ceb46e56");

    Receive(Snac(0x17, 3, Bytes("00010001370005000f" + Hex("127.0.0.1:15190") + "00060002abcd")));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"session 127.0.0.1:15190"}));
    EXPECT_EQ(login.State(), RuvLogin::LoginState::SessionHello);

    Receive(RuvTest::Hello());
    frames = sink.Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Hex(frames[0]), "2a010001000a" "00000001" "00060002abcd");
    EXPECT_EQ(sink.restarts, 2);
    EXPECT_FALSE(login.Reply().HasSession());
}

TEST_F(RuvLoginFlow, ServiceFamilyOpensEveryServiceInOrder) {
    login.Begin();
    Receive(RuvTest::Hello());
    Receive(Snac(0x17, 7, Bytes("0000")));
    Receive(Snac(0x17, 3, Bytes("00050006" + Hex("h:5190") + "00060001ff")));
    login.BeginSession();
    Receive(RuvTest::Hello());
    sink.Take();
    Receive(Snac(1, 3, Bytes("00010013 0002")));
    Receive(Snac(1, 0x18, Bytes("00010004")));
    Receive(Snac(1, 7, Bytes("0002 0001" + std::string(64, '0') + "00 0002" + std::string(64, '0') +
                                   "00 0001 0000 0005 0001 00040006")));
    // The order of the SNACs sent after 01/07 is checked in full, not just the set of kinds.
    EXPECT_EQ(sink.TakeKinds(), (std::vector<std::string>{"01/17", "01/06", "01/08", "01/0e", "13/02", "13/04",
                                                           "02/02", "03/02", "04/04", "09/02"}));
    EXPECT_EQ(login.State(), RuvLogin::LoginState::List);
}

TEST_F(RuvLoginFlow, TheFirstCompleteListActivatesTheSessionOnce) {
    UpToList();
    // Own information may come before the list: it confirms the status
    // without activating anything, nor does it keep the activation from
    // setting the status (whose packet carries the direct-connection block).
    Receive(Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0000")));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"status 2"}));
    // A list part with more to come sends nothing; only the final part, which carries the change
    // time, activates the session.
    Receive(Snac(0x13, 6, Bytes("00 0000"), 0x0001));
    EXPECT_TRUE(sink.Take().empty());
    Receive(Snac(0x13, 6, Bytes("00 0000 00000000")));
    EXPECT_EQ(sink.TakeKinds(),
              (std::vector<std::string>{"02/04", "04/02", "01/1e", "01/02", "13/07", "01/11", "04/10"}));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"activated"}));
    EXPECT_EQ(login.State(), RuvLogin::LoginState::Established);
    // A second complete list sends nothing, so activation happens only once.
    Receive(Snac(0x13, 6, Bytes("00 0000 00000000")));
    EXPECT_TRUE(sink.Take().empty());
}

TEST_F(RuvLoginFlow, ActivationSetsAWantedStatusThatDiffersFromTheConfirmedOne) {
    UpToList();
    status.Ask(Protocols::AtHome);
    Receive(Snac(0x13, 6, Bytes("00 0000 00000000")));
    // Compared with the plain activation, one more 02/04 follows the 01/1E.
    EXPECT_EQ(sink.TakeKinds(),
              (std::vector<std::string>{"02/04", "04/02", "01/1e", "02/04", "01/02", "13/07", "01/11", "04/10"}));
}

TEST_F(RuvLoginFlow, FramesOutOfTurnAreDropped) {
    login.Begin();
    // Nothing is taken from the login server's greeting yet, so each of these arrives out of turn.
    const std::string outOfTurn[] = {
        Snac(0x17, 7, Bytes("0004 4b455931")), Snac(1, 3, Bytes("0001")), Snac(0x13, 6, Bytes("00 0000 00000000")),
        Snac(1, 0x0F, Bytes("0137 0000 0001 00060004 0000 0000")), Flap(1, Bytes("00000002")),
    };
    for (const std::string& frame : outOfTurn)
        Receive(frame);
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_TRUE(owner.Take().empty());
    EXPECT_EQ(login.State(), RuvLogin::LoginState::LoginHello);
}

TEST_F(RuvLoginFlow, ServersEndConnectionsWithOrWithoutAReconnection) {
    struct Case {
        const char* name;
        RuvLogin::LoginState from;
        std::string frame;
        std::string logged;  // "" when nothing ends
    } cases[] = {
        {"login error", RuvLogin::LoginState::Reply, Snac(0x17, 3, Bytes("00080002 0005")), "end 115"},
        {"login rate limit", RuvLogin::LoginState::Reply, Snac(0x17, 3, Bytes("00080002 0018")), "end 134 reconnect"},
        {"accepted without address", RuvLogin::LoginState::Reply, Snac(0x17, 3, Bytes("00060001 ff")), "end 113"},
        {"close with error", RuvLogin::LoginState::List, Flap(4, Bytes("00080002 001d")), "end 139 reconnect"},
        {"close, used elsewhere", RuvLogin::LoginState::Established, Flap(4, Bytes("00090002 0001")), "end 143"},
        {"close, other reason", RuvLogin::LoginState::Established, Flap(4, Bytes("00090002 0002")), "end 144"},
        {"plain close", RuvLogin::LoginState::Reply, Flap(4, {}), ""},
        {"server pause", RuvLogin::LoginState::Established, Snac(1, 0x0B, {}), "end 104 reconnect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpToList();
        // Stop runs before each case, so whatever the previous case left, the next run starts from
        // the beginning.
        login.Stop();
        if (c.from == RuvLogin::LoginState::Reply) {
            login.Begin();
            Receive(RuvTest::Hello());
            Receive(Snac(0x17, 7, Bytes("0000")));
        } else {
            UpToList();
            if (c.from == RuvLogin::LoginState::Established)
                Receive(Snac(0x13, 6, Bytes("00 0000 00000000")));
        }
        // Clearing the log first means only what the case's frame causes is compared.
        owner.Take();
        Receive(c.frame);
        auto log = owner.Take();
        // Only the first logged line is compared. "plain close" expects no line at all, so no end.
        EXPECT_EQ(log.empty() ? std::string() : log.front(), c.logged);
        if (!c.logged.empty()) {
            EXPECT_EQ(login.State(), RuvLogin::LoginState::Idle);
        }
    }
}

TEST_F(RuvLoginFlow, AFailedSessionConnectIsRetried) {
    owner.sessionOpens = false;
    login.Begin();
    Receive(RuvTest::Hello());
    Receive(Snac(0x17, 7, Bytes("0000")));
    owner.Take();
    Receive(Snac(0x17, 3, Bytes("00050006" + Hex("h:5190") + "00060001ff")));
    // A refused OpenSession ends the connection with reconnect and string id 0, and the login
    // returns to Idle.
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"session h:5190", "end 0 reconnect"}));
    EXPECT_EQ(login.State(), RuvLogin::LoginState::Idle);
}

// The account is told of each word that goes, and only then: it shows the
// status at once.
TEST(RuvOwnStatus, StatusWordAndCapabilitiesFollowTheStatusBeingSet) {
    RuvTest::RecordingPacketSink sink;
    int confirmed = Protocols::Online;
    std::vector<int> told;
    Protocols::CAccountStatus status{[](Protocols::Status) {}};
    RuvOwnStatus own(sink, status,
                     {[&] { return confirmed; }, [] { return false; }, [&](int value) { told.push_back(value); }});
    struct Case {
        int from;
        int to;
        std::vector<std::string> sent;
        std::string word;  // the status word of the 01/1E sent
    } cases[] = {
        {Protocols::Online, Protocols::AtHome, {"01/1e", "02/04"}, "0000"},
        {Protocols::AtHome, Protocols::Online, {"01/1e", "02/04"}, "0000"},
        {Protocols::Online, Protocols::Lunch, {"01/1e", "02/04"}, "0001"},
        {Protocols::Online, Protocols::Away, {"01/1e"}, "0001"},
        {Protocols::Away, Protocols::Away, {}, ""},
        {Protocols::Online, Protocols::InvisibleForAll, {"01/1e"}, "0100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // Setting confirmed per case makes each case start from its own status, independent of the
        // case before it.
        confirmed = c.from;
        told.clear();
        own.SetOnlineStatus(c.to);
        EXPECT_EQ(status.Asked(), c.to);
        // The account is told the new status only when a 01/1E goes out; Away to Away sends
        // nothing and tells nothing.
        EXPECT_EQ(told, c.word.empty() ? std::vector<int>{} : std::vector<int>{c.to});
        // The frames are copied before TakeKinds empties the sink.
        auto frames = sink.frames;
        EXPECT_EQ(sink.TakeKinds(), c.sent);
        if (!c.word.empty()) {
            // After the 16 header bytes comes a TLV of type 6 and length 4, followed by its value.
            EXPECT_EQ(Hex(frames[0].substr(16, 8)), "00060004" "1000" + c.word);
        }
        if (c.sent.size() == 2) {
            // The capability of the status being set, none for online.
            const bool mood = c.to != Protocols::Online;
            // The frame is 6 header bytes plus 126, plus 16 for a mood capability: 148 bytes for
            // AtHome or Lunch, 132 for Online.
            EXPECT_EQ(frames[1].size(), 6u + 126u + (mood ? 16u : 0u));
        }
    }
}

// The session wired beside the login, as the account wires them.
class RuvLoginBesideSession : public RuvLoginFlow {
protected:
    // The derived constructor runs after rig exists, so pointing session at it now lets Receive
    // route session frames to it.
    RuvLoginBesideSession() { session = &rig.session; }

    // A plain message from `sender`.
    static std::string Message(const std::string& sender, const std::string& text) {
        OscarWriter fragment;
        // The length text.size() + 4 counts the two zero words written after it as well as the
        // text.
        fragment.Bytes(Bytes("0501 0001 01 0101")).U16(static_cast<uint16_t>(text.size() + 4)).U16(0).U16(0);
        fragment.Bytes(text);
        OscarWriter out;
        out.U32(1).U32(2).U16(1).ByteString(sender).U16(0).U16(1).Tlv(0x0006, Bytes("00000000"));
        out.Tlv(0x0002, fragment.Data());
        return Snac(4, 7, out.Data());
    }

    RuvTest::SessionRig rig;
};

TEST_F(RuvLoginBesideSession, SessionFramesWaitForTheActivationAndLoginFramesEndWithIt) {
    const std::string list = RuvTest::ListFrame({{"G", 7, 0, 1, {}}, {"100300", 7, 1, 0, {}}});
    // A first sign-on leaves the contact in the list; the next login runs
    // up to the list again.
    UpToList();
    // The first sign-on completes on this list. UpToList then runs a second login back to the list
    // state.
    Receive(list);
    UpToList();
    rig.model.Take();
    rig.sink.Take();
    // A contact's message while the services are still being opened
    // reaches nobody, and nothing answers it.
    Receive(Message("100300", "early"));
    EXPECT_TRUE(rig.model.messages.empty());
    EXPECT_TRUE(rig.sink.Take().empty());

    Receive(list);
    ASSERT_EQ(login.State(), RuvLogin::LoginState::Established);
    // The session reads established through the rig's getter, so it is set here by hand, as the
    // account would set it.
    rig.established = true;
    sink.Take();
    rig.sink.Take();
    owner.Take();
    // Once it runs, the login's frames change nothing.
    const std::string loginFrames[] = {
        RuvTest::Hello(),
        Snac(0x17, 7, Bytes("0004 4b455931")),
        Snac(0x17, 3, Bytes("00010001370005000f" + Hex("127.0.0.1:15190") + "00060002abcd")),
        Snac(1, 3, Bytes("00010013")),
        Snac(1, 0x18, Bytes("00010004")),
        Snac(1, 7, Bytes("0001 0001" + std::string(64, '0') + "00 0001 0000")),
    };
    // With the login Established, these frames go to the session route. The checks below show they
    // change no state and send nothing.
    for (const std::string& frame : loginFrames)
        Receive(frame);
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_TRUE(rig.sink.Take().empty());
    EXPECT_TRUE(owner.Take().empty());
    EXPECT_EQ(login.State(), RuvLogin::LoginState::Established);
    // The same message now is delivered.
    Receive(Message("100300", "on time"));
    ASSERT_EQ(rig.model.messages.size(), 1u);
    EXPECT_EQ(rig.model.messages[0].text.ToUtf8(), "on time");
}

}  // namespace
