// The details model and the meta service over a recording sink, a fake
// contact list and a recording details store: which series a reply belongs
// to, what it stores and where, the events that end a series, the
// searches and their results, and the stored messages.

#include "InZone.h"
#include "RuvDetails.h"
#include "RuvFakeListModel.h"
#include "RuvMetaFrames.h"
#include "RuvMetaService.h"
#include "RuvTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace RuvTest::MetaFrames;
using RuvTest::Bytes;
using RuvTest::Hex;

// Records each store call as one line. Contact values start with c and the contact id, own values
// with "own". Strings are quoted, words marked w and bytes b, so age 33 for contact 3 reads "c3
// Ruv: age=w33".
class RecordingStore final : public RuvDetailStore {
public:
    void StoreContact(unsigned int contact, const char16_t* key, const RuvDetailValue& value) override {
        lines.push_back("c" + std::to_string(contact) + " " + Line(key, value));
    }
    // Tests set ownAvailable to false to have the details model skip own storage.
    bool OwnAvailable() override { return ownAvailable; }
    void StoreOwn(const char16_t* key, const RuvDetailValue& value) override {
        lines.push_back("own " + Line(key, value));
    }
    static std::string Line(const char16_t* key, const RuvDetailValue& value) {
        std::string text = CYolString(key).ToUtf8() + "=";
        if (const auto* s = std::get_if<CYolString>(&value))
            return text + "'" + s->ToUtf8() + "'";
        if (const auto* w = std::get_if<uint16_t>(&value))
            return text + "w" + std::to_string(*w);
        return text + "b" + std::to_string(std::get<uint8_t>(value));
    }
    // Returns the recorded lines and leaves the list empty for the next step.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
    bool ownAvailable = true;
};

