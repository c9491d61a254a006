// File offers in both directions and in-band streams, against a recording
// sink, ports and a real folder.

#include "XmppFileTransferSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace XmppTransferTest;

namespace {

// The opening every bad-request answer to an offer shares; the offers all carry the id 'o1' and
// come from bob's phone, so each case only appends its own condition element and the closing tags.
const std::string kErrorHead = "<iq type='error' to='bob@example.org/Phone' id='o1'><error code='400' type='cancel'>"
                               "<bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>";

// Each offer either gets no answer and one report, "0 name 0/size", while it waits for the user,
// or gets an error answer and no report. A missing profile gets a bare bad-profile. A missing or
// negative size, or the name "..", gets bad-profile in the si namespace. An offer naming only
// unknown stream methods gets no-valid-streams.
TEST_F(TransferFixture, OffersAreTakenOrAnsweredByWhatTheyCarry) {
    const struct {
        std::string offer;
        Lines answer;
        Lines reports;
    } cases[] = {
        {Offer("s1", "a.txt", "10", {kIbb, kSocks5}), {}, {"0 a.txt 0/10"}},
        {Offer("s2", "../../etc/b.txt", "5", {kIbb}), {}, {"0 b.txt 0/5"}},
        {Offer("s3", "c.txt", "5", {"urn:other"}),
         {kErrorHead + "<no-valid-streams xmlns='http://jabber.org/protocol/si'/></error></iq>"}, {}},
        {Offer("s4", "d.txt", "5", {kIbb}, ""), {kErrorHead + "<bad-profile/></error></iq>"}, {}},
        {Offer("s5", "e.txt", "", {kIbb}),
         {kErrorHead + "<bad-profile xmlns='http://jabber.org/protocol/si'/></error></iq>"}, {}},
        {Offer("s6", "..", "5", {kIbb}),
         {kErrorHead + "<bad-profile xmlns='http://jabber.org/protocol/si'/></error></iq>"}, {}},
        {Offer("s7", "f.txt", "-3", {kIbb}),
         {kErrorHead + "<bad-profile xmlns='http://jabber.org/protocol/si'/></error></iq>"}, {}},
    };
    // Answers and reports are taken after each offer, so no case sees what an earlier one left
    // behind.
    for (const auto& c : cases) {
        Receive(c.offer);
        EXPECT_EQ(sink.Take(), c.answer) << c.offer;
        EXPECT_EQ(ports.TakeReports(), c.reports) << c.offer;
    }
    // Accepting shows which method was taken: SOCKS5 whenever offered.
    transfers.AcceptFile(bob, U("a.txt"), U(PathOf("a.txt")));
    transfers.AcceptFile(bob, U("b.txt"), U(PathOf("b.txt")));
    const Lines accepts = sink.Take();
    ASSERT_EQ(accepts.size(), 2u);
    // The first offer listed both methods, and the answer submits SOCKS5 alone. The second listed
    // only IBB, so IBB is what it gets.
    EXPECT_EQ(accepts[0], "<iq type='result' to='bob@example.org/Phone' id='o1'><si xmlns='http://jabber.org/protocol/si'>"
                          "<feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' "
                          "type='submit'><field var='stream-method'><value>" + std::string(kSocks5) +
                          "</value></field></x></feature></si></iq>");
    EXPECT_NE(accepts[1].find(std::string("<value>") + kIbb + "</value>"), std::string::npos);
}

// Two offers are refused with 403 and the text "File transfer refused": one from a sender the
// contact map does not hold, and one reusing the stream id of an offer that still waits.
TEST_F(TransferFixture, OffersNobodyWillSeeAreRefused) {
    const std::string refusal = "<error code='403' type='cancel'><forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>File transfer refused</text></error></iq>";
    // From outside the roster.
    std::string offer = Offer("s1", "a.txt", "10", {kIbb});
    // Only the sender changes. The fixture's contact map holds bob alone, so eve is outside the
    // roster.
    offer.replace(offer.find("bob@"), 4, "eve@");
    Receive(offer);
    EXPECT_EQ(sink.Take(), Lines{"<iq type='error' to='eve@example.org/Phone' id='o1'>" + refusal});
    // Under the id of an offer that waits already.
    Receive(Offer("s2", "b.txt", "10", {kIbb}));
    // Drops the report of the first s2 offer, so the check below sees only what the repeated offer
    // caused.
    ports.TakeReports();
    std::string again = Offer("s2", "c.txt", "10", {kIbb});
    // A new iq id lets the refusal be told apart from an answer to the first offer, which stays
    // unanswered.
    again.replace(again.find("id='o1'"), 7, "id='o2'");
    Receive(again);
    EXPECT_EQ(sink.Take(), Lines{"<iq type='error' to='bob@example.org/Phone' id='o2'>" + refusal});
    EXPECT_TRUE(ports.TakeReports().empty());
    // The refused repeat neither replaces nor adds to the offer that waits.
    EXPECT_EQ(transfers.SessionCount(), 1u);
}

// An incoming file whose path already exists is written beside it under "a (1).txt". The old file
// keeps its content.
TEST_F(TransferFixture, AcceptingOntoAnExistingFileKeepsItAndTakesAFreeName) {
    Put("a.txt", "keep me");
    Receive(Offer("s1", "a.txt", "3", {kIbb}));
    transfers.AcceptFile(bob, U("a.txt"), U(PathOf("a.txt")));
    // Drops the acceptance answer. Only the stream traffic below matters here.
    sink.Take();
    // Open as an iq, one data block as a message with seq 0, then close as an iq. The three bytes
    // of "new" match the offered size of 3.
    Receive("<iq type='set' from='bob@example.org/Phone' id='i1'><open xmlns='http://jabber.org/protocol/ibb' "
            "sid='s1' block-size='4096'/></iq>");
    transfers.OnIbbMessage(Stanza("<message from='bob@example.org/Phone'><data xmlns='http://jabber.org/protocol/ibb' "
                                  "sid='s1' seq='0'>" + Base64("new") + "</data></message>"));
    Receive("<iq type='set' from='bob@example.org/Phone' id='i2'><close xmlns='http://jabber.org/protocol/ibb' "
            "sid='s1'/></iq>");
    // The file that was there before the offer is left untouched.
    EXPECT_EQ(ReadText(PathOf("a.txt")), "keep me");
    EXPECT_EQ(ReadText(PathOf("a (1).txt")), "new");
    // Listed under its path from the acceptance on.
    EXPECT_EQ(ports.TakeReports(),
              (Lines{"0 a.txt 0/3", "1 a (1).txt 0/3 first", "1 a (1).txt 3/3 first", "2 a (1).txt 3/3"}));
}

// A user's refusal answers the waiting offer with the same 403 text as an automatic refusal. It
// reports nothing further and drops the session.
TEST_F(TransferFixture, RefusingAnOfferAnswersForbiddenAndForgetsIt) {
    Receive(Offer("s1", "a.txt", "3", {kIbb}));
    ports.TakeReports();
    transfers.RefuseFile(bob, U("a.txt"));
    EXPECT_EQ(sink.Take(), Lines{"<iq type='error' to='bob@example.org/Phone' id='o1'><error code='403' type='cancel'>"
                                 "<forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                                 "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>File transfer refused</text></error></iq>"});
    EXPECT_TRUE(ports.TakeReports().empty());
    EXPECT_EQ(transfers.SessionCount(), 0u);
}

// With no resource known, the offer goes to the bare JID with the first iq number, yol_1. It
// carries the file's UTF-8 name and byte size. SOCKS5 is listed only once the ports name a proxy.
TEST_F(TransferFixture, OffersGoToTheKnownResourceOrTheBareJidAndListTheProxyOnlyWhenSet) {
    // A non-ASCII file name shows the name is carried unchanged in both the offer and the report.
    const std::string path = Put("Отчёт.bin", "12345");
    transfers.SendFile(bob, U(path));
    const Lines first = sink.Take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].find("<iq type='set' to='bob@example.org' id='yol_1'><si xmlns='http://jabber.org/protocol/si' id='"),
              0u);
    EXPECT_NE(first[0].find("mime-type='binary/octet-stream' profile='http://jabber.org/protocol/si/profile/"
                            "file-transfer'><file xmlns='http://jabber.org/protocol/si/profile/file-transfer' "
                            "name='Отчёт.bin' size='5'><desc/></file>"),
              std::string::npos);
    // ports.proxy is still empty here, so only IBB may be offered.
    EXPECT_EQ(first[0].find(kSocks5), std::string::npos);
    // The program could not tell two transfers of one file to one contact
    // apart: the second is not offered while the first is on its way.
    EXPECT_EQ(transfers.SendFile(bob, U(path)), -1);
    // The refused second send puts nothing on the wire.
    EXPECT_TRUE(sink.Take().empty());

    // Marks bob's Phone resource online. From here on, offers go to that full JID.
    contacts.UpdateResource(ContactKindRoster, U("bob@example.org/Phone"), Protocols::Online, CYolString(), 0);
    ports.proxy = "proxy.example.org";
    transfers.SendFile(bob, U(Put("second.bin", "12345")));
    const Lines second = sink.Take();
    ASSERT_EQ(second.size(), 1u);
    // Checks the full JID of the resource that was just marked online.
    EXPECT_NE(second[0].find("to='bob@example.org/Phone'"), std::string::npos);
    // IBB comes first and SOCKS5 second.
    EXPECT_NE(second[0].find(std::string("<option><value>") + kIbb + "</value></option><option><value>" + kSocks5),
              std::string::npos);

    // Empty and missing files are not offered at all.
    transfers.SendFile(bob, U(Put("empty.bin")));
    transfers.SendFile(bob, U(PathOf("missing.bin")));
    EXPECT_TRUE(sink.Take().empty());
    // Only the two files actually offered are reported, each as activating and outgoing with
    // nothing done yet.
    EXPECT_EQ(ports.TakeReports(), (Lines{"1 Отчёт.bin 0/5 first out", "1 second.bin 0/5 first out"}));
}

// Listed from the offer on, the transfer ends with the peer's answer.
TEST_F(TransferFixture, APeersRefusalEndsTheTransferWithItsReport) {
    // One file serves all three cases. This works only because each case ends its session;
    // otherwise the send would return -1 as above.
    const std::string path = Put("a.bin", "12345");
    const struct {
        const char* answer;
        Lines reports;
    } cases[] = {
        {"<error type='cancel'><forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
         {"1 a.bin 0/5 first out", "3 a.bin 0/0 out"}},
        {"<error type='modify'><bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
         {"1 a.bin 0/5 first out", "4 a.bin 0/0 out"}},
        {"", {"1 a.bin 0/5 first out", "4 a.bin 0/0 out"}},
    };
    // A forbidden answer ends the transfer with state 3; a bad-request or an empty error ends it
    // with the failure state 4. In every case the done/total fall to 0/0.
    for (const auto& c : cases) {
        transfers.SendFile(bob, U(path));
        // The offer is the newest iq waiting for an answer, and its number forms the id yol_N that
        // the answer must carry.
        const int number = sink.LastWaiting();
        Answer(number, "<iq type='error' from='bob@example.org' id='yol_" + std::to_string(number) + "'>" + c.answer +
                           "</iq>");
        EXPECT_EQ(ports.TakeReports(), c.reports) << c.answer;
        EXPECT_EQ(transfers.SessionCount(), 0u);
    }
}

// The blocks of an in-band stream as "seq:bytes", from the sent stanzas.
Lines DataChunks(const Lines& sent, std::string& bytes) {
    // Stanzas without an IBB data child, such as the open and the close, are skipped. Every data
    // block must ride in an iq.
    Lines chunks;
    for (const std::string& stanza : sent) {
        XmlNode iq = Stanza(stanza);
        const XmlNode* data = iq.FindChildInNs("data", kIbb);
        if (data == nullptr)
            continue;
        EXPECT_EQ(iq.Name(), "iq") << stanza;
        int length = 0;
        // Base64Decode hands back a malloc'd buffer with its length in `length`, so the buffer is
        // freed once it has been appended.
        char* decoded = CYolString::Base64Decode(data->Text().c_str(), length);
        bytes.append(decoded, static_cast<size_t>(length));
        std::free(decoded);
        chunks.push_back(data->GetAttr("seq")->ToUtf8() + ":" + std::to_string(length));
    }
    return chunks;
}

// An outgoing in-band stream of `content` to bob, opened: the peer took the
// offer and the open.
struct OutgoingInBand : TransferFixture {
    // The number of data blocks a stream may have unanswered at once.
    static constexpr unsigned int kWindow = XmppFileTransfer::kInBandWindow;

