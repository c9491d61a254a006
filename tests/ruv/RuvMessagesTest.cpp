// Messages and typing both ways: the text of every channel and encoding a
// client sends, HTML unwrapping and entities, which packet and encoding a
// contact gets, long texts cut on whole characters, delivery and its
// acknowledgements, strangers, and typing notices with their throttle.

#include "AntispamGate.h"
#include "InZone.h"
#include "RuvListTestSupport.h"
#include "RuvMessagePackets.h"
#include "RuvMessageRecords.h"
#include "RuvText.h"
#include "RuvXtraz.h"
#include "WatchedClock.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace RuvTest;

// Little-endian writers: Le16(0x1234) gives the bytes 34 12, and Le32 writes its low half first.
std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16)); }

// Builds an incoming message (SNAC 04/07) from these parts, in order: the 8-byte cookie from
// `first` and `second`, the channel, the sender with a one-byte length, two 16-bit fields, a TLV 6
// of four zero bytes, and then the message's own TLVs. The default cookie is the one
// acknowledgements are checked to echo.
std::string Icbm(uint16_t channel, const std::string& sender, const std::string& messageTlvs,
                 uint32_t first = 0x0A0B0C0D, uint32_t second = 0x11223344) {
    OscarWriter out;
    out.U32(first).U32(second).U16(channel).ByteString(sender).U16(0).U16(1).Tlv(0x0006, Bytes("00000000"));
    return Snac(4, 7, out.Take() + messageTlvs);
}

std::string Channel1(uint16_t charset, const std::string& text) {
    OscarWriter fragment;
    // The length counts the charset and sub-charset words as well as the text, so a 3-byte text
    // gives 7.
    fragment.Bytes(Bytes("0501 0001 01 0101")).U16(static_cast<uint16_t>(text.size() + 4)).U16(charset).U16(0);
    fragment.Bytes(text);
    return Tlv(2, fragment.Data());
}

// A relay extension up to its text (first header ending in the sequence
// 0x1234), and the rendezvous block around an extension.
std::string RelayHeaders(uint8_t type, const std::string& text) {
    // The first header's length 27 covers exactly what follows it: 2 + 16 + 2 + 4 + 1 bytes, then
    // the 2 sequence bytes.
    std::string body = Le16(27) + Le16(10) + std::string(16, '\0') + Le16(0) + Le32(3) + '\0' + Bytes("1234");
    // The second header is 14 zero bytes after its length. The message type, a zero byte and four
    // more bytes follow it.
    body += Le16(14) + std::string(14, '\0') + std::string(1, static_cast<char>(type)) + '\0' + Bytes("0000 0004");
    // The text's length counts its terminating zero, so "Hi" goes with length 3.
    return body + Le16(static_cast<uint16_t>(text.size() + 1)) + text + '\0';
}

std::string RelayBlock(const std::string& extension) {
    const RuvCapabilityGuid relay = RuvCapabilities::Relay();
    // TLV 5 holds a zero word, an 8-byte cookie and the relay capability's 16 bytes. It also holds
    // TLV 0x0A and the extension in TLV 0x2711.
    std::string block = Bytes("0000 0102030405060708") + std::string(reinterpret_cast<const char*>(relay.data()), 16) +
                        Tlv(0x0A, Bytes("0001")) + Tlv(0x2711, extension);
    return Tlv(5, block);
}

std::string Relay(uint8_t type, const std::string& text, const std::string& capabilityText, bool withTail = true) {
    std::string body = RelayHeaders(type, text);
    // The tail holds two 32-bit words and then the capability text with a 32-bit length. That
    // capability decides the encoding; without the tail the text is read in the code page.
    if (withTail)
        body += Le32(0) + Le32(0xFFFFFF) + Le32(static_cast<uint32_t>(capabilityText.size())) + capabilityText;
    return RelayBlock(body);
}

// The script plug-in's header (identifier `id`, function `function`), its
// name and tail, and the script with its two lengths, `length` the second.
std::string Xtraz(const std::string& script, uint8_t function = 8,
                  const std::string& id = std::string(RuvXtraz::kPluginId), uint32_t length = 0xFFFFFFFF) {
    // The header is the identifier, the function, 42, the function name and the tail, and the
    // whole carries a 16-bit length.
    const std::string header = id + Le16(function) + Le32(42) + std::string(RuvXtraz::kFunctionName) +
                               std::string(RuvXtraz::kTail);
    // Left at the sentinel, `length` becomes the script's real size; a larger value gives a length
    // past the data.
    if (length == 0xFFFFFFFF)
        length = static_cast<uint32_t>(script.size());
    // The outer length counts 4 more bytes than the inner one, which comes right before the
    // script.
    return Le16(static_cast<uint16_t>(header.size())) + header + Le32(length + 4) + Le32(length) + script;
}

std::string Script(const std::string& title, const std::string& description) {
    // The title and description tags are escaped as entities inside RES, while the texts between
    // them go in raw.
    return "<NR><RES>&lt;ret&gt;&lt;Root&gt;&lt;title&gt;" + title + "&lt;/title&gt;&lt;desc&gt;" + description +
           "&lt;/desc&gt;&lt;/Root&gt;&lt;/ret&gt;</RES></NR>";
}

// Another client's automatic answer (04/0B) from 100300: the relay headers
// (plug-in `firstId` in the first), message type `type`, an empty text and
// what follows it.
std::string Answer(uint32_t first, uint8_t type, const std::string& after,
                   const std::string& firstId = std::string(16, '\0')) {
    // After the cookie, channel 2, the sender and a 16-bit 3 comes a first header of 27 bytes
    // carrying `firstId`. Then come a second header of 14, the type, a zero byte, four zero bytes
    // and an empty text of length 1, which is its terminator.
    const std::string body = OscarWriter().U32(first).U32(0).U16(2).ByteString("100300").U16(3).Take() + Le16(27) +
                             Le16(9) + firstId + std::string(9, '\0') + Le16(14) + std::string(14, '\0') +
                             std::string(1, static_cast<char>(type)) + '\0' + Bytes("0000 0000") + Le16(1) + '\0';
    return Snac(4, 0x0B, body + after);
}

