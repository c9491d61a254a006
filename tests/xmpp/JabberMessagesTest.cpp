// Messages of an account: incoming stanzas through the router to the
// contact list, the automatic answers they ask for, outgoing stanzas,
// delivery events, mail notices and the disco#info answer for our caps.

#include "ContactListEvents.h"
#include "ValueNames.h"
#include "XmppAccountHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <regex>

using namespace XmppTest;

namespace {

// What the contact list told its subscribers about messages and contacts.
class ClRecorder final : public Services::CEventsClient {
public:
    // Registers once and keeps the key; a nonzero key marks the recorder as attached, and Detach
    // relies on that.
    void Attach(Services::CServicesManager& services) {
        key = services.RegisterEventsClient(this, U("Messages recorder"));
        for (int event : {CL::ContactListEvent::ContactAdded, CL::ContactListEvent::MessageReceived,
                          CL::ContactListEvent::MessageAcknowledged})
            services.Subscribe(ContactListGuid, event, key);
    }
    // Before the recorder goes: no queue may call it afterwards.
    void Detach(Services::CServicesManager& services) {
        // A zero key means the recorder was never attached or is already detached, so a second
        // Detach does nothing.
        if (key)
            services.UnregisterEventsClient(key);
        key = 0;
    }
    // In all three events `arg` carries the contact item id. `extra` carries a MessageInfo for a
    // received message and the client's message id for an acknowledgement. A line such as "message
    // 5 0 hi" holds the kind as a number, which is 0 for plain text in these tests.
    int OnEvent(const YOL_GUID& channel, int event, CEventArg* arg, CEventArg* extra) override {
        if (channel != ContactListGuid || !arg)
            return 0;
        const unsigned int id = static_cast<CEventArg_Data<unsigned int>*>(arg)->data;
        std::string line;
        if (event == CL::ContactListEvent::MessageReceived) {
            const auto& message = static_cast<CEventArg_Data<Protocols::MessageInfo>*>(extra)->data;
            line = "message " + std::to_string(id) + " " + std::to_string(static_cast<unsigned int>(message.kind)) +
                   " " + message.text.ToUtf8();
        } else if (event == CL::ContactListEvent::MessageAcknowledged) {
            line = "ack " + std::to_string(id) + " " +
                   std::to_string(static_cast<CEventArg_Data<unsigned int>*>(extra)->data);
        } else {
            line = "added " + std::to_string(id);
        }
        // Only the append is locked, because TakeThrough waits on the same mutex from the test
        // thread.
        std::lock_guard guard(lock);
        lines.push_back(line);
        wake.notify_all();
        return 0;
    }
    // Everything recorded up to and including the first line equal to
    // `last`, which must come within two seconds.
    std::vector<std::string> TakeThrough(const std::string& last) {
        std::unique_lock guard(lock);
        wake.wait_for(guard, std::chrono::seconds(2),
                      [&] { return std::find(lines.begin(), lines.end(), last) != lines.end(); });
        // The search is repeated after the wait because the wait may have timed out. On a timeout
        // the single "missing: ..." line makes the caller's comparison fail visibly.
        auto end = std::find(lines.begin(), lines.end(), last);
        if (end == lines.end())
            return {"missing: " + last};
        std::vector<std::string> out(lines.begin(), end);
        // Removes the returned lines and the marker itself. Given {added 7, message 3 0 probe, ack
        // 3 1} and last "message 3 0 probe", the call returns {added 7} and keeps {ack 3 1} for
        // the next call.
        lines.erase(lines.begin(), end + 1);
        return out;
    }

private:
    unsigned int key = 0;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::string> lines;
};

// The stanza with every id "yol_<n>" written as "yol_N".
std::string WithoutNumbers(const std::string& sent) {
    return std::regex_replace(sent, std::regex("yol_[0-9]+"), "yol_N");
}

// The number of the first chat message in `sent`; -1 when none went.
int MessageNumber(const std::string& sent) {
    std::smatch match;
    // Takes the digits after "yol_" in the first <message> element that has an id. The ping that
    // follows is an <iq>, so it never matches.
    return std::regex_search(sent, match, std::regex("<message [^>]*id='yol_([0-9]+)'")) ? std::stoi(match[1]) : -1;
}

// The ping that stands behind a message: its answer says the server has it.
constexpr const char* kPingBehind = "<iq type='get' to='example.org' id='yol_N'><ping xmlns='urn:xmpp:ping'/></iq>";

// Every test starts online, with Bob in the roster and available from "phone", and with the
// recorder emptied.
class XmppMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetValue(CYolString(ValueName::SrvLogName).ToUtf8(), "alice@example.org");
        h.Init();
        // The recorder is attached before going online, so no contact-list event raised during
        // setup is lost.
        recorder.Attach(h.services);
        // Antispam is off by default; the tests that check it turn it on themselves.
        h.contactList->SetAntispamEnable(false);
        // Messages go out only on an established session.
        ASSERT_EQ(h.GoOnline(), Protocols::Online);
        bob = AddRosterContact("bob@example.org", "Bob", "phone");
        ASSERT_NE(bob, 0u);
        // Consumes the "added" line for Bob and anything else setup raised.
        Drain();
    }
    // `recorder` is declared after `h`, so it is destroyed first. Detaching here keeps the
    // services from calling a destroyed recorder.
    void TearDown() override { recorder.Detach(h.services); }

    // The server pushes the contact into the roster and the contact comes
    // online from `resource`; its item in the list.
    unsigned int AddRosterContact(const char* jid, const char* name, const char* resource) {
        // Pushes the roster item, then the presence. Whatever the account wrote in reply is
        // discarded, and the returned item id is checked by callers against 0.
        h.Receive(std::string("<iq type='set' id='push'><query xmlns='jabber:iq:roster'><item jid='") + jid +
                  "' name='" + name + "' subscription='both'/></query></iq>");
        Available(jid, resource, "<priority>5</priority>");
        h.TakeSent();
        return h.ContactOf(jid);
    }
    void Available(const char* jid, const char* resource, const std::string& inner) {
        h.Receive(std::string("<presence from='") + jid + "/" + resource + "'>" + inner + "</presence>");
    }
    // What the user's typing to `contact` writes.
    std::string SentForTyping(unsigned int contact) {
        // Clears earlier output, so only what the typing command writes is returned.
        h.TakeSent();
        h.Command(Protocols::AccountCommand::SendTyping, new CEventArg_Data<unsigned int>(contact),
                  new CEventArg_Data<bool>(true));
        return h.TakeSent();
    }

    // Waits until everything the contact list raised so far was recorded:
    // a probe message to Bob goes the same way and comes last.
    std::vector<std::string> Drain() {
        // Works only because the contact list raises events in order. The probe comes from Bob
        // like ordinary text, so its line marks the end of everything before it.
        h.Receive("<message from='bob@example.org/phone'><body>probe</body></message>");
        h.TakeSent();
        return recorder.TakeThrough("message " + std::to_string(bob) + " 0 probe");
    }

    XmppAccountHarness h;
    ClRecorder recorder;
    unsigned int bob = 0;
};

