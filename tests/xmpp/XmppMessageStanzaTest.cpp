// The messages class on its own: each kind of message stanza and what the
// contact list gets from it, the receipts and delivery events asked and
// answered, and the sent messages they acknowledge, stanza by stanza on a
// recording sink and contact list.

#include "CYolClock.h"
#include "RecordingStanzaSink.h"
#include "XmppCapabilities.h"
#include "XmppFeatureSupport.h"
#include "XmppMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace XmppFeatureTest;
using XmppTest::RecordingStanzaSink;

namespace {

using Received = RecordingContactList::Received;
using Sent = std::vector<std::string>;

class XmppMessageStanzaTest : public ::testing::Test {
protected:
    void SetUp() override {
        const unsigned int friends = list.HoldGroup("Friends");
        for (const char* jid : {"bob@example.org", "carol@example.org"}) {
            ContactRecord* entry = contacts.FindOrAddContact(ContactKindRoster, U(jid));
            entry->contactId = list.HoldContact(friends, jid);
            contacts.UpdateResource(ContactKindRoster, U(jid) + u"/phone", Protocols::Online, CYolString(), 0);
        }
    }
    void Receive(const std::string& text) { messages.OnMessage(MessageStanza(Stanza(text))); }

    RecordingStanzaSink sink;
    CJabberContactMap contacts;
    RecordingContactList list;
    XmppCapabilities caps{contacts};
    bool sessionOpen = true;
    XmppMessages messages{sink,
                          contacts,
                          list,
                          [](unsigned int, Protocols::ContactStatusInfo&) {},
                          caps,
                          [this] { return sessionOpen; },
                          [this](IqAnswer answered) {
                              XmlNode ping = MakeIq("get", -1, U("example.org"));
                              ping.AddChild("ping").SetAttrNarrow("xmlns", "urn:xmpp:ping");
                              sink.SendIq(ping, std::move(answered));
                          }};
};

struct MessageCase {
    const char* what;
    const char* stanza;
    const char* shown;  // the text the contact list gets from bob, null: nothing
};

const MessageCase kMessages[] = {
    {"body", "<message from='bob@example.org/phone' type='chat'><body>hi</body></message>", "hi"},
    {"subject and body", "<message from='bob@example.org/phone'><subject>S</subject><body>B</body></message>",
     "Subject: S\r\nB"},
    {"subject alone", "<message from='bob@example.org/phone'><subject>S</subject></message>", "S"},
    {"line ends", "<message from='bob@example.org/phone'><body>a\nb</body></message>", "a\r\nb"},
    {"empty body", "<message from='bob@example.org/phone'><body/></message>", nullptr},
    {"thread alone", "<message from='bob@example.org/phone'><thread>t1</thread></message>", nullptr},
    {"no sender", "<message><body>hi</body></message>", nullptr},
    {"error type", "<message from='bob@example.org/phone' type='error'><body>hi</body></message>", nullptr},
    {"error child", "<message from='bob@example.org/phone'><body>hi</body><error/></message>", nullptr},
    {"transfer data",
     "<message from='bob@example.org/phone'><body>x</body><data xmlns='http://jabber.org/protocol/ibb'/></message>",
     nullptr},
    {"invitation",
     "<message from='bob@example.org/phone'><body>join</body><x xmlns='jabber:x:conference' jid='r@c'/></message>",
     nullptr},
    {"special data", "<message from='bob@example.org/phone'><body>[x]</body><x xmlns='yol:x:specmsg'>d</x></message>",
     "d"},
    {"empty special data",
     "<message from='bob@example.org/phone'><body>[x]</body><x xmlns='yol:x:specmsg'/></message>", nullptr},
    {"encrypted", "<message from='bob@example.org/phone'><body>-</body><x xmlns='jabber:x:encrypted'>QUJD</x></message>",
     "-----BEGIN PGP MESSAGE-----\r\n\r\nQUJD\r\n-----END PGP MESSAGE-----\r\n"},
    {"link", "<message from='bob@example.org/phone'><body>see</body><x xmlns='jabber:x:oob'><url>http://u/</url></x>"
             "</message>",
     "http://u/\r\nsee"},
    {"link alone", "<message from='bob@example.org/phone'><x xmlns='jabber:x:oob'><url>http://u/</url></x></message>",
     "http://u/"},
    // The x children apply in the order they come.
    {"link, then special data",
     "<message from='bob@example.org/phone'><body>b</body><x xmlns='jabber:x:oob'><url>http://u/</url></x>"
     "<x xmlns='yol:x:specmsg'>d</x></message>",
     "d"},
    {"special data, then link",
     "<message from='bob@example.org/phone'><body>b</body><x xmlns='yol:x:specmsg'>d</x>"
     "<x xmlns='jabber:x:oob'><url>http://u/</url></x></message>",
     "http://u/\r\nd"},
    {"an x in another namespace", "<message from='bob@example.org/phone'><body>hi</body><x xmlns='jabber:x:delay'/>"
                                  "<x xmlns='yol:x:specmsgs'>d</x></message>",
     "hi"},
    // Only a service may name the first sender; a user naming one is shown
    // as themselves.
    {"redirect by a user",
     "<message from='carol@example.org/phone'><body>hi</body><addresses xmlns='http://jabber.org/protocol/address'>"
     "<address type='ofrom' jid='bob@example.org/phone'/></addresses></message>",
     nullptr},
    {"redirect by a service",
     "<message from='multicast.example.org'><body>hi</body><addresses xmlns='http://jabber.org/protocol/address'>"
     "<address type='ofrom' jid='bob@example.org/phone'/></addresses></message>",
     "Message redirected from: multicast.example.org\r\nhi"},
};

}  // namespace