// What the server hands on for a packet the account sent: the message
// (04/06 as 04/07) or the answer (04/0B) with `sender` in the place of the
// addressee.
std::string Forwarded(const std::string& sent, const std::string& sender) {
    // A sent frame has 16 bytes of headers, and byte 9 is the low byte of the subtype: 0x06 for a
    // message.
    const std::string payload = sent.substr(16);
    // The payload starts with the 8-byte cookie and the 2-byte channel, then the addressee's
    // one-byte length; for "100300" that length is 6 and the name ends at 17.
    const size_t nameEnd = 11 + static_cast<uint8_t>(payload[10]);
    const bool message = sent[9] == 0x06;
    OscarWriter out;
    out.Bytes(payload.substr(0, 10)).ByteString(sender);
    // The received message form carries two 16-bit words after the sender, here both zero, which
    // the sent form lacks.
    if (message)
        out.U16(0).U16(0);
    return Snac(4, message ? 0x07 : 0x0B, out.Take() + payload.substr(nameEnd));
}

CYolString TextOf(const std::string& frame) {
    CSnacIncomingMessage message;
    // A failed parse gives "(unparsed)", so it cannot pass for an expected empty text.
    if (message.Unpack(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()) == 0)
        return CYolString(u"(unparsed)");
    return message.GetMessageText();
}

// This capability's text in the relay tail marks the text as UTF-8; with "{other}" or no tail, the
// text is read in the code page.
const char* kUtf8Cap = "{0946134E-4C7F-11D1-8222-444553540000}";

TEST(RuvMessageText, EveryChannelAndEncodingReadsToTheSameText) {
    const std::string cyrillic = "Привет, мир";
    const std::string astral = "smile 😀 Ж";
    // An odd last UTF-16 byte is dropped. A length past the data reads what is there on channel 1
    // but gives nothing on channel 4. A rich-text capability, a block cut to 20 bytes or a relay
    // of another type gives an empty text. On channel 4, the length 4 counts the three code-page
    // bytes and the terminator.
    const struct {
        const char* name;
        std::string frame;
        std::string text;
    } cases[] = {
        {"channel 1, code page", Icbm(1, "100300", Channel1(0, "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0")), cyrillic},
        {"channel 1, UTF-16", Icbm(1, "100300", Channel1(2, Bytes("0073006d0069006c00650020d83dde000020 0416"))),
         astral},
        {"channel 1, odd last byte", Icbm(1, "100300", Channel1(2, Bytes("00410042 00"))), "AB"},
        {"channel 1, length past the fragment", Icbm(1, "100300", Tlv(2, Bytes("0501 0001 01 0101 00ff 0000 0000 414243"))),
         "ABC"},
        {"relay, UTF-8", Icbm(2, "100300", Relay(1, astral + cyrillic, kUtf8Cap)), astral + cyrillic},
        {"relay, code page", Icbm(2, "100300", Relay(1, "\xc6", "{other}")), "Ж"},
        {"relay, code page without tail", Icbm(2, "100300", Relay(1, "\xc6", "", false)), "Ж"},
        {"relay, rich text", Icbm(2, "100300", Relay(1, "{\\rtf", "{97B12751-243C-4334-AD22-D6ABF73F1492}")), ""},
        {"relay, capability cut short", Icbm(2, "100300", Relay(1, "x", kUtf8Cap).substr(0, 20)), ""},
        {"relay, other type", Icbm(2, "100300", Relay(2, "x", kUtf8Cap)), ""},
        {"channel 4", Icbm(4, "100300", Tlv(5, Bytes("00000001 01 00") + Le16(4) + "\xc6\xc6\xc6" + '\0')), "ЖЖЖ"},
        {"channel 4, length past the block", Icbm(4, "100300", Tlv(5, Bytes("00000001 01 00 ff00 41"))), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOf(c.frame).ToUtf8(), c.text);
    }
}

TEST(RuvMessageText, HtmlIsUnwrappedInOnePassAndALoneBracketIsKept) {
    // <br> and <hr> become CRLF and other tags are dropped. Entities are decoded once, so &amp;lt;
    // ends as &lt;. A text missing its closing tags, a broken BODY tag or a text with no HTML
    // wrapper comes back unchanged, entities included.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<HTML><BODY dir=ltr>Hi<br>there &amp;lt; &quot;x&quot;</BODY></HTML>", "Hi\r\nthere &lt; \"x\""},
        {"<HTML><BODY>a<hr>b<font color=red>c</font></BODY></HTML>", "a\r\nbc"},
        {"<HTML><BODY>1 < 2 &gt; 0</BODY></HTML>", "1 < 2 > 0"},
        {"<HTML><BODY>no end", "<HTML><BODY>no end"},
        {"<HTML><BODY</BODY></HTML>", "<HTML><BODY</BODY></HTML>"},
        {"plain &amp; kept", "plain &amp; kept"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuvText::Unwrap(CYolString::FromUtf8(c.in)).ToUtf8(), c.out) << c.in;
    // Many unmatched brackets take one pass, not one per bracket.
    const std::string many = "<HTML><BODY>" + std::string(200000, '<') + "</BODY></HTML>";
    // Each of the 200000 brackets stays as text.
    EXPECT_EQ(RuvText::Unwrap(CYolString::FromUtf8(many)).Length(), 200000);
}

TEST(RuvMessageText, ChunksNeverSplitASurrogatePair) {
    std::u16string text(1999, u'a');
    text += u"😀";  // units 1999 and 2000
    text += std::u16string(10, u'b');
    // A cut at 2000 units would split the pair at 1999 and 2000, so the first chunk stops at 1999
    // and the second holds the pair and ten b's, 12 units.
    const auto chunks = RuvText::Chunks(CYolString(text.c_str()), 2000);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].Length(), 1999);
    EXPECT_EQ(chunks[1].Length(), 12);
    // SameName ignores case and spaces, Cyrillic included, but not a missing letter; NormalName
    // lowercases and drops the spaces.
    EXPECT_TRUE(RuvText::SameName(CYolString(u"Ab Cd"), CYolString(u"abcd ")));
    EXPECT_TRUE(RuvText::SameName(CYolString(u"Ж Ы"), CYolString(u"жы")));
    EXPECT_FALSE(RuvText::SameName(CYolString(u"abc"), CYolString(u"ab")));
    EXPECT_EQ(RuvText::NormalName(CYolString(u" Ab C ")).ToUtf8(), "abc");
}

