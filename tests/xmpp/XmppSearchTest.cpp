// The user search: the form it sends per page and the results it reads.

#include "RecordingStanzaSink.h"
#include "XmppDetailsSupport.h"
#include "XmppSearch.h"

#include <gtest/gtest.h>

using namespace XmppDetailsTest;
using XmppFeatureTest::Stanza;

namespace {

using Lines = std::vector<std::string>;

// The fixture takes its sink, contact list, event log and vCard parts from DetailsParts, and the
// lambda hands the search its directory address, so every search iq in these tests is addressed to
// users.example.org.
struct SearchFixture : ::testing::Test, DetailsParts {
    XmppSearch search{sink, list, events, vcard, [] { return U("users.example.org"); }};

    // Replies to the latest request still waiting in the sink; the assertion fails the test when
    // the sink does not accept the answer for that request.
    void Answer(const std::string& text) { ASSERT_TRUE(sink.Answer(sink.LastWaiting(), Stanza(text))); }
};

// Each page sends only its own filled fields: the last name set for the global page is left out of
// the email page's form, and after ResetParams the global page submits an empty form.
TEST_F(SearchFixture, SendsOnlyTheFilledFieldsOfThePage) {
    search.Params().lastName = U("Петров");
    search.Start(SearchGlobal);
    search.Params().email = U("a@b");
    search.Start(SearchByEmail);
    search.ResetParams();
    search.Start(SearchGlobal);
    EXPECT_EQ(sink.Take(),
              (Lines{"<iq type='set' to='users.example.org' xml:lang='en' id='yol_1'><query xmlns='jabber:iq:search'>"
                     "<x xmlns='jabber:x:data' type='submit'><field var='last'><value>Петров</value></field></x>"
                     "</query></iq>",
                     "<iq type='set' to='users.example.org' xml:lang='en' id='yol_2'><query xmlns='jabber:iq:search'>"
                     "<x xmlns='jabber:x:data' type='submit'><field var='email'><value>a@b</value></field></x>"
                     "</query></iq>",
                     "<iq type='set' to='users.example.org' xml:lang='en' id='yol_3'><query xmlns='jabber:iq:search'>"
                     "<x xmlns='jabber:x:data' type='submit'/></query></iq>"}));
    // The search's answer handler is registered under XmppSearch::kSearchKey for request 3, the
    // one sent as yol_3.
    EXPECT_EQ(sink.answers[3].key, XmppSearch::kSearchKey);
}

// Field and item names are matched ignoring case (ITEM, FIELD, JID, Nick, EMAIL); an unknown field
// ('fn') and an empty one ('first') add nothing, and an item with no jid is skipped, so two items
// give one find and then the end.
TEST_F(SearchFixture, FormResultsBecomeTemporaryContactsThenTheEnd) {
    search.Start(SearchGlobal);
    Answer("<iq type='result' from='users.example.org'><query xmlns='jabber:iq:search'>"
           "<x xmlns='jabber:x:data' type='result'>"
           "<ITEM><FIELD var='JID'><value>ann@example.org</value></FIELD><field var='Nick'><value>Аня</value></field>"
           "<field var='EMAIL'><value>ann@mail</value></field><field var='fn'><value>dropped</value></field>"
           "<field var='first'/></ITEM>"
           "<item><field var='nick'><value>nobody</value></field></item></x></query></iq>");
    EXPECT_EQ(events.log, (Lines{"found 900000 ann@example.org 'Аня'   ann@mail g0", "end"}));
    // The id reported with the find is the recording list's first temporary slot, and that
    // temporary contact carries the nick as its alias.
    EXPECT_EQ(list.temporaries[XmppFeatureTest::RecordingContactList::kFirstTemporary].alias, U("Аня"));
}

// Contacts already in the roster are found as themselves and keep their
// names: a result without a nick never empties one, a result with another
// nick never renames one, and only a contact without a name takes the nick
// (announced, so that what shows the contact reads it again).
TEST_F(SearchFixture, RosterContactsFoundKeepTheirNames) {
    const unsigned int friends = list.HoldGroup("Friends");
    const unsigned int ann = list.HoldContact(friends, "ann@example.org");
    const unsigned int bob = list.HoldContact(friends, "bob@example.org");
    const unsigned int eve = list.HoldContact(friends, "eve@example.org");
    list.items[ann].alias = U("Аня");
    list.items[bob].alias = U("Bob");
    // Eve starts without a name, so she is the only one that can take a nick from the results.
    list.items[eve].alias = CYolString();
    search.Start(SearchGlobal);
    Answer("<iq type='result' from='users.example.org'><query xmlns='jabber:iq:search'>"
           "<x xmlns='jabber:x:data' type='result'>"
           "<item><field var='jid'><value>ann@example.org</value></field></item>"
           "<item><field var='jid'><value>bob@example.org</value></field><field var='nick'><value>Robert</value>"
           "</field></item>"
           "<item><field var='jid'><value>eve@example.org</value></field><field var='nick'><value>Ева</value>"
           "</field></item></x></query></iq>");
    // Roster contacts are reported under their own ids, not as temporaries, and each event carries
    // the nick the result gave ('' for Ann), whatever alias the list already holds.
    EXPECT_EQ(events.log, (Lines{"found " + std::to_string(ann) + " ann@example.org ''    g0",
                                 "found " + std::to_string(bob) + " bob@example.org 'Robert'    g0",
                                 "found " + std::to_string(eve) + " eve@example.org 'Ева'    g0", "end"}));
    EXPECT_EQ(list.items[ann].alias, U("Аня"));
    EXPECT_EQ(list.items[bob].alias, U("Bob"));
    EXPECT_EQ(list.items[eve].alias, U("Ева"));
    // Only Eve's rename reaches the list, first as a name change and then announced as changed.
    EXPECT_EQ(list.TakeLog(), (Lines{"name eve@example.org 'Ева'", "changed eve@example.org"}));
    // Finding contacts that are already in the roster creates no temporary contacts.
    EXPECT_TRUE(list.temps.empty());
}

// A result that is not a data form is read from the item's jid attribute and its first, last, nick
// and email children.
TEST_F(SearchFixture, PlainFormResultsAreReadToo) {
    search.Start(SearchByEmail);
    Answer("<iq type='result' from='users.example.org'><query xmlns='jabber:iq:search'>"
           "<item jid='bob@example.org'><first>Bob</first><last>B</last><nick>bb</nick><email>b@m</email></item>"
           "</query></iq>");
    EXPECT_EQ(events.log, (Lines{"found 900000 bob@example.org 'bb' Bob B b@m g0", "end"}));
}

// A refused search ends as failed, with words that tell a server without
// a directory from a directory that said no.
TEST_F(SearchFixture, AFailedSearchEndsSayingWhy) {
    const std::string noDirectory = "failed This server has no user directory to search";
    const std::string refused = "failed The server's user directory refused the search";
    const struct {
        const char* error;
        std::string said;
    } cases[] = {
        {"<error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
         noDirectory},
        {"<error type='cancel'><remote-server-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
         "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>no such host</text></error>",
         noDirectory},
        {"<error type='modify'><not-acceptable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>", refused},
        {"", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The log is cleared so that each case is checked only against its own outcome; each Start
        // sends a new request, and Answer replies to that one.
        events.log.clear();
        search.Start(SearchByEmail);
        // With an empty error string the iq has no error child at all, and that still counts as a
        // directory that refused.
        Answer(std::string("<iq type='error' from='users.example.org'>") + c.error + "</iq>");
        EXPECT_EQ(events.log, Lines{c.said});
    }
}

// An address is asked for its vCard; what is no user's address is said,
// and nothing is asked.
TEST_F(SearchFixture, SearchByJidAsksForTheVCard) {
    const std::string notAJid =
        "failed Enter the whole address, such as bob@example.org: a name, \"@\" and a server, without blanks";
    // Empty text, a missing "@", a missing server, a blank inside and a missing name are all
    // rejected before anything is sent.
    for (const char* typed : {"", "eve", "eve@", "eve @example.org", "@example.org"}) {
        events.log.clear();
        search.Params().jid = U(typed);
        search.Start(SearchByJid);
        EXPECT_EQ(events.log, Lines{notAJid}) << typed;
    }
    EXPECT_TRUE(sink.Take().empty());
    search.Params().jid = U("eve@example.org");
    search.Start(SearchByJid);
    const Lines sent = sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    // The rejected addresses used up no request ids, so the vCard request goes out as yol_1,
    // addressed to the typed address rather than to the directory.
    EXPECT_NE(sent[0].find("<iq type='get' to='eve@example.org' id='yol_1'><vCard"), std::string::npos);
}

// Unknown names give -1, and "jids" shows that a name is not matched by its prefix.
TEST(XmppSearchFields, NamesMapToCodesIgnoringCase) {
    const struct {
        const char16_t* name;
        int code;
    } cases[] = {{u"JID", 0}, {u"Nick", 3}, {u"given", 4}, {u"FAMILY", 5}, {u"language", 11}, {u"jids", -1}, {u"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SearchFieldCode(CYolString(c.name)), c.code) << CYolString(c.name).ToUtf8();
}

}  // namespace