class DetailsTest : public ::testing::Test {
protected:
    // The listed contact, login 100300, goes into the Friends group. The stranger, login 100400,
    // is temporary and in no group. The expectations name them as contacts 2 and 3.
    DetailsTest() {
        listed = model.PutContact(model.PutGroup("Friends"), "100300", "100300");
        stranger = model.PutContact(0, "100400", "100400");
        model.items[stranger].temporary = true;
    }
    // Receive hands a frame straight to the details model. ReceiveMeta goes through the meta
    // service, as a reply or, when error is set, as an error.
    void Receive(const std::string& frame) { details.OnMetaInfoReply(RuvTest::View(frame)); }
    void ReceiveMeta(const std::string& frame, bool error = false) {
        error ? meta.OnError(RuvTest::View(frame)) : meta.OnReply(RuvTest::View(frame));
    }
    // The meta sequence of the last request sent.
    uint16_t LastSequence() {
        // Reads bytes 28 and 29 of the last frame sent as a little-endian 16-bit value. The sink
        // must already hold a frame.
        const std::string& frame = sink.frames.back();
        return static_cast<uint16_t>(static_cast<uint8_t>(frame[28]) | static_cast<uint8_t>(frame[29]) << 8);
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    RuvTest::RecordingPacketSink sink;
    RuvTest::FakeListModel model;
    RecordingStore store;
    std::vector<std::string> events;
    bool online = true;
    CYolString login{u"100200"};
    unsigned int listed = 0;
    unsigned int stranger = 0;
    // Built after sink, model, store, events, online and login, because members are built in
    // declaration order and the callbacks read them. The callbacks answer whether the account is
    // online and which login it has, and they record renames and the ends of contact and own
    // series as events.
    RuvDetails details{sink, model, store,
                       {[this] { return online; }, [this] { return login; },
                        [this](unsigned int c, const CYolString& nick) {
                            events.push_back("rename " + std::to_string(c) + " " + nick.ToUtf8());
                        },
                        [this](unsigned int c) { events.push_back("contact ready " + std::to_string(c)); },
                        [this] { events.push_back("own ready"); }}};
    std::vector<Protocols::UserInfo> found;
    // The name each delivered message comes again by, and what the list
    // made of each in turn (kept, when none is given).
    std::vector<std::string> names;
    std::vector<Protocols::Delivery> deliveries;
    int searchEnds = 0;
    // The words of the searches that ended as failed.
    std::vector<std::string> failures;
    // Declared after details and the result lists it feeds. The delivery callback records each
    // message and its redelivery name. The search callback sorts hits from ends. Text id 35 gives
    // the offline message heading and 164 the refusal text, and image index n gives 9000 plus n.
    RuvMetaService meta{sink, model, details,
                        {[this] { return login; },
                         [this](const CYolString& sender, Protocols::MessageKind kind, int image,
                                const CYolString& text, const CYolString& redelivery) {
                             events.push_back("deliver " + sender.ToUtf8() + " " +
                                              std::to_string(static_cast<unsigned int>(kind)) + " " +
                                              std::to_string(image) + " " + text.ToUtf8());
                             names.push_back(redelivery.ToUtf8());
                             // The outcome at the same position as the name just added is
                             // returned. A non-empty deliveries list must therefore hold at least
                             // as many entries as messages handed over since names was cleared.
                             return PluginDelivered{listed, deliveries.empty() ? Protocols::Delivery::Kept
                                                                               : deliveries[names.size() - 1]};
                         },
                         [this](const Protocols::UserInfo* user) {
                             // A user with a contact id is a hit. A null user ends the search with
                             // no failure, and a user without a contact id ends it with its
                             // failure text.
                             if (user != nullptr && user->contactId != 0) {
                                 found.push_back(*user);
                                 return;
                             }
                             ++searchEnds;
                             if (user != nullptr)
                                 failures.push_back(user->failure.ToUtf8());
                         },
                         [](int id) {
                             return id == 35    ? CYolString(u"Offline message")
                                    : id == 164 ? CYolString(u"Refused")
                                                : CYolString();
                         },
                         [](int index) { return 9000u + static_cast<unsigned int>(index); }}};
};

// A basic-info body: the nick from hex as the first text, ten empty texts, then a fixed byte tail.
// Each reply built from it stores 17 items.
std::string BasicFields(const std::string& nickHex) {
    std::string texts = Text(nickHex);
    for (int i = 0; i < 10; ++i)
        texts += Text("");
    return texts + Bytes("0700 00 01 00 00 00");
}

// Each request made online opens a series of its own. Forget drops them all. A request made
// offline, or for a contact whose key is no longer its number, sends nothing.
TEST_F(DetailsTest, RequestsGoOutOnlineAndOpenOneSeriesEach) {
    ASSERT_TRUE(details.RequestContactInfo(listed));
    EXPECT_EQ(Hex(sink.frames.back()).substr(52), "d007" "5500" "d004" "cc870100");
    ASSERT_TRUE(details.RequestContactInfo(listed));
    // A second request for the same contact gets a new sequence, so one contact can have two
    // series open.
    EXPECT_NE(LastSequence(), 0x55);
    ASSERT_TRUE(details.RequestOwnInfo());
    EXPECT_EQ(Hex(sink.frames.back()).substr(64), "68870100");
    EXPECT_EQ(details.PendingInfoRequests(), 3u);

    details.Forget();
    EXPECT_EQ(details.PendingInfoRequests(), 0u);
    online = false;
    EXPECT_FALSE(details.RequestContactInfo(listed));
    online = true;
    model.items[listed].key = CYolString(u"someone");
    // After the key changes to "someone", the request is refused. Only the three earlier frames
    // were ever sent.
    EXPECT_FALSE(details.RequestContactInfo(listed));
    EXPECT_EQ(sink.frames.size(), 3u);
    EXPECT_EQ(details.PendingInfoRequests(), 0u);
}

TEST_F(DetailsTest, ASeriesStoresEachReplyAndEndsWithTheEvent) {
    details.RequestContactInfo(stranger);
    const uint16_t sequence = LastSequence();
    const std::string more = Le16(33) + "\x02" + Text("") + Le16(1990) + std::string("\x05\x1f\x00\x00\x00", 5) +
                             "zz" + Text("") + Text("") + Le16(0) + std::string(1, '\0') + "zzzz" + Text("") +
                             "zzzzzzzz" + Text("");
    // This reply is marked 1 and its series stays open. The replies marked 0 below end their
    // series.
    Receive(Info(0x00DC, 0x0A, more, 1, sequence));
    const std::vector<std::string> stored = store.Take();
    // One reply of that body stores 15 contact items. The first is the age word, and the fifth is
    // the birth month byte.
    ASSERT_EQ(stored.size(), 15u);
    EXPECT_EQ(stored[0], "c3 Ruv: age=w33");
    EXPECT_EQ(stored[4], "c3 Ruv: birth month=b5");
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(details.PendingInfoRequests(), 1u);

    // The last reply of a series may carry no fields at all.
    Receive(Info(0x00FA, 0x0A, "", 0, sequence));
    EXPECT_TRUE(store.Take().empty());
    EXPECT_EQ(Take(), (std::vector<std::string>{"contact ready 3"}));
    EXPECT_EQ(details.PendingInfoRequests(), 0u);

    // Nothing is open any more: a late reply changes nothing.
    Receive(Info(0x00E6, 0x0A, Text("6869"), 0, sequence));
    EXPECT_TRUE(store.Take().empty());
    EXPECT_TRUE(Take().empty());
}

// A listed contact whose name is still its login is renamed to the nick, with an event. A
// temporary contact takes the nick silently. A contact with its own name keeps it, and an empty
// nick changes nothing.
TEST_F(DetailsTest, TheNickNamesAContactShownUnderItsLogin) {
    const unsigned int named = model.PutContact(model.items[listed].parent, "100500", "Carol");
    const struct {
        unsigned int contact;
        const char* nick;
        std::vector<std::string> events;
        const char* alias;
    } cases[] = {
        {listed, "426f62", {"rename 2 Bob", "contact ready 2"}, "100300"},
        {stranger, "426f62", {"contact ready 3"}, "Bob"},
        {named, "426f62", {"contact ready 4"}, "Carol"},
        {listed, "", {"contact ready 2"}, "100300"},
    };
    for (const auto& c : cases) {
        details.RequestContactInfo(c.contact);
        Receive(Info(0x00C8, 0x0A, BasicFields(c.nick), 0, LastSequence()));
        EXPECT_EQ(Take(), c.events) << c.contact;
        EXPECT_EQ(model.items[c.contact].alias.ToUtf8(), c.alias);
        // The rename rules change only the alias. Every case still stores the same 17 items.
        EXPECT_EQ(store.Take().size(), 17u);
    }
}

// A contact whose login equals the account's, 100200, is stored twice: under the contact and as
// own details. Both ready events follow, contact first.
TEST_F(DetailsTest, OwnDetailsGoToTheAccountAndACopyOfTheOwnNumberToBoth) {
    details.RequestOwnInfo();
    Receive(Info(0x00E6, 0x0A, Text("6869"), 0, LastSequence()));
    EXPECT_EQ(store.Take(), (std::vector<std::string>{"own Ruv: about='hi'"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"own ready"}));

    const unsigned int self = model.PutContact(0, "100200", "me");
    details.RequestContactInfo(self);
    Receive(Info(0x00E6, 0x0A, Text("6869"), 0, LastSequence()));
    EXPECT_EQ(store.Take(), (std::vector<std::string>{"c4 Ruv: about='hi'", "own Ruv: about='hi'"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"contact ready 4", "own ready"}));

    // Without the account's settings only the contact side is served.
    store.ownAvailable = false;
    details.RequestOwnInfo();
    Receive(Info(0x00E6, 0x0A, Text("6869"), 0, LastSequence()));
    EXPECT_TRUE(store.Take().empty());
    EXPECT_TRUE(Take().empty());
    // Even with nothing stored and no event, the own series was closed.
    EXPECT_EQ(details.PendingInfoRequests(), 0u);
}

TEST_F(DetailsTest, AFailedReplyKeepsWhatIsStoredButEndsTheSeries) {
    details.RequestContactInfo(listed);
    // A reply with 0x14 in place of 0x0A stores nothing but still ends the series with its ready
    // event.
    Receive(Info(0x00E6, 0x14, "", 0, LastSequence()));
    EXPECT_TRUE(store.Take().empty());
    EXPECT_EQ(Take(), (std::vector<std::string>{"contact ready 2"}));
    EXPECT_EQ(details.PendingInfoRequests(), 0u);
    // A reply that does not read leaves the series open.
    details.RequestContactInfo(listed);
    // The body declares 9 bytes of text but only two follow. The reply is dropped and the series
    // stays open.
    Receive(Info(0x00E6, 0x0A, Bytes("0900") + "ab", 0, LastSequence()));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(details.PendingInfoRequests(), 1u);
}

// Builds a change collection from type and hex pairs. Each value's length is the number of bytes
// the hex decodes to.
CTLVCol Changes(std::initializer_list<std::pair<uint16_t, std::string>> tlvs) {
    CTLVCol out;
    for (const auto& [type, hex] : tlvs) {
        const std::string value = Bytes(hex);
        out.Add(CTLV(type, static_cast<unsigned short>(value.size()),
                     reinterpret_cast<const unsigned char*>(value.data())));
    }
    return out;
}

// Saving stores the birthday from the 0x023A change into three own items, here 1990, 12 and 31.
// Only online are the changes sent, and an empty collection is refused without a frame.
TEST_F(DetailsTest, SavedOwnDetailsKeepTheBirthdayAndGoOutOnlyOnline) {
    ASSERT_TRUE(details.SaveOwnInfo(Changes({{0x0154, "0300426f00"}, {0x023A, "c6070c001f00"}})));
    EXPECT_EQ(store.Take(), (std::vector<std::string>{"own Ruv: birth year=w1990", "own Ruv: birth month=b12",
                                                      "own Ruv: birth day=b31"}));
    EXPECT_EQ(Hex(sink.frames.back()).substr(60), "3a0c" "5401" "0500" "0300426f00" "3a02" "0600" "c6070c001f00");

    online = false;
    sink.frames.clear();
    // Offline, the birthday is still stored, 3 items, but false is returned and nothing goes out.
    EXPECT_FALSE(details.SaveOwnInfo(Changes({{0x023A, "000000000000"}})));
    EXPECT_EQ(store.Take().size(), 3u);
    EXPECT_TRUE(sink.frames.empty());
    online = true;
    EXPECT_FALSE(details.SaveOwnInfo(CTLVCol()));
    EXPECT_TRUE(sink.frames.empty());
}

// --- searches ----------------------------------------------------------------

TEST_F(DetailsTest, EachPageSearchesItsWayOrEndsAtOnce) {
    TSearchRequest& request = meta.SearchRequest();
    request.number = kOther;
    request.email = CYolString(u"a@b.c");
    const struct {
        int page;
        const char* subtype;  // "" when nothing goes out
    } cases[] = {{0, "6905"}, {1, "7305"}, {2, "5f05"}, {3, "5f05"}, {7, "5f05"}, {0, "6905"}, {-1, "6905"}};
    for (const auto& c : cases) {
        meta.StartSearch(c.page);
        ASSERT_EQ(sink.frames.size(), 1u) << c.page;
        // sink.Take() empties the frames, so each case sees only its own frame.
        EXPECT_EQ(Hex(sink.Take()[0]).substr(60, 4), c.subtype) << c.page;
    }
    EXPECT_EQ(searchEnds, 0);

    request.number = 0;
    meta.StartSearch(0);
    request.email = CYolString();
    meta.StartSearch(1);
    EXPECT_TRUE(sink.frames.empty());
    EXPECT_EQ(searchEnds, 2);
    // A search that cannot go out ends as well.
    sink.connected = false;
    meta.StartSearch(2);
    EXPECT_EQ(searchEnds, 3);
}

// A search reply with the given subtype. It carries a user with the number, the nick from hex,
// three empty texts, the status word and age 30.
std::string Hit(uint16_t subtype, uint32_t number, uint16_t status, const std::string& nickHex = "426f62") {
    const std::string user = "\x0a" + Le16(0) + Le32(number) + Text(nickHex) + Text("") + Text("") + Text("") +
                             "\x01" + Le16(status) + "\x02" + Le16(30);
    return Reply(RuvMeta::kInfoReply, Le16(subtype) + user);
}

// 0x01A4 hits are results, and 0x01AE is the last one and also ends the search. Each hit is held
// on a temporary contact named by its nick. Status 1, 7 and 0 pick images 9003, 9018 and 9000,
// that is indexes 3, 18 and 0.
TEST_F(DetailsTest, HitsBecomeResultsOnTemporaryContactsUntilTheLast) {
    ReceiveMeta(Hit(0x01A4, 100700, 1));
    ReceiveMeta(Hit(0x01A4, 100800, 7));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].login.ToUtf8(), "100700");
    EXPECT_EQ(found[0].nick.ToUtf8(), "Bob");
    EXPECT_EQ(found[0].age, 30);
    EXPECT_EQ(found[0].imageIds[0], 9003u);
    EXPECT_EQ(found[1].imageIds[0], 9018u);
    EXPECT_TRUE(model.IsTemporary(found[0].contactId));
    EXPECT_EQ(model.items[found[0].contactId].alias.ToUtf8(), "Bob");
    EXPECT_EQ(searchEnds, 0);

    ReceiveMeta(Hit(0x01AE, 100900, 0));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].imageIds[0], 9000u);
    EXPECT_EQ(searchEnds, 1);

    // A result without a user adds none; the last one still ends the search.
    ReceiveMeta(Reply(RuvMeta::kInfoReply, Le16(0x01A4) + "\x32"));
    ReceiveMeta(Reply(RuvMeta::kInfoReply, Le16(0x01AE) + "\x32"));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(searchEnds, 2);

    // The service's error 2 ends a search as refused; another code only
    // when it answers the search under way.
    EXPECT_TRUE(failures.empty());
    // Error 2 ends the search as refused even with no search under way. Error 4 counts only when
    // its sequence is that of the running search: 0x56 is ignored, and 0x55 ends it, also as
    // refused.
    ReceiveMeta(RuvTest::Snac(0x15, 0x01, Bytes("0002")), true);
    ReceiveMeta(RuvTest::Snac(0x15, 0x01, Bytes("0004"), 0, 0x55), true);
    EXPECT_EQ(searchEnds, 3);
    meta.StartSearch(2);
    ReceiveMeta(RuvTest::Snac(0x15, 0x01, Bytes("0004"), 0, 0x56), true);
    EXPECT_EQ(searchEnds, 3);
    ReceiveMeta(RuvTest::Snac(0x15, 0x01, Bytes("0004"), 0, 0x55), true);
    EXPECT_EQ(searchEnds, 4);
    EXPECT_EQ(failures, (std::vector<std::string>{"Refused", "Refused"}));

    // A search cut off by the end of the connection ends once.
    meta.StartSearch(2);
    meta.ConnectionEnded();
    meta.ConnectionEnded();
    EXPECT_EQ(searchEnds, 5);
    EXPECT_EQ(failures.size(), 2u);
}