TEST(RuvMessageText, ScriptMessagesAskForOrCarryAnExtendedStatus) {
    const std::string start(RuvXtraz::kPluginStart);
    std::string wrongStart = start;
    // One flipped bit in byte 5 turns the start marker into another plug-in's.
    wrongStart[5] ^= 1;
    const std::string request =
        CXStatusRequestPacket(1, 6, {5, 0x00010002}, CYolString(u"100200"), CYolString(u"100300"), 10).Serialize();
    // An answer arriving as a message shows its title and description run together as text. A
    // start marker cut to 23 bytes, or one with a bit flipped, is not taken as a script.
    const struct {
        const char* name;
        std::string frame;
        std::string text;
        bool asks;  // a script message; it is answered only when it has no text
    } cases[] = {
        {"a request as the account sends it", Forwarded(request, "100300"), "", true},
        {"an answer sent as a message", Icbm(2, "100300", RelayBlock(RelayHeaders(0x1A, "") + start +
                                                                     Script("Кофе", "с молоком"))),
         "Кофес молоком", true},
        {"another plug-in", Icbm(2, "100300", RelayBlock(RelayHeaders(0x1A, "") + wrongStart + "title&gt;x")), "",
         false},
        {"plug-in start cut short", Icbm(2, "100300", RelayBlock(RelayHeaders(0x1A, "") + start.substr(0, 23))), "",
         false},
        {"not through the relay", Icbm(1, "100300", Channel1(0, "x")), "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSnacIncomingMessage message;
        ASSERT_NE(message.Unpack(reinterpret_cast<const uint8_t*>(c.frame.data()), c.frame.size()), 0u);
        EXPECT_EQ(message.GetMessageText().ToUtf8(), c.text);
        EXPECT_EQ(message.IsXStatusRequest(), c.asks);
    }
    // The sequence of the request's first header, read high byte first.
    CSnacIncomingMessage message;
    const std::string frame = Forwarded(request, "100300");
    ASSERT_NE(message.Unpack(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()), 0u);
    ASSERT_TRUE(message.IsXStatusRequest());
    EXPECT_EQ(message.sequence, 0x0200);
}

TEST(RuvMessageText, AutomaticAnswersAreClassifiedAndTheirTextsBounded) {
    using Kind = ClientResponseKind;
    // Two plug-in identifiers an answer can name: with the first it is a plug-in's answer, with
    // the second a delivery acknowledgement.
    const std::string answerId = Bytes("811A18BC0E6C1847A5916F18DCC76F1A");
    const std::string ackId = Bytes("BE6B73050FC2104FA6DE4DB1E3564B0E");
    const std::string script = Script("Кофе", "x");
    // Title and description are read for function 8 only, and taken as they stand, entities
    // included. An answer with neither text or cut inside the title is None, and so is a plain
    // type-1 answer with nothing after it or one whose first header names the acknowledging
    // plug-in. A header length past the data, or another function, counts as delivered.
    const struct {
        const char* name;
        std::string frame;
        Kind kind;
        std::string title;
        std::string description;
    } cases[] = {
        {"answer, UTF-8, one-character description", Answer(0x42, 0x1A, Xtraz(script)), Kind::XStatus, "Кофе", "x"},
        {"answer in the code page", Answer(0x42, 0x1A, Xtraz(Script("\xca\xee\xf4\xe5", ""))), Kind::XStatus,
         "Кофе", ""},
        {"texts taken as they stand", Answer(0, 0x1A, Xtraz(Script("музыку <&>", "&quot;c&quot; &amp;lt;"))),
         Kind::XStatus, "музыку <&>", "&quot;c&quot; &amp;lt;"},
        {"description only", Answer(0x42, 0x1A, Xtraz(Script("", "d"))), Kind::XStatus, "", "d"},
        {"script length past the data", Answer(0x42, 0x1A, Xtraz(script, 8, std::string(RuvXtraz::kPluginId), 60000)),
         Kind::XStatus, "Кофе", "x"},
        {"script cut inside the title", Answer(0x42, 0x1A, Xtraz(script).substr(0, 140)), Kind::None, "", ""},
        {"neither text", Answer(0x42, 0x1A, Xtraz(Script("", ""))), Kind::None, "", ""},
        {"header length past the data", Answer(0x42, 0x1A, Le16(0x4000) + answerId), Kind::Delivered, "", ""},
        {"another function", Answer(0x42, 0x1A, Xtraz(script, 9)), Kind::Delivered, "", ""},
        {"plug-in answer", Answer(0, 0x1A, Xtraz(script, 8, answerId)), Kind::PluginAnswer, "", ""},
        {"acknowledging plug-in", Answer(0, 0x1A, Xtraz(script, 8, ackId)), Kind::Delivered, "", ""},
        {"plain answer without a message id", Answer(0, 1, ""), Kind::None, "", ""},
        {"answer of a plug-in named in the header", Answer(0x42, 0x1A, Xtraz(script), ackId), Kind::None, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSnacClientResponse response;
        ASSERT_NE(response.Unpack(reinterpret_cast<const uint8_t*>(c.frame.data()), c.frame.size()), 0u);
        EXPECT_EQ(response.kind, c.kind);
        EXPECT_EQ(response.xStatusTitle.ToUtf8(), c.title);
        EXPECT_EQ(response.xStatusDescription.ToUtf8(), c.description);
    }
    // Oversized texts are kept to their limits.
    const std::string frame = Answer(0x42, 0x1A, Xtraz(Script(std::string(1000, 't'), std::string(9000, 'd'))));
    CSnacClientResponse response;
    ASSERT_NE(response.Unpack(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()), 0u);
    // Texts of 1000 and 9000 characters come back exactly at the limits.
    EXPECT_EQ(response.xStatusTitle.Length(), RuvXtraz::kTitleLimit);
    EXPECT_EQ(response.xStatusDescription.Length(), RuvXtraz::kDescriptionLimit);
}

class RuvMessaging : public ::testing::Test {
protected:
    // The list holds group G (7) with the contacts 100300 and "Aim Pal". The model's changes and
    // the frames sent while setting up are discarded, so each test starts with empty records,
    // established and visible for all.
    void SetUp() override {
        rig.Receive(ListFrame({{"G", 7, 0, 1, {}}, {"100300", 7, 1, 0, {}}, {"Aim Pal", 7, 2, 0, {}}}));
        buddy = rig.session.list.FindBuddy(CYolString(u"100300"))->contactId;
        rig.model.Take();
        rig.established = true;
        rig.session.privacy.SetMode(RuvPrivacyMode::VisibleForAll, false);
        rig.sink.Take();
    }
    CRuvListItem& Buddy() { return *rig.session.list.FindBuddy(CYolString(u"100300")); }
    // Status 2 is the value these tests give an online contact; together with the capabilities and
    // protocol version it decides channel and encoding.
    void Online(std::vector<RuvCapabilityGuid> capabilities, uint16_t version) {
        Buddy().presence.status = 2;
        Buddy().presence.capabilities = std::move(capabilities);
        Buddy().presence.protocolVersion = version;
    }
    // A `to` of 0 sends to the fixture's buddy; the result is whether SendMessage reports the text
    // sent.
    bool Send(const std::u16string& text, unsigned int messageId = 77, unsigned int to = 0) {
        Protocols::MessageInfo message;
        message.contactId = to != 0 ? to : buddy;
        message.messageId = messageId;
        message.text = CYolString(text.c_str());
        return rig.session.messages.SendMessage(message);
    }
    SessionRig rig;
    unsigned int buddy = 0;
};

TEST_F(RuvMessaging, EachContactGetsTheChannelAndEncodingItsClientReads) {
    using RuvCapabilities::Utf8Support;
    const RuvCapabilityGuid relay = RuvCapabilities::Relay();
    // An offline contact and one on version 7 get channel 1 in UTF-16 even with the relay. Version
    // 8 with the relay gets channel 2, in UTF-8 only with the UTF-8 capability. Without the relay,
    // a known version gets the code page and version 0 gets UTF-16.
    const struct {
        const char* name;
        int status;
        std::vector<RuvCapabilityGuid> capabilities;
        uint16_t version;
        uint16_t channel;
        int charset;  // channel 1: 2 UTF-16, 0 code page; channel 2: 1 UTF-8, 0 code page
    } cases[] = {
        {"offline", 0, {relay, Utf8Support()}, 9, 1, 2},
        {"relay, version 7", 2, {relay, Utf8Support()}, 7, 1, 2},
        {"relay, version 8, UTF-8", 2, {relay, Utf8Support()}, 8, 2, 1},
        {"relay, version 8, code page", 2, {relay}, 8, 2, 0},
        {"no relay, version known", 2, {}, 7, 1, 0},
        {"no relay, version unknown", 2, {}, 0, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Online(c.capabilities, c.version);
        Buddy().presence.status = c.status;
        Send(u"Ж");
        const std::vector<std::string> sent = rig.sink.Take();
        ASSERT_EQ(sent.size(), 1u);
        // Byte 25 is the channel's low byte, after 16 header bytes and the 8-byte cookie.
        EXPECT_EQ(static_cast<uint8_t>(sent[0][25]), c.channel);
        // On channel 1, the charset word is followed by a zero word and the text: Ж is 04 16 in
        // UTF-16 and c6 in the code page.
        if (c.channel == 1)
            EXPECT_NE(sent[0].find(c.charset == 2 ? Bytes("00020000 0416") : Bytes("00000000 c6")), std::string::npos);
        else
            EXPECT_EQ(sent[0].find(kUtf8Cap) != std::string::npos, c.charset == 1);
    }
}

TEST_F(RuvMessaging, ALongTextGoesInPiecesUnderOneMessageId) {
    // 4500 characters go as pieces of 2000, 2000 and 500.
    Send(std::u16string(4500, u'x'), 0x01020304);
    const std::vector<std::string> sent = rig.sink.Take();
    ASSERT_EQ(sent.size(), 3u);
    // For the 500-character piece: 16 header bytes, then 11 bytes of cookie, channel and name
    // length, then the 6-byte name. Next come 4 + 14 framing bytes, 1000 text bytes and 8 more,
    // 1059 bytes in all.
    const size_t lengths[] = {2000, 2000, 500};
    for (size_t i = 0; i < 3; ++i) {
        // Each piece's cookie starts with the message id.
        EXPECT_EQ(Hex(sent[i].substr(16, 4)), "01020304");
        // UTF-16 to an offline contact: two bytes a character.
        EXPECT_EQ(sent[i].size(), 6 + 10 + 11 + 6 + 4 + 14 + 2 * lengths[i] + 8);
    }
    // Nothing for another kind, an unknown contact or an empty text.
    Protocols::MessageInfo other;
    other.contactId = buddy;
    // A kind other than a plain message is not sent.
    other.kind = Protocols::MessageKind::Offline;
    other.text = CYolString(u"x");
    rig.session.messages.SendMessage(other);
    Send(u"");
    EXPECT_TRUE(rig.sink.Take().empty());
}

TEST_F(RuvMessaging, ATextIsReportedUnsentUnlessEveryPieceWent) {
    // With `writesLeft` -1 all three pieces are recorded. With 0 or 1 the sink holds one or two
    // frames and the text is reported unsent. Status 1, still signing on, or a contact the list
    // does not hold, sends nothing.
    const struct {
        const char* name;
        int status;
        unsigned int to;  // 0: the buddy
        int writesLeft;
        bool sent;
        size_t written;
    } cases[] = {
        {"signed on", 2, 0, -1, true, 3},
        {"still signing on", 1, 0, -1, false, 0},
        {"a contact the list does not hold", 2, 0xBADu, -1, false, 0},
        {"the connection is gone", 2, 0, 0, false, 1},
        {"the connection drops after the first piece", 2, 0, 1, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.status = c.status;
        // Each case reconnects, so a connection dropped in one case does not carry into the next.
        rig.sink.connected = true;
        rig.sink.writesLeft = c.writesLeft;
        EXPECT_EQ(Send(std::u16string(4500, u'x'), 5, c.to), c.sent);
        EXPECT_EQ(rig.sink.Take().size(), c.written);
    }
}

TEST_F(RuvMessaging, ReceivedMessagesAreDeliveredAndAcknowledgedToWhoMaySeeUs) {
    // The sender's name with a space still matches 100300, and the message reaches that buddy.
    rig.Receive(Icbm(2, "100 300", Relay(1, "Hi", kUtf8Cap)));
    ASSERT_EQ(rig.model.messages.size(), 1u);
    EXPECT_EQ(rig.model.messages[0].contactId, buddy);
    const std::vector<std::string> acks = rig.sink.Take();
    ASSERT_EQ(acks.size(), 1u);
    // Same cookie, channel 2, the sender, and the relayed sequence echoed.
    EXPECT_EQ(Hex(acks[0].substr(6, 4)), "0004000b");
    EXPECT_EQ(Hex(acks[0].substr(16, 10)), "0a0b0c0d112233440002");
    EXPECT_NE(Hex(acks[0]).find("12340e001234"), std::string::npos);

    // One the history could not take is shown, but the sender does not
    // hear that it arrived; one kept before is acknowledged again.
    rig.model.delivery = Protocols::Delivery::NotKept;
    rig.Receive(Icbm(2, "100 300", Relay(1, "Hi again", kUtf8Cap)));
    EXPECT_EQ(rig.model.messages.size(), 2u);
    EXPECT_TRUE(rig.sink.Take().empty());
    rig.model.delivery = Protocols::Delivery::KeptBefore;
    // The KeptBefore message is shown too, the third, and it is acknowledged.
    rig.Receive(Icbm(2, "100 300", Relay(1, "Hi again", kUtf8Cap)));
    EXPECT_EQ(rig.sink.Take().size(), 1u);
    rig.model.delivery = Protocols::Delivery::Kept;

    // Invisible for all, a channel-1 message is still shown, the fourth, but its sender gets no
    // acknowledgement.
    rig.session.privacy.SetMode(RuvPrivacyMode::InvisibleForAll, false);
    rig.sink.Take();
    rig.Receive(Icbm(1, "100300", Channel1(0, "x")));
    EXPECT_EQ(rig.model.messages.size(), 4u);
    EXPECT_TRUE(rig.sink.Take().empty());
}

TEST_F(RuvMessaging, StoredMessagesSayWhenTheyWereSent) {
    InZone zone("Asia/Kolkata");
    // An empty TLV 6 and the time in TLV 0x16 mark a stored message. 0x5f000000 is the 1593835520
    // seconds used below, shown in Kolkata as 09:35:20.
    rig.Receive(Icbm(1, "100300", Channel1(0, "late") + Tlv(6, {}) + Tlv(0x16, Bytes("5f000000"))));
    ASSERT_EQ(rig.model.messages.size(), 1u);
    EXPECT_EQ(rig.model.messages[0].kind, Protocols::MessageKind::Offline);
    EXPECT_EQ(rig.model.messages[0].text.ToUtf8(), "Offline message (Sat Jul  4 09:35:20 2020)\r\nlate");
}

// The time a message kept by the server was sent, in the local form of this
// machine, the same from unix seconds and from the fields of a stored one.
TEST(RuvMessageText, OfflineMessagesNameTheirLocalTime) {
    InZone zone("UTC");
    struct Case {
        const char* zone;
        std::optional<int64_t> unixTime; // else the stored fields
        std::tm fields;
        const char* shown;
    };
    auto fields = [](int year, int month, int day, int hour, int minute) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        // -1 leaves it to the conversion to decide whether summer time applies.
        tm.tm_isdst = -1;
        return tm;
    };
    // The same instant reads 04:05:20 in UTC, 09:35:20 in Kolkata and 07:05:20 in Moscow. Given as
    // fields, 29 February 2024 is kept, while 31 February 2023, a non-leap year, becomes 3 March.
    const Case cases[] = {
        {"UTC", 1593835520, {}, "Offline message (Sat Jul  4 04:05:20 2020)\r\nhi"},
        {"Asia/Kolkata", 1593835520, {}, "Offline message (Sat Jul  4 09:35:20 2020)\r\nhi"},
        {"Europe/Moscow", 1593835520, {}, "Offline message (Sat Jul  4 07:05:20 2020)\r\nhi"},
        {"UTC", std::nullopt, fields(2024, 2, 29, 23, 59), "Offline message (Thu Feb 29 23:59:00 2024)\r\nhi"},
        {"Europe/Moscow", std::nullopt, fields(2023, 2, 31, 10, 5), "Offline message (Fri Mar  3 10:05:00 2023)\r\nhi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        zone.Switch(c.zone);
        std::tm sent = c.fields;
        if (c.unixTime) {
            ASSERT_TRUE(CYolTimeZone::LocalFields(*c.unixTime, sent));
        } else {
            // The fields are normalised in place before being shown.
            CYolTimeZone::FromLocalFields(sent);
        }
        EXPECT_EQ(RuvText::OfflineMessage(CYolString(u"Offline message"), &sent, CYolString(u"hi")).ToUtf8(), c.shown);
    }
    // Without a time the parentheses stay empty.
    EXPECT_EQ(RuvText::OfflineMessage(CYolString(u"Offline message"), nullptr, CYolString(u"hi")).ToUtf8(),
              "Offline message ()\r\nhi");
}

TEST_F(RuvMessaging, StrangersAreAdmittedOnlyWhenTheListTakesThem) {
    // While strangers are refused, a stranger's message is not shown, the list is unchanged and
    // nothing is sent.
    rig.model.acceptsStrangers = false;
    const size_t items = rig.session.list.Items().size();
    rig.Receive(Icbm(1, "100999", Channel1(0, "spam")));
    EXPECT_TRUE(rig.model.messages.empty());
    EXPECT_EQ(rig.session.list.Items().size(), items);
    EXPECT_TRUE(rig.sink.Take().empty());

    rig.model.acceptsStrangers = true;
    rig.Receive(Icbm(1, "100999", Channel1(0, "hello")));
    ASSERT_EQ(rig.model.messages.size(), 1u);
    const CRuvListItem* stranger = rig.session.list.FindBuddy(CYolString(u"100999"));
    ASSERT_NE(stranger, nullptr);
    // The stranger is admitted outside every group (parent 0) as a lasting contact.
    EXPECT_EQ(rig.model.items[stranger->contactId].parent, 0u);
    EXPECT_FALSE(rig.model.items[stranger->contactId].temporary);
}

TEST_F(RuvMessaging, StrangersTheAntispamCheckStopsLeaveTheListAsItWas) {
    rig.model.antispamPasses = false;
    const size_t items = rig.session.list.Items().size();
    // 200 messages from 50 names, four from each.
    for (int i = 0; i < 200; ++i)
        rig.Receive(Icbm(1, std::to_string(200000 + i % 50), Channel1(0, "spam")));
    EXPECT_TRUE(rig.model.messages.empty());
    EXPECT_EQ(rig.session.list.Items().size(), items);
    EXPECT_EQ(rig.session.list.FindBuddy(CYolString(u"200007")), nullptr);
    // One temporary contact a stranger: it keeps what the check asked.
    size_t temporaries = 0;
    unsigned int asked = 0;
    // `++temporaries` is never zero, so every temporary contact is counted and the one for 200007
    // remembered.
    for (const auto& [id, item] : rig.model.items)
        if (item.temporary && ++temporaries && item.key == CYolString(u"200007"))
            asked = id;
    // One temporary contact per stranger name, however many messages it sent.
    EXPECT_EQ(temporaries, 50u);
    ASSERT_NE(asked, 0u);
    rig.sink.Take();

    // The check's question reaches the stranger through that contact.
    EXPECT_TRUE(Send(u"Who are you?", 5, asked));
    const std::vector<std::string> sent = rig.sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("200007"), std::string::npos);

    // Let through, the stranger becomes one item and one contact outside groups.
    rig.model.antispamPasses = true;
    rig.Receive(Icbm(1, "200007", Channel1(0, "Plumo")));
    ASSERT_EQ(rig.model.messages.size(), 1u);
    EXPECT_EQ(rig.session.list.Items().size(), items + 1);
    const CRuvListItem* admitted = rig.session.list.FindBuddy(CYolString(u"200007"));
    ASSERT_NE(admitted, nullptr);
    EXPECT_EQ(admitted->contactId, rig.model.messages[0].contactId);
    EXPECT_FALSE(rig.model.items[admitted->contactId].temporary);
    // The temporary contact is removed, and the admitted contact carries the message.
    EXPECT_EQ(rig.model.items.count(asked), 0u);
}

// A stranger's authorization request meets the program's anti-spam
// question: it waits, and the right answer brings it to the user from the
// stranger, now a contact of the account outside groups; the user's grant
// goes to the stranger, who is added as adding adds a contact, to the first
// group, where the server's answer moves the same row.
TEST_F(RuvMessaging, AStrangersRequestHeldByTheQuestionReachesTheUserOnceTheAnswerIsRight) {
    AntispamGate gate;
    // The gate serves the model's anti-spam hook, and TakeReplies returns what it sent.
    gate.Serve(rig.model.antispam);
    // A 13/19 request: 100777 with a one-byte length, then the reason "plz!" with a two-byte
    // length of 4.
    rig.Receive(Snac(0x13, 0x19, Bytes("06" + Hex("100777") + "0004" + Hex("plz!"))));
    EXPECT_TRUE(rig.model.messages.empty());
    const std::vector<Protocols::MessageInfo> asked = gate.TakeReplies();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text.ToUtf8(), "Name our bird?");
    EXPECT_EQ(rig.session.list.FindBuddy(CYolString(u"100777")), nullptr);

    rig.Receive(Icbm(1, "100777", Channel1(0, "plumo")));
    ASSERT_EQ(rig.model.messages.size(), 1u) << "the request alone, not the answer";
    const Protocols::MessageInfo& request = rig.model.messages[0];
    EXPECT_EQ(request.kind, Protocols::MessageKind::Authorization);
    EXPECT_EQ(request.text.ToUtf8(), "plz!");
    const CRuvListItem* stranger = rig.session.list.FindBuddy(CYolString(u"100777"));
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(stranger->contactId, request.contactId);
    EXPECT_EQ(rig.model.items[request.contactId].parent, 0u);
    const std::vector<Protocols::MessageInfo> confirmed = gate.TakeReplies();
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].text.ToUtf8(), "Thanks!");

    rig.sink.Take();
    rig.model.Take();
    rig.session.edits.SetAuthorization(request.contactId, true);
    const std::vector<std::string> granted = rig.sink.frames;
    // Granting sends 13/1a and then the 13/08 that adds the contact.
    ASSERT_EQ(rig.Sent(), (std::vector<std::string>{"13/1a", "13/08"}));
    EXPECT_NE(granted[0].find("100777"), std::string::npos);
    // The stranger by its name, in group 7 ("G").
    EXPECT_EQ(granted[1].substr(16, 10), Bytes("0006") + "100777" + Bytes("0007"));
    // Bytes 12 to 15 hold the request id, high byte first. The server's 13/0E with result 0 and
    // that id moves the contact into group 7.
    const auto* b = reinterpret_cast<const uint8_t*>(granted[1].data()) + 12;
    const uint32_t requestId = static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    rig.Receive(Snac(0x13, 0x0E, OscarWriter().U16(0).Take(), 0, requestId));
    const unsigned int group = rig.session.list.FindGroup(7)->contactId;
    EXPECT_EQ(rig.model.items[request.contactId].parent, group);
    EXPECT_EQ(rig.session.list.FindBuddy(CYolString(u"100777"))->groupId, 7u);
    for (const std::string& change : rig.model.Take())
        EXPECT_EQ(change.rfind("contact+", 0), std::string::npos) << "no second row: " << change;
}

