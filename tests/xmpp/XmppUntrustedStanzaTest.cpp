// Stanzas any contact can shape: a message far larger than the stream's
// limit, and one that nests deeper than the parser keeps. Neither may cost
// the session, and the user hears of what could not be delivered.

#include "XmppSessionSupport.h"

#include <gtest/gtest.h>

using namespace XmppTest;

namespace {

// A session whose contact list is watched for the messages it is given.
class XmppWatchedSession : public XmppSession {
protected:
    void SetUp() override {
        XmppSession::SetUp();
        log.Attach(h.services);
    }
    void TearDown() override { h.Shutdown(); }

    // The texts of the messages the contact list got since the last look.
    std::vector<std::string> Delivered() {
        h.Drain();
        DrainList();
        log.Sync();
        std::vector<std::string> texts;
        for (const Protocols::MessageInfo& message : log.TakeMessages())
            texts.push_back(std::to_string(message.contactId) + " " + message.text.ToUtf8());
        return texts;
    }

    ContactListLog log;
};

class XmppUntrustedStanzaTest : public XmppWatchedSession {
protected:
    void SetUp() override {
        XmppWatchedSession::SetUp();
        GoOnline("<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group></item>");
        bob = ContactOf("bob@example.org");
        ASSERT_NE(bob, 0u);
    }
    std::vector<std::string> Notices() {
        std::vector<std::string> texts;
        for (const AccountEventRecord& e : h.Events(Protocols::AccountEvent::ShowText))
            texts.push_back(e.text.ToUtf8());
        return texts;
    }

    unsigned int bob = 0;
};

TEST_F(XmppUntrustedStanzaTest, AMessageTooLargeIsDroppedAloneAndTheUserIsTold) {
    const std::string huge = "<message from='bob@example.org/desk' type='chat' id='big'><body>" +
                             std::string(2 << 20, 'x') + "</body></message>";
    // As a server passes it on: in reads of the socket's size.
    h.ReceiveInPieces(huge, 64 * 1024);
    EXPECT_EQ(Notices(), std::vector<std::string>{
                             "A message from bob@example.org was too large to receive and has been dropped."});
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(h.GetStatus(), Protocols::Online);
    EXPECT_FALSE(h.ReconnectPending());

    h.Receive("<message from='bob@example.org/desk' type='chat'><body>still there?</body></message>");
    EXPECT_EQ(Delivered(), std::vector<std::string>{std::to_string(bob) + " still there?"});
    // The same message again costs the same, and no more.
    h.ReceiveInPieces(huge, 300 * 1024);
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_EQ(h.GetStatus(), Protocols::Online);
}

// The user hears of none of them, but each leaves a line saying what it
// was and how large.
TEST_F(XmppUntrustedStanzaTest, OversizedStanzasOtherThanMessagesGoQuietlyButAreLogged) {
    const std::string filler(2 << 20, 'x');
    const std::string presence = "<presence from='bob@example.org/desk'><status>" + filler + "</status></presence>";
    const std::string message = "<message from='bob@example.org/desk' id='" + filler + "'><body>x</body></message>";
    testing::internal::CaptureStderr();
    h.ReceiveInPieces(presence, 65536);
    // A start tag too large to read names no sender.
    h.ReceiveInPieces(message, 65536);
    h.Drain();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Notices(), std::vector<std::string>{"A message too large to receive has been dropped."});
    EXPECT_EQ(h.GetStatus(), Protocols::Online);
    for (const std::string& line :
         {"dropped <presence> from bob@example.org/desk (id none) of " + std::to_string(presence.size()) +
              " bytes, over the limit of 1048576",
          "dropped <?> from an unknown sender (id none) of " + std::to_string(message.size()) +
              " bytes, over the limit of 1048576"})
        EXPECT_NE(logged.find(line), std::string::npos) << line << "\nin: " << logged;
}

TEST_F(XmppUntrustedStanzaTest, TheBodyBesideTenThousandNestedElementsIsDelivered) {
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<x xmlns='urn:deep'>";
    for (int i = 0; i < 10000; ++i)
        nested += "</x>";
    h.Receive("<message from='bob@example.org/desk' type='chat'>" + nested + "<body>hello</body>" + nested +
              "</message>");
    EXPECT_EQ(Delivered(), std::vector<std::string>{std::to_string(bob) + " hello"});
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(h.GetStatus(), Protocols::Online);
}

// Contacts speak only on an established session: a message or presence a
// server slips in among the login's elements is dropped, and the login goes
// on as if it had not come.
class XmppStanzasBeforeTheSession : public XmppWatchedSession {};

TEST_F(XmppStanzasBeforeTheSession, AreDroppedAndTheLoginGoesOn) {
    h.SetStatus(Protocols::Online);
    h.Connected();
    h.Receive(std::string(kServerHeader) +
              "<message from='bob@example.org/desk' type='chat'><body>too early</body></message>"
              "<presence from='bob@example.org/desk'><show>dnd</show></presence>"
              "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism>"
              "</mechanisms></stream:features>");
    EXPECT_NE(h.TakeSent().find("mechanism='PLAIN'"), std::string::npos);
    h.Receive("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    h.Receive(std::string(kServerHeader) +
              "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>");
    const int bind = RequestNumber(h.TakeSent(), "bind");
    ASSERT_GT(bind, 0);
    h.Receive("<message from='bob@example.org/desk' type='chat'><body>still early</body></message>");
    h.Receive("<iq type='result' id='yol_" + std::to_string(bind) +
              "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>alice@example.org/Yol PDA</jid></bind></iq>");
    rosterRequest = RequestNumber(h.TakeSent(), "query xmlns='jabber:iq:roster'");
    ASSERT_GT(rosterRequest, 0);
    ReceiveRoster("<item jid='bob@example.org' name='Bob' subscription='both'/>");
    EXPECT_EQ(h.GetStatus(), Protocols::Online);
    const unsigned int bob = ContactOf("bob@example.org");
    ASSERT_NE(bob, 0u);

    h.Receive("<message from='bob@example.org/desk' type='chat'><body>on time</body></message>");
    EXPECT_EQ(Delivered(), std::vector<std::string>{std::to_string(bob) + " on time"});
}

}  // namespace