// A hit on a contact already in the list (or on a stranger the list holds
// for now) is that contact, whose name the hit never empties or changes;
// only a listed contact without a name takes the nick.
TEST_F(DetailsTest, HitsOnContactsTheListHoldsKeepTheirNames) {
    const unsigned int carol = model.PutContact(model.items[listed].parent, "100500", "Carol");
    const unsigned int nameless = model.PutContact(model.items[listed].parent, "100600", "");
    const struct {
        unsigned int contact;
        const char* nickHex;
        const char* alias;
        std::vector<std::string> log;
    } cases[] = {
        {carol, "", "Carol", {}},
        {carol, "426f62", "Carol", {}},
        {stranger, "", "100400", {}},
        {nameless, "", "", {}},
        {nameless, "426f62", "Bob", {"alias " + std::to_string(nameless) + " Bob"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.contact) + " '" + c.nickHex + "'");
        found.clear();
        // The hit carries the contact's login parsed as a number, so the service matches it to
        // that existing contact.
        const uint32_t number = static_cast<uint32_t>(std::stoul(model.items[c.contact].key.ToUtf8()));
        ReceiveMeta(Hit(0x01A4, number, 1, c.nickHex));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].contactId, c.contact);
        EXPECT_EQ(model.items[c.contact].alias.ToUtf8(), c.alias);
        // The model logs an alias change only when a nameless listed contact takes the nick.
        EXPECT_EQ(model.Take(), c.log);
    }
}