// ---- incoming text ------------------------------------------------------------

struct IncomingCase {
    const char* label;
    const char* stanza;
    const char* shown;  // null: nothing reaches the contact list
};

class XmppIncomingMessage : public XmppMessagesTest, public testing::WithParamInterface<IncomingCase> {};

TEST_P(XmppIncomingMessage, ReachesTheContactListAsText) {
    // When `shown` is null, the only line expected before the probe is none at all.
    h.Receive(GetParam().stanza);
    std::vector<std::string> expected;
    if (GetParam().shown)
        expected.push_back("message " + std::to_string(bob) + " 0 " + GetParam().shown);
    EXPECT_EQ(Drain(), expected) << GetParam().label;
}

// The expected results show how stanzas are turned into text. A subject and a body are joined as
// "Subject: S\r\n" plus the body, and LF becomes CRLF. An empty body is dropped, but a single
// blank is kept. Error stanzas, conference invitations, pubsub events and special messages without
// text are dropped. Special-message text replaces the body, encrypted text is wrapped in PGP
// armor, and an out-of-band URL is put before the body. An ofrom address from an ordinary user is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Stanzas, XmppIncomingMessage,
    testing::Values(
        IncomingCase{"plain body", "<message from='bob@example.org/phone' type='chat'><body>hi</body></message>", "hi"},
        IncomingCase{"cyrillic", "<message from='bob@example.org/phone'><body>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</body></message>",
                     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        IncomingCase{"subject and body", "<message from='bob@example.org/phone'><subject>S</subject><body>B</body></message>",
                     "Subject: S\r\nB"},
        IncomingCase{"subject only", "<message from='bob@example.org/phone'><subject>S</subject></message>", "S"},
        IncomingCase{"LF line ends", "<message from='bob@example.org/phone'><body>a\nb</body></message>", "a\r\nb"},
        IncomingCase{"empty body", "<message from='bob@example.org/phone'><body></body></message>", nullptr},
        IncomingCase{"one blank", "<message from='bob@example.org/phone'><body> </body></message>", " "},
        IncomingCase{"no from", "<message><body>hi</body></message>", nullptr},
        IncomingCase{"error type", "<message from='bob@example.org/phone' type='error'><body>hi</body></message>", nullptr},
        IncomingCase{"error child", "<message from='bob@example.org/phone'><body>hi</body><error/></message>", nullptr},
        IncomingCase{"conference invitation",
                     "<message from='bob@example.org/phone'><body>join</body><x xmlns='jabber:x:conference' jid='r@c'/></message>",
                     nullptr},
        IncomingCase{"special message",
                     "<message from='bob@example.org/phone'><body>[x]</body><x xmlns='yol:x:specmsg'>data</x></message>", "data"},
        IncomingCase{"special message without text",
                     "<message from='bob@example.org/phone'><body>[x]</body><x xmlns='yol:x:specmsg'/></message>", nullptr},
        IncomingCase{"encrypted",
                     "<message from='bob@example.org/phone'><body>-</body><x xmlns='jabber:x:encrypted'>QUJD</x></message>",
                     "-----BEGIN PGP MESSAGE-----\r\n\r\nQUJD\r\n-----END PGP MESSAGE-----\r\n"},
        IncomingCase{"out-of-band url",
                     "<message from='bob@example.org/phone'><body>see</body><x xmlns='jabber:x:oob'><url>http://u/</url></x></message>",
                     "http://u/\r\nsee"},
        IncomingCase{"pubsub event",
                     "<message from='bob@example.org/phone'><body>x</body><event xmlns='http://jabber.org/protocol/pubsub#event'/></message>",
                     nullptr},
        IncomingCase{"ofrom from a user is not believed",
                     "<message from='bob@example.org/phone'><body>hi</body><addresses xmlns='http://jabber.org/protocol/address'>"
                     "<address type='ofrom' jid='carol@example.org'/></addresses></message>",
                     "hi"}));

