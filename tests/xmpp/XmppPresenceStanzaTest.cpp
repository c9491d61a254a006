// The presence class on its own: resources merged into the one status the
// contact list shows, subscriptions, and what goes out for the user's
// status, stanza by stanza on a recording sink and contact list.

#include "JabberCaps.h"
#include "RecordingStanzaSink.h"
#include "XmppAccountSettings.h"
#include "XmppCapabilities.h"
#include "XmppFeatureSupport.h"
#include "XmppPresence.h"

#include <gtest/gtest.h>

using namespace XmppFeatureTest;
using XmppTest::RecordingStanzaSink;
using namespace Protocols;

namespace {

// One call of the callback that XmppPresence is given, reduced to the jid, the kind as a number
// and the text, both as UTF-8; the callback's int and last string are dropped. The defaulted
// equality lets a test compare the whole vector of calls at once.
struct Delivered {
    std::string jid;
    unsigned int kind;
    std::string text;
    bool operator==(const Delivered&) const = default;
};

// Each test starts with one listed contact, bob, in the group Friends, and a presence object wired
// to a recording sink, a recording contact list and the vector of delivered messages.
class XmppPresenceStanzaTest : public ::testing::Test {
protected:
    void SetUp() override {
        const unsigned int friends = list.HoldGroup("Friends");
        bobId = list.HoldContact(friends, "bob@example.org");
        ContactRecord* bob = contacts.FindOrAddContact(ContactKindRoster, U("bob@example.org"));
        bob->contactId = bobId;
        // The record carries the list's id so that status and subscription changes can be checked
        // on list.items[bobId] as well as on the record.
        bob->subscription = 3;
    }
    // Any text is wrapped as a presence stanza, even a message, which the test for unrelated
    // stanzas relies on.
    void Receive(const std::string& text) { presence.OnPresence(PresenceStanza(Stanza(text))); }
    // SetUp added bob, so the lookup is taken to succeed; it is repeated on each call, so each use
    // sees the record as it stands now.
    const ContactRecord& Bob() { return *contacts.FindContact(ContactKindRoster, U("bob@example.org")); }

    RecordingStanzaSink sink;
    CJabberContactMap contacts;
    RecordingContactList list;
    XmppCapabilities caps{contacts};
    XmppAccountSettings settings;
    std::vector<Delivered> delivered;
    // The sink, contacts, list, caps and settings are declared above this member, so they are
    // constructed before it and are ready when presence is built from them.
    XmppPresence presence{sink,     contacts, list, caps, settings, 0,
                          [this](const CYolString& jid, Protocols::MessageKind kind, int, const CYolString& text,
                                 const CYolString&) {
                              delivered.push_back({jid.ToUtf8(), static_cast<unsigned int>(kind), text.ToUtf8()});
                          }};
    // Zero only until SetUp stores the id the list handed out.
    unsigned int bobId = 0;
};

// Lets gtest print a Delivered when a vector comparison fails; it lives in the same namespace as
// the type, so lookup finds it.
std::ostream& operator<<(std::ostream& out, const Delivered& message) {
    return out << message.jid << " kind " << message.kind << " '" << message.text << "'";
}

}  // namespace

// The steps run in order on one contact, so each row depends on the ones before it. For example,
// after row two the phone is away at priority 5 and the pc is online at priority 1, and the
// summary shows Online with the pc's text, so the status outranks the priority.
TEST_F(XmppPresenceStanzaTest, ResourcesMergeIntoTheBestStatus) {
    struct Step {
        const char* presence;
        Status shown;
        const char* text;  // the summary's status text
        int resources;
    } steps[] = {
        {"<presence from='bob@example.org/phone'><show>away</show><status>on the go</status>"
         "<priority>5</priority></presence>",
         Away, "on the go", 1},
        {"<presence from='bob@example.org/pc'><status>at my desk</status><priority>1</priority></presence>", Online,
         "at my desk", 2},
        // A better status wins whatever the priorities.
        {"<presence from='bob@example.org/phone'><show>chat</show><status>bored</status></presence>", FreeForChat,
         "bored", 2},
        {"<presence from='bob@example.org/tablet'><show>dnd</show></presence>", FreeForChat, "bored", 3},
        // Unavailable matches the resource ignoring case.
        {"<presence from='bob@example.org/PHONE' type='unavailable'/>", Online, "at my desk", 2},
        {"<presence from='bob@example.org/pc' type='unavailable'/>", DoNotDisturb, "", 1},
        {"<presence from='bob@example.org/tablet' type='unavailable'><status>bye</status></presence>", Offline, "bye",
         0},
        // Offline already: the last word is the newest unavailable's.
        {"<presence from='bob@example.org/nowhere' type='unavailable'/>", Offline, "", 0},
    };
    // The trace names the stanza in any failure, since the rows share one loop.
    for (const Step& step : steps) {
        Receive(step.presence);
        SCOPED_TRACE(step.presence);
        EXPECT_EQ(Bob().summary.status, step.shown);
        EXPECT_EQ(Bob().summary.statusText.ToUtf8(), step.text);
        EXPECT_EQ(static_cast<int>(Bob().resources.size()), step.resources);
        // Every presence shows the contact anew.
        EXPECT_EQ(list.TakeLog(), std::vector<std::string>{"status bob@example.org " + std::to_string(step.shown)});
    }
}