// The check's confirmation is queued to the temporary contact, and the
// stranger's next message, already waiting, may be read first and let the
// stranger through.
TEST_F(RuvMessaging, AReplyQueuedBeforeTheStrangerWasLetThroughStillReachesIt) {
    rig.model.antispamPasses = false;
    // While the check fails, this message makes a temporary contact for 300001.
    rig.Receive(Icbm(1, "300001", Channel1(0, "Plumo")));
    unsigned int temporary = 0;
    for (const auto& [id, item] : rig.model.items)
        if (item.temporary)
            temporary = id;
    ASSERT_NE(temporary, 0u);
    // The second message passes the check and admits the stranger, so the id found above is no
    // longer temporary.
    rig.model.antispamPasses = true;
    rig.Receive(Icbm(1, "300001", Channel1(0, "hello")));
    ASSERT_FALSE(rig.model.IsTemporary(temporary));
    rig.sink.Take();

    // The reply to that former temporary id still goes to 300001.
    EXPECT_TRUE(Send(u"Thank you", 6, temporary));
    const std::vector<std::string> sent = rig.sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("300001"), std::string::npos);
    // A contact that never was a stranger's still gets nothing.
    EXPECT_FALSE(Send(u"Thank you", 7, temporary + 1000));
}

// The program makes a contact outside groups for a user found by a search
// whom the user writes to; the server's list does not hold it, and the
// account has no item for it until then. Whoever writes first, the user's
// texts go to it and what it writes reaches that contact, with no second
// one made.
TEST_F(RuvMessaging, AContactTheProgramMadeOutsideGroupsIsWrittenToAndHeardAsItself) {
    for (const bool userFirst : {true, false}) {
        SCOPED_TRACE(userFirst ? "the user writes first" : "the contact writes first");
        const std::string name = userFirst ? "100400" : "100401";
        // The contact exists in the model only, outside groups; the session list does not hold it
        // yet.
        const unsigned int made = rig.model.PutContact(0, name);
        const size_t items = rig.session.list.Items().size();
        if (!userFirst)
            rig.Receive(Icbm(1, name, Channel1(0, "hi alice")));
        rig.sink.Take();
        EXPECT_TRUE(Send(u"hello", 8, made));
        const std::vector<std::string> sent = rig.sink.Take();
        ASSERT_EQ(sent.size(), 1u);
        // The addressee, with its one-byte length.
        EXPECT_NE(sent[0].find(Bytes("06") + name), std::string::npos);
        if (userFirst)
            rig.Receive(Icbm(1, name, Channel1(0, "hi alice")));
        ASSERT_EQ(rig.model.messages.size(), 1u);
        EXPECT_EQ(rig.model.messages[0].contactId, made);
        rig.model.messages.clear();
        const CRuvListItem* kept = rig.session.list.FindBuddy(CYolString::FromUtf8(name));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->contactId, made);
        // Exactly one list item is added, whichever side writes first.
        EXPECT_EQ(rig.session.list.Items().size(), items + 1);
        for (const std::string& change : rig.model.Take())
            EXPECT_EQ(change.rfind("contact+", 0), std::string::npos) << "no second contact: " << change;
    }
}

