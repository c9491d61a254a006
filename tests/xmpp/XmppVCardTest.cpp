// vCard replies into detail values, the own vCard published from them, and
// the details feature against a recording sink, list and store.

#include "RecordingStanzaSink.h"
#include "XmppDetailsSupport.h"
#include "XmppFeatureSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using XmppFeatureTest::Stanza;
using XmppFeatureTest::U;

namespace {

using namespace XmppDetailsTest;

// The values a vCard body gives, as "key=value" lines in reply order.
std::vector<std::string> Read(const std::string& body) {
    // The body is wrapped in a vcard-temp element, the way a reply carries it.
    XmlNode card = Stanza("<vCard xmlns='vcard-temp'>" + body + "</vCard>");
    std::vector<std::string> out;
    for (const DetailValue& value : ReadVCardDetails(card)) {
        // Number values are printed with to_string, and text values as UTF-8.
        const std::string shown =
            value.type == DetailType::Text ? value.text.ToUtf8() : std::to_string(value.number);
        // The first eight characters of each key's text are dropped, leaving names such as "birth
        // year".
        out.push_back(CYolString(value.key).ToUtf8().substr(8) + "=" + shown);
    }
    return out;
}

using Lines = std::vector<std::string>;

TEST(XmppVCardFields, ReadsEachFieldByItsRule) {
    const struct {
        const char* body;
        Lines expected;
    } cases[] = {
        {"<BDAY>1980-05-07</BDAY>", {"birth year=1980", "birth month=5", "birth day=7"}},
        {"<BDAY>05-07</BDAY>", {"birth month=5", "birth day=7"}},
        {"<BDAY>1980</BDAY>", {"birth year=1980"}},
        {"<BDAY>1990-5-4</BDAY>", {"birth year=1990", "birth month=5", "birth day=4"}},
        {"<BDAY>1990-05-04T00:00:00Z</BDAY>", {"birth year=1990", "birth month=5", "birth day=4"}},
        {"<BDAY>0000-00-00</BDAY>", {}},
        {"<BDAY>99999-300-7</BDAY>", {"birth day=7"}},
        // Most clients mark an address neither HOME nor WORK: it is the
        // home e-mail unless one is marked HOME, the preferred of several.
        {"<EMAIL><INTERNET/><USERID>a@b</USERID></EMAIL>", {"home e-mail=a@b"}},
        {"<EMAIL><USERID>u@b</USERID></EMAIL><FN>f</FN>", {"home e-mail=u@b", "display name=f"}},
        {"<EMAIL><INTERNET/><USERID>a@b</USERID></EMAIL><EMAIL><HOME/><USERID>h@b</USERID></EMAIL>",
         {"home e-mail=h@b"}},
        {"<EMAIL><USERID>a@b</USERID></EMAIL><EMAIL><INTERNET/><PREF/><USERID>p@b</USERID></EMAIL>",
         {"home e-mail=p@b"}},
        {"<EMAIL><USERID/></EMAIL><EMAIL><WORK/><USERID>w@b</USERID></EMAIL>", {"work e-mail=w@b"}},
        {"<EMAIL><HOME/><USERID>a@b</USERID></EMAIL>", {"home e-mail=a@b"}},
        {"<EMAIL><WORK/><HOME/>w@b</EMAIL>", {"work e-mail=w@b"}},
        {"<TEL><CELL/><WORK/><NUMBER>1</NUMBER></TEL>", {"cell phone=1"}},
        {"<TEL><WORK/><FAX/><NUMBER>2</NUMBER></TEL>", {"work fax=2"}},
        {"<TEL><FAX/><NUMBER>3</NUMBER></TEL>", {"home fax=3"}},
        {"<TEL><VOICE/><NUMBER>4</NUMBER></TEL>", {"home phone=4"}},
        {"<TEL><HOME/></TEL>", {}},
        {"<ADR><WORK/><LOCALITY>Tver</LOCALITY></ADR>", {"home city=Tver", "work city=Tver"}},
        {"<ADR><HOME/><STREET>A</STREET><EXTADD>B</EXTADD><COUNTRY>RU</COUNTRY></ADR>",
         {"home address=A\r\nB", "home country=RU"}},
        {"<GENDER>male</GENDER><GENDER>F</GENDER><GENDER>x</GENDER>", {"gender=Male", "gender=Female", "gender="}},
        {"<N><GIVEN>Иван</GIVEN><FAMILY>Петров</FAMILY><PREFIX>Dr</PREFIX></N><FN>Ваня</FN>",
         {"first name=Иван", "last name=Петров", "display name=Ваня"}},
        {"<DESC>a\nb</DESC><ORG><ORGNAME>Co</ORGNAME></ORG><ROLE>r</ROLE><PHOTO><BINVAL>AA==</BINVAL></PHOTO>",
         {"about=a\r\nb", "work company=Co", "work role=r"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.body), c.expected) << c.body;
}

TEST(XmppVCardFields, CutsLongAddressesAt127Characters) {
    const std::string street(200, 's');
    const Lines values = Read("<ADR><HOME/><STREET>" + street + "</STREET></ADR>");
    ASSERT_EQ(values.size(), 1u);
    // A 200-character street is cut to its first 127 characters.
    EXPECT_EQ(values[0], "home address=" + std::string(127, 's'));
}

TEST(XmppVCardFields, AnEmptyStoreBuildsOnlyTheFieldsAlwaysPresent) {
    FakeOwnStore empty;
    // With nothing stored, no EMAIL, TEL or BDAY elements appear; the others are always written,
    // even when empty.
    EXPECT_EQ(BuildOwnVCard(empty, nullptr).Serialize(),
              "<vCard xmlns='vcard-temp'><FN/><N><GIVEN/><MIDDLE/><FAMILY/></N><NICKNAME/><GENDER/>"
              "<ADR><HOME/><STREET/><LOCALITY/><REGION/><PCODE/><CTRY/><COUNTRY/></ADR>"
              "<ADR><WORK/><STREET/><LOCALITY/><REGION/><PCODE/><CTRY/><COUNTRY/></ADR>"
              "<ORG><ORGNAME/><ORGUNIT/></ORG><TITLE/><ROLE/><URL/><DESC/></vCard>");
}

struct VCardFixture : ::testing::Test, DetailsParts {

    // The ASSERT inside a void helper aborts only this helper when no request waits under that
    // number.
    void Answer(int number, const std::string& text) { ASSERT_TRUE(sink.Answer(number, Stanza(text))); }
    unsigned int Listed(const char* jid, unsigned int item) {
        // The contact gets the item number as its id, and the list item gets the login, so replies
        // can be matched either way.
        contacts.FindOrAddContact(ContactKindRoster, U(jid))->contactId = item;
        list.items[item].login = U(jid);
        return item;
    }
};

TEST_F(VCardFixture, RequestsCarryTheVCardElementAndOwnRequestsReplaceEachOther) {
    const int first = vcard.Request(U("me@example.org"), XmppVCard::kOwnTarget);
    EXPECT_EQ(sink.Take(), Lines{"<iq type='get' to='me@example.org' id='yol_1'><vCard xmlns='vcard-temp' "
                                 "prodid='-//HandGen//NONSGML vGen v1.0//EN' version='2.0'/></iq>"});
    // An own request is tagged with the own request key, while a contact's request carries key 0.
    EXPECT_EQ(sink.answers[first].key, XmppVCard::kOwnRequestKey);
    const int other = vcard.Request(U("bob@example.org"), 7);
    EXPECT_EQ(sink.answers[other].key, 0);
}

TEST_F(VCardFixture, ContactReplyStoresOnTheItemAndAnnouncesIt) {
    const unsigned int bob = Listed("bob@example.org", 7);
    const int number = vcard.Request(U("bob@example.org"), static_cast<int>(bob));
    Answer(number, "<iq type='result' from='bob@example.org' id='yol_" + std::to_string(number) +
                       "'><vCard xmlns='vcard-temp'><NICKNAME>Боб</NICKNAME></vCard></iq>");
    EXPECT_EQ(list.values[Key(bob, DetailKey::NickName)], "Боб");
    // A stored reply sets DetailsRequested to "1", and fields absent from the card are stored
    // empty.
    EXPECT_EQ(list.values[Key(bob, DetailKey::DetailsRequested)], "1");
    EXPECT_EQ(list.values[Key(bob, DetailKey::HomeCity)], "");
    EXPECT_EQ(events.log, Lines{"contact 7"});
    EXPECT_TRUE(own.values.empty());
    // Fetched once per item: asking again sends nothing.
    vcard.RequestOnce(bob);
    // The one stanza taken is the first request, which nothing took before, so RequestOnce added
    // none.
    EXPECT_EQ(sink.Take().size(), 1u);
}

TEST_F(VCardFixture, ErrorReplyClearsTheItemAndStillEndsTheWait) {
    const unsigned int bob = Listed("bob@example.org", 7);
    list.values[Key(bob, DetailKey::NickName)] = "old";
    list.values[Key(bob, DetailKey::DetailsRequested)] = "1";
    const int number = vcard.Request(U("bob@example.org"), static_cast<int>(bob));
    Answer(number, "<iq type='error' from='bob@example.org' id='yol_" + std::to_string(number) +
                       "'><error type='cancel'><item-not-found/></error></iq>");
    // An error reply empties the stored values and resets DetailsRequested to "0", yet the contact
    // is still announced.
    EXPECT_EQ(list.values[Key(bob, DetailKey::NickName)], "");
    EXPECT_EQ(list.values[Key(bob, DetailKey::DetailsRequested)], "0");
    EXPECT_EQ(events.log, Lines{"contact 7"});
}

TEST_F(VCardFixture, OwnReplyIsRecognisedByLoginAndResource) {
    const struct {
        const char* from;
        bool own;
    } cases[] = {{"me@example.org", true}, {"ME@Example.org/phone", true}, {"me@example.org.evil", false}};
    for (const auto& c : cases) {
        events.log.clear();
        const int number = vcard.Request(U(c.from), XmppVCard::kOwnTarget);
        Answer(number, std::string("<iq type='result' from='") + c.from + "' id='yol_" + std::to_string(number) +
                           "'><vCard xmlns='vcard-temp'><FN>Я</FN></vCard></iq>");
        EXPECT_EQ(events.log, c.own ? Lines{"own"} : Lines{}) << c.from;
    }
    // The FN of the two accepted replies is kept; the foreign one did not overwrite it.
    EXPECT_EQ(own.values[Key(0, DetailKey::DisplayName)], "Я");
}

// A request to our own bare JID is answered by our server without "from",
// with the card or, when it keeps none, with item-not-found.
TEST_F(VCardFixture, OwnReplyWithoutFromIsTheServersAnswerForUs) {
    const char* replies[] = {"<iq type='result' id='yol_%d'><vCard xmlns='vcard-temp'><FN>Я</FN></vCard></iq>",
                             "<iq type='error' id='yol_%d'><error type='cancel'><item-not-found "
                             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"};
    for (const char* reply : replies) {
        events.log.clear();
        const int number = vcard.Request(U("me@example.org"), XmppVCard::kOwnTarget);
        char text[256];
        // The request number is put in place of %d; 256 bytes hold either reply.
        std::snprintf(text, sizeof text, reply, number);
        Answer(number, text);
        EXPECT_EQ(events.log, Lines{"own"}) << reply;
    }
    // The closing item-not-found reply counted as our own, and it emptied the display name.
    EXPECT_EQ(own.values[Key(0, DetailKey::DisplayName)], "");
    // The server keeps no card: the user's values can go out.
    own.values[Key(0, DetailKey::DisplayName)] = "Я";
    sink.Take();
    vcard.Publish();
    // An item-not-found answer counts as the server's card for us, so publishing is allowed,
    // unlike before any answer.
    EXPECT_EQ(sink.Take().size(), 1u);
}

TEST_F(VCardFixture, SearchByJidGivesOneResultForATemporaryContact) {
    const int number = vcard.Request(U("eve@example.org"), XmppVCard::kSearchTarget);
    Answer(number, "<iq type='result' from='eve@example.org' id='yol_" + std::to_string(number) +
                       "'><vCard xmlns='vcard-temp'><FN>Eve</FN><N><GIVEN>Ева</GIVEN></N><GENDER>f</GENDER>"
                       "<EMAIL><HOME/><USERID>e@x</USERID></EMAIL></vCard></iq>");
    EXPECT_EQ(list.temps, Lines{"eve@example.org"});
    EXPECT_EQ(events.log, (Lines{"found 900000 eve@example.org 'Eve' Ева  e@x g1", "end"}));
}

// A server gives no vCard of a user without one, and says the same of a
// user it does not have (item-not-found): the address is still offered, its
// fields empty, to be written to or added. Any other error is the server
// declining the address, and is said instead, with the server's own text.
TEST_F(VCardFixture, OnlyItemNotFoundStillFindsTheAddress) {
    // The address is still found with every field empty.
    const std::string found = "found 900000 eve@example.org ''    g0";
    const std::string declined = "failed The server would not look this address up";
    const struct {
        const char* error;
        Lines said;
    } cases[] = {
        {"<error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>", {found, "end"}},
        {"<error type='cancel'><not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'> Communication with remote domains is not enabled</text></error>",
         {declined + ": Communication with remote domains is not enabled"}},
        {"<error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
         {declined}},
        {"<error type='auth'><forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>", {declined}},
        {"", {declined}},
        {"<error type='modify'><jid-malformed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
         {"failed Enter the whole address, such as bob@example.org: a name, \"@\" and a server, without blanks"}},
        {"<error type='cancel'><remote-server-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
         {"failed The server of this address cannot be reached"}},
        {"<error type='wait'><remote-server-timeout xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
         {"failed The server of this address cannot be reached"}},
    };
    // Error text is trimmed and added after a colon, and an empty error is still treated as
    // declining.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        events.log.clear();
        list.temps.clear();
        list.temporaries.clear();
        const int number = vcard.Request(U("eve@example.org"), XmppVCard::kSearchTarget);
        Answer(number, "<iq type='error' from='eve@example.org' id='yol_" + std::to_string(number) + "'>" + c.error +
                           "</iq>");
        EXPECT_EQ(events.log, c.said);
        // A temporary contact appears only when the address is found.
        EXPECT_EQ(list.temps.size(), c.said.size() == 2 ? 1u : 0u) << "a temporary contact only for an address found";
    }
    // Every search has ended its wait, whatever the reply.
    EXPECT_EQ(vcard.PendingCount(), 0u);
}

// --- publishing ---------------------------------------------------------------------------

struct PublishFixture : VCardFixture {
    // The own vCard the server gives at the start of the session.
    void FetchOwn(const std::string& body) {
        // The fetched card becomes the baseline that Publish compares against.
        const int number = vcard.Request(U("me@example.org"), XmppVCard::kOwnTarget);
        Answer(number, "<iq type='result' from='me@example.org' id='yol_" + std::to_string(number) +
                           "'><vCard xmlns='vcard-temp'>" + body + "</vCard></iq>");
        // The request itself is discarded from the sink.
        sink.Take();
    }
};

TEST_F(PublishFixture, NothingIsPublishedBeforeTheServerGaveTheOwnVCard) {
    own.values[Key(0, DetailKey::DisplayName)] = "x";
    // Without the server's own card there is nothing to compare with, so nothing goes out.
    vcard.Publish();
    EXPECT_TRUE(sink.Take().empty());
}

TEST_F(PublishFixture, PublishesOnlyChangesAndKeepsUnmodelledFields) {
    FetchOwn("<FN>Old</FN><PHOTO><TYPE>image/png</TYPE><BINVAL>iVBO</BINVAL></PHOTO>");
    // An unchanged store against the fetched card sends nothing.
    vcard.Publish();
    EXPECT_TRUE(sink.Take().empty()) << "nothing changed";

    own.values[Key(0, DetailKey::DisplayName)] = "Новое имя";
    own.values[Key(0, DetailKey::BirthYear)] = "1980";
    own.values[Key(0, DetailKey::BirthMonth)] = "5";
    own.values[Key(0, DetailKey::BirthDay)] = "7";
    // The three birth values are combined into one zero-padded BDAY, and the fetched PHOTO is
    // carried over untouched.
    vcard.Publish();
    const Lines sent = sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              "<iq type='set' id='yol_2'><vCard xmlns='vcard-temp'><FN>Новое имя</FN><N><GIVEN/><MIDDLE/><FAMILY/></N>"
              "<NICKNAME/><BDAY>1980-05-07</BDAY><GENDER/><EMAIL><USERID/><HOME/></EMAIL><EMAIL><USERID/><WORK/></EMAIL>"
              "<ADR><HOME/><STREET/><LOCALITY/><REGION/><PCODE/><CTRY/><COUNTRY/></ADR>"
              "<ADR><WORK/><STREET/><LOCALITY/><REGION/><PCODE/><CTRY/><COUNTRY/></ADR>"
              "<ORG><ORGNAME/><ORGUNIT/></ORG><TITLE/><ROLE/><URL/><DESC/>"
              // The reply stored every phone key (empty), so each is published.
              "<TEL><NUMBER/><HOME/></TEL><TEL><NUMBER/><HOME/><FAX/></TEL><TEL><NUMBER/><CELL/></TEL>"
              "<TEL><NUMBER/><WORK/></TEL><TEL><NUMBER/><WORK/><FAX/></TEL>"
              "<PHOTO><TYPE>image/png</TYPE><BINVAL>iVBO</BINVAL></PHOTO></vCard></iq>");
    // The publish is request 2 because the fetch was request 1.
    EXPECT_EQ(sink.answers[2].key, XmppVCard::kPublishKey);
    // The dialog publishes again when it closes: the server has it already.
    vcard.Publish();
    EXPECT_TRUE(sink.Take().empty());
}

TEST_F(PublishFixture, RefusedPublishIsTriedAgain) {
    FetchOwn("");
    own.values[Key(0, DetailKey::NickName)] = "n";
    vcard.Publish();
    const int number = sink.LastWaiting();
    // An error reply to the publish leaves the change unpublished, so the next Publish sends it
    // again.
    Answer(number, "<iq type='error' id='yol_" + std::to_string(number) + "'/>");
    sink.Take();
    vcard.Publish();
    EXPECT_EQ(sink.Take().size(), 1u);
}

TEST_F(PublishFixture, ADayOfZeroPublishesNoBirthday) {
    FetchOwn("");
    own.values[Key(0, DetailKey::BirthYear)] = "1980";
    own.values[Key(0, DetailKey::BirthMonth)] = "5";
    // A zero day drops the whole BDAY; the nickname change makes sure a publish still happens, so
    // its absence can be checked.
    own.values[Key(0, DetailKey::BirthDay)] = "0";
    own.values[Key(0, DetailKey::NickName)] = "n";
    vcard.Publish();
    const Lines sent = sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find("BDAY"), std::string::npos);
}

}  // namespace
