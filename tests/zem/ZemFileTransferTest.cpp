// The MRIM file transfer against recording doubles, without sockets or
// threads: the offer with two files asked for in turn, the lists and the
// answers from the wrong peer, and the transfer connection's readers: the
// proxy's answer split and followed by the greeting, a stranger's hello, a
// request for a name that only contains the file's, data past the offered
// size, and the receiver's close outrunning the last send result. A
// name that reaches into folders is shown and saved by its last part, and
// an offer that is not shown is declined. An
// accepted offer is listed at once and may be cancelled while it seeks its
// peer, whose silent addresses give way to the next and then to the proxy,
// and it holds no later offer of the same name.

#include "ZemFileTransfer.h"
#include "TestSupport.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace ZemTest;

class RecordingPorts final : public MZemTransferPorts, public MTransferLinks {
public:
    void ReportProgress(const Protocols::FTProgress& p) override {
        reports.push_back(std::to_string(p.state) + " " + p.fileName.ToUtf8() + " " + std::to_string(p.doneSize) +
                          "/" + std::to_string(p.totalSize));
        activations += p.activate;
        if (p.state == 4)
            whys.push_back(p.text.ToUtf8());
        // Whoever hears the report may look for the file at once.
        watchedAtReport = !watched.empty() && std::filesystem::exists(watched);
    }
    CYolString OwnAddress() override { return U("alice@mail.ru"); }
    int ConnectTransfer(const CYolString& host, uint32_t port) override {
        connects.push_back(host.ToUtf8() + ":" + std::to_string(port));
        return static_cast<int>(connects.size());
    }
    CYolString FailedSoFar() const override { return U(failing); }
    int ConnectTransferAfter(const CYolString& host, uint32_t port, const CYolString& before) override {
        handedBefore.push_back(before.ToUtf8());
        return ConnectTransfer(host, port);
    }
    bool SendTransfer(int, std::string_view bytes) override {
        sent.append(bytes);
        return true;
    }
    void EndSending(int) override { ADD_FAILURE() << "an MRIM receiver hangs up by itself"; }
    void CloseTransfer(int socket) override { closed.push_back(socket); }
    void HandshakeDone(int socket) override { answered.push_back(socket); }
    std::string Sent() { return std::exchange(sent, {}); }

    std::vector<std::string> reports;
    // The text of each failure report.
    std::vector<std::string> whys;
    std::vector<std::string> connects;
    // What the slots would say failed while they tell of a connection.
    std::string failing;
    // What each connect was handed as failed before it.
    std::vector<std::string> handedBefore;
    std::vector<int> closed;
    std::vector<int> answered;  // sockets whose peer answered the greeting
    unsigned int activations = 0;  // reports that bring the transfers window forward
    std::string sent;
    std::string watched;  // a file whose presence each report notes
    bool watchedAtReport = false;
};

std::string ProxyHelloAck() { return BuildMrimPacket(MrimPacketType::ProxyHelloAck, 0, {}, Mrim::kProxyVersion); }