// A stored message is delivered to the plugin as kind 1 with image -1. Its text is the id 35
// heading, the sent date in brackets, CRLF and the message. An empty message is skipped, and the
// end marker sends one delete request.
TEST_F(DetailsTest, StoredMessagesAreDeliveredThenDeleted) {
    const std::string message = Le32(kOther) + Le16(2024) + std::string("\x02\x1d\x17\x3b\x01\x00", 6) + Le16(3) +
                                Bytes("6869 00");
    {
        InZone zone("Europe/Moscow");
        ReceiveMeta(Reply(RuvMeta::kStoredMessage, message));
    }
    const std::vector<std::string> delivered = Take();
    ASSERT_EQ(delivered.size(), 1u);
    // The fields are this machine's local time as they stand.
    EXPECT_EQ(delivered[0], "deliver 100300 1 -1 Offline message (Thu Feb 29 23:59:00 2024)\r\nhi");
    // An empty message is not shown.
    ReceiveMeta(Reply(RuvMeta::kStoredMessage, Le32(kOther) + std::string(8, '\0') + Le16(1) + std::string(1, '\0')));
    EXPECT_TRUE(Take().empty());

    ReceiveMeta(Reply(RuvMeta::kStoredMessagesEnd, ""));
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(Hex(sink.frames[0]).substr(40), "0800" "68870100" "3e00" "5500");
}