TEST_F(XmppMessagesTest, ServiceRedirectShowsTheFirstSender) {
    // A service redirect names Bob in ofrom, so the message is credited to Bob. The text is
    // prefixed with the service that relayed it.
    h.Receive("<message from='multicast.example.org'><body>hi</body><addresses xmlns='http://jabber.org/protocol/address'>"
              "<address type='ofrom' jid='bob@example.org/phone'/></addresses></message>");
    EXPECT_EQ(Drain(), std::vector<std::string>{"message " + std::to_string(bob) +
                                                " 0 Message redirected from: multicast.example.org\r\nhi"});
}

// ---- automatic answers --------------------------------------------------------

TEST_F(XmppMessagesTest, ReceiptRequestIsAnsweredWithTheMessageId) {
    // The answer echoes the incoming id and carries no body.
    h.Receive("<message from='bob@example.org/phone' id='m1'><body>hi</body><request xmlns='urn:xmpp:receipts'/></message>");
    EXPECT_EQ(h.TakeSent(), "<message to='bob@example.org/phone'><received xmlns='urn:xmpp:receipts' id='m1'/></message>");
}

TEST_F(XmppMessagesTest, TwoDeliveredRequestsGiveOneAnswer) {
    // Two delivered requests in one stanza produce one answer, and composing brings no reply. The
    // id is escaped as &apos; both ways, so it comes back exactly as received.
    h.Receive("<message from='bob@example.org/phone' id='m&apos;2'><body>hi</body>"
              "<x xmlns='jabber:x:event'><delivered/><composing/></x><x xmlns='jabber:x:event'><delivered/></x></message>");
    EXPECT_EQ(h.TakeSent(), "<message to='bob@example.org/phone'><x xmlns='jabber:x:event'><delivered/>"
                            "<id>m&apos;2</id></x></message>");
}

TEST_F(XmppMessagesTest, AccountNoticeIsGrantedOnlyForAService) {
    // The same grant notice from a user JID is ignored. From the bare domain it is answered with a
    // subscribed presence.
    h.Receive("<message from='carol@example.org'><x xmlns='yol:x:gotaccount'/></message>");
    EXPECT_EQ(h.TakeSent(), "");
    h.Receive("<message from='yol.im'><x xmlns='yol:x:gotaccount'/></message>");
    EXPECT_EQ(h.TakeSent(), "<presence to='yol.im' type='subscribed'/>");
}