class ZemFileTransferFlow : public ::testing::Test {
protected:
    void SetUp() override {
        LoadList(list, ListBody({"Friends"}, {{0, 0, "bob@mail.ru", "Bob", 0, 1}}));
        list.Reconcile();
        bob = model.Find("bob@mail.ru");
    }
    MrimPacket Packet(const std::string& body) {
        kept = body;
        return MrimPacket{MrimHeader{}, kept};
    }
    // bob offers `files` in session `session`, announcing `addresses`.
    void Offer(const std::string& files, const std::string& addresses, uint32_t session = 7) {
        const std::string wide = ToUtf16Bytes(From1251Bytes(files));
        Hand(ParseTransferOffer, transfers, &ZemFileTransfer::OnOffer,
             Packet(MrimBodyWriter().LPS("bob@mail.ru").UL(session).UL(30).LPS(files)
                        .LPS(MrimBodyWriter().UL(1).LPS(wide).Take()).LPS(addresses).Take()));
    }
    // bob offers `files`; the proxy's id and address come, so the transfer
    // connects there.
    void OfferThroughProxy(const std::string& files) {
        Offer(files, "0.0.0.1:2041;");
        transfers.AcceptFile(bob, From1251Bytes(files.substr(0, files.find(';'))), U(folder.PathOf("x")));
        Hand(ReadProxy, transfers, &ZemFileTransfer::OnProxy,
             Packet(MrimBodyWriter().LPS("bob@mail.ru").UL(7).UL(2).LPS(files).LPS("127.0.0.1:5000;")
                        .Raw(std::string(16, 'p')).Take()));
        transfers.OnSocketConnected(1, 0);
    }
    void Arrive(std::string_view bytes, int socket = 1) {
        transfers.OnSocketData(socket, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // The answers to bob's offers sent since the last look, as "status
    // session".
    std::vector<std::string> Answers() {
        std::vector<std::string> out;
        for (const std::string& packet : sink.Take()) {
            const MrimHeader header = ReadMrimHeader(reinterpret_cast<const unsigned char*>(packet.data()));
            const std::optional<MrimTransferAnswer> answer = ParseTransferAnswer(std::string_view(packet).substr(44));
            if (header.type == Wire(MrimPacketType::FileTransferAck) && answer)
                out.push_back(std::to_string(answer->status) + " " + std::to_string(answer->sessionId));
        }
        return out;
    }
    // We offer the file at `path` to bob; the proxy pairs us, bob greets us
    // and sends `request`. Answers the transfer's socket.
    int Asked(const std::string& path, const std::string& request) {
        if (transfers.SendFile(bob, U(path)) != 0)
            return 0;
        const uint32_t session = ParseTransferOffer(std::string_view(sink.Take().back()).substr(44))->sessionId;
        Hand(ReadProxyAck, transfers, &ZemFileTransfer::OnProxyAck,
             Packet(MrimBodyWriter().UL(1).LPS("bob@mail.ru").UL(session).UL(2).LPS("")
                        .LPS("127.0.0.1:1;").Raw(std::string(16, 'q')).Take()));
        const int socket = static_cast<int>(ports.connects.size());
        transfers.OnSocketConnected(socket, 0);
        EXPECT_EQ(ports.Sent(), BuildProxyHello(std::string(16, 'q')));
        Arrive(ProxyHelloAck() + std::string("Zem_FT_HELLO bob@mail.ru\0", 25) + request + std::string(1, '\0'),
               socket);
        return socket;
    }

    TempFolder folder;
    RecordingPacketSink sink;
    RecordingListModel model;
    CZemContactList list{model, [](const CYolString&) {}};
    RecordingPorts ports;
    ZemFileTransfer transfers{sink, list, ports, ports};
    unsigned int bob = 0;
    std::string kept;
};

TEST_F(ZemFileTransferFlow, TwoOfferedFilesAreAskedForInTurnAfterTheSplitProxyAnswer) {
    OfferThroughProxy("a.txt;10;b.txt;20;");
    // The placeholder address is never tried; the receiver offers its own.
    ASSERT_EQ(ports.connects, (std::vector<std::string>{"127.0.0.1:5000"}));
    EXPECT_EQ(ports.Sent(), BuildProxyHello(std::string(16, 'p')));
    const std::string ack = ProxyHelloAck();
    Arrive(ack.substr(0, 30));
    EXPECT_EQ(ports.Sent(), "");
    Arrive(ack.substr(30) + "Zem_FT_HELLO BOB@mail.ru" + std::string(1, '\0'));
    EXPECT_EQ(ports.Sent(), std::string("Zem_FT_HELLO alice@mail.ru\0Zem_FT_GET_FILE a.txt\0", 49));
    Arrive("0123456789");
    EXPECT_EQ(ports.Sent(), std::string("Zem_FT_GET_FILE b.txt\0", 22));
    Arrive(std::string(20, 'b'));
    EXPECT_EQ(ReadText(folder.PathOf("a.txt")), "0123456789");
    EXPECT_EQ(ReadText(folder.PathOf("b.txt")), std::string(20, 'b'));
    // Listed as soon as it was accepted.
    EXPECT_EQ(ports.reports, (std::vector<std::string>{"0 a.txt 0/10", "1 a.txt 0/10", "1 a.txt 10/10",
                                                        "2 a.txt 10/10", "1 b.txt 20/20", "2 b.txt 20/20"}));
    // The connection was timed until bob's hello.
    EXPECT_EQ(ports.answered, std::vector<int>{1});
    EXPECT_EQ(transfers.Count(), 0u);
}

TEST_F(ZemFileTransferFlow, AnAcceptedOfferIsListedAtOnceAndCanBeCancelledWhileItSeeksItsPeer) {
    Offer("a.txt;10;", "10.0.0.9:4000;");
    transfers.AcceptFile(bob, U("a.txt"), U(folder.PathOf("a.txt")));
    // In the transfers window, brought forward, before a byte moved.
    EXPECT_EQ(ports.reports, (std::vector<std::string>{"0 a.txt 0/10", "1 a.txt 0/10"}));
    EXPECT_EQ(ports.activations, 1u);
    EXPECT_EQ(ports.connects, std::vector<std::string>{"10.0.0.9:4000"});
    transfers.OnSocketConnected(1, 0);
    EXPECT_EQ(ports.Sent(), std::string("Zem_FT_HELLO alice@mail.ru\0", 27));
    sink.Take();
    // The user cancels it there, by the name it is listed under.
    transfers.RefuseFile(bob, U("a.txt"));
    EXPECT_EQ(Answers(), std::vector<std::string>{"0 7"});
    EXPECT_EQ(ports.closed, std::vector<int>{1});
    EXPECT_EQ(ports.reports.back(), "3 a.txt 0/10");
    EXPECT_EQ(transfers.Count(), 0u);
}

TEST_F(ZemFileTransferFlow, AddressesThatRefuseOrStaySilentGiveWayToTheNextAndThenToTheProxy) {
    Offer("a.txt;10;", "10.0.0.9:4000;10.0.0.8:4000;10.0.0.7:4000;");
    transfers.AcceptFile(bob, U("a.txt"), U(folder.PathOf("a.txt")));
    sink.Take();
    // The first takes the connection and never says a word, until the
    // slots give it up as refused; the second never connects in time; the
    // third refuses.
    transfers.OnSocketConnected(1, 0);
    transfers.OnSocketClosed(1, CTransferHandshakes::kTimedOut);
    transfers.OnSocketConnected(2, CTransferHandshakes::kTimedOut);
    EXPECT_TRUE(Answers().empty());
    transfers.OnSocketConnected(3, 10061);
    EXPECT_EQ(ports.connects, (std::vector<std::string>{"10.0.0.9:4000", "10.0.0.8:4000", "10.0.0.7:4000"}));
    // Every address tried: bob is asked to meet on the proxy, and does.
    EXPECT_EQ(Answers(), std::vector<std::string>{"4 7"});
    Hand(ReadProxy, transfers, &ZemFileTransfer::OnProxy,
         Packet(MrimBodyWriter().LPS("bob@mail.ru").UL(7).UL(2).LPS("a.txt;10;").LPS("127.0.0.1:5000;")
                    .Raw(std::string(16, 'p')).Take()));
    EXPECT_EQ(ports.connects.back(), "127.0.0.1:5000");
    transfers.OnSocketConnected(4, 0);
    Arrive(ProxyHelloAck() + std::string("Zem_FT_HELLO bob@mail.ru\0", 25) + "0123456789", 4);
    EXPECT_EQ(ReadText(folder.PathOf("a.txt")), "0123456789");
    EXPECT_EQ(ports.reports.back(), "2 a.txt 10/10");
    EXPECT_EQ(ports.answered, std::vector<int>{4});
}

// What failed at bob's addresses, as the slots said it when the last one
// failed, outlives the wait for the proxy: it is handed to the proxy's
// connect, so that the proxy's failure names them too.
TEST_F(ZemFileTransferFlow, WhatFailedBeforeTheProxyIsHandedToItsConnect) {
    const std::string direct = "10.0.0.9:4000: HTTP proxy server error 403; 10.0.0.8:4000: HTTP proxy server error 403";
    Offer("a.txt;10;", "10.0.0.9:4000;10.0.0.8:4000;");
    transfers.AcceptFile(bob, U("a.txt"), U(folder.PathOf("a.txt")));
    transfers.OnSocketConnected(1, 10061);
    ports.failing = direct;
    transfers.OnSocketConnected(2, 10061);
    ports.failing.clear();
    Hand(ReadProxy, transfers, &ZemFileTransfer::OnProxy,
         Packet(MrimBodyWriter().LPS("bob@mail.ru").UL(7).UL(2).LPS("a.txt;10;").LPS("127.0.0.1:5000;")
                    .Raw(std::string(16, 'p')).Take()));
    EXPECT_EQ(ports.handedBefore, (std::vector<std::string>{"", "", direct}));
    ports.failing = direct + "; 127.0.0.1:5000: connection refused";
    transfers.OnSocketConnected(3, 10061);
    EXPECT_EQ(ports.whys, std::vector<std::string>{""}) << "the slots name them all with the proxy's";
}

// We offer a file; bob's client cannot reach us and asks for the proxy,
// which the server then refuses: the failure says what failed before.
TEST_F(ZemFileTransferFlow, AProxyRefusedAfterTheDirectTriesSaysWhatFailedThere) {
    ASSERT_EQ(transfers.SendFile(bob, U(folder.Put("out.txt", "0123456789"))), 0);
    const uint32_t session = ParseTransferOffer(std::string_view(sink.Take().back()).substr(44))->sessionId;
    Hand(ParseTransferAnswer, transfers, &ZemFileTransfer::OnAnswer,
         Packet(MrimBodyWriter().UL(4).LPS("bob@mail.ru").UL(session).LPS("10.0.0.9:4000;").Take()));
    ports.failing = "10.0.0.9:4000: connection refused";
    transfers.OnSocketConnected(static_cast<int>(ports.connects.size()), 10061);
    ports.failing.clear();
    Hand(ReadProxyAck, transfers, &ZemFileTransfer::OnProxyAck,
         Packet(MrimBodyWriter().UL(0).LPS("bob@mail.ru").UL(session).UL(2).LPS("").LPS("").Raw(std::string(16, 'q'))
                    .Take()));
    EXPECT_EQ(ports.whys,
              std::vector<std::string>{"10.0.0.9:4000: connection refused; the peer refused to meet on a transfer proxy"});
}

// bob's client announced only addresses nobody listens on, so nothing was
// tried before the proxy, which it then refuses.
TEST_F(ZemFileTransferFlow, AProxyRefusedWithNoAddressTriedSaysSo) {
    ASSERT_EQ(transfers.SendFile(bob, U(folder.Put("out.txt", "0123456789"))), 0);
    const uint32_t session = ParseTransferOffer(std::string_view(sink.Take().back()).substr(44))->sessionId;
    Hand(ParseTransferAnswer, transfers, &ZemFileTransfer::OnAnswer,
         Packet(MrimBodyWriter().UL(4).LPS("bob@mail.ru").UL(session).LPS(std::string(MrimTransfer::kPlaceholderAddresses)).Take()));
    EXPECT_TRUE(ports.connects.empty());
    Hand(ReadProxyAck, transfers, &ZemFileTransfer::OnProxyAck,
         Packet(MrimBodyWriter().UL(0).LPS("bob@mail.ru").UL(session).UL(2).LPS("").LPS("").Raw(std::string(16, 'q'))
                    .Take()));
    EXPECT_EQ(ports.whys, std::vector<std::string>{"the peer refused to meet on a transfer proxy"});
    EXPECT_EQ(transfers.Count(), 0u);
}

TEST_F(ZemFileTransferFlow, NoTransferHoldsALaterOfferOfTheSameFile) {
    // bob's first offer is stuck on an address that took the connection and
    // said nothing; he offers the file again.
    Offer("a.txt;10;", "10.0.0.9:4000;", 7);
    transfers.AcceptFile(bob, U("a.txt"), U(folder.PathOf("a.txt")));
    transfers.OnSocketConnected(1, 0);
    ports.reports.clear();
    Offer("a.txt;10;", "10.0.0.8:4000;", 8);
    // The first makes way, as bob gave it up; the new one waits for the user.
    EXPECT_EQ(ports.closed, std::vector<int>{1});
    EXPECT_EQ(ports.reports, (std::vector<std::string>{"3 a.txt 0/10", "0 a.txt 0/10"}));
    transfers.AcceptFile(bob, U("a.txt"), U(folder.PathOf("a.txt")));
    EXPECT_EQ(ports.connects.back(), "10.0.0.8:4000");
    EXPECT_EQ(ports.reports.back(), "1 a.txt 0/10");
    EXPECT_EQ(transfers.Count(), 1u);

    // Our own offer of a file by that name to bob holds no offer of his.
    const std::string path = folder.Put("b.txt", "abc");
    ASSERT_EQ(transfers.SendFile(bob, U(path)), 0);
    Offer("b.txt;3;", "10.0.0.7:4000;", 9);
    transfers.AcceptFile(bob, U("b.txt"), U(folder.PathOf("in/b.txt")));
    EXPECT_EQ(ports.connects.back(), "10.0.0.7:4000");
    EXPECT_EQ(transfers.Count(), 3u);
}

// The transfers window cancels a row by the name the row shows.
TEST_F(ZemFileTransferFlow, AFileSavedUnderAnotherNameIsCancelledByThatName) {
    folder.Put("a.txt", "kept");
    Offer("a.txt;10;", "10.0.0.9:4000;");
    transfers.AcceptFile(bob, U("a.txt"), U(folder.PathOf("a.txt")));
    EXPECT_EQ(ports.reports.back(), "1 a (1).txt 0/10");
    transfers.RefuseFile(bob, U("a (1).txt"));
    EXPECT_EQ(ports.reports.back(), "3 a (1).txt 0/10");
    EXPECT_EQ(transfers.Count(), 0u);
    EXPECT_EQ(ReadText(folder.PathOf("a.txt")), "kept");
}

TEST_F(ZemFileTransferFlow, AFileCutShortIsGoneBeforeTheEndIsReported) {
    const struct Case {
        const char* name;
        std::function<void()> end;
        const char* state;
        std::vector<std::string> whys;
    } cases[] = {
        {"the user cancels", [this] { transfers.RefuseFile(bob, U("a.txt")); }, "3 ", {}},
        {"the connection closes", [this] { transfers.OnSocketClosed(1, 0); }, "4 ",
         {"the peer stopped before the end of the file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ports.watched = folder.PathOf("a.txt");
        OfferThroughProxy("a.txt;10;");
        Arrive(ProxyHelloAck() + std::string("Zem_FT_HELLO bob@mail.ru\0", 25) + "01234");
        ASSERT_TRUE(std::filesystem::exists(ports.watched));
        c.end();
        ASSERT_FALSE(ports.reports.empty());
        EXPECT_EQ(ports.reports.back().substr(0, 2), c.state);
        EXPECT_EQ(std::exchange(ports.whys, {}), c.whys);
        EXPECT_FALSE(ports.watchedAtReport) << "the partial file was still there when the end was reported";
        EXPECT_FALSE(std::filesystem::exists(ports.watched));
        EXPECT_EQ(transfers.Count(), 0u);
        ports.connects.clear();
    }
}

TEST_F(ZemFileTransferFlow, BrokenGreetingsAndExcessDataFailTheTransferAndLeaveNoFile) {
    const struct Case {
        const char* name;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"a stranger's hello", std::string("Zem_FT_HELLO eve@mail.ru\0", 25),
         "the peer's handshake could not be understood"},
        {"no text at all", std::string("GET\0", 4), "the peer's handshake could not be understood"},
        {"a greeting that never ends", std::string(2000, 'x'), "the peer's handshake could not be understood"},
        {"data past the offered size", std::string("Zem_FT_HELLO bob@mail.ru\0", 25) + std::string(11, 'd'),
         "the peer sent more than the offered size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ports.reports.clear();
        OfferThroughProxy("a.txt;10;");
        Arrive(ProxyHelloAck() + c.bytes);
        ASSERT_FALSE(ports.reports.empty());
        EXPECT_EQ(ports.reports.back().substr(0, 2), "4 ");
        EXPECT_EQ(std::exchange(ports.whys, {}), std::vector<std::string>{c.why});
        EXPECT_EQ(transfers.Count(), 0u);
        EXPECT_FALSE(std::filesystem::exists(folder.PathOf("a.txt")));
        ports.connects.clear();
    }
}

TEST_F(ZemFileTransferFlow, TheSenderServesOnlyTheExactNameAsked) {
    const std::string path = folder.Put("report.txt", "abc");
    struct Case {
        std::string request;
        std::string firstReport;
    } cases[] = {{"Zem_FT_GET_FILE xreport.txt", "4 report.txt 0/3"},
                 {"Zem_FT_GET_FILE report.txt", "1 report.txt 3/3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        ports.reports.clear();
        ASSERT_NE(Asked(path, c.request), 0);
        // Listed from the offer on.
        ASSERT_GE(ports.reports.size(), 2u);
        EXPECT_EQ(ports.reports[0], "1 report.txt 0/3");
        EXPECT_EQ(ports.reports[1], c.firstReport);
    }
    EXPECT_EQ(ports.Sent(), "abc");
    transfers.OnSocketSendResult(static_cast<int>(ports.connects.size()), 0);
    transfers.OnSocketClosed(static_cast<int>(ports.connects.size()), 0);
    EXPECT_EQ(ports.reports.back(), "2 report.txt 3/3");
    EXPECT_EQ(transfers.Count(), 0u);
    EXPECT_EQ(ports.whys, std::vector<std::string>{"the peer asked for a file that was not offered"});
}

// A file that cannot be written or read ends its transfer with the path
// and the system's words for why.
TEST_F(ZemFileTransferFlow, AFileThatCannotBeWrittenOrReadSaysWhy) {
    OfferThroughProxy("a.txt;10;");
    std::filesystem::remove_all(folder.Root());
    Arrive(ProxyHelloAck() + std::string("Zem_FT_HELLO bob@mail.ru\0", 25) + "01234");
    EXPECT_EQ(ports.whys, std::vector<std::string>{"could not write " + folder.PathOf("a.txt") + ": " +
                                                   std::strerror(ENOENT)});
    std::filesystem::create_directories(folder.Root());
    ports.whys.clear();
    const std::string path = folder.Put("gone.txt", "0123456789");
    ASSERT_EQ(transfers.SendFile(bob, U(path)), 0);
    const uint32_t session = ParseTransferOffer(std::string_view(sink.Take().back()).substr(44))->sessionId;
    Hand(ReadProxyAck, transfers, &ZemFileTransfer::OnProxyAck,
         Packet(MrimBodyWriter().UL(1).LPS("bob@mail.ru").UL(session).UL(2).LPS("").LPS("127.0.0.1:1;")
                    .Raw(std::string(16, 'q')).Take()));
    const int socket = static_cast<int>(ports.connects.size());
    transfers.OnSocketConnected(socket, 0);
    std::filesystem::remove(path);
    Arrive(ProxyHelloAck() + std::string("Zem_FT_HELLO bob@mail.ru\0", 25) + "Zem_FT_GET_FILE gone.txt" +
               std::string(1, '\0'),
           socket);
    EXPECT_EQ(ports.whys, std::vector<std::string>{"could not read " + path + ": " + std::strerror(ENOENT)});
    EXPECT_EQ(transfers.Count(), 0u);
}

TEST_F(ZemFileTransferFlow, OnlyTheReceiversOrderlyCloseAfterEveryByteCompletesTheSending) {
    // 5000 bytes go in three chunks, each after the last one's send result.
    const std::string content(5000, 'c');
    const std::string path = folder.Put("big.bin", content);
    const struct Case {
        const char* name;
        int sendResults;  // before the close
        int closeCode;
        std::string lastReport;
    } cases[] = {
        // The receiver had it all and hung up, whether or not the close
        // outran the send result.
        {"the close after the last chunk's send result", 3, 0, "2 big.bin 5000/5000"},
        {"the close before the last chunk's send result", 2, 0, "2 big.bin 5000/5000"},
        {"the connection broken after the last chunk", 3, 10054, "4 big.bin 5000/5000"},
        {"the close with a chunk still to go", 1, 0, "4 big.bin 4096/5000"},
        {"the close before the first chunk's send result", 0, 0, "4 big.bin 2048/5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ports.reports.clear();
        const int socket = Asked(path, "Zem_FT_GET_FILE big.bin");
        ASSERT_NE(socket, 0);
        // One transfer of a file to a contact at a time.
        EXPECT_EQ(transfers.SendFile(bob, U(path)), -1);
        for (int i = 0; i < c.sendResults; ++i)
            transfers.OnSocketSendResult(socket, 0);
        EXPECT_EQ(ports.Sent(), content.substr(0, std::min<size_t>(content.size(), 2048 * (c.sendResults + 1))));
        // Every byte handed over is not yet every byte received.
        EXPECT_NE(ports.reports.back().substr(0, 2), "2 ");
        EXPECT_EQ(transfers.Count(), 1u);
        transfers.OnSocketClosed(socket, c.closeCode);
        EXPECT_EQ(ports.reports.back(), c.lastReport);
        EXPECT_EQ(transfers.Count(), 0u);
        // The send result that comes after it finds nothing to go on with.
        transfers.OnSocketSendResult(socket, 0);
        EXPECT_EQ(ports.Sent(), "");
        EXPECT_EQ(ports.reports.back(), c.lastReport);
    }
    EXPECT_EQ(ports.whys, std::vector<std::string>(3, "the peer stopped before the end of the file"));
    EXPECT_EQ(ReadText(path), content);
}

TEST_F(ZemFileTransferFlow, AnswersOnlyCountFromThePeerAndARefusalIsACancel) {
    OfferThroughProxy("a.txt;10;");
    ports.reports.clear();
    Hand(ParseTransferAnswer, transfers, &ZemFileTransfer::OnAnswer,
         Packet(MrimBodyWriter().UL(2).LPS("eve@mail.ru").UL(7).LPS("").Take()));
    EXPECT_EQ(transfers.Count(), 1u);
    Hand(ParseTransferAnswer, transfers, &ZemFileTransfer::OnAnswer,
         Packet(MrimBodyWriter().UL(2).LPS("bob@mail.ru").UL(7).LPS("").Take()));
    EXPECT_EQ(transfers.Count(), 0u);
    EXPECT_EQ(ports.reports, (std::vector<std::string>{"3 a.txt 0/10"}));
}

// Each is listed and said under the name it is saved by, which the files
// saved before it make differ from the offered one.
TEST_F(ZemFileTransferFlow, ANameThatReachesIntoFoldersIsShownAndSavedAsItsLastPart) {
    const struct {
        std::string offered;
        std::string saved;
    } cases[] = {{"../plain.txt", "plain.txt"}, {"dir/plain.txt", "plain (1).txt"}, {"..\\..\\plain.txt", "plain (2).txt"}};
    uint32_t session = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        ports.reports.clear();
        Offer(c.offered + ";5;", "10.0.0.9:4000;", ++session);
        EXPECT_EQ(ports.reports, std::vector<std::string>{"0 plain.txt 0/5"});
        transfers.AcceptFile(bob, U("plain.txt"), U(folder.PathOf("plain.txt")));
        EXPECT_EQ(ports.reports.back(), "1 " + c.saved + " 0/5");
        transfers.OnSocketConnected(static_cast<int>(ports.connects.size()), 0);
        ports.Sent();
        Arrive(std::string("Zem_FT_HELLO bob@mail.ru\0", 25), static_cast<int>(ports.connects.size()));
        // bob is asked for the file by the name he gave it.
        EXPECT_EQ(ports.Sent(), "Zem_FT_GET_FILE " + c.offered + std::string(1, '\0'));
        Arrive("hello", static_cast<int>(ports.connects.size()));
        EXPECT_EQ(ports.reports.back(), "2 " + c.saved + " 5/5");
    }
    // Each landed in the folder, none beside it or above it.
    EXPECT_EQ(ReadText(folder.PathOf("plain.txt")), "hello");
    EXPECT_EQ(ReadText(folder.PathOf("plain (1).txt")), "hello");
    EXPECT_EQ(ReadText(folder.PathOf("plain (2).txt")), "hello");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.PathOf("")), {}), 3);
    EXPECT_TRUE(Answers().empty());
}

TEST_F(ZemFileTransferFlow, AnOfferThatIsNotShownIsDeclined) {
    const struct Case {
        const char* name;
        std::string from;
        std::string files;
    } cases[] = {
        {"someone not in the list", "eve@mail.ru", "a.txt;5;"},
        {"no file name left", "bob@mail.ru", "..;5;dir/;6;"},
    };
    uint32_t session = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wide = ToUtf16Bytes(From1251Bytes(c.files));
        Hand(ParseTransferOffer, transfers, &ZemFileTransfer::OnOffer,
             Packet(MrimBodyWriter().LPS(c.from).UL(++session).UL(5).LPS(c.files)
                        .LPS(MrimBodyWriter().UL(1).LPS(wide).Take()).LPS("10.0.0.9:4000;").Take()));
        EXPECT_EQ(Answers(), std::vector<std::string>{"0 " + std::to_string(session)});
        EXPECT_TRUE(ports.reports.empty());
        EXPECT_EQ(transfers.Count(), 0u);
    }
}

TEST(MrimTransferLists, ItemsWithANameAndASizeAreTaken) {
    const std::vector<MrimOfferedFile> files = ParseFileList("a.txt;1;../x;2;b/c;3;..;4;d;5;e;f/;6;");
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].name, "a.txt");
    EXPECT_EQ(files[1].name, "../x");
    EXPECT_EQ(files[2].name, "b/c");
    EXPECT_EQ(files[3].name, "d");
    const std::vector<MrimTransferAddress> addresses = ParseAddressList("h:1;h:0;h:65536;:5;g:70000000000;k:2;z:9");
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[1].host.ToUtf8(), "k");
    EXPECT_FALSE(ParseTransferOffer(MrimBodyWriter().LPS("b").UL(1).UL(1).LPS("a;1;").LPS(std::string("\1\0\0\0\x09\0\0\0ab", 10)).LPS("").Take()));
}

}  // namespace