TEST_F(XmppMessageStanzaTest, AuthorizationRequestWithoutTextIsDeliveredButEmptyNoticeIsNot) {
    messages.Deliver(U("bob@example.org"), Protocols::MessageKind::Notice, 51, CYolString(), U("description"));
    messages.Deliver(U("bob@example.org"), Protocols::MessageKind::Authorization, 0, CYolString(), CYolString());
    EXPECT_EQ(list.received,
              (std::vector<Received>{
                  {"bob@example.org", static_cast<unsigned int>(Protocols::MessageKind::Authorization), ""}}));
}

TEST_F(XmppMessageStanzaTest, EachKindOfMessageReachesTheListAsText) {
    for (const MessageCase& c : kMessages) {
        list.received.clear();
        Receive(c.stanza);
        std::vector<Received> fromBob;
        for (const Received& message : list.received)
            if (message.contact == "bob@example.org")
                fromBob.push_back(message);
        if (c.shown != nullptr)
            EXPECT_EQ(fromBob, (std::vector<Received>{{"bob@example.org", 0, c.shown}})) << c.what;
        else
            EXPECT_TRUE(fromBob.empty()) << c.what;
    }
}

TEST_F(XmppMessageStanzaTest, ReceiptsAndDeliveryEventsAskedForAreAnswered) {
    Receive("<message from='bob@example.org/phone' id='m1'><body>hi</body><request xmlns='urn:xmpp:receipts'/>"
            "<x xmlns='jabber:x:event'><delivered/><composing/></x><x xmlns='jabber:x:event'><delivered/></x>"
            "</message>");
    EXPECT_EQ(sink.Take(), (Sent{"<message to='bob@example.org/phone'><received xmlns='urn:xmpp:receipts' "
                                 "id='m1'/></message>",
                                 "<message to='bob@example.org/phone'><x xmlns='jabber:x:event'><delivered/>"
                                 "<id>m1</id></x></message>"}));
    const ContactRecord* bob = contacts.FindContact(ContactKindRoster, U("bob@example.org"));
    EXPECT_EQ(bob->pendingEventId, U("m1"));
    EXPECT_NE(bob->resources[0].learnedFeatures & FeatureFlag(FeatureReceipts), 0u);
    // Without a body an event reports on a message of ours: nothing to answer.
    Receive("<message from='bob@example.org/phone' id='m2'><x xmlns='jabber:x:event'><delivered/></x></message>");
    EXPECT_EQ(sink.Take(), Sent{});
}

