// The byte layer of an account: connecting, the sign-on's time-out, the
// receive buffer feeding the parser, the send path and stream compression.

#include "ServerNoise.h"
#include "WatchedClock.h"
#include "XmppAccountHarness.h"
#include "XmppCompression.h"
#include "XmppConnection.h"
#include "XmppTestZlib.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace XmppTest;

namespace {

// What the connection reads, as lines; a "success" ends the stream from
// inside its delivery, as the login does, and a "stream:error" drops the
// connection, as a conflict does.
class StreamLog final : public MXmppStreamReader {
public:
    void OnStreamHeader(const XmlNode& header) override {
        const CYolString* id = header.GetAttr("id");
        lines.push_back("header " + (id ? id->ToUtf8() : std::string()));
    }
    void OnStanza(const XmlNode& element) override {
        // Either ending frees the element.
        const std::string name = element.Name();
        lines.push_back(name);
        if (name == "success")
            connection->ResetStream();
        if (name == "stream:error")
            connection->Drop();
    }
    size_t StanzaAllowance(const XmlNode& start) override { return start.GetAttr("roster") ? 4 << 20 : 0; }
    void OnStanzaDropped(const XmlNode& element, uint64_t bytes, size_t limit) override {
        lines.push_back("dropped " + element.Name() + " " + std::to_string(bytes) + " > " + std::to_string(limit));
    }

    XmppConnection* connection = nullptr;
    std::vector<std::string> lines;
};

// The connection alone on the recording sockets, connected: no account, no
// threads.
struct ConnectedAlone {
    ConnectedAlone() {
        log.connection = &connection;
        EXPECT_EQ(connection.Open(7, U("example.org"), 5222, false), 0);
        connection.OnConnected();
    }
    // The input in data events of `piece` bytes each.
    void Arrive(const std::string& input, size_t piece) {
        for (size_t at = 0; at < input.size(); at += piece) {
            const std::string part = input.substr(at, piece);
            sockets.Queue(part);
            ASSERT_EQ(connection.OnData(static_cast<int>(part.size())), XmppConnection::ReadResult::Ok);
        }
    }

    RecordingSockets sockets;
    StreamLog log;
    XmppConnection connection{log, [this] { return &sockets; }};
};

TEST(XmppConnectionAlone, StreamEndedDuringADeliveryHandsTheRestToTheNewStreamWhateverTheSplit) {
    const std::string input = "<stream:stream id='s1'><success/><stream:stream id='s2'><stream:features/>";
    for (size_t piece : {size_t{1}, size_t{5}, input.size()}) {
        SCOPED_TRACE(piece);
        ConnectedAlone alone;
        alone.Arrive(input, piece);
        EXPECT_EQ(alone.log.lines,
                  (std::vector<std::string>{"header s1", "success", "header s2", "stream:features"}));
    }
}

// Once the reader has dropped the connection, nothing more of the old
// stream reaches it: a presence behind the error that ended the session
// would otherwise show a contact online on an account gone offline.
TEST(XmppConnectionAlone, NothingAfterTheStanzaThatDroppedTheConnectionIsDelivered) {
    ConnectedAlone alone;
    alone.Arrive("<stream:stream id='s1'><stream:error><conflict/></stream:error><presence from='bob@example.org/pc'/>",
                 1024);
    EXPECT_EQ(alone.log.lines, (std::vector<std::string>{"header s1", "stream:error"}));
    EXPECT_FALSE(alone.connection.IsOpen());
}

// The reader decides, by its start tag, which stanza may outgrow the usual
// limit; the one that may not is dropped and reported with its size, and
// the receive buffer stays within its cap throughout.
TEST(XmppConnectionAlone, OnlyTheStanzaTheReaderAllowsMayOutgrowTheUsualLimit) {
    const std::string filler(2 << 20, 'x');
    const std::string allowed = "<iq roster='1'><query><item>" + filler + "</item></query></iq>";
    const std::string refused = "<message><body>" + filler + "</body></message>";
    ConnectedAlone alone;
    alone.Arrive("<stream:stream id='s1'>" + allowed + refused + "<presence/>", 64 * 1024);
    const std::string dropped = "dropped message " + std::to_string(refused.size()) + " > " +
                                std::to_string(XmlParserLimits().maxStanzaBytes);
    EXPECT_EQ(alone.log.lines, (std::vector<std::string>{"header s1", "iq", dropped, "presence"}));
}

class XmppConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetValue("SrvLogName", "alice@example.org");
        h.Init();
    }
    // A ping from a contact; the account answers it with a result.
    static std::string Ping(const std::string& id) {
        return "<iq type='get' id='" + id + "' from='bob@example.org/pc'><ping xmlns='urn:xmpp:ping'/></iq>";
    }
    XmppAccountHarness h;
};

