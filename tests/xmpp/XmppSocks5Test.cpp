// SOCKS5 bytestreams: the reply reader on every split, the stream's name,
// and both sides of a transfer against recording sockets: the receiver
// goes through the stream hosts offered until one serves, and tells the
// sender when none does.

#include "XmppFileTransferSupport.h"

#include <filesystem>

using namespace XmppTransferTest;

namespace {

using Result = XmppSocks5Reader::Result;

// Each int is narrowed to one char, so values above 127 such as 0xff still come out as that single
// byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// Feeds greeting reply and connect reply as the reads given; the last
// verdict, and the bytes left over after the connect reply.
Result ReadReplies(const std::string& bytes, const std::vector<size_t>& reads, std::string& rest) {
    // A new reader for every call, so no state is carried from one case into the next.
    XmppSocks5Reader reader;
    Result result = Result::NeedMore;
    size_t at = 0;
    // Each entry of reads is the size of one socket read; substr clips at the end of the input, so
    // a read of 100 simply takes whatever is left.
    for (size_t read : reads) {
        const std::string block = bytes.substr(at, read);
        at += block.size();
        // One read can hold the greeting reply, the connect reply and file bytes together, so the
        // same block is fed again from where Feed stopped, advancing by the count it reports in
        // used.
        for (size_t off = 0; off < block.size();) {
            size_t used = 0;
            result = reader.Feed(reinterpret_cast<const uint8_t*>(block.data()) + off, block.size() - off, used);
            off += used;
            // rest is the unconsumed tail of the current block plus every read not yet made, which
            // in a transfer would be the first file bytes.
            if (result == Result::Refused || reader.CurrentStep() == XmppSocks5Reader::Step::Done) {
                rest = block.substr(off) + bytes.substr(at);
                return result;
            }
        }
    }
    // Reads ran out before the reader finished: the last verdict, NeedMore for a truncated reply,
    // comes back and rest is left untouched.
    return result;
}

TEST(XmppSocks5Reader, ReadsRepliesByTheirLengthWhateverTheReads) {
    // The greeting reply is two bytes: version 5, then the chosen method.
    const std::string greeting = Bytes({5, 0});
    // A connect reply is version, reply code, reserved byte, address type, the address, then a
    // two-byte port; type 1 carries four address bytes, so ten bytes in all.
    const std::string ipv4 = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1f, 0x90});
    // Type 3 carries a length byte and that many name bytes: 5 + 3 + 2 = 10 bytes here.
    const std::string domain = Bytes({5, 0, 0, 3, 3}) + "abc" + Bytes({0, 0});
    // Type 4 carries sixteen address bytes: 4 + 16 + 2 = 22 bytes.
    const std::string ipv6 = Bytes({5, 0, 0, 4}) + std::string(16, '\0') + Bytes({0, 80});
    const struct {
        const char* what;
        std::string bytes;
        std::vector<size_t> reads;
        Result result;
        std::string rest;
    } cases[] = {
        {"whole, file bytes behind", greeting + ipv4 + "DATA", {100}, Result::Accepted, "DATA"},
        {"a byte at a time", greeting + domain, std::vector<size_t>(12, 1), Result::Accepted, ""},
        {"greeting and connect split anywhere", greeting + ipv6 + "x", {1, 3, 7, 20}, Result::Accepted, "x"},
        {"connect reply incomplete", greeting + domain.substr(0, 6), {100}, Result::NeedMore, ""},
        {"three-byte greeting reply: its third byte starts a bad connect reply", Bytes({5, 0, 0}) + ipv4, {3, 100},
         Result::Refused, ""},
        {"greeting refused", Bytes({5, 0xff}), {2}, Result::Refused, ""},
        {"connect refused", greeting + Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0}), {100}, Result::Refused, ""},
        {"unknown address type", greeting + Bytes({5, 0, 0, 0, 0, 0}), {100}, Result::Refused, ""},
    };
    // For the split case, reads of 1, 3, 7 and 20 total 31 against 25 bytes of input, so the last
    // read is clipped.
    for (const auto& c : cases) {
        std::string rest;
        EXPECT_EQ(ReadReplies(c.bytes, c.reads, rest), c.result) << c.what;
        // rest is only compared on acceptance; on NeedMore it is never assigned.
        if (c.result == Result::Accepted) {
            EXPECT_EQ(rest, c.rest) << c.what;
        }
    }
}