// The sender may forget a message once told it arrived: the receipt and the
// delivered event go only after the message was handed to the contact list,
// which has kept it in the history by the time it returns. A message that
// is not shown is answered all the same.
TEST_F(XmppMessageStanzaTest, ReceiptAndDeliveredEventGoOnlyOnceTheMessageIsHandedOver) {
    std::vector<size_t> answersBefore;
    list.onReceive = [&] { answersBefore.push_back(sink.sent.size()); };
    Receive("<message from='bob@example.org/phone' id='m1'><body>hi</body><request xmlns='urn:xmpp:receipts'/>"
            "<x xmlns='jabber:x:event'><delivered/></x></message>");
    EXPECT_EQ(answersBefore, std::vector<size_t>{0});
    EXPECT_EQ(sink.Take().size(), 2u);
    Receive("<message from='bob@example.org/phone' id='m2'><body>join</body><request xmlns='urn:xmpp:receipts'/>"
            "<x xmlns='jabber:x:conference' jid='r@c'/></message>");
    EXPECT_EQ(answersBefore.size(), 1u);
    EXPECT_EQ(sink.Take(), Sent{"<message to='bob@example.org/phone'><received xmlns='urn:xmpp:receipts' "
                                "id='m2'/></message>"});
    // A stranger's message that the anti-spam check stops is kept nowhere:
    // its sender is told nothing.
    Receive("<message from='eve@example.org/pc' id='m3'><body>buy</body><request xmlns='urn:xmpp:receipts'/>"
            "<x xmlns='jabber:x:event'><delivered/></x></message>");
    EXPECT_EQ(answersBefore.size(), 1u);
    EXPECT_EQ(sink.Take(), Sent{});
}

// One the history could not take is shown all the same, but its sender is
// told nothing; one the history holds already, come again, is answered.
TEST_F(XmppMessageStanzaTest, AMessageThatCouldNotBeKeptIsShownButNotAnswered) {
    const std::string asking = "<message from='bob@example.org/phone' id='m1'><body>hi</body>"
                               "<request xmlns='urn:xmpp:receipts'/><x xmlns='jabber:x:event'><delivered/></x>"
                               "</message>";
    const struct {
        Protocols::Delivery delivery;
        size_t answers;
    } cases[] = {{Protocols::Delivery::NotKept, 0}, {Protocols::Delivery::KeptBefore, 2}};
    for (const auto& c : cases) {
        list.delivery = c.delivery;
        Receive(asking);
        EXPECT_EQ(sink.Take().size(), c.answers) << static_cast<int>(c.delivery);
    }
    EXPECT_EQ(list.received.size(), 2u);
}

// A message the server kept for the user comes again after a crash as it
// came: its name is its sender, id, time stamp and text, and two alike in
// all of these within a session are two. A message straight from its
// sender never comes again from the server: it has no name.
TEST_F(XmppMessageStanzaTest, AMessageTheServerKeptIsNamedTheSameWhenItComesAgain) {
    auto stored = [](const std::string& id, const std::string& stamp, const std::string& text,
                     const std::string& delay = "<delay xmlns='urn:xmpp:delay' from='example.org' stamp='%'/>") {
        std::string child = delay;
        child.replace(child.find('%'), 1, stamp);
        return "<message from='bob@example.org/phone' type='chat'" + (id.empty() ? "" : " id='" + id + "'") +
               "><body>" + text + "</body>" + child + "</message>";
    };
    const std::vector<std::string> session = {
        stored("m1", "2024-02-29T20:59:01Z", "hi"),
        stored("m2", "2024-02-29T20:59:01Z", "hi"),
        stored("", "2024-02-29T20:59:01Z", "hi"),
        stored("", "2024-02-29T20:59:01Z", "hi"),
        stored("m1", "2024-02-29T20:59:02Z", "hi"),
        stored("m1", "20240229T20:59:01", "hi", "<x xmlns='jabber:x:delay' stamp='%'/>"),
        "<message from='bob@example.org/phone' type='chat' id='m1'><body>hi</body></message>",
    };
    auto deliver = [&] {
        list.redeliveries.clear();
        for (const std::string& stanza : session)
            Receive(stanza);
        return list.redeliveries;
    };
    const std::vector<std::string> first = deliver();
    ASSERT_EQ(first.size(), session.size());
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end() - 1).size(), session.size() - 1) << "alike, yet apart";
    EXPECT_EQ(first.back(), "");
    messages.SessionEnded();
    EXPECT_EQ(deliver(), first) << "the next session";
}