TEST_F(XmppConnectionTest, ConnectUsesTheAccountHostAndReportsConnecting) {
    h.SetValue("SrvSpecString2", "xmpp.example.org");
    h.SetDword("SrvSpecDword2", 5223);
    h.SetByte("SrvSpecBool1", 1);
    h.Command(Protocols::AccountCommand::ReloadSettings);
    h.SetStatus(Protocols::Away);
    ASSERT_EQ(h.sockets.connects.size(), 1u);
    EXPECT_EQ(h.sockets.connects[0].settings.host.ToUtf8(), "xmpp.example.org");
    EXPECT_EQ(h.sockets.connects[0].settings.port, 5223u);
    EXPECT_EQ(h.sockets.connects[0].settings.secure, 1u);
    auto changes = h.Events(Protocols::AccountEvent::StatusChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].status.status, Protocols::Connecting);
    EXPECT_EQ(changes[0].account, XmppAccountHarness::kAccountId);
    // Connecting reads as connecting, whatever was asked for.
    EXPECT_EQ(h.GetStatus(), Protocols::Connecting);
}

TEST_F(XmppConnectionTest, ConnectFailuresLeaveTheAccountOffline) {
    h.sockets.connectResult = -7;
    h.SetStatus(Protocols::Online);
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    EXPECT_TRUE(h.Events().empty());
    h.sockets.connectResult = 0;
    h.sockets.failCreate = true;
    h.SetStatus(Protocols::Online);
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    EXPECT_TRUE(h.Events().empty());
}