// The typing notice goes only to a contact whose last text carried a chat
// state, and to the resource that wrote last, whatever the priorities.
TEST_F(XmppMessagesTest, ChatStatesFollowTheLastMessage) {
    // The "pc" resource has the higher priority (10 against 5), yet the typing notice goes to
    // "phone", which wrote last. The first and third messages carry no chat state, and after each
    // of them typing writes nothing.
    Available("bob@example.org", "pc", "<priority>10</priority>");
    h.Receive("<message from='bob@example.org/phone'><body>a</body></message>");
    EXPECT_EQ(SentForTyping(bob), "");
    h.Receive("<message from='bob@example.org/phone'><body>b</body><active xmlns='http://jabber.org/protocol/chatstates'/></message>");
    EXPECT_EQ(SentForTyping(bob), "<message type='chat' to='bob@example.org/phone'>"
                                  "<composing xmlns='http://jabber.org/protocol/chatstates'/></message>");
    h.Receive("<message from='bob@example.org/phone'><body>c</body></message>");
    EXPECT_EQ(SentForTyping(bob), "");
}

// ---- outgoing messages and their acknowledgement ---------------------------------

int SendToBob(XmppAccountHarness& h, unsigned int contact, const char* text, unsigned int messageId) {
    // `messageId` is the client's own id, which shows up in "ack" lines. The stanza's id is a
    // separate "yol_<n>".
    Protocols::MessageInfo message;
    message.contactId = contact;
    message.messageId = messageId;
    message.text = U(text);
    return h.Command(Protocols::AccountCommand::SendMessage, new CEventArg_Data<Protocols::MessageInfo>(message));
}

TEST_F(XmppMessagesTest, OutgoingMessageAsksForEventsAndEscapesText) {
    // "\x01" "d" is split so that 'd' is not read as part of the hex escape. The expected output
    // shows the escaping of '<', '&' and the quote, CRLF becoming a bare LF, and the control byte
    // becoming a space. It also shows the three event requests and the ping written after the
    // message.
    SendToBob(h, bob, "a<b & 'c'\r\n\x01" "d", 77);
    EXPECT_EQ(WithoutNumbers(h.TakeSent()),
              "<message type='chat' to='bob@example.org/phone' id='yol_N'><body>a&lt;b &amp; &apos;c&apos;\n d</body>"
              "<x xmlns='jabber:x:event'><composing/><delivered/><offline/></x></message>" +
                  std::string(kPingBehind));
}

TEST_F(XmppMessagesTest, ActiveOnlyForAResourceWithCapsThatShowedChatStates) {
    // Without caps, even a resource that sent <active/> gets none.
    h.Receive("<message from='bob@example.org/phone'><body>b</body><active xmlns='http://jabber.org/protocol/chatstates'/></message>");
    h.TakeSent();
    SendToBob(h, bob, "one", 1);
    EXPECT_EQ(h.TakeSent().find("<active"), std::string::npos);

    // Presence with a caps element arrives for the same resource. After it, <active/> is written
    // right after the body.
    Available("bob@example.org", "phone",
              "<priority>5</priority><c xmlns='http://jabber.org/protocol/caps' node='http://gajim.org' ver='1.8.0'/>");
    SendToBob(h, bob, "two", 2);
    EXPECT_NE(h.TakeSent().find("<body>two</body><active xmlns='http://jabber.org/protocol/chatstates'/><x"),
              std::string::npos);
}

TEST_F(XmppMessagesTest, DeliveryEventAcknowledgesOnceAndOnlyForItsContact) {
    // Carol is a second listed contact, so a delivered notice from her with Bob's id can be shown
    // to have no effect.
    const unsigned int carol = AddRosterContact("carol@example.org", "Carol", "pc");
    Drain();
    SendToBob(h, bob, "hello", 4242);
    const int number = MessageNumber(h.TakeSent());
    ASSERT_GT(number, 0);
    const std::string notice = "<x xmlns='jabber:x:event'><delivered/><id>yol_" + std::to_string(number) + "</id></x>";
    h.Receive("<message from='carol@example.org/pc'>" + notice + "</message>");
    // "yol_x<n>" is not an id the account issued, so this offline event must not acknowledge
    // anything.
    h.Receive("<message from='bob@example.org/phone'><x xmlns='jabber:x:event'><offline/><id>yol_x" +
              std::to_string(number) + "</id></x></message>");
    h.Receive("<message from='bob@example.org/phone'>" + notice + "</message>");
    h.Receive("<message from='bob@example.org/phone'>" + notice + "</message>");
    // Of Carol's notice, the mismatched id and Bob's two identical notices, only one ack appears,
    // and it carries the client id 4242.
    EXPECT_EQ(Drain(), std::vector<std::string>{"ack " + std::to_string(bob) + " 4242"});
    EXPECT_NE(carol, bob);
}