TEST_F(XmppMessageStanzaTest, SentMessageIsAcknowledgedOnceAndOnlyByItsContact) {
    const unsigned int bobId = list.ContactOf("bob@example.org");
    Protocols::MessageInfo message;
    message.contactId = bobId;
    message.messageId = 77;
    message.text = U("hello");
    ASSERT_TRUE(messages.Send(message));
    EXPECT_EQ(sink.Take(), (Sent{"<message type='chat' to='bob@example.org/phone' id='yol_1'><body>hello</body>"
                                 "<x xmlns='jabber:x:event'><composing/><delivered/><offline/></x></message>",
                                 "<iq type='get' to='example.org' id='yol_2'><ping xmlns='urn:xmpp:ping'/></iq>"}));
    EXPECT_EQ(messages.PendingReceiptCount(), 1u);
    EXPECT_TRUE(contacts.FindContact(ContactKindRoster, U("bob@example.org"))->resources[0].conversation);

    const char* acknowledgements[] = {
        // Another contact naming our id, an id that is not ours, a number
        // past the counter's range.
        "<message from='carol@example.org/phone'><received xmlns='urn:xmpp:receipts' id='yol_1'/></message>",
        "<message from='bob@example.org/phone'><received xmlns='urn:xmpp:receipts' id='yol_1x'/></message>",
        "<message from='bob@example.org/phone'><received xmlns='urn:xmpp:receipts' id='yol_4294967297'/></message>",
        "<message from='bob@example.org/phone'><x xmlns='jabber:x:event'><offline/><id>yol_1</id></x></message>",
        "<message from='bob@example.org/phone' id='yol_1'><received xmlns='urn:xmpp:receipts'/></message>",
    };
    std::vector<std::string> log;
    for (const char* stanza : acknowledgements) {
        Receive(stanza);
        for (std::string& line : list.TakeLog())
            log.push_back(line + " after " + stanza);
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::string("ack bob@example.org 77 after ") + acknowledgements[3]);
    EXPECT_EQ(messages.PendingReceiptCount(), 0u);
}

// XMPP has no answer to a message: the server's answer to a ping written
// behind it says the server read it. One ping at a time is on its way; what
// is written meanwhile waits for the next, which goes once the first is
// answered. A message is acknowledged once, by the ping's answer or by its
// contact's receipt, whichever comes first.
TEST_F(XmppMessageStanzaTest, AMessageIsOnTheServerOnceAPingBehindItIsAnswered) {
    const unsigned int bobId = list.ContactOf("bob@example.org");
    // Sends the message; its stanza number.
    auto send = [&](unsigned int id) {
        Protocols::MessageInfo message;
        message.contactId = bobId;
        message.messageId = id;
        message.text = U("m" + std::to_string(id));
        EXPECT_TRUE(messages.Send(message));
        return sink.counter - (sink.answers.count(sink.counter) != 0 ? 1 : 0);
    };
    // The pings written since the last look.
    auto pings = [&] {
        std::vector<int> numbers;
        for (const std::string& stanza : sink.Take())
            if (stanza.find("<ping xmlns='urn:xmpp:ping'/>") != std::string::npos)
                numbers.push_back(std::stoi(stanza.substr(stanza.find("yol_") + 4)));
        return numbers;
    };
    auto receipt = [&](int number) {
        Receive("<message from='bob@example.org/phone'><received xmlns='urn:xmpp:receipts' id='yol_" +
                std::to_string(number) + "'/></message>");
    };
    XmlNode result("iq");
    result.SetAttrNarrow("type", "result");
    XmlNode error("iq");
    error.SetAttrNarrow("type", "error");

    const int one = send(1);
    const std::vector<int> first = pings();
    ASSERT_EQ(first.size(), 1u);
    send(2);
    const int three = send(3);
    EXPECT_EQ(pings(), std::vector<int>{}) << "the first ping is still on its way";
    // A receipt before the server's answer acknowledges its message.
    receipt(three);
    EXPECT_EQ(list.TakeLog(), std::vector<std::string>{"ack bob@example.org 3"});
    EXPECT_EQ(messages.UnconfirmedCount(), 2u);

    ASSERT_TRUE(sink.Answer(first[0], result));
    EXPECT_EQ(list.TakeLog(), std::vector<std::string>{"ack bob@example.org 1"});
    const std::vector<int> second = pings();
    ASSERT_EQ(second.size(), 1u) << "the next ping stands behind 2 and 3";
    // An error answers as well as a result: the server read what came before.
    ASSERT_TRUE(sink.Answer(second[0], error));
    EXPECT_EQ(list.TakeLog(), std::vector<std::string>{"ack bob@example.org 2"});
    EXPECT_EQ(pings(), std::vector<int>{});
    EXPECT_EQ(messages.UnconfirmedCount(), 0u);
    // The late receipt of a message the server's answer acknowledged.
    receipt(one);
    EXPECT_EQ(list.TakeLog(), std::vector<std::string>{});

    // What the server had not answered for when the session ended goes back.
    send(4);
    EXPECT_EQ(pings().size(), 1u);
    messages.SessionEnded();
    EXPECT_EQ(list.TakeLog(), std::vector<std::string>{"notsent bob@example.org 4 m4"});
    send(5);
    EXPECT_EQ(pings().size(), 1u) << "a new session's first message has its own ping";
}