// Each stanza must leave both the list's log and the sink empty. The message stanza is in the list
// too, passed through the same presence entry point.
TEST_F(XmppPresenceStanzaTest, PresenceNotForAListedContactChangesNothing) {
    const char* stanzas[] = {
        "<presence from='stranger@example.org/x'/>",
        "<presence from='bob@example.org/pc' to='bob@example.org/pc'/>",
        "<presence><show>dnd</show></presence>",
        "<presence from='bob@example.org/pc' type='probe'/>",
        "<presence from='bob@example.org/pc' type='error'/>",
        "<message from='bob@example.org/pc'/>",
    };
    for (const char* stanza : stanzas) {
        Receive(stanza);
        EXPECT_EQ(list.TakeLog(), std::vector<std::string>{}) << stanza;
        EXPECT_EQ(sink.Take(), std::vector<std::string>{}) << stanza;
    }
    EXPECT_TRUE(Bob().resources.empty());
    EXPECT_EQ(contacts.FindContact(ContactKindRoster, U("stranger@example.org")), nullptr);
}

// The resource names differ only in case: "Two" is removed by "two" and "one" by "ONE". The
// summary text "here" comes from the online resource, not from the away one at priority -7.
TEST_F(XmppPresenceStanzaTest, UnavailableLastResourceGoesOfflineWithItsText) {
    Receive("<presence from='bob@example.org/one'><priority>3</priority><status>here</status></presence>");
    Receive("<presence from='bob@example.org/Two'><priority>-7</priority><show>away</show></presence>");
    ASSERT_EQ(Bob().resources.size(), 2u);
    EXPECT_EQ(Bob().resources[1].priority, -7);
    EXPECT_EQ(Bob().summary.statusText.ToUtf8(), "here");
    Receive("<presence from='bob@example.org/two' type='unavailable'/>");
    Receive("<presence from='bob@example.org/ONE' type='unavailable'><status>gone home</status></presence>");
    EXPECT_TRUE(Bob().resources.empty());
    EXPECT_EQ(list.items[bobId].shownStatus, static_cast<unsigned int>(Offline));
    EXPECT_EQ(Bob().summary.statusText.ToUtf8(), "gone home");
}

// Every case updates the same resource r, so one resource remains and its priority is overwritten.
// The expectations show the value clamped to the range -128 to 127, and non-numeric text reads as
// 0.
TEST_F(XmppPresenceStanzaTest, PriorityIsReadSigned) {
    struct Case {
        const char* text;
        int priority;
    } cases[] = {{"-1", -1}, {"200", 127}, {"-300", -128}, {"x", 0}, {"255", 127}};
    for (const Case& c : cases) {
        Receive(std::string("<presence from='bob@example.org/r'><priority>") + c.text + "</priority></presence>");
        ASSERT_EQ(Bob().resources.size(), 1u);
        EXPECT_EQ(Bob().resources[0].priority, c.priority) << c.text;
    }
}

// The expectations show the title and the one character after it cut from the status text:
// "Coffee. Black" leaves " Black", and in the next test "Coffee back soon" leaves "back soon".
TEST_F(XmppPresenceStanzaTest, PresenceTakesCapsAndExtendedStatus) {
    Receive("<presence from='bob@example.org/r'><status>Coffee. Black</status>"
            "<c xmlns='http://jabber.org/protocol/caps' node='http://psi-im.org/caps' ver='0.15' ext='cs'/>"
            "<x xmlns='http://yol.im/x-status' id='10'><title>Coffee</title></x></presence>");
    const ResourceRecord& shown = Bob().summary;
    EXPECT_EQ(shown.capsNode.ToUtf8(), "http://psi-im.org/caps");
    EXPECT_EQ(shown.capsVer.ToUtf8(), "0.15");
    EXPECT_EQ(shown.capsExt.ToUtf8(), "cs");
    EXPECT_EQ(shown.xStatusId, 10);
    EXPECT_EQ(shown.xStatusTitle.ToUtf8(), "Coffee");
    EXPECT_EQ(shown.xStatusDescription.ToUtf8(), " Black");
}