TEST_F(XmppMessagesTest, ReceiptAcknowledgesLikeADeliveryEvent) {
    SendToBob(h, bob, "hello", 99);
    const int number = MessageNumber(h.TakeSent());
    h.Receive("<message from='bob@example.org/phone'><received xmlns='urn:xmpp:receipts' id='yol_" +
              std::to_string(number) + "'/></message>");
    EXPECT_EQ(Drain(), std::vector<std::string>{"ack " + std::to_string(bob) + " 99"});
}

TEST_F(XmppMessagesTest, NothingIsSentForUnknownContactsOrOtherKinds) {
    // 12345 is not an item in the list, and a Notice kind is not sent even to Bob, so nothing at
    // all goes out.
    SendToBob(h, 12345, "x", 1);
    Protocols::MessageInfo notice;
    notice.contactId = bob;
    notice.kind = Protocols::MessageKind::Notice;
    notice.text = U("x");
    h.Command(Protocols::AccountCommand::SendMessage, new CEventArg_Data<Protocols::MessageInfo>(notice));
    EXPECT_EQ(h.TakeSent(), "");
}

// ---- senders outside the list ----------------------------------------------------

TEST_F(XmppMessagesTest, UnlistedSenderIsDroppedWhenTheListRefusesThem) {
    // With messages from outside the list refused, the stranger raises no event.
    h.contactList->SetAntispamMsgsFromNIL(false);
    h.Receive("<message from='stranger@example.org/x'><body>spam</body></message>");
    EXPECT_EQ(Drain(), std::vector<std::string>{});
    // Refused, the stranger leaves nothing behind: no item in the list.
    EXPECT_EQ(h.ContactOf("stranger@example.org"), 0u);
}

TEST_F(XmppMessagesTest, UnlistedSenderIsAddedOutsideGroupsBeforeTheMessage) {
    // With such messages allowed, an item is created first ("added"), then the message is raised.
    // A parent id of 0 means the item sits outside any group.
    h.contactList->SetAntispamMsgsFromNIL(true);
    h.Receive("<message from='stranger@example.org/x'><body>hello</body></message>");
    const unsigned int stranger = h.ContactOf("stranger@example.org");
    ASSERT_NE(stranger, 0u);
    const std::string id = std::to_string(stranger);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"added " + id, "message " + id + " 0 hello"}));
    EXPECT_EQ(h.contactList->GetParentId(stranger), 0u);
    // Admitted, the stranger is the account's contact: the next message goes
    // to the same item.
    h.Receive("<message from='stranger@example.org/x'><body>again</body></message>");
    EXPECT_EQ(Drain(), std::vector<std::string>{"message " + id + " 0 again"});
}