// The cookie (8 bytes) each piece of the texts sent since the last look
// went with.
std::vector<std::string> SentCookies(SessionRig& rig) {
    std::vector<std::string> cookies;
    // Bytes 16 to 23, the cookie right after the headers.
    for (const std::string& frame : rig.sink.Take())
        cookies.push_back(frame.substr(16, 8));
    return cookies;
}

// The server's acknowledgement (04/0C) of the piece sent with `cookie`.
std::string ServerAck(const std::string& cookie) {
    // The cookie, a 16-bit 1, and the name with its length.
    return Snac(4, 0x0C, cookie + OscarWriter().U16(1).ByteString("100300").Take());
}

// The contact's client's delivery acknowledgement (04/0B) of that piece.
std::string Delivered(const std::string& cookie, const std::string& pluginId = std::string(16, '\0')) {
    // Laid out like Answer's frames, with type 01, the given cookie and an empty text. A
    // `pluginId` such as sixteen 'X' bytes makes it a plug-in's answer instead.
    return Snac(4, 0x0B, cookie + Bytes("0002 06") + "100300" + Bytes("0003") + Le16(27) + Le16(9) + pluginId +
                             std::string(9, '\0') + Le16(14) + std::string(14, '\0') + Bytes("01 00 0000 0000") +
                             Le16(1) + '\0');
}