    // Sends the file, answers the offer choosing IBB, then answers the open. After this, the
    // stream's first window of blocks is already out and waiting.
    void Open(const std::string& name, const std::string& content) {
        transfers.SendFile(bob, U(Put(name, content)));
        const int offer = sink.LastWaiting();
        Answer(offer, "<iq type='result' from='bob@example.org' id='yol_" + std::to_string(offer) +
                          "'><si xmlns='http://jabber.org/protocol/si'><feature xmlns='http://jabber.org/protocol/"
                          "feature-neg'><x xmlns='jabber:x:data' type='submit'><field var='stream-method'><value>" +
                          kIbb + "</value></field></x></feature></si></iq>");
        // Once the offer is answered, the open is the newest waiting iq.
        const int open = sink.LastWaiting();
        Answer(open, "<iq type='result' from='bob@example.org' id='yol_" + std::to_string(open) + "'/>");
    }
    // The data blocks still waiting for their answers, oldest first.
    std::vector<int> WaitingBlocks() const {
        std::vector<int> blocks;
        for (const auto& [number, waiting] : sink.answers)
            blocks.push_back(number);
        return blocks;
    }
    // Answers iq `number` from bob's phone, by default with an empty result. An `error` child can
    // be given with type "error".
    void AnswerBlock(int number, const std::string& type = "result", const std::string& error = "") {
        Answer(number, "<iq type='" + type + "' from='bob@example.org/Phone' id='yol_" + std::to_string(number) +
                           "'>" + error + "</iq>");
    }
};

// 5*2048+1 = 10241 bytes make five blocks of 2048 and a sixth block of one byte (seq 0 to 5).
TEST_F(OutgoingInBand, BlocksGoAFewAtATimeAtThePaceOfTheirAnswersAndTheLastAnswerLetsTheCloseGo) {
    const std::string content = Pattern(5 * 2048 + 1);
    transfers.SendFile(bob, U(Put("a.bin", content)));
    sink.Take();
    const int offer = sink.LastWaiting();
    // The offer is the first iq sent, hence yol_1. The answer picks IBB, and that alone makes the
    // open go out.
    Answer(offer, "<iq type='result' from='bob@example.org' id='yol_1'><si xmlns='http://jabber.org/protocol/si'>"
                  "<feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' type='submit'>"
                  "<field var='stream-method'><value>" + std::string(kIbb) + "</value></field></x></feature></si></iq>");
    Lines sent = sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("<open xmlns='http://jabber.org/protocol/ibb' sid='"), std::string::npos);
    // Blocks of 2048 bytes, to be carried in iqs.
    EXPECT_NE(sent[0].find("block-size='2048' stanza='iq'/>"), std::string::npos);
    // Nothing goes before the peer opened.
    EXPECT_TRUE(sink.Take().empty());
    // Answering the open releases the first window.
    AnswerBlock(sink.LastWaiting());