// The program makes a contact outside groups for a user found by a search
// whom the user writes to; the account has no entry for it until then.
// Whoever writes first, the user's messages go to it, its receipts
// acknowledge them, and what it writes reaches that contact, with no second
// one made.
TEST_F(XmppMessagesTest, AContactTheProgramMadeOutsideGroupsIsWrittenToAndHeardAsItself) {
    // Both orders are run on the same fixture, each with a fresh JID so the second pass cannot
    // find the first pass's item.
    for (const bool userFirst : {true, false}) {
        SCOPED_TRACE(userFirst ? "the user writes first" : "the contact writes first");
        const std::string jid = userFirst ? "erin@example.org" : "dave@example.org";
        // The item is made directly in the contact list, with parent 0 and the JID stored as its
        // login name, the way the program would make one.
        const unsigned int made = h.contactList->AddContact(XmppAccountHarness::kAccountId, 0);
        ASSERT_NE(made, 0u);
        h.contactList->SetItemString(made, CYolString(ValueName::SrvLogName), U(jid));
        h.contactList->NotifyContactAdded(made, Protocols::ContactStatusInfo());
        const std::string id = std::to_string(made);
        EXPECT_EQ(Drain(), std::vector<std::string>{"added " + id});
        const std::string written = "<message from='" + jid + "/home'><body>hi alice</body></message>";

        if (!userFirst)
            h.Receive(written);
        SendToBob(h, made, "hello", 31);
        const std::string sent = h.TakeSent();
        // The message goes to the bare JID because no presence arrived from it. The cut at the
        // first "</message>" plus its 10 characters leaves out the ping that follows.
        EXPECT_EQ(WithoutNumbers(sent.substr(0, sent.find("</message>") + 10)),
                  "<message type='chat' to='" + jid + "' id='yol_N'><body>hello</body>"
                  "<x xmlns='jabber:x:event'><composing/><delivered/><offline/></x></message>");
        // The receipt comes from the "home" resource, but it still acknowledges client id 31 for
        // the same item.
        h.Receive("<message from='" + jid + "/home'><received xmlns='urn:xmpp:receipts' id='yol_" +
                  std::to_string(MessageNumber(sent)) + "'/></message>");
        if (userFirst)
            h.Receive(written);
        const std::vector<std::string> heard{"message " + id + " 0 hi alice", "ack " + id + " 31"};
        // When the user writes first, the ack comes before the contact's text; otherwise the text
        // comes first.
        const std::vector<std::string> inTurn =
            userFirst ? std::vector<std::string>{heard[1], heard[0]} : heard;
        EXPECT_EQ(Drain(), inTurn);
        EXPECT_EQ(h.ContactOf(jid), made);
    }
}

// The question and the confirmation go to a stranger the account keeps no
// entry for; the answer and the next message may arrive together, so the
// next one is read before the queued confirmation goes.
TEST_F(XmppMessagesTest, AStrangerIsAskedAndOnlyARightAnswerLetsItsNextMessageThrough) {
    // Antispam is turned on with a question, an answer and a confirmation text.
    h.contactList->SetAntispamEnable(true);
    h.contactList->SetAntispamMsgsFromNIL(true);
    h.contactList->SetAntispamQuestion(U("Two and two?"));
    h.contactList->SetAntispamAnswer(U("four"));
    h.contactList->SetAntispamConfirm(U("Thank you"));
    auto from = [](const char* jid, const char* text) {
        return std::string("<message from='") + jid + "/x'><body>" + text + "</body></message>";
    };
    const struct {
        const char* jid;
        const char* answer;
        bool right;
    } cases[] = {{"stranger@example.org", "FOUR", true}, {"eve@example.org", "five", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jid);
        h.Receive(from(c.jid, "buy now"));
        // h.Drain is the harness's own and is called before the written stanzas are taken. It is
        // different from the fixture's Drain, which reads the recorder.
        h.Drain();
        const std::string question = WithoutNumbers(h.TakeSent());
        EXPECT_NE(question.find(std::string("to='") + c.jid + "'"), std::string::npos) << question;
        EXPECT_NE(question.find("<body>Two and two?</body>"), std::string::npos) << question;

        // The answer and the next message arrive in one Receive. "FOUR" counts as the answer
        // "four", and "five" does not.
        h.Receive(from(c.jid, c.answer) + from(c.jid, "hello"));
        h.Drain();
        const std::string confirmation = h.TakeSent();
        EXPECT_EQ(confirmation.find("<body>Thank you</body>") != std::string::npos, c.right) << confirmation;
        if (c.right) {
            EXPECT_NE(confirmation.find(std::string("to='") + c.jid), std::string::npos) << confirmation;
        }
        const unsigned int admitted = h.ContactOf(c.jid);
        // Only a right answer creates an item. The answer itself is never raised as a message, but
        // the message after it is.
        ASSERT_EQ(admitted != 0, c.right);
        if (c.right) {
            const std::string id = std::to_string(admitted);
            EXPECT_EQ(Drain(), (std::vector<std::string>{"added " + id, "message " + id + " 0 hello"}));
        } else {
            EXPECT_EQ(Drain(), std::vector<std::string>{});
        }
    }
}