TEST_F(RuvMessaging, ATextIsAcknowledgedOnceTheServerTookEveryPiece) {
    // 2500 characters go as two pieces, 2000 and 500, with two cookies.
    Send(std::u16string(2500, u'x'), 66);
    const std::vector<std::string> cookies = SentCookies(rig);
    ASSERT_EQ(cookies.size(), 2u);
    std::string otherPiece = cookies[0];
    // Flipping the first cookie's last bit gives a cookie never sent.
    otherPiece[7] = static_cast<char>(otherPiece[7] ^ 1);
    // The text is reported once, with id 66, when its last outstanding piece is confirmed. The
    // server took the first piece, and the contact's client's delivery of the second completes it.
    // Later acknowledgements of either piece report nothing.
    const struct {
        const char* step;
        std::string frame;
        std::vector<std::string> told;
    } steps[] = {
        {"the first piece", ServerAck(cookies[0]), {}},
        {"a piece never sent", ServerAck(otherPiece), {}},
        {"a plug-in's answer is no delivery", Delivered(cookies[1], std::string(16, 'X')), {}},
        {"the contact's client had the last piece", Delivered(cookies[1]), {"ack " + std::to_string(buddy) + " 66"}},
        {"the server's word on it comes after", ServerAck(cookies[1]), {}},
        {"and the first piece's again", ServerAck(cookies[0]), {}},
    };
    for (const auto& step : steps) {
        rig.Receive(step.frame);
        EXPECT_EQ(rig.model.Take(), step.told) << step.step;
    }
    // No piece is left waiting.
    EXPECT_EQ(rig.session.messages.UnconfirmedCount(), 0u);
}