    // The window, and no more while none is answered.
    std::string received;
    sent = sink.Take();
    // Four blocks go out, which is the window the test expects.
    EXPECT_EQ(DataChunks(sent, received), (Lines{"0:2048", "1:2048", "2:2048", "3:2048"}));
    // The data goes to the bare JID, because no resource of bob is known.
    EXPECT_EQ(XmppTest::WithoutIds(sent[0]).rfind("<iq type='set' to='bob@example.org' id='yol_N'><data xmlns='"
                                                   "http://jabber.org/protocol/ibb' sid='", 0), 0u);
    EXPECT_EQ(WaitingBlocks().size(), size_t{OutgoingInBand::kWindow});
    // Each answer lets one more go.
    std::vector<int> waiting = WaitingBlocks();
    // Answering the oldest block releases block 4. Answering the next releases the final one-byte
    // block 5, and 4*2048+2048+1 = 10241 bytes then match the content.
    AnswerBlock(waiting[0]);
    EXPECT_EQ(DataChunks(sink.Take(), received), Lines{"4:2048"});
    AnswerBlock(waiting[1]);
    EXPECT_EQ(DataChunks(sink.Take(), received), Lines{"5:1"});
    EXPECT_EQ(received, content);
    ports.TakeReports();
    // Every byte handed over: the close waits for the answers still due,
    // each of which counts as the transfer moving.
    waiting = WaitingBlocks();
    // Blocks 2 to 5 are still unanswered. The done count is already 10241, because it counts bytes
    // handed over, not bytes answered.
    ASSERT_EQ(waiting.size(), 4u);
    for (size_t i = 0; i + 1 < waiting.size(); ++i)
        AnswerBlock(waiting[i]);
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_EQ(ports.TakeReports(), Lines(3, "1 a.bin 10241/10241 out"));
    // Only the last outstanding answer lets the close go. The session lasts until the close itself
    // is answered, which reports state 2.
    AnswerBlock(waiting.back());
    sent = sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("<close xmlns='http://jabber.org/protocol/ibb' sid='"), std::string::npos);
    EXPECT_EQ(transfers.SessionCount(), 1u);
    ports.TakeReports();
    const int close = sink.LastWaiting();
    AnswerBlock(close);
    EXPECT_EQ(ports.TakeReports(), Lines{"2 a.bin 10241/10241 out"});
    EXPECT_EQ(transfers.SessionCount(), 0u);
}