TEST_F(XmppConnectionTest, FailedConnectResultReconnectsUnlessItIsMinus3) {
    struct Case {
        int code;
        bool reconnects;
    } cases[] = {{-3, false}, {-1, true}, {10061, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        h.SetStatus(Protocols::Online);
        h.Connected(c.code);
        EXPECT_EQ(h.GetStatus(), Protocols::Offline);
        EXPECT_EQ(h.ReconnectPending(), c.reconnects);
        EXPECT_EQ(h.sockets.OpenSockets(), 0);
        h.SetStatus(Protocols::Offline);  // cancels the wait
        EXPECT_FALSE(h.ReconnectPending());
    }
}

TEST_F(XmppConnectionTest, OnceSignedInTheSignOnTimeOutIsStoppedAndALateOneChangesNothing) {
    ASSERT_EQ(h.GoOnline(), Protocols::Online);
    bool stopped = false;
    for (const AccountEventRecord& e : h.Events(Protocols::AccountEvent::KillTimer))
        stopped = stopped || e.timerInfo.callback == &CJabberAccount::SignOnTimedOut;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(CJabberAccount::SignOnTimedOut(h.account), 0u);
    EXPECT_EQ(h.GetStatus(), Protocols::Online);
    EXPECT_TRUE(h.Events(Protocols::AccountEvent::ShowText).empty());
}

// The sign-on's time-out measures the server's silence, not the sign-on's
// length: a login whose server answers each step 25 s on goes on past 30 s,
// and one the server then leaves silent for 30 s is given up with a text.
TEST_F(XmppConnectionTest, ASignOnIsGivenUpAfterThirtySecondsOfSilenceNotOfLength) {
    WatchedClock clock;
    const auto signOnTimer = [&] {
        Protocols::TimerRequest latest{};
        for (const AccountEventRecord& set : h.Events(Protocols::AccountEvent::SetTimer))
            if (set.timer.info.callback == &CJabberAccount::SignOnTimedOut)
                latest = set.timer;
        return latest;
    };
    h.SetStatus(Protocols::Online);
    h.Connected();
    const Protocols::TimerRequest first = signOnTimer();
    ASSERT_NE(first.info.callback, nullptr);

    clock.Advance(25000);
    h.Receive(XmppAccountHarness::kServerHeader);
    clock.Advance(10000);
    h.FireTimer(first);
    EXPECT_EQ(h.GetStatus(), Protocols::Connecting);
    // It waits for the rest of the silence it allows.
    const Protocols::TimerRequest second = signOnTimer();
    ASSERT_NE(second.info.callback, nullptr);

    clock.Advance(20000);
    h.FireTimer(second);
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    std::vector<std::string> texts;
    for (const AccountEventRecord& shown : h.Events(Protocols::AccountEvent::ShowText))
        texts.push_back(shown.text.ToUtf8());
    EXPECT_EQ(texts, std::vector<std::string>{"The server does not answer"});
}

TEST_F(XmppConnectionTest, ConnectedSendsTheStreamHeader) {
    h.SetStatus(Protocols::Online);
    h.Connected();
    std::string sent = h.TakeSent();
    EXPECT_EQ(sent.rfind("<?xml version='1.0' encoding='UTF-8'?><stream:stream", 0), 0u) << sent;
    EXPECT_NE(sent.find("to='example.org'"), std::string::npos) << sent;
}

TEST_F(XmppConnectionTest, DataWhileOfflineIsIgnored) {
    h.SetStatus(Protocols::Online);
    h.SetStatus(Protocols::Offline);
    h.sockets.Queue(Ping("p1"));
    h.SocketEvent(Sockets::SocketEvent::DataAvailable, new CEventArg_Data<int>(10));
    EXPECT_EQ(h.TakeSent(), "");
}

TEST_F(XmppConnectionTest, StanzaSplitAtEveryByteIsHandledOnceWhenComplete) {
    ASSERT_EQ(h.GoOnline(), Protocols::Online);
    std::string ping = Ping("p1");
    h.ReceiveInPieces(ping.substr(0, ping.size() - 1), 1);
    EXPECT_EQ(h.TakeSent(), "");
    h.Receive(ping.substr(ping.size() - 1) + Ping("p2"));
    std::string sent = h.TakeSent();
    EXPECT_NE(sent.find("id='p1'"), std::string::npos) << sent;
    EXPECT_NE(sent.find("id='p2'"), std::string::npos) << sent;
}

TEST_F(XmppConnectionTest, StanzaLargerThanTheBufferGrowsItUntilItFits) {
    ASSERT_EQ(h.GoOnline(), Protocols::Online);
    std::string id(20000, 'x');
    h.ReceiveInPieces(Ping(id), 1500);
    EXPECT_NE(h.TakeSent().find("id='" + id + "'"), std::string::npos);
}

TEST_F(XmppConnectionTest, EachDataEventReadsOnlyTheBytesItAnnounced) {
    ASSERT_EQ(h.GoOnline(), Protocols::Online);
    // The second chunk is the one a flood keeps adding to: until its own
    // event comes, the account leaves it queued and other events go first.
    std::string first = Ping("p1") + Ping(std::string(5000, 'x'));
    std::string second = Ping("p2");
    h.sockets.Queue(first);
    h.sockets.Queue(second);
    h.SocketEvent(Sockets::SocketEvent::DataAvailable, new CEventArg_Data<int>(static_cast<int>(first.size())));
    std::string sent = h.TakeSent();
    EXPECT_NE(sent.find("id='p1'"), std::string::npos) << sent;
    EXPECT_NE(sent.find("id='" + std::string(5000, 'x') + "'"), std::string::npos);
    EXPECT_EQ(sent.find("id='p2'"), std::string::npos) << sent;
    EXPECT_EQ(h.sockets.Pending(), second.size());
    h.SocketEvent(Sockets::SocketEvent::DataAvailable, new CEventArg_Data<int>(static_cast<int>(second.size())));
    EXPECT_NE(h.TakeSent().find("id='p2'"), std::string::npos);
    EXPECT_EQ(h.sockets.Pending(), 0u);
}

TEST_F(XmppConnectionTest, MalformedStreamDropsTheConnection) {
    ASSERT_EQ(h.GoOnline(), Protocols::Online);
    h.Receive(std::string("<iq type='get'\0", 15));
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    EXPECT_EQ(h.sockets.OpenSockets(), 0);
    EXPECT_TRUE(h.ReconnectPending());
}

// Bytes that are no stream, from a server that is signing the account on or
// has signed it on, end the connection as a lost one does: the user hears
// it, and the account tries again with the status it had.
TEST_F(XmppConnectionTest, BytesThatAreNoStreamAreALostConnectionThatIsSaid) {
    const struct {
        const char* when;
        std::function<void()> reach;
    } cases[] = {
        {"signing on",
         [&] {
             h.SetStatus(Protocols::Away);
             h.Connected();
         }},
        {"signed on", [&] { ASSERT_EQ(h.GoOnline(Protocols::Away), Protocols::Away); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        c.reach();
        h.Events();
        h.Receive(YolTest::ServerNoise());
        EXPECT_EQ(h.GetStatus(), Protocols::Offline);
        EXPECT_EQ(h.sockets.OpenSockets(), 0);
        EXPECT_EQ(h.GetIntendedStatus(), Protocols::Away);
        EXPECT_TRUE(h.ReconnectPending());
        std::vector<std::string> texts;
        for (const AccountEventRecord& shown : h.Events(Protocols::AccountEvent::ShowText))
            texts.push_back(shown.text.ToUtf8());
        EXPECT_EQ(texts, std::vector<std::string>{"The server sent what the program cannot read"});
        h.SetStatus(Protocols::Offline);
    }
}

// A server that takes the connection and closes it while it signs the
// account on (at once, or after its stream's header) would do so at every
// try: it is said, as one that cannot be reached is. One that closes a
// session it let in is tried again unsaid until a try fails.
TEST_F(XmppConnectionTest, AServerThatClosesWhileSigningOnIsSaid) {
    const struct {
        const char* when;
        std::function<void()> reach;
        std::vector<std::string> said;
    } cases[] = {
        {"at once",
         [&] {
             h.SetStatus(Protocols::Away);
             h.Connected();
         },
         {"The server closed the connection"}},
        {"after its header",
         [&] {
             h.SetStatus(Protocols::Away);
             h.Connected();
             h.Receive(XmppAccountHarness::kServerHeader);
         },
         {"The server closed the connection"}},
        {"signed on", [&] { ASSERT_EQ(h.GoOnline(Protocols::Away), Protocols::Away); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        c.reach();
        h.Events();
        h.Closed();
        EXPECT_EQ(h.GetStatus(), Protocols::Offline);
        EXPECT_TRUE(h.ReconnectPending());
        std::vector<std::string> texts;
        for (const AccountEventRecord& shown : h.Events(Protocols::AccountEvent::ShowText))
            texts.push_back(shown.text.ToUtf8());
        EXPECT_EQ(texts, c.said);
        h.SetStatus(Protocols::Offline);
    }
}

// ------------------------------------------------------------------ compression

class XmppCompressionTest : public XmppConnectionTest {
protected:
    void SetUp() override {
        h.SetValue("SrvLogName", "alice@example.org");
        h.SetByte("Compression", 1);
        h.Init();
        h.SetStatus(Protocols::Online);
        h.Connected();
        h.Receive(std::string(XmppAccountHarness::kServerHeader) +
                  "<stream:features><compression xmlns='http://jabber.org/features/compress'>"
                  "<method>zlib</method></compression></stream:features>");
        std::string sent = h.TakeSent();
        ASSERT_NE(sent.find("<compress xmlns='http://jabber.org/protocol/compress'><method>zlib</method>"),
                  std::string::npos)
            << sent;
        h.Receive("<compressed xmlns='http://jabber.org/protocol/compress'/>");
        // The restarted stream's header is the first thing the server inflates.
        restartHeader = h.TakeSent();
        ASSERT_EQ(server.Inflate(restartHeader).rfind("<?xml version='1.0' encoding='UTF-8'?><stream:stream", 0), 0u);
    }
    ServerZlib server;
    std::string restartHeader;
};

TEST_F(XmppCompressionTest, RestartedStreamHeaderGoesOutDeflated) {
    EXPECT_EQ(restartHeader.find("<stream:stream"), std::string::npos);
}

TEST_F(XmppCompressionTest, LargeCompressedStanzaFollowedBySilenceIsHandledWhole) {
    // Compresses to far less than one read, inflates to many buffers: no
    // further data event will come for what the inflater still holds.
    std::string id(300000, 'q');
    std::string bytes = server.Deflate(std::string(XmppAccountHarness::kServerHeader) + Ping(id));
    ASSERT_LT(bytes.size(), 2048u);
    h.Receive(bytes);
    EXPECT_NE(server.Inflate(h.TakeSent()).find("id='" + id + "'"), std::string::npos);
}

TEST_F(XmppCompressionTest, SplitCompressedInputIsReassembled) {
    std::string bytes = server.Deflate(std::string(XmppAccountHarness::kServerHeader) + Ping("z1") + Ping("z2"));
    h.ReceiveInPieces(bytes, 3);
    std::string replies = server.Inflate(h.TakeSent());
    EXPECT_NE(replies.find("id='z1'"), std::string::npos) << replies;
    EXPECT_NE(replies.find("id='z2'"), std::string::npos) << replies;
}

TEST_F(XmppCompressionTest, EachDataEventInflatesAllItAnnouncedAndReadsNoFurther) {
    std::string id(300000, 'q');
    std::string first = server.Deflate(std::string(XmppAccountHarness::kServerHeader) + Ping(id));
    std::string second = server.Deflate(Ping("z2"));
    h.sockets.Queue(first);
    h.sockets.Queue(second);
    h.SocketEvent(Sockets::SocketEvent::DataAvailable, new CEventArg_Data<int>(static_cast<int>(first.size())));
    std::string replies = server.Inflate(h.TakeSent());
    EXPECT_NE(replies.find("id='" + id + "'"), std::string::npos);
    EXPECT_EQ(replies.find("id='z2'"), std::string::npos);
    EXPECT_EQ(h.sockets.Pending(), second.size());
    h.SocketEvent(Sockets::SocketEvent::DataAvailable, new CEventArg_Data<int>(static_cast<int>(second.size())));
    EXPECT_NE(server.Inflate(h.TakeSent()).find("id='z2'"), std::string::npos);
}

TEST(XmppCompression, OutputTheInflaterHoldsWhenTheInputRunsOutComesOutWithoutMoreInput) {
    // The second run is one back-reference; with the flush marker not yet
    // arrived, the input ends while the inflater still owes part of it.
    std::string text = "<x>" + std::string(1921, 'a') + "</x>" + std::string(1921, 'a');
    ServerZlib server;
    std::string bytes = server.Deflate(text);
    ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string("\0\0\xff\xff", 4));
    bytes.resize(bytes.size() - 4);
    for (size_t room : {1u, 64u, 1000u}) {
        SCOPED_TRACE(room);
        XmppCompression zlib;
        ASSERT_TRUE(zlib.Init());
        zlib.AddInput(bytes.data(), bytes.size());
        std::string out;
        std::vector<char> area(room);
        while (zlib.HasPendingOutput()) {
            size_t produced = 0;
            ASSERT_EQ(zlib.Inflate(area.data(), room, produced), XmppCompression::InflateResult::Ok);
            out.append(area.data(), produced);
        }
        EXPECT_EQ(out, text);
    }
}

TEST_F(XmppCompressionTest, InflateErrorDisconnects) {
    h.Events();
    h.Receive("\xff\xff\xff\xff not deflate at all");
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    EXPECT_EQ(h.sockets.OpenSockets(), 0);
    auto changes = h.Events(Protocols::AccountEvent::StatusChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].status.status, Protocols::Offline);
}

}  // namespace