// The yol:x:status value replaces the shown status that the away show would give. The later
// presence has neither a show nor that value, so the summary falls back to Online.
TEST_F(XmppPresenceStanzaTest, MoodAndExtendedStatusFollowTheChosenResource) {
    Receive("<presence from='bob@example.org/pc'><show>away</show><status>Coffee back soon</status>"
            "<x xmlns='yol:x:status' value='4'/>"
            "<x xmlns='http://yol.im/x-status' id='3'><title>Coffee</title></x></presence>");
    EXPECT_EQ(Bob().summary.status, Evil);
    EXPECT_EQ(Bob().summary.xStatusId, 3);
    EXPECT_EQ(Bob().summary.xStatusTitle.ToUtf8(), "Coffee");
    EXPECT_EQ(Bob().summary.xStatusDescription.ToUtf8(), "back soon");
    // An id without an icon of its own clears it.
    Receive("<presence from='bob@example.org/pc'><x xmlns='http://yol.im/x-status' id='9999'/></presence>");
    EXPECT_EQ(Bob().summary.xStatusId, 0);
    EXPECT_EQ(Bob().summary.status, Online);
}

// The node and ext are checked on the resource and the ver on the summary, which is built from it.
TEST_F(XmppPresenceStanzaTest, CapabilitiesOfTheResourceAreStored) {
    Receive("<presence from='bob@example.org/pc'><c xmlns='http://jabber.org/protocol/caps' node='http://n' "
            "ver='1.0' ext='a b'/></presence>");
    ASSERT_EQ(Bob().resources.size(), 1u);
    EXPECT_EQ(Bob().resources[0].capsNode, U("http://n"));
    EXPECT_EQ(Bob().resources[0].capsExt, U("a b"));
    EXPECT_EQ(Bob().summary.capsVer, U("1.0"));
}

// A user's request is handed to the callback with kind 3 and no text. A bare domain asking is
// answered at once with subscribed, and the delivered count stays at one.
TEST_F(XmppPresenceStanzaTest, SubscriptionRequestsAndGrants) {
    Receive("<presence from='carol@example.org' type='subscribe'/>");
    EXPECT_EQ(delivered, (std::vector<Delivered>{{"carol@example.org", 3, ""}}));
    // A gateway asking is granted without asking the user.
    Receive("<presence from='icq.example.org' type='subscribe'/>");
    EXPECT_EQ(sink.Take(), std::vector<std::string>{"<presence to='icq.example.org' type='subscribed'/>"});
    EXPECT_EQ(delivered.size(), 1u);

    ContactRecord* bob = contacts.FindContact(ContactKindRoster, U("bob@example.org"));
    struct Case {
        uint8_t before;
        uint8_t after;
    } cases[] = {{0, 1}, {2, 3}, {1, 1}, {3, 3}};
    // The cases show that subscribed sets the low bit: 0 becomes 1 and 2 becomes 3, while 1 and 3
    // stay as they are. Both the record and the list's item follow.
    for (const Case& c : cases) {
        bob->subscription = c.before;
        Receive("<presence from='bob@example.org' type='subscribed'/>");
        EXPECT_EQ(Bob().subscription, c.after) << int(c.before);
        EXPECT_EQ(list.items[bobId].subscription, c.after) << int(c.before);
    }
}

TEST_F(XmppPresenceStanzaTest, GoingInvisibleAfterBeingSeenLeavesFirst) {
    contacts.FindOrAddContact(ContactKindRoom, U("room@conference.example.org"));
    settings.priority = 3;
    // The caps element is built from OwnCapsVer, so the expected stanzas follow whatever version
    // the code computes.
    const std::string caps = "<c xmlns='http://jabber.org/protocol/caps' node='http://yol.im/caps' ver='" +
                             OwnCapsVer().ToUtf8() + "'/>";
    EXPECT_EQ(presence.Apply(Away), Away);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{
                               "<presence><priority>3</priority>" + caps + "<show>away</show></presence>",
                               "<presence to='room@conference.example.org'><priority>3</priority>" + caps +
                                   "<show>away</show></presence>"}));
    // Being seen as away comes first, so invisibility sends unavailable to the server and to the
    // room, and only then the invisible presence to each.
    EXPECT_EQ(presence.Apply(Invisible), Invisible);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{
                               "<presence type='unavailable'/>",
                               "<presence to='room@conference.example.org' type='unavailable'/>",
                               "<presence type='invisible'><priority>3</priority>" + caps + "</presence>",
                               "<presence to='room@conference.example.org' type='invisible'><priority>3</priority>" +
                                   caps + "</presence>"}));
    // A new session's roster: nothing was seen yet.
    presence.RosterArrived();
    // After RosterArrived, only the single invisible stanza is written, with no unavailable before
    // it.
    presence.Send(Invisible, false);
    EXPECT_EQ(sink.Take(),
              std::vector<std::string>{"<presence type='invisible'><priority>3</priority>" + caps + "</presence>"});
}

// The text is delivered once, as kind 2: the repeated ShowStatusText call and a presence with the
// same text deliver nothing more.
TEST_F(XmppPresenceStanzaTest, ChangedStatusTextIsShownOnce) {
    Receive("<presence from='bob@example.org/pc'><status>lunch</status></presence>");
    presence.ShowStatusText(bobId);
    presence.ShowStatusText(bobId);
    Receive("<presence from='bob@example.org/pc'><status>lunch</status></presence>");
    presence.ShowStatusText(bobId);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].kind, 2u);
    EXPECT_EQ(delivered[0].text, "lunch");
}