// 3*2048 bytes make exactly three blocks, all within the window. An error answer to the middle one
// ends the transfer with state 4 at the bytes handed over, 6144. The reason is the error's text,
// or the condition name when there is no text.
TEST_F(OutgoingInBand, ARefusedBlockEndsTheTransferSayingWhyAndClosesTheStream) {
    struct Case {
        std::string error;
        std::string why;
    };
    const std::vector<Case> cases{
        {"<error type='cancel'><not-acceptable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text xmlns='urn:ietf:"
         "params:xml:ns:xmpp-stanzas'>disk full</text></error>", "disk full"},
        {"<error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
         "item-not-found"},
    };
    for (const Case& c : cases) {
        Open("a.bin", Pattern(3 * 2048));
        const std::vector<int> waiting = WaitingBlocks();
        ASSERT_EQ(waiting.size(), 3u);
        sink.Take();
        ports.TakeReports();
        // The refusal is an answer to the middle block, so one answer, to block 2, is still due
        // afterwards.
        AnswerBlock(waiting[1], "error", c.error);
        EXPECT_EQ(ports.TakeReports(), Lines{"4 a.bin 6144/6144 out"}) << c.why;
        EXPECT_EQ(ports.lastText, c.why);
        const Lines sent = sink.Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].find("<close "), std::string::npos);
        EXPECT_EQ(transfers.SessionCount(), 0u);
        // The answers still due find no stream.
        AnswerBlock(waiting[2]);
        EXPECT_TRUE(sink.Take().empty());
        EXPECT_TRUE(ports.TakeReports().empty());
        // Clears the answers still due, so the next case's WaitingBlocks holds only its own
        // blocks.
        sink.answers.clear();
    }
}