// A ping unanswered for as long as the account waits for any answer is
// given up: the next message's ping stands behind the earlier messages too,
// and a late answer to the old one names none of them.
TEST_F(XmppMessageStanzaTest, APingUnansweredForTooLongIsReplacedByTheNext) {
    CYolManualClock clock{5000000, 1700000000};
    CYolClock* previous = CYolClock::Install(&clock);
    Protocols::MessageInfo message;
    message.contactId = list.ContactOf("bob@example.org");
    message.text = U("x");
    message.messageId = 1;
    ASSERT_TRUE(messages.Send(message));
    const int old = sink.LastWaiting();
    clock.Advance(kPendingIqLifetimeMs - 1);
    message.messageId = 2;
    ASSERT_TRUE(messages.Send(message));
    EXPECT_EQ(sink.LastWaiting(), old) << "still waiting for the first";
    clock.Advance(1);
    message.messageId = 3;
    ASSERT_TRUE(messages.Send(message));
    const int next = sink.LastWaiting();
    ASSERT_NE(next, old);
    XmlNode result("iq");
    result.SetAttrNarrow("type", "result");
    ASSERT_TRUE(sink.Answer(old, result));
    EXPECT_EQ(list.TakeLog(), std::vector<std::string>{});
    ASSERT_TRUE(sink.Answer(next, result));
    EXPECT_EQ(list.TakeLog(), (std::vector<std::string>{"ack bob@example.org 1", "ack bob@example.org 2",
                                                        "ack bob@example.org 3"}));
    CYolClock::Install(previous);
}

TEST_F(XmppMessageStanzaTest, MessagesThatCannotGoAreHandedBack) {
    Protocols::MessageInfo message;
    message.contactId = list.ContactOf("bob@example.org");
    message.text = U("hello");
    sessionOpen = false;
    EXPECT_FALSE(messages.Send(message));
    sessionOpen = true;
    sink.accepts = false;
    EXPECT_FALSE(messages.Send(message));
    sink.accepts = true;
    message.contactId = 4711;
    EXPECT_FALSE(messages.Send(message));
    // Only the one that was written and failed reached the sink.
    EXPECT_EQ(sink.Take().size(), 1u);
    EXPECT_EQ(messages.PendingReceiptCount(), 0u);
}

TEST_F(XmppMessageStanzaTest, UnlistedSenderPassesTheListsGateOrLeavesNoTrace) {
    Receive("<message from='stranger@example.org/x'><body>spam</body></message>");
    EXPECT_EQ(list.TakeLog(), Sent{"ask gate stranger@example.org"});
    EXPECT_EQ(contacts.FindContact(ContactKindRoster, U("stranger@example.org")), nullptr);
    EXPECT_TRUE(list.received.empty());

    list.admitsUnlisted = true;
    Receive("<message from='stranger@example.org/x'><body>hello</body></message>");
    EXPECT_EQ(list.TakeLog(),
              (Sent{"ask gate stranger@example.org", "add stranger@example.org 'stranger' to #0 sub 0"}));
    EXPECT_EQ(list.received, (std::vector<Received>{{"stranger@example.org", 0, "hello"}}));
}