// A text the server had not acknowledged when the connection ended may
// have been lost with it: the user gets it back to send again, and one the
// server took is never handed back (it would go twice).
TEST_F(RuvMessaging, TextsTheServerHadNotTakenGoBackWhenTheConnectionEnds) {
    // Three one-piece texts, "text 7" to "text 9", under ids 7 to 9.
    for (unsigned int id : {7u, 8u, 9u})
        Send(u"text " + std::u16string(1, static_cast<char16_t>(u'0' + id)), id);
    const std::vector<std::string> cookies = SentCookies(rig);
    ASSERT_EQ(cookies.size(), 3u);
    // Only the second piece is acknowledged by the server, so only id 8 is reported.
    rig.Receive(ServerAck(cookies[1]));
    EXPECT_EQ(rig.model.Take(), std::vector<std::string>{"ack " + std::to_string(buddy) + " 8"});

    // Ended hands back ids 7 and 9 in the order sent, with their texts.
    rig.session.Ended();
    EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"notsent " + std::to_string(buddy) + " 7 text 7",
                                                          "notsent " + std::to_string(buddy) + " 9 text 9"}));
    // The old connection's late word, and a second end, name nothing.
    rig.Receive(ServerAck(cookies[0]));
    rig.session.Ended();
    EXPECT_EQ(rig.model.Take(), std::vector<std::string>{});
}