// Both streams fill their windows, eight blocks in all. waiting[kWindow] is the second stream's
// first block, because the waiting blocks are ordered by iq number.
TEST_F(OutgoingInBand, EachStreamGoesAtThePaceOfItsOwnAnswers) {
    Open("one.bin", Pattern(6 * 2048));
    Open("two.bin", Pattern(6 * 2048));
    std::string bytes;
    EXPECT_EQ(DataChunks(sink.Take(), bytes).size(), 2u * kWindow);
    const std::vector<int> waiting = WaitingBlocks();
    ports.TakeReports();
    // Answers to the second stream move the second stream alone.
    AnswerBlock(waiting[kWindow]);
    AnswerBlock(waiting[kWindow + 1]);
    // The first answer sends block 4, making 5*2048 = 10240 bytes handed over. The second sends
    // block 5, making 12288 bytes, the whole file.
    EXPECT_EQ(ports.TakeReports(), (Lines{"1 two.bin 10240/12288 out", "1 two.bin 12288/12288 out"}));
    EXPECT_EQ(DataChunks(sink.Take(), bytes), (Lines{"4:2048", "5:2048"}));
}

// Starts each test with s1 offered, accepted and opened. Data is carried in messages with
// 4096-byte blocks. The answers and reports made so far are dropped.
struct IncomingInBand : TransferFixture {
    IncomingInBand() {
        Receive(Offer("s1", "a.bin", "5", {kIbb}));
        transfers.AcceptFile(bob, U("a.bin"), U(PathOf("a.bin")));
        Receive("<iq type='set' from='bob@example.org/Phone' id='i1'><open xmlns='http://jabber.org/protocol/ibb' "
                "sid='s1' block-size='4096' stanza='message'/></iq>");
        sink.Take();
        ports.TakeReports();
    }
    // The message must always count as consumed, even when it comes from another address.
    void Data(const std::string& seq, const std::string& bytes, const std::string& from = "bob@example.org/Phone") {
        EXPECT_TRUE(transfers.OnIbbMessage(Stanza("<message from='" + from + "'><data xmlns='http://jabber.org/"
                                                  "protocol/ibb' sid='s1' seq='" + seq + "'>" + Base64(bytes) +
                                                  "</data></message>")));
    }
    void Close() {
        Receive("<iq type='set' from='bob@example.org/Phone' id='c1'><close xmlns='http://jabber.org/protocol/ibb' "
                "sid='s1'/></iq>");
    }
};