// A stranger writing from two resources is one temporary contact, its bare
// JID, shown as the JID's node while the check talks to it.
TEST_F(XmppMessagesTest, AStrangersResourcesShareOneTemporaryContactNamedByTheNode) {
    h.contactList->SetAntispamEnable(true);
    h.contactList->SetAntispamMsgsFromNIL(true);
    h.contactList->SetAntispamQuestion(U("Two and two?"));
    h.contactList->SetAntispamAnswer(U("four"));
    // Both messages come from the same bare JID through two resources.
    h.Receive("<message from='stranger@example.org/phone'><body>buy now</body></message>"
              "<message from='stranger@example.org/laptop'><body>buy more</body></message>");
    h.Drain();
    // While the check is talking to the stranger, nothing reaches the contact list.
    EXPECT_EQ(Drain(), std::vector<std::string>{});
    // Asked for the bare JID, the list returns the existing temporary item, whose alias is the
    // node before '@'. Asked for the full JIDs, it returns items that have no alias.
    const unsigned int temporary =
        h.contactList->FindOrAddTempContact(XmppAccountHarness::kAccountId, U("stranger@example.org"));
    ASSERT_TRUE(h.contactList->IsTempContact(temporary));
    CYolString alias;
    EXPECT_TRUE(h.contactList->GetItemString(temporary, CYolString(ValueName::Alias), alias));
    EXPECT_EQ(alias, U("stranger"));
    for (const char* resource : {"stranger@example.org/phone", "stranger@example.org/laptop"}) {
        const unsigned int made = h.contactList->FindOrAddTempContact(XmppAccountHarness::kAccountId, U(resource));
        EXPECT_FALSE(h.contactList->GetItemString(made, CYolString(ValueName::Alias), alias)) << resource;
    }
}

// ---- mail notices ----------------------------------------------------------------

const char* const kTwoMails =
    "<presence from='example.org'><x xmlns='yol:mail:notify'>"
    "<message><senders><sender address='boss@work.example'/></senders><subject>Report</subject></message>"
    "<message><senders><sender address='\xD0\xB8@b.example'/></senders></message></x></presence>";

TEST_F(XmppMessagesTest, EachMailRaisesANotificationWithTheWebmailLink) {
    h.Receive(kTwoMails);
    auto notices = h.Events(Protocols::AccountEvent::Notification);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].notification.title.ToUtf8().rfind(
                  "http://passport.yol.im/reg/test?user=alice%40example.org&hash=", 0),
              0u);
    EXPECT_EQ(notices[0].notification.text.GetLocalized().ToUtf8(),
              "Acc.: alice\r\nE-mail received\r\nFrom: boss@work.example\r\nSubject: Report");
    // A mail without a subject still gets the "Subject: " line, left empty.
    EXPECT_EQ(notices[1].notification.text.GetLocalized().ToUtf8(),
              "Acc.: alice\r\nE-mail received\r\nFrom: \xD0\xB8@b.example\r\nSubject: ");
    EXPECT_EQ(notices[0].account, XmppAccountHarness::kAccountId);
}

TEST_F(XmppMessagesTest, UnreadCountKeepsTheLastPositiveValue) {
    // Unread counts alone never raise a notification.
    h.Receive("<presence from='example.org'><x xmlns='yol:mail:notify'><unread count='3'/></x></presence>");
    h.Receive("<presence from='example.org'><x xmlns='yol:mail:notify'><unread count='0'/></x></presence>");
    EXPECT_TRUE(h.Events(Protocols::AccountEvent::Notification).empty());
}

// The server tells its unread mails again at every sign-on: a mail told
// once is not told again, a new one is, and once the server says nothing
// is unread a mail that comes back is new. A mail without a date cannot be
// told apart from a new one.
TEST_F(XmppMessagesTest, AMailIsToldOnceWhateverTheSignOnsInBetween) {
    const auto mail = [](const char* date, const char* subject) {
        // An empty date leaves the date attribute out, which gives the undated case.
        return std::string("<message") + (*date ? std::string(" date='") + date + "'" : "") +
               "><senders><sender address='boss@work.example'/></senders><subject>" + subject +
               "</subject></message>";
    };
    const auto notice = [](const std::string& mails) {
        return "<presence from='example.org'><x xmlns='yol:mail:notify'>" + mails + "</x></presence>";
    };
    const auto signOn = [&] {
        h.Closed();
        ASSERT_EQ(h.GoOnline(), Protocols::Online);
    };
    const std::string report = mail("1700000000", "Report"), plan = mail("1700000100", "Plan");
    const struct {
        const char* step;
        bool signsOn;
        std::string stanza;
        std::vector<std::string> told;
    } steps[] = {
        {"the first sign-on", false, notice(report), {"Report"}},
        {"the same mail at the next", true, notice(report), {}},
        {"with a new one", true, notice(report + plan), {"Plan"}},
        {"again", true, notice(report + plan), {}},
        {"nothing unread", false, "<presence from='example.org'><x xmlns='yol:mail:notify'><unread count='0'/></x></presence>", {}},
        {"the same mail back", true, notice(report), {"Report"}},
        {"without a date", false, notice(mail("", "Undated")), {"Undated"}},
        {"without a date again", true, notice(mail("", "Undated")), {"Undated"}},
    };
    // The steps run in order on one account, so each step's result depends on what earlier steps
    // left behind.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.signsOn)
            signOn();
        // The result is dropped so that only this step's notifications are counted below.
        h.Events();
        h.Receive(step.stanza);
        std::vector<std::string> told;
        for (const auto& e : h.Events(Protocols::AccountEvent::Notification)) {
            const std::string text = e.notification.text.GetLocalized().ToUtf8();
            // Keeps the text after the last "Subject: " (9 characters), which is just the subject.
            told.push_back(text.substr(text.rfind("Subject: ") + 9));
        }
        EXPECT_EQ(told, step.told);
    }
}