TEST_F(RuvMessaging, ExtendedStatusRequestsAreAnsweredAndAnswersShown) {
    // The capability announces extended status 10.
    Online({*RuvCapabilities::ForXStatus(10)}, 9);
    const std::string request = Forwarded(
        CXStatusRequestPacket(1, 6, {5, 0x00010002}, CYolString(u"100200"), CYolString(u"100300"), 10).Serialize(),
        "100300");
    // Without an own extended status, nothing is answered.
    rig.Receive(request);
    EXPECT_TRUE(rig.sink.Take().empty());
    EXPECT_TRUE(rig.model.messages.empty());

    // Status 10 for the account 100200, with title "a<b" and description "Кофе".
    rig.ownXStatus = {10, CYolString(u"100200"), CYolString(u"a<b"), CYolString(u"Кофе")};
    rig.Receive(request);
    std::vector<std::string> sent = rig.sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(sent[0].substr(6, 4)), "0004000b");
    // The answer reuses the request's cookie, 5 and 0x00010002, on channel 2.
    EXPECT_EQ(Hex(sent[0].substr(16, 10)), "00000005000100020002");
    // The request's sequence 0x0200 appears, then the second header's length 14, then the sequence
    // again.
    EXPECT_NE(Hex(sent[0]).find("02000e000200"), std::string::npos);
    EXPECT_TRUE(rig.model.messages.empty());

    // The answer, as the peer receives it, is shown with the picture of
    // the status the contact announces, and kept with the contact.
    rig.Receive(Forwarded(sent[0], "100300"));
    ASSERT_EQ(rig.model.messages.size(), 1u);
    const Protocols::MessageInfo& shown = rig.model.messages[0];
    EXPECT_EQ(shown.contactId, buddy);
    EXPECT_EQ(shown.kind, Protocols::MessageKind::Notice);
    // 21 plus the announced status 10.
    EXPECT_EQ(shown.flags, 21 + 10);
    // The title "a<b" comes through with its bracket as written.
    EXPECT_EQ(shown.text.ToUtf8(), "a<b");
    EXPECT_EQ(shown.extra.ToUtf8(), "Кофе");
    EXPECT_EQ(Buddy().presence.xStatusTitle.ToUtf8(), "a<b");
    EXPECT_EQ(Buddy().presence.xStatusDescription.ToUtf8(), "Кофе");

    // Strangers and those the account hides from get no answer; an answer
    // from a contact that announces no extended status is not shown.
    rig.Receive(Forwarded(
        CXStatusRequestPacket(1, 6, {5, 6}, CYolString(u"100200"), CYolString(u"100999"), 10).Serialize(), "100999"));
    EXPECT_TRUE(rig.sink.Take().empty());
    rig.session.privacy.SetMode(RuvPrivacyMode::InvisibleForAll, false);
    rig.sink.Take();
    rig.Receive(request);
    EXPECT_TRUE(rig.sink.Take().empty());
    // Without the capability the contact announces no extended status, so the same answer is not
    // shown and the count stays at 1.
    Online({}, 9);
    rig.Receive(Forwarded(sent[0], "100300"));
    EXPECT_EQ(rig.model.messages.size(), 1u);
}

TEST_F(RuvMessaging, TypingFollowsTheWireCodesBothWays) {
    WatchedClock clock;
    clock.SetNow(1000000);
    Online({RuvCapabilities::Typing()}, 9);
    auto& messages = rig.session.messages;
    // Two calls at 1000000 send typing begun (0002) and then stopped (0000).
    messages.SendTyping(buddy, true);
    messages.SendTyping(buddy, false);
    clock.SetNow(1000002);
    messages.SendTyping(buddy, false);  // within the gap: held back
    // Of the three calls two seconds later, only the last two are sent, making four codes in all.
    messages.SendTyping(buddy, true);
    messages.SendTyping(buddy, false);
    std::vector<std::string> codes;
    // The code is each frame's last two bytes.
    for (const std::string& frame : rig.sink.Take())
        codes.push_back(Hex(frame.substr(frame.size() - 2)));
    EXPECT_EQ(codes, (std::vector<std::string>{"0002", "0000", "0002", "0000"}));

    const struct {
        uint16_t code;
        const char* line;
    } received[] = {{2, "on"}, {1, "on"}, {0, "off"}};
    // Received, codes 2 and 1 both read as typing on and 0 as off.
    for (const auto& r : received) {
        // A 04/14 notice: eight zero bytes of cookie, channel 1, the sender with its length, then
        // the code.
        rig.Receive(Snac(4, 0x14, Bytes("0000000000000000 0001 06") + "100300" + OscarWriter().U16(r.code).Take()));
        EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"typing " + std::to_string(buddy) + " " + r.line}));
    }
    // With typing notices off, a notice reports nothing.
    rig.typingNotices = false;
    rig.Receive(Snac(4, 0x14, Bytes("0000000000000000 0001 06") + "100300" + Bytes("0002")));
    EXPECT_TRUE(rig.model.Take().empty());
}

}  // namespace