TEST_F(XmppMessageStanzaTest, AccountNoticeIsGrantedOnlyForAService) {
    Receive("<message from='carol@example.org'><x xmlns='yol:x:gotaccount'/><body>b</body></message>");
    Receive("<message from='yol.im'><x xmlns='yol:x:gotaccount'/></message>");
    EXPECT_EQ(sink.Take(), Sent{"<presence to='yol.im' type='subscribed'/>"});
    EXPECT_TRUE(list.received.empty());
}

// Chat states: what a contact's states and texts make the list show, and
// which notices the user's typing writes, to whom.
TEST_F(XmppMessageStanzaTest, AContactsStatesAndTextsShowAsTyping) {
    const std::string cs = " xmlns='http://jabber.org/protocol/chatstates'";
    struct Case {
        std::string stanza;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"<message from='bob@example.org/phone' type='chat'><composing" + cs + "/></message>",
         {"typing bob@example.org types"}},
        {"<message from='bob@example.org/phone' type='chat'><paused" + cs + "/></message>",
         {"typing bob@example.org stopped"}},
        {"<message from='bob@example.org/phone' type='chat'><gone" + cs + "/></message>",
         {"typing bob@example.org stopped"}},
        {"<message from='bob@example.org/phone' type='chat'><body>hi</body></message>",
         {"typing bob@example.org stopped"}},
        {"<message from='bob@example.org/phone' type='chat'><thread>t</thread></message>", {}},
        {"<message from='stranger@example.org/x' type='chat'><composing" + cs + "/></message>", {}},
    };
    for (const Case& c : cases) {
        list.TakeLog();
        Receive(c.stanza);
        std::vector<std::string> shown;
        for (const std::string& line : list.TakeLog())
            if (line.rfind("typing", 0) == 0)
                shown.push_back(line);
        EXPECT_EQ(shown, c.shown) << c.stanza;
    }
}

TEST_F(XmppMessageStanzaTest, TheUsersTypingGoesOnlyToAContactKnownToReadIt) {
    const unsigned int bob = contacts.FindContact(ContactKindRoster, U("bob@example.org"))->contactId;
    // A text without a chat state says the contact's client shows none.
    Receive("<message from='bob@example.org/phone' type='chat'><body>plain</body></message>");
    sink.sent.clear();
    EXPECT_FALSE(messages.SendChatState(bob, true));
    EXPECT_TRUE(sink.sent.empty());
    Receive("<message from='bob@example.org/phone' type='chat'><body>hi</body>"
            "<active xmlns='http://jabber.org/protocol/chatstates'/></message>");
    sink.sent.clear();
    EXPECT_TRUE(messages.SendChatState(bob, true));
    EXPECT_TRUE(messages.SendChatState(bob, false));
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_NE(sink.sent[0].find("<composing xmlns='http://jabber.org/protocol/chatstates'/>"), std::string::npos)
        << sink.sent[0];
    EXPECT_NE(sink.sent[0].find("to='bob@example.org/phone'"), std::string::npos) << sink.sent[0];
    EXPECT_NE(sink.sent[1].find("<paused"), std::string::npos) << sink.sent[1];
    sessionOpen = false;
    EXPECT_FALSE(messages.SendChatState(bob, true)) << "not while the session is down";
    sessionOpen = true;
    EXPECT_FALSE(messages.SendChatState(9999, true)) << "not for an item the account does not have";
}