TEST(XmppSocks5Reader, TheStreamIsNamedByTheDigestOfSidAndLowerCasedBareJids) {
    const std::string request =
        XmppSocks5::ConnectRequest(U("s1"), U("ME@Example.ORG/Yol"), U("Bob@example.org/Phone"));
    // The name goes out as a domain address (type 3) of 40 characters with port 0, though the two
    // JIDs differ in case and carry resources.
    EXPECT_EQ(request, Bytes({5, 1, 0, 3, 40}) + "12f1580e5f1e006794e181644f73f0029372a9d2" + Bytes({0, 0}));
    // A JID that is only a domain comes back with its case unchanged.
    EXPECT_EQ(XmppSocks5::NormalizeJid(U("Server.Example")).ToUtf8(), "Server.Example");
}

struct IncomingSocks5 : TransferFixture {
    // The offer names both IBB and SOCKS5, and the host list gives the first host no port; only
    // the second is then connected to.
    IncomingSocks5() {
        Receive(Offer("12345678", "a.bin", "6", {kIbb, kSocks5}));
        transfers.AcceptFile(bob, U("a.bin"), U(PathOf("a.bin")));
        Receive("<iq type='set' from='bob@example.org/Phone' id='h1'><query xmlns='http://jabber.org/protocol/"
                "bytestreams' sid='12345678'><streamhost jid='near' host='10.0.0.1'/><streamhost jid='proxy.example.org' "
                "host='127.0.0.1' port='7777'/></query></iq>");
        // The setup's stanzas and reports are discarded, so each test sees only what its own steps
        // cause.
        sink.Take();
        ports.TakeReports();
    }
    void Feed(const std::string& bytes) {
        // Always socket 1, the one socket opened for the single host that has a port.
        transfers.OnSocketData(1, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

TEST_F(IncomingSocks5, ConnectsToTheFirstUsableHostAndTakesTheFileBehindTheReplies) {
    EXPECT_EQ(sockets.TakeLog(), Lines{"connect 127.0.0.1:7777"});
    // Connect result 0 is success, and the greeting goes out: version 5, one method, method 0.
    transfers.OnSocketConnected(1, 0);
    EXPECT_EQ(sockets.TakeSent(1), Bytes({5, 1, 0}));
    // The greeting reply arrives in two reads; the connect request is sent only once both bytes
    // are in.
    Feed(Bytes({5}));
    Feed(Bytes({0}));
    // Initiator is the peer, target our bound JID.
    EXPECT_EQ(sockets.TakeSent(1), Bytes({5, 1, 0, 3, 40}) + "03b0ade02b4c51d2adbb55c891817283d540db5d" + Bytes({0, 0}));
    // The connect reply and four file bytes come in one read; the reply is measured by its domain
    // length, and "file" is written rather than taken as handshake.
    Feed(Bytes({5, 0, 0, 3, 3}) + "abc" + Bytes({0, 0}) + "file");
    EXPECT_EQ(sink.Take(), Lines{"<iq type='result' to='bob@example.org/Phone' id='h1'><query xmlns='http://jabber.org/"
                                 "protocol/bytestreams'><streamhost-used jid='proxy.example.org'/></query></iq>"});
    // Two more bytes reach the offered six, which finishes the file and closes the socket.
    Feed("!!");
    EXPECT_EQ(ports.TakeReports(), (Lines{"1 a.bin 4/6 first", "1 a.bin 6/6", "2 a.bin 6/6"}));
    EXPECT_EQ(sockets.TakeLog(), Lines{"close 1"});
    EXPECT_EQ(ReadText(PathOf("a.bin")), "file!!");
}

TEST_F(IncomingSocks5, FailuresOfTheStreamEndTheTransferAndLeaveNoFile) {
    // Each failure must end the transfer and leave no a.bin; the third field is the text the user
    // is expected to be shown.
    ExpectEachFailsLeavingNothing<IncomingSocks5>({
        {"connect failed", [](IncomingSocks5& t) { t.transfers.OnSocketConnected(1, 10061); }, ""},
        {"greeting refused", [](IncomingSocks5& t) { t.transfers.OnSocketConnected(1, 0); t.Feed(Bytes({5, 0xff})); },
         "the stream host refused the connection"},
        {"a greeting of another version",
         [](IncomingSocks5& t) { t.transfers.OnSocketConnected(1, 0); t.Feed(Bytes({4, 0})); },
         "the peer's handshake could not be understood"},
        {"a connect reply of an unknown address type",
         [](IncomingSocks5& t) {
             t.transfers.OnSocketConnected(1, 0);
             // The greeting reply 5 0 is accepted, and then a connect reply with address type 9
             // follows.
             t.Feed(Bytes({5, 0, 5, 0, 0, 9}));
         },
         "the peer's handshake could not be understood"},
        {"closed in the handshake",
         [](IncomingSocks5& t) {
             t.transfers.OnSocketConnected(1, 0);
             t.transfers.OnSocketClosed(1, 0);
         },
         "the connection closed before the transfer began"},
        {"closed before the end",
         [](IncomingSocks5& t) {
             t.transfers.OnSocketConnected(1, 0);
             // Twelve handshake bytes (greeting reply, then an IPv4 connect reply) and three of
             // the six file bytes, before the close.
             t.Feed(Bytes({5, 0, 5, 0, 0, 1, 1, 2, 3, 4, 0, 0}) + "fil");
             t.transfers.OnSocketClosed(1, 0);
         },
         "the peer stopped before the end of the file"},
        {"more than offered",
         [](IncomingSocks5& t) {
             t.transfers.OnSocketConnected(1, 0);
             // Seven file bytes against an offered six.
             t.Feed(Bytes({5, 0, 5, 0, 0, 1, 1, 2, 3, 4, 0, 0}) + "file!!!");
         },
         "the peer sent more than the offered size"},
    }, "a.bin");
}

// bob offers four stream hosts for a.bin, which the user accepted.
struct IncomingThroughHosts : TransferFixture {
    IncomingThroughHosts() {
        // An offer of four bytes with SOCKS5 as the only method.
        Receive(Offer("12345678", "a.bin", "4", {kSocks5}));
        transfers.AcceptFile(bob, U("a.bin"), U(PathOf("a.bin")));
        // Listed as soon as it was accepted.
        EXPECT_EQ(ports.TakeReports(), (Lines{"0 a.bin 0/4", "1 a.bin 0/4 first"}));
        sink.Take();
        // Sockets are numbered in the order they are opened, which follows the host list: 1
        // silent, 2 late, 3 refusing, 4 the proxy.
        Receive("<iq type='set' from='bob@example.org/Phone' id='h1'><query xmlns='http://jabber.org/protocol/"
                "bytestreams' sid='12345678'><streamhost jid='silent' host='10.0.0.1' port='1'/><streamhost "
                "jid='late' host='10.0.0.2' port='2'/><streamhost jid='refusing' host='10.0.0.3' port='3'/>"
                "<streamhost jid='proxy.example.org' host='127.0.0.1' port='7777'/></query></iq>");
    }
    void Feed(int socket, const std::string& bytes) {
        transfers.OnSocketData(socket, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // The first three hosts fail: the first takes the connection and never
    // answers until the slots give it up as refused, the second does not
    // connect in time, the third refuses the greeting.
    void FirstThreeFail() {
        transfers.OnSocketConnected(1, 0);
        // A close with the timed-out code, after the connection was made.
        transfers.OnSocketClosed(1, CTransferHandshakes::kTimedOut);
        // Here the timed-out code comes as the connect result itself.
        transfers.OnSocketConnected(2, CTransferHandshakes::kTimedOut);
        transfers.OnSocketConnected(3, 0);
        Feed(3, Bytes({5, 0xff}));
    }
    // TakeLog empties the log, and rfind at position 0 keeps only the lines that start with
    // "connect ".
    Lines Connects() {
        Lines connects;
        for (const std::string& line : sockets.TakeLog())
            if (line.rfind("connect ", 0) == 0)
                connects.push_back(line);
        return connects;
    }
};

TEST_F(IncomingThroughHosts, HostsThatStaySilentConnectLateOrRefuseGiveWayToTheNext) {
    FirstThreeFail();
    // No error goes to the sender while an untried host remains.
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_EQ(Connects(), (Lines{"connect 10.0.0.1:1", "connect 10.0.0.2:2", "connect 10.0.0.3:3",
                                 "connect 127.0.0.1:7777"}));
    transfers.OnSocketConnected(4, 0);
    // Twelve handshake bytes, then exactly the four offered bytes.
    Feed(4, Bytes({5, 0, 5, 0, 0, 1, 1, 2, 3, 4, 0, 0}) + "file");
    EXPECT_EQ(sink.Take(), Lines{"<iq type='result' to='bob@example.org/Phone' id='h1'><query xmlns='http://jabber.org/"
                                 "protocol/bytestreams'><streamhost-used jid='proxy.example.org'/></query></iq>"});
    // Only the host that served is named back to the sender.
    EXPECT_EQ(sockets.answered, std::vector<int>{4});
    EXPECT_EQ(ports.TakeReports(), (Lines{"1 a.bin 4/4 first", "2 a.bin 4/4"}));
    EXPECT_EQ(ReadText(PathOf("a.bin")), "file");
}

TEST_F(IncomingThroughHosts, WhenNoHostServesTheSenderIsToldAndTheTransferEnds) {
    FirstThreeFail();
    // The last host's connect fails too, so every host has failed: the sender gets item-not-found
    // and the session is gone.
    transfers.OnSocketConnected(4, 10061);
    EXPECT_EQ(sink.Take(), Lines{"<iq type='error' to='bob@example.org/Phone' id='h1'><error type='cancel'>"
                                 "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"});
    EXPECT_EQ(ports.TakeReports(), Lines{"4 a.bin 0/4"});
    EXPECT_TRUE(sockets.answered.empty());
    EXPECT_EQ(transfers.SessionCount(), 0u);
}

// Our offer of a.bin over a SOCKS5 stream through the proxy.
struct OutgoingSocks5 : TransferFixture {
    // Offers `content` and answers every step up to the proxy's activation,
    // which hands the first chunk over.
    void Activated(const std::string& content) {
        ports.proxy = "proxy.example.org";
        transfers.SendFile(bob, U(Put("a.bin", content)));
        // The offer is the first stanza sent.
        const std::string offer = sink.Take().at(0);
        // The sid is the id attribute that follows "<si ", not the iq's own id; adding 5 skips "
        // id='", and the substr takes the sid as eight characters.
        const size_t sidAt = offer.find(" id='", offer.find("<si ")) + 5;
        const std::string sid = offer.substr(sidAt, 8);
        // The peer picks SOCKS5 in a submitted form.
        Answer(1, "<iq type='result' from='bob@example.org' id='yol_1'><si xmlns='http://jabber.org/protocol/si'><feature "
                  "xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' type='submit'><field "
                  "var='stream-method'><value>" + std::string(kSocks5) + "</value></field></x></feature></si></iq>");
        // With a proxy configured, the sender first asks the proxy for its stream host.
        EXPECT_EQ(sink.Take(), Lines{"<iq type='get' to='proxy.example.org' id='yol_2'><query "
                                     "xmlns='http://jabber.org/protocol/bytestreams'/></iq>"});
        // The host the proxy names is offered to the peer under the same sid.
        Answer(2, "<iq type='result' from='proxy.example.org' id='yol_2'><query xmlns='http://jabber.org/protocol/"
                  "bytestreams'><streamhost jid='proxy.example.org' host='127.0.0.1' port='7777'/></query></iq>");
        EXPECT_EQ(sink.Take(), Lines{"<iq type='set' to='bob@example.org' id='yol_3'><query xmlns='http://jabber.org/"
                                     "protocol/bytestreams' sid='" + sid + "'><streamhost jid='proxy.example.org' "
                                     "host='127.0.0.1' port='7777'/></query></iq>"});
        // The peer's acceptance opens the connection to the proxy.
        Answer(3, "<iq type='result' from='bob@example.org' id='yol_3'/>");
        EXPECT_EQ(sockets.TakeLog(), Lines{"connect 127.0.0.1:7777"});
        transfers.OnSocketConnected(1, 0);
        const std::string greetingReply = Bytes({5, 0});
        transfers.OnSocketData(1, reinterpret_cast<const uint8_t*>(greetingReply.data()), greetingReply.size());
        // We initiate: our bound JID first.
        const std::string expectedName = XmppSocks5::ConnectRequest(U(sid), U("me@example.org/Yol"), U("bob@example.org"));
        // The greeting was sent on connect and not yet taken, so it precedes the connect request
        // here.
        EXPECT_EQ(sockets.TakeSent(1), Bytes({5, 1, 0}) + expectedName);
        // An IPv4 connect reply, after which the proxy is asked to activate the stream for the
        // peer.
        const std::string connectReply = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 0});
        transfers.OnSocketData(1, reinterpret_cast<const uint8_t*>(connectReply.data()), connectReply.size());
        EXPECT_EQ(sink.Take(), Lines{"<iq type='set' to='proxy.example.org' id='yol_4'><query xmlns='http://jabber.org/"
                                     "protocol/bytestreams' sid='" + sid + "'><activate>bob@example.org</activate></query></iq>"});
        // Send results before activation move nothing.
        transfers.OnSocketSendResult(1, 0);
        EXPECT_TRUE(sockets.TakeSent(1).empty());
        Answer(4, "<iq type='result' from='proxy.example.org' id='yol_4'/>");
    }
};

TEST_F(OutgoingSocks5, SendingThroughTheProxyActivatesTheStreamAndPumpsOnSendResults) {
    // At 2048 bytes a chunk, 5000 bytes go as 2048, 2048 and 904.
    const std::string content = Pattern(5000);
    Activated(content);
    // The first chunk went out on activation; the first two send results release the second and
    // third chunks, and the third result finds nothing more to send.
    for (int i = 0; i < 3; ++i)
        transfers.OnSocketSendResult(1, 0);
    EXPECT_EQ(sockets.TakeSent(1), content);
    EXPECT_EQ(ports.TakeReports(), (Lines{"1 a.bin 0/5000 first out", "1 a.bin 2048/5000 first out",
                                          "1 a.bin 4096/5000 out", "1 a.bin 5000/5000 out"}));
    // Every byte sent is not yet every byte received: the stream ends after
    // the last one, and the receiver's close completes the file.
    EXPECT_EQ(sockets.TakeLog(), Lines{"end sending 1"});
    // The session outlives the last byte until the receiver's close arrives.
    EXPECT_EQ(transfers.SessionCount(), 1u);
    transfers.OnSocketClosed(1, 0);
    EXPECT_EQ(ports.TakeReports(), Lines{"2 a.bin 5000/5000 out"});
    EXPECT_EQ(sockets.TakeLog(), Lines{"close 1"});
    EXPECT_EQ(transfers.SessionCount(), 0u);
}

TEST(OutgoingSocks5Close, OnlyTheReceiversOrderlyCloseAfterEveryByteCompletesTheSending) {
    // 5000 bytes go in three chunks, each after the last one's send result.
    const std::string content = Pattern(5000);
    const struct {
        const char* name;
        int sendResults;  // after the activation, before the close
        std::string lastReport;
        int closeCode = 0;
    } cases[] = {
        // The receiver had it all and hung up; the close outran the send result.
        {"the close before the last chunk's send result", 2, "2 a.bin 5000/5000 out"},
        {"the connection broken after the last chunk", 3, "4 a.bin 5000/5000 out", 10054},
        {"the close with a chunk still to go", 1, "4 a.bin 4096/5000 out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture object is built for each case, since t is declared inside the loop.
        Fresh<OutgoingSocks5> t;
        t.Activated(content);
        for (int i = 0; i < c.sendResults; ++i)
            t.transfers.OnSocketSendResult(1, 0);
        // The substr clips at 5000, so two or three send results mean everything was handed to the
        // socket, while one means 4096 bytes.
        EXPECT_EQ(t.sockets.TakeSent(1), content.substr(0, 2048 * (c.sendResults + 1)));
        // Code 0 is the orderly close; the second case passes a nonzero code even though every
        // byte went out.
        t.transfers.OnSocketClosed(1, c.closeCode);
        // The send result that comes after it finds nothing to go on with.
        t.transfers.OnSocketSendResult(1, 0);
        EXPECT_TRUE(t.sockets.TakeSent(1).empty());
        EXPECT_EQ(t.transfers.SessionCount(), 0u);
        const Lines reports = t.ports.TakeReports();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), c.lastReport);
        // a.bin still holds the full content in every case.
        EXPECT_EQ(ReadText(t.PathOf("a.bin")), content);
    }
}

TEST_F(TransferFixture, AProxyWithoutAStreamHostOrAFailedSendEndsTheTransferWithAReport) {
    ports.proxy = "proxy.example.org";
    transfers.SendFile(bob, U(Put("a.bin", "12345")));
    // The form carries no type attribute, yet the choice still takes effect: the proxy query
    // follows it.
    Answer(1, "<iq type='result' from='bob@example.org' id='yol_1'><si xmlns='http://jabber.org/protocol/si'><feature "
              "xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data'><field var='stream-method'>"
              "<value>" + std::string(kSocks5) + "</value></field></x></feature></si></iq>");
    // A stream host without a port cannot be used, and the transfer ends with the text checked
    // below.
    Answer(2, "<iq type='result' from='proxy.example.org' id='yol_2'><query xmlns='http://jabber.org/protocol/"
              "bytestreams'><streamhost jid='proxy.example.org' host='127.0.0.1'/></query></iq>");
    EXPECT_EQ(ports.TakeReports(), (Lines{"1 a.bin 0/5 first out", "4 a.bin 0/5 out"}));
    EXPECT_EQ(ports.lastText, "the bytestream proxy named no stream host");
    EXPECT_EQ(transfers.SessionCount(), 0u);
}

}  // namespace