// The service hands every stored message over again until it hears they
// are to go: each is named by what it carries and its place among those
// alike, the same at every hand-over, so that one kept before a crash is
// known again, and two alike are two. They go once every one was kept,
// their names forgotten with them; when one could not be kept none goes,
// and all come again at the next sign-on.
TEST_F(DetailsTest, StoredMessagesAreNamedAlikeAtEveryHandOverAndGoOnceEveryOneIsKept) {
    // Builds a stored message from kOther with a fixed date and the given minute. The length word
    // counts the text's closing zero.
    auto stored = [](const std::string& textHex, char minute) {
        const std::string text = Bytes(textHex + " 00");
        return Reply(RuvMeta::kStoredMessage, Le32(kOther) + Le16(2024) + std::string("\x02\x1d\x17", 3) +
                                                  std::string(1, minute) + std::string("\x01\x00", 2) +
                                                  Le16(static_cast<uint16_t>(text.size())) + text);
    };
    // Hands over four messages: two exactly alike, one differing only in minute, one only in text.
    // It returns the redelivery names given to them in order.
    auto handOver = [&](bool ended) {
        names.clear();
        for (const auto& [text, minute] : {std::pair{"6869", '\x3b'}, {"6869", '\x3b'}, {"6869", '\x3a'}, {"796f", '\x3b'}})
            ReceiveMeta(stored(text, minute));
        if (ended)
            ReceiveMeta(Reply(RuvMeta::kStoredMessagesEnd, ""));
        Take();
        return names;
    };
    const std::vector<std::string> first = handOver(true);
    ASSERT_EQ(first.size(), 4u);
    // The two messages that are alike still get different names.
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 4u) << "alike, yet apart";
    EXPECT_EQ(sink.frames.size(), 1u) << "deleted";
    std::vector<std::string> forgotten;
    for (const std::string& name : first)
        forgotten.push_back("forget " + std::to_string(listed) + " " + name);
    // After the deletion, each name is forgotten for the listed contact, in delivery order.
    EXPECT_EQ(model.Take(), forgotten);

    // With no end marker, nothing is deleted. The same four names come back.
    EXPECT_EQ(handOver(false), first) << "the same at the next hand-over";
    meta.ConnectionEnded();
    sink.frames.clear();
    // The second message is reported as not kept. The end marker then sends no deletion and
    // forgets no name.
    deliveries = {Protocols::Delivery::Kept, Protocols::Delivery::NotKept, Protocols::Delivery::KeptBefore,
                  Protocols::Delivery::Kept};
    EXPECT_EQ(handOver(true), first) << "and after a connection that ended half-way";
    EXPECT_TRUE(sink.frames.empty()) << "one was not kept: none goes";
    EXPECT_TRUE(model.Take().empty());
    // With deliveries empty, every message counts as kept again, so the next end marker sends the
    // deletion.
    deliveries.clear();
    EXPECT_EQ(handOver(true), first);
    EXPECT_EQ(sink.frames.size(), 1u);
}

}  // namespace
