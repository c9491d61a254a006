// Mail notices and the signed webmail link, without an account.

#include "CJabberAccount.h"
#include "JabberMail.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Renders a 16-byte digest as 32 lowercase hex characters, high nibble first, so a byte 0xa0 gives
// "a0" and 0x0f gives "0f". The caller must pass at least 16 bytes.
std::string DigestHex(const unsigned char* digest) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0xF];
    }
    return out;
}

// One case: a UTF-8 input text and the exact UTF-8 output expected from the encoder.
struct EncodeCase {
    const char* text;
    const char* encoded;
};

class MailUrlEncode : public testing::TestWithParam<EncodeCase> {};

// The text goes in through U and comes back as UTF-8. The cases show which characters stay as they
// are: letters, digits, '-' and '.'. Everything else is escaped with lowercase hex, including '_'
// and '~'.
TEST_P(MailUrlEncode, KeepsLettersDigitsDashDotAndEscapesUtf8Bytes) {
    EXPECT_EQ(WebmailUrlEncode(U(GetParam().text)).ToUtf8(), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MailUrlEncode,
    testing::Values(EncodeCase{"user@yol.im", "user%40yol.im"}, EncodeCase{"a b", "a%20b"},
                    EncodeCase{"A-z.0_9~", "A-z.0%5f9%7e"}, EncodeCase{"http://mail.yol.im/", "http%3a%2f%2fmail.yol.im%2f"},
                    // Two-byte and three-byte characters go by their UTF-8 bytes.
                    EncodeCase{"\xD0\xB8@x", "%d0%b8%40x"}, EncodeCase{"\xE2\x82\xAC", "%e2%82%ac"},
                    // A character beyond the 16-bit range is one four-byte sequence.
                    EncodeCase{"\xF0\x9F\x98\x80", "%f0%9f%98%80"},
                    // Bytes below 16 still take two digits.
                    EncodeCase{"a\tb", "a%09b"}, EncodeCase{"", ""}));

// Each value must come out as '%' followed by exactly two lowercase digits, so 0x0a gives "%0a"
// and never "%a".
TEST(MailUrlEncode, PercentByteAlwaysWritesTwoDigits) {
    const std::pair<unsigned int, const char16_t*> cases[] = {{0x00, u"%00"}, {0x0a, u"%0a"}, {0x7f, u"%7f"},
                                                              {0xd0, u"%d0"}, {0xff, u"%ff"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(PercentByte(value), CYolString(text)) << value;
}

// A high surrogate 0xD800 with no low surrogate after it is encoded as U+FFFD. Its UTF-8 bytes ef
// bf bd then appear escaped between the untouched 'a' and 'b'.
TEST(MailUrlEncode, LoneSurrogateBecomesReplacementCharacter) {
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(WebmailUrlEncode(CYolString(lone, 3)).ToUtf8(), "a%ef%bf%bdb");
}

struct MailDigestCase {
    const char* jid;
    const char* password;
    // The expected digest is the 32-character lowercase hex form produced by DigestHex.
    const char* md5;  // computed independently over key, JID, "|" and password
};

class MailWebmailDigest : public testing::TestWithParam<MailDigestCase> {};

// WebmailDigest fills the caller's 16-byte buffer. Non-ASCII JIDs and passwords must be hashed by
// their UTF-8 bytes for the third case to match.
TEST_P(MailWebmailDigest, HashesKeyJidBarAndPasswordAsUtf8) {
    unsigned char digest[16];
    WebmailDigest(U(GetParam().jid), U(GetParam().password), digest);
    EXPECT_EQ(DigestHex(digest), GetParam().md5);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, MailWebmailDigest,
    testing::Values(MailDigestCase{"user@yol.im", "secret", "843b044e82e461b694745837e225c617"},
                    MailDigestCase{"user@yol.im", "", "e979edc194087e60d5e9b0ae5f8ed1b4"},
                    MailDigestCase{"\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD@yol.im",
                               "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "cb5fa98dc37e82d26cb4f2c30389d9d1"}));

TEST(MailWebmailLink, CarriesUserHashProjectAndReturnPath) {
    // The digest bytes are written into the link in order, two hex digits each. The user is
    // escaped, so the space becomes %20 and '@' becomes %40, and the fixed return path is escaped
    // the same way.
    const unsigned char digest[16] = {0x00, 0x01, 0x02, 0x03, 0xa0, 0xb1, 0xc2, 0xd3,
                                      0xff, 0xee, 0xdd, 0xcc, 0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(MakeWebmailLink(U("a b@yol.im"), digest).ToUtf8(),
              "http://passport.yol.im/reg/test?user=a%20b%40yol.im&hash=00010203a0b1c2d3ffeeddcc10203040"
              "&project=yolvantum&retpath=http%3a%2f%2fmail.yol.im%2f");
}

XmlNode ParseMail(const std::string& xml) {
    XmlNode out;
    XmlStreamParser parser;
    // The fragment is wrapped in an unclosed "<s>" root, so the fragment's top element sits at
    // depth 2. The callback moves each finished depth-2 element into `out` through the context
    // pointer. If there are several, the last one wins.
    parser.SetCallback(2, XmlStreamParser::End,
                       [](XmlNode* element, void* context) { *static_cast<XmlNode*>(context) = std::move(*element); },
                       &out);
    const std::string stream = "<s>" + xml;
    // The parser must consume every byte; a short count would mean the fragment stopped parsing
    // early.
    EXPECT_EQ(parser.Feed(stream), stream.size());
    return out;
}

// Flattens the notices into "[sender|subject]" pieces in order, so one string comparison checks
// the count, the order and both fields.
std::string Notices(const MailNotify& notify) {
    std::string out;
    for (const MailNotice& notice : notify.messages)
        out += "[" + notice.sender.ToUtf8() + "|" + notice.subject.ToUtf8() + "]";
    return out;
}

TEST(MailNotifyReader, ReadsEachMessageWithItsLastSender) {
    // The expected result takes the last sender of each message, decodes the &amp; entity, and
    // drops messages with no sender or an empty senders list. Without an unread element, unread
    // stays false.
    const MailNotify notify = ParseMailNotify(ParseMail(
        "<x xmlns='yol:mail:notify'>"
        "<message date='1'><senders><sender address='first@a' name='F'/><sender address='last@a'/></senders>"
        "<subject>Hi &amp; bye</subject><snippet>...</snippet></message>"
        "<message><senders><sender address='\xD0\xB8@b'/></senders></message>"
        "<message><subject>nobody sent this</subject></message>"
        "<message><senders/></message>"
        "</x>"));
    EXPECT_FALSE(notify.unread);
    EXPECT_EQ(Notices(notify), "[last@a|Hi & bye][\xD0\xB8@b|]");
}

TEST(XmppMailNotices, UnreadCountKeepsTheLastPositiveValue) {
    XmppAccountSettings settings;
    // The callback fails the test if it is ever called, because only unread counts are fed in
    // here.
    XmppMailNotices mail{settings, [](const Protocols::NotificationInfo&) { ADD_FAILURE() << "no mail was new"; }};
    mail.OnNotice(ParseMail("<x xmlns='yol:mail:notify'><unread count='3'/></x>"));
    mail.OnNotice(ParseMail("<x xmlns='yol:mail:notify'><unread count='0'/></x>"));
    EXPECT_EQ(mail.UnreadCount(), 3u);
}

// The mails told belong to the account's own mailbox: under another
// address the same notice is another mailbox's.
TEST(XmppMailNotices, AnotherAddressOfTheAccountIsAnotherMailbox) {
    XmppAccountSettings settings;
    settings.userName = U("alice");
    settings.server = U("example.org");
    int told = 0;
    XmppMailNotices mail{settings, [&told](const Protocols::NotificationInfo&) { ++told; }};
    const XmlNode notice = ParseMail(
        "<x xmlns='yol:mail:notify'><message date='1'><senders><sender address='a@b'/></senders></message></x>");
    // The same dated notice is fed twice but is told once.
    mail.OnNotice(notice);
    mail.OnNotice(notice);
    EXPECT_EQ(told, 1);
    // The name is changed on `settings` after `mail` was built, and the test expects `mail` to see
    // it as a different mailbox.
    settings.userName = U("alice2");
    mail.OnNotice(notice);
    EXPECT_EQ(told, 2);
}

TEST(MailNotifyReader, UnreadEndsTheReading) {
    // Reading stops at the unread element, so the message after it is not collected. A non-numeric
    // count still sets unread but leaves the count at 0.
    MailNotify notify = ParseMailNotify(ParseMail(
        "<x xmlns='yol:mail:notify'><unread count='7'/>"
        "<message><senders><sender address='a@b'/></senders></message></x>"));
    EXPECT_TRUE(notify.unread);
    EXPECT_EQ(notify.unreadCount, 7u);
    EXPECT_EQ(Notices(notify), "");
    notify = ParseMailNotify(ParseMail("<x xmlns='yol:mail:notify'><unread count='zero'/></x>"));
    EXPECT_TRUE(notify.unread);
    EXPECT_EQ(notify.unreadCount, 0u);
}

}  // namespace