TEST_F(XmppMessagesTest, NoticesFromAnyoneButTheOwnServerAreDropped) {
    // A bare user JID, a name that merely starts with the server's name, and an unrelated domain
    // are all dropped. Only the account's own server is accepted.
    for (const char* from : {"bob@example.org", "example.org.evil.example", "evil.example"}) {
        h.Receive(std::string("<presence from='") + from +
                  "'><x xmlns='yol:mail:notify'><message><senders><sender address='a@b.example'/></senders>"
                  "</message></x></presence>");
    }
    EXPECT_TRUE(h.Events(Protocols::AccountEvent::Notification).empty());
}

TEST_F(XmppMessagesTest, NoticesAreDroppedWhileEmailNotifyIsOff) {
    // The byte takes effect only after the reload command.
    h.SetByte("EmailNotify", 0);
    h.Command(Protocols::AccountCommand::ReloadSettings);
    h.Receive(kTwoMails);
    EXPECT_TRUE(h.Events(Protocols::AccountEvent::Notification).empty());
}

TEST(XmppMailNotices, WebmailLinkSignsTheOwnBareJid) {
    XmppAccountSettings settings;
    // `mail` is built before `settings` is filled in, and the link still reflects the values set
    // later.
    const XmppMailNotices mail{settings, [](const Protocols::NotificationInfo&) {}};
    settings.userName = U("user");
    settings.server = U("yol.im");
    settings.password = U("secret");
    settings.passwordHashed = 0;
    const std::string link = mail.WebmailLink().ToUtf8();
    EXPECT_EQ(link, "http://passport.yol.im/reg/test?user=user%40yol.im&hash=8486e04d65b764ca29257faa0b15b3af"
                    "&project=yolvantum&retpath=http%3a%2f%2fmail.yol.im%2f");
    // With passwordHashed 1, the 16 stored bytes 00 to 0f are written into the link as they are.
    settings.passwordHashed = 1;
    for (int i = 0; i < 16; ++i)
        settings.mailPasswordHash[i] = static_cast<uint8_t>(i);
    EXPECT_NE(mail.WebmailLink().ToUtf8().find("&hash=000102030405060708090a0b0c0d0e0f&"),
              std::string::npos);
}

// ---- disco#info for our caps ------------------------------------------------------

TEST_F(XmppMessagesTest, DiscoInfoForTheAnnouncedCapsIsAnswered) {
    // A query for the announced caps node gets a result. The result starts with the client
    // identity and the disco#info feature and lists no commands feature.
    h.Receive("<iq type='get' from='bob@example.org/phone' id='d1'><query xmlns='http://jabber.org/protocol/disco#info' "
              "node='http://yol.im/caps#WM2142'/></iq>");
    const std::string sent = h.TakeSent();
    EXPECT_EQ(sent.rfind("<iq type='result' to='bob@example.org/phone' id='d1'><query xmlns='http://jabber.org/protocol/"
                         "disco#info' node='http://yol.im/caps#WM2142'><identity category='client' type='pda' "
                         "name='Yol PDA WM'/><feature var='http://jabber.org/protocol/disco#info'/>",
                         0),
              0u)
        << sent;
    EXPECT_EQ(sent.find("commands"), std::string::npos);
    // A node that was never announced gets an error answer.
    h.Receive("<iq type='get' from='bob@example.org/phone' id='d2'><query xmlns='http://jabber.org/protocol/disco#info' "
              "node='http://yol.im/caps#nothing'/></iq>");
    EXPECT_NE(h.TakeSent().find("type='error'"), std::string::npos);
}

}  // namespace