// A block in a message gets no answer, while a block in an iq and the close are each answered with
// a result. The first progress report is the activating one.
TEST_F(IncomingInBand, DataInMessagesAndIqsMakesTheFileAndTheCloseCompletesIt) {
    Data("0", "ab");
    Receive("<iq type='set' from='bob@example.org/Phone' id='d1'><data xmlns='http://jabber.org/protocol/ibb' "
            "sid='s1' seq='1'>" + Base64("cde") + "</data></iq>");
    Close();
    EXPECT_EQ(sink.Take(), (Lines{"<iq type='result' to='bob@example.org/Phone' id='d1'/>",
                                  "<iq type='result' to='bob@example.org/Phone' id='c1'/>"}));
    EXPECT_EQ(ports.TakeReports(), (Lines{"1 a.bin 2/5 first", "1 a.bin 5/5", "2 a.bin 5/5"}));
    EXPECT_EQ(ReadText(PathOf("a.bin")), "abcde");
    EXPECT_EQ(transfers.SessionCount(), 0u);
}

// The four cases are a seq jump from 0 to 2, 3+3 bytes against the 5 offered, a close after 3 of 5
// bytes, and the account's session ending.
TEST_F(IncomingInBand, BrokenStreamsFailAndLeaveNoFile) {
    ExpectEachFailsLeavingNothing<IncomingInBand>({
        {"sequence gap", [](IncomingInBand& t) { t.Data("0", "a"); t.Data("2", "b"); },
         "the peer's data could not be understood"},
        {"more than offered", [](IncomingInBand& t) { t.Data("0", "abc"); t.Data("1", "def"); },
         "the peer sent more than the offered size"},
        {"close before the end", [](IncomingInBand& t) { t.Data("0", "abc"); t.Close(); },
         "the peer stopped before the end of the file"},
        {"end of the session", [](IncomingInBand& t) { t.Data("0", "abc"); t.transfers.EndSession(); }, ""},
    }, "a.bin");
}