// The window tells typing again every few seconds while it goes on, but a
// chat state is written only when it changes: one composing, a paused only
// after composing, and none after a message, which says active itself.
TEST_F(XmppMessageStanzaTest, AChatStateIsWrittenOnlyWhenItChanges) {
    const unsigned int bob = contacts.FindContact(ContactKindRoster, U("bob@example.org"))->contactId;
    Receive("<message from='bob@example.org/phone' type='chat'><body>hi</body>"
            "<active xmlns='http://jabber.org/protocol/chatstates'/></message>");
    sink.sent.clear();
    Protocols::MessageInfo message;
    message.contactId = bob;
    message.messageId = 7;
    message.text = U("done");
    const struct {
        const char* step;
        std::function<void()> run;
        const char* written;
    } steps[] = {
        {"paused before typing", [&] { messages.SendChatState(bob, false); }, ""},
        {"typing", [&] { messages.SendChatState(bob, true); }, "<composing"},
        {"typing told again", [&] { messages.SendChatState(bob, true); }, ""},
        {"paused", [&] { messages.SendChatState(bob, false); }, "<paused"},
        {"paused told again", [&] { messages.SendChatState(bob, false); }, ""},
        {"typing again", [&] { messages.SendChatState(bob, true); }, "<composing"},
        {"the message", [&] { messages.Send(message); }, "<body>done</body>"},
        {"paused after it", [&] { messages.SendChatState(bob, false); }, ""},
        {"typing after it", [&] { messages.SendChatState(bob, true); }, "<composing"},
        {"the session ends", [&] { messages.SessionEnded(); }, ""},
        {"typing in the next session", [&] { messages.SendChatState(bob, true); }, "<composing"},
    };
    for (const auto& step : steps) {
        step.run();
        // The ping that follows a message to learn the server has it is not
        // a chat state.
        std::erase_if(sink.sent, [](const std::string& stanza) { return stanza.find("urn:xmpp:ping") != std::string::npos; });
        const std::string written = sink.sent.empty() ? "" : sink.sent.back();
        if (*step.written == 0)
            EXPECT_TRUE(sink.sent.empty()) << step.step << ": " << written;
        else
            EXPECT_NE(written.find(step.written), std::string::npos) << step.step << ": " << written;
        EXPECT_LE(sink.sent.size(), 1u) << step.step;
        sink.sent.clear();
    }
}

// A contact that never sends receipts leaves nothing behind per message:
// what the server took is done with once the ping behind it is answered.
TEST_F(XmppMessageStanzaTest, MessagesTheServerTookLeaveNoTableBehind) {
    Protocols::MessageInfo message;
    message.contactId = list.ContactOf("bob@example.org");
    message.text = U("hi");
    XmlNode result("iq");
    result.SetAttrNarrow("type", "result");
    for (unsigned int id = 1; id <= 2000; ++id) {
        message.messageId = id;
        ASSERT_TRUE(messages.Send(message));
        // Every tenth message the ping on its way is answered.
        if (id % 10 == 0) {
            ASSERT_TRUE(sink.Answer(sink.LastWaiting(), result));
        }
    }
    ASSERT_TRUE(sink.Answer(sink.LastWaiting(), result));
    EXPECT_EQ(list.TakeLog().size(), 2000u);
    EXPECT_EQ(messages.UnconfirmedCount(), 0u);
    EXPECT_EQ(messages.PendingReceiptCount(), 0u);
}

// A message whose receipt did not come within its lifetime is forgotten,
// not only refused: the table keeps nothing for it.
TEST_F(XmppMessageStanzaTest, AMessagePastItsLifetimeLeavesTheTable) {
    CYolManualClock clock(5000000, 1700000000);
    CYolClock* previous = CYolClock::Install(&clock);
    Protocols::MessageInfo message;
    message.contactId = list.ContactOf("bob@example.org");
    message.messageId = 5;
    message.text = U("old");
    ASSERT_TRUE(messages.Send(message));
    EXPECT_EQ(messages.PendingReceiptCount(), 1u);
    clock.Advance(XmppMessages::kPendingReceiptLifetimeMs);
    Receive("<message from='bob@example.org/phone'><received xmlns='urn:xmpp:receipts' id='yol_1'/></message>");
    EXPECT_EQ(list.TakeLog(), Sent{});
    EXPECT_EQ(messages.PendingReceiptCount(), 0u);
    CYolClock::Install(previous);
}

// What a text teaches about its sender's resource: that it writes to us,
// that it is the one to answer, and whether it shows chat states.
TEST_F(XmppMessageStanzaTest, ATextMarksItsResourceAndTeachesChatStates) {
    const ContactRecord* bob = contacts.FindContact(ContactKindRoster, U("bob@example.org"));
    Receive("<message from='bob@example.org/phone'><body>a</body></message>");
    EXPECT_EQ(bob->flags & ContactFlagChatStates, 0);
    Receive("<message from='bob@example.org/phone'><body>b</body>"
            "<active xmlns='http://jabber.org/protocol/chatstates'/></message>");
    EXPECT_NE(bob->flags & ContactFlagChatStates, 0);
    EXPECT_NE(bob->resources[0].learnedFeatures & FeatureFlag(FeatureChatStates), 0u);
    EXPECT_TRUE(bob->resources[0].wroteToUs);
    EXPECT_EQ(bob->lastMessageResource, 0);
}