TEST_F(IncomingInBand, AFileThatCannotBeWrittenSaysWhy) {
    // Removes the folder, so the first write fails with ENOENT before any byte is counted.
    std::filesystem::remove_all(Root());
    Data("0", "abc");
    EXPECT_EQ(ports.TakeReports(), Lines{"4 a.bin 0/5"});
    EXPECT_EQ(ports.lastText, "could not write " + PathOf("a.bin") + ": " + std::strerror(ENOENT));
    EXPECT_EQ(transfers.SessionCount(), 0u);
}

// A block from another address, or one for an unknown sid, is consumed without a report. A message
// with no IBB data returns false. Because the ignored block did not advance the sequence, bob's
// seq 0 still opens the stream.
TEST_F(IncomingInBand, DataFromAnotherAddressOrForAnUnknownStreamIsConsumedAndIgnored) {
    Data("0", "ab", "eve@example.org/x");
    EXPECT_TRUE(transfers.OnIbbMessage(Stanza("<message from='bob@example.org/Phone'><data xmlns='http://jabber.org/"
                                              "protocol/ibb' sid='zz' seq='0'>AA==</data></message>")));
    EXPECT_FALSE(transfers.OnIbbMessage(Stanza("<message from='bob@example.org/Phone'><body>hi</body></message>")));
    EXPECT_TRUE(ports.TakeReports().empty());
    Data("0", "ab");
    EXPECT_EQ(ports.TakeReports(), Lines{"1 a.bin 2/5 first"});
}

// 65537 one-byte blocks make seq run 0 to 65535 and then go back to 0. The stream must take that
// as the next block, not as a gap.
TEST_F(TransferFixture, SequenceNumbersWrapAfter65535) {
    const size_t chunks = 65537;
    Receive(Offer("s1", "big.bin", std::to_string(chunks), {kIbb}));
    transfers.AcceptFile(bob, U("big.bin"), U(PathOf("big.bin")));
    Receive("<iq type='set' from='bob@example.org/Phone' id='i1'><open xmlns='http://jabber.org/protocol/ibb' "
            "sid='s1' block-size='4096'/></iq>");
    // The message is built once and only its seq changes each round, so tens of thousands of
    // stanzas need not be parsed.
    XmlNode message("message");
    message.SetAttr("from", U("bob@example.org/Phone"));
    XmlNode& data = message.AddNsChild("data", U(kIbb));
    data.SetAttr("sid", U("s1"));
    data.SetText(U(Base64("x")));
    for (size_t i = 0; i < chunks; ++i) {
        data.SetAttrNarrow("seq", std::to_string(i % 65536));
        transfers.OnIbbMessage(message);
    }
    // Every byte was counted and the file is complete, yet no closing report comes, because no
    // close was sent.
    EXPECT_EQ(ports.reports.back(), "1 big.bin 65537/65537");
    EXPECT_EQ(std::filesystem::file_size(PathOf("big.bin")), chunks);
}

}  // namespace
