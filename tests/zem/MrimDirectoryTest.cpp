// The directory: the requests for a contact's details and for a search
// (which parameters, in which encodings, under which sequence bits), and the
// answers: details into the contact's item values, search results one by one
// and the end of the search, bounded reading of the table.

#include "MrimDirectory.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ZemTest;

// Records what the directory reports, in call order, as one list of strings for a test to compare;
// each search result is also copied whole into found.
class DirectoryOwner final : public MMrimDirectoryOwner {
public:
    void ContactDetailsReady(unsigned int item) override { log.push_back("details " + std::to_string(item)); }
    // A null user marks the end of a search and is logged as "end"; any other user is one result.
    void SearchResult(const Protocols::UserInfo* user) override {
        if (user == nullptr) {
            log.push_back("end");
            return;
        }
        found.push_back(*user);
        log.push_back("found " + user->login.ToUtf8());
    }
    void SearchFailed() override { log.push_back("failed"); }
    // The icon id depends on both inputs, status times 100 plus the URI length, so a test can see
    // that both reached the owner: status 4 with "status_dnd" (10 characters) gives 410.
    CYolArray<unsigned int> DirectoryStatusIcon(uint32_t status, const CYolString& uri) override {
        CYolArray<unsigned int> icon;
        icon.Add(status * 100 + static_cast<unsigned int>(uri.Length()));
        return icon;
    }
    // A fixed day keeps ages stable: a contact born 1990-12-31 and asked about on 2010-12-30 is
    // 19.
    ZemDate Today() override { return today; }

    ZemDate today{2010, 12, 30};
    std::vector<std::string> log;
    std::vector<Protocols::UserInfo> found;
};

// A directory answer; the values of the wide fields go as UTF-16LE.
std::string Answer(uint32_t result, uint32_t limit, const std::vector<std::string>& names,
                   const std::vector<std::vector<std::string>>& rows) {
    // Head of the answer: the result code, the number of field names, the row limit and a zero
    // word. The names follow, then each row's values in the order of the names.
    MrimBodyWriter body;
    body.UL(result).UL(static_cast<uint32_t>(names.size())).UL(limit).UL(0);
    for (const std::string& name : names)
        body.LPS(name);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            // Whether a value is written wide depends on its field name regardless of case, so
            // "Nickname" and "nickname" go alike; each value is matched to a name by its position
            // in the row.
            std::string lower = names[i];
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool wide = lower == "nickname" || lower == "firstname" || lower == "lastname" || lower == "location";
            if (wide)
                body.LpsUtf16(U(row[i]));
            else
                body.Lps1251(U(row[i]));
        }
    return body.Take();
}

// "number=hex of the value" of every parameter of a request body.
std::string Parameters(std::string_view body) {
    // Reads pairs of a word and a length-prefixed value until the body is used up.
    MrimBodyReader reader(body);
    std::string out;
    while (reader.Remaining() > 0) {
        uint32_t number = 0;
        reader.UL(number);
        std::string_view value = reader.LPS();
        // A read past the end stops the walk and ends the text with "broken", so a malformed
        // request shows up in the comparison instead of passing.
        if (reader.Failed())
            return out + "broken";
        out += (out.empty() ? "" : ",") + std::to_string(number) + "=" + ToHex(value);
    }
    return out;
}

class MrimDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadList(list, ListBody({"Friends"}, {{0, 0, "bob@mail.ru", "Bob", 0, 1}}));
        list.Reconcile();
        bob = model.Find("bob@mail.ru");
        // Sets the sink's next sequence number to 5, the low part that the answers in these tests
        // carry.
        sink.next = 5;
    }
    // Hands a body to the directory as a user-details packet under the given sequence. In these
    // tests the top bits (0x9... or 0x7...) are what set details answers apart from search
    // answers.
    void Receive(uint32_t sequence, const std::string& body) {
        MrimHeader header;
        header.sequence = sequence;
        header.type = Wire(MrimPacketType::UserDetails);
        Hand(ReadDirectory, directory, &MrimDirectory::OnAnswer, MrimPacket{header, body});
    }
    std::string Value(unsigned int item, const char16_t* key) { return model.values[item][key]; }

    RecordingPacketSink sink;
    RecordingListModel model;
    CZemContactList list{model, [](const CYolString&) {}};
    DirectoryOwner owner;
    // Declared after the sink, list, model and owner it is given, so all of them exist when it is
    // built.
    MrimDirectory directory{sink, list, model, owner};
    unsigned int bob = 0;
};

// The second request is for an item that is no contact, so only one packet may go; header and body
// bytes are compared whole.
TEST_F(MrimDirectoryTest, DetailsRequestCarriesTheAddressPartsUnderTheDetailsBits) {
    directory.RequestDetails(bob);
    directory.RequestDetails(bob + 1000);
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(ToHex(sink.packets[0]), "efbeadde1300010005000090291000001a000000" + std::string(48, '0') +
                                    "00000000" "03000000" "626f62" "01000000" "07000000" "6d61696c2e7275");
}

TEST_F(MrimDirectoryTest, SearchSendsTheCriteriaThatAreSetInTheirEncodings) {
    const std::string utf16Nick = ToHex(ToUtf16Bytes(U("Ёж")));
    using Fill = std::function<void(ZemSearchQuery&)>;
    // Each row gives a query, the page to start from, and the parameters expected. A lone lower
    // age goes with an upper bound of 120, and a lone upper age with a lower bound of 1. Ages and
    // the country id go as single-byte digits; names, gender and the online flag go as UTF-16LE.
    const struct {
        const char* name;
        Fill fill;
        int page;
        std::string sent;  // parameters, "" when nothing went
    } rows[] = {
        {"by address", [](ZemSearchQuery& q) { q.email = U("bob@mail.ru"); }, 0,
         "0=" + ToHex("bob") + ",1=" + ToHex("mail.ru")},
        {"address without a user", [](ZemSearchQuery& q) { q.email = U("@mail.ru"); }, 0, ""},
        {"no criteria", [](ZemSearchQuery&) {}, 1, ""},
        {"lower age only", [](ZemSearchQuery& q) { q.ageFrom = 18; }, 1, "7=" + ToHex("18") + ",8=" + ToHex("120")},
        {"upper age only", [](ZemSearchQuery& q) { q.ageTo = 30; }, 1, "7=" + ToHex("1") + ",8=" + ToHex("30")},
        {"everything",
         [](ZemSearchQuery& q) {
             q.onlineOnly = 1;
             q.nickname = U("Ёж");
             q.firstName = U("A");
             q.lastName = U("B");
             q.gender = 2;
             q.ageFrom = 20;
             q.ageTo = 25;
             q.countryId = 24;
         },
         1,
         "2=" + utf16Nick + ",3=4100,4=4200,5=3200,7=" + ToHex("20") + ",8=" + ToHex("25") + ",11=" + ToHex("24") +
             ",9=3100"},
        // A page out of range keeps the stored one.
        {"stored page",
         [](ZemSearchQuery& q) {
             q.page = 1;
             q.lastName = U("B");
         },
         7, "4=4200"},
    };
    // The same directory serves every row, so each row sets a whole new query, and the owner's log
    // is cleared after it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ZemSearchQuery query;
        row.fill(query);
        directory.SetQuery(query);
        directory.StartSearch(row.page);
        std::vector<std::string> sent = sink.Take();
        // An empty expectation means the search must not go: the address has no user part, or
        // there are no criteria at all.
        if (row.sent.empty()) {
            EXPECT_TRUE(sent.empty());
            // The user is not left waiting for a search that never went.
            EXPECT_EQ(owner.log, std::vector<std::string>{"end"});
        } else {
            ASSERT_EQ(sent.size(), 1u);
            // The top four bits of a search's sequence must be the search bits, so that its answer
            // can be told from a details answer.
            EXPECT_EQ(ReadMrimHeader(reinterpret_cast<const unsigned char*>(sent[0].data())).sequence & 0xF0000000u,
                      MrimDirectory::kSearchBits);
            // The body starts after the 44-byte header. Parameters are compared in the order they
            // went, so in the full row the online flag (9) comes after the country (11).
            EXPECT_EQ(Parameters(std::string_view(sent[0]).substr(44)), row.sent);
            EXPECT_TRUE(owner.log.empty());
        }
        owner.log.clear();
    }
}

TEST_F(MrimDirectoryTest, ASearchThatCannotGoEndsAtOnce) {
    // With the sink disconnected the request cannot go, and the owner hears the end at once rather
    // than waiting for an answer.
    sink.connected = false;
    directory.Query().email = U("bob@mail.ru");
    directory.StartSearch(0);
    EXPECT_EQ(owner.log, std::vector<std::string>{"end"});
}

TEST_F(MrimDirectoryTest, DetailsAnswerFillsTheContactsValues) {
    // The unknown field is skipped, City_ID lands as the region id, and the birthday is split into
    // year, month and day.
    Receive(0x90000005, Answer(1, 50,
                               {"Username", "Domain", "Nickname", "FirstName", "LastName", "Sex", "Birthday",
                                "City_ID", "Location", "Zodiac", "Country_ID", "Unknown"},
                               {{"bob", "mail.ru", "Бобби", "Боб", "Смит", "1", "1990-12-31", "4", "Москва", "10",
                                 "24", "x"}}));
    // The answer names bob by user and domain, so the details go to his item and the owner hears
    // of that item.
    EXPECT_EQ(owner.log, std::vector<std::string>{"details " + std::to_string(bob)});
    EXPECT_EQ(Value(bob, u"Zem: nick name"), "Бобби");
    EXPECT_EQ(Value(bob, u"Zem: first name"), "Боб");
    EXPECT_EQ(Value(bob, u"Zem: last name"), "Смит");
    EXPECT_EQ(Value(bob, u"Zem: location"), "Москва");
    EXPECT_EQ(Value(bob, u"Zem: region id"), "4");
    EXPECT_EQ(Value(bob, u"Zem: zodiac id"), "10");
    EXPECT_EQ(Value(bob, u"Zem: birth year") + Value(bob, u"Zem: birth month") + Value(bob, u"Zem: birth day"),
              "19901231");
    // The details pages show gender and country too.
    EXPECT_EQ(Value(bob, u"Zem: gender id"), "1");
    EXPECT_EQ(Value(bob, u"Zem: country id"), "24");
}

TEST_F(MrimDirectoryTest, AnswersThatFindNothingOrFail) {
    // Each row is an answer and what the owner must hear. Under details bits nothing is ever
    // reported back, whether the answer is refused, failed or about a stranger. Under search bits,
    // result 0 ends the search and codes 2 and 3 fail it.
    const struct {
        const char* name;
        uint32_t sequence;
        std::string body;
        std::vector<std::string> log;
    } rows[] = {
        {"refused details", 0x90000005, Answer(0, 0, {}, {}), {}},
        {"nobody found", 0x70000005, Answer(0, 0, {}, {}), {"end"}},
        {"database error", 0x70000005, Answer(2, 0, {}, {}), {"failed"}},
        {"too many searches", 0x70000005, Answer(3, 0, {}, {}), {"failed"}},
        {"database error of details", 0x90000005, Answer(2, 0, {}, {}), {}},
        {"details of a stranger", 0x90000005, Answer(1, 5, {"Username", "Domain"}, {{"zed", "mail.ru"}}), {}},
        {"row without a domain", 0x70000005, Answer(1, 5, {"Username"}, {{"zed"}}), {"end"}},
        {"names past the end", 0x70000005, MrimBodyWriter().UL(1).UL(0x7FFFFFFF).UL(5).UL(0).Take(), {"end"}},
        {"cut short", 0x70000005, MrimBodyWriter().UL(1).UL(2).Take(), {"end"}},
        {"empty", 0x90000005, "", {}},
    };
    // The broken bodies, a name count of 0x7FFFFFFF with no names and a head cut after two words,
    // are read no further than the body and end the search like an empty one; std::exchange clears
    // the log for the next row.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Receive(row.sequence, row.body);
        EXPECT_EQ(std::exchange(owner.log, {}), row.log);
    }
}

TEST_F(MrimDirectoryTest, SearchResultsGoOutOneByOneWithinTheRowLimit) {
    const std::vector<std::string> names{"Username", "Domain",   "Nickname",    "FirstName", "LastName",
                                         "Sex",      "Birthday", "Mrim_Status", "Status_URI", "Country_ID"};
    // A search answer with result 2 fails the search even though it lists field names.
    Receive(0x70000005, Answer(2, 1, names, {}));
    EXPECT_EQ(std::exchange(owner.log, {}), std::vector<std::string>{"failed"});
    // The row limit is 2, so of the three rows only eve and zoe are reported, then the end.
    Receive(0x70000006, Answer(1, 2, names,
                               {{"eve", "mail.ru", "Ева", "Eve", "Adams", "1", "1990-12-31", "4", "status_dnd", "24"},
                                {"zoe", "bk.ru", "", "", "", "2", "soon", "0", "", "0"},
                                {"max", "mail.ru", "", "", "", "", "", "", "", ""}}));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"found eve@mail.ru", "found zoe@bk.ru", "end"}));
    ASSERT_EQ(owner.found.size(), 2u);
    const Protocols::UserInfo& eve = owner.found[0];
    EXPECT_EQ(eve.email.ToUtf8(), "eve@mail.ru");
    EXPECT_EQ(eve.nick.ToUtf8(), "Ева");
    EXPECT_EQ(eve.firstName.ToUtf8() + " " + eve.lastName.ToUtf8(), "Eve Adams");
    // Sex values come back swapped in UserInfo: eve's 1 gives gender 2 and zoe's 2 gives gender 1.
    // The contact's gender id value keeps the raw "1".
    EXPECT_EQ(eve.gender, 2);
    // Born 1990-12-31 and asked on 2010-12-30, eve has not yet turned 20.
    EXPECT_EQ(eve.age, 19);
    ASSERT_EQ(eve.imageIds.Count(), 1);
    EXPECT_EQ(eve.imageIds[0], 410u);
    // eve was not in the list; she gets a contact whose alias is her nickname.
    EXPECT_EQ(model.Alias(eve.contactId).ToUtf8(), "Ева");
    EXPECT_EQ(Value(eve.contactId, u"Zem: gender id"), "1");
    EXPECT_EQ(Value(eve.contactId, u"Zem: country id"), "24");
    const Protocols::UserInfo& zoe = owner.found[1];
    EXPECT_EQ(zoe.gender, 1);
    // zoe's birthday "soon" does not parse, so her age is 0 and her birth year value is "0".
    EXPECT_EQ(zoe.age, 0);
    EXPECT_EQ(Value(zoe.contactId, u"Zem: birth year"), "0");
}

// A search that finds contacts already in the list changes nothing the
// program shows of them: a name and details they have stay as they are,
// and only what they lack is filled in. A name filled in is announced, so
// that whatever shows the contact reads it again.
TEST_F(MrimDirectoryTest, ASearchFillsOnlyWhatAListedContactLacks) {
    // ann joins without a name, and bob gets a first name and a gender of his own. Take empties
    // the model's change log, so only the search's changes are compared.
    const unsigned int ann = model.AddContact(0, U("ann@mail.ru"), {});
    model.values[bob][u"Zem: first name"] = "Роберт";
    model.values[bob][u"Zem: gender id"] = "2";
    model.Take();
    Receive(0x70000005,
            Answer(1, 5, {"Username", "Domain", "Nickname", "FirstName", "LastName", "Sex", "Country_ID"},
                   {{"bob", "mail.ru", "", "Bobby", "Smith", "1", "24"}, {"ann", "mail.ru", "Анна", "", "", "", ""}}));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"found bob@mail.ru", "found ann@mail.ru", "end"}));
    ASSERT_EQ(owner.found.size(), 2u);
    EXPECT_EQ(owner.found[0].contactId, bob);
    EXPECT_EQ(owner.found[1].contactId, ann);
    // Bob keeps his alias although the answer has no nickname, and keeps his first name and
    // gender. His last name and country, which he lacked, are filled in.
    EXPECT_EQ(model.Alias(bob).ToUtf8(), "Bob");
    EXPECT_EQ(Value(bob, u"Zem: first name"), "Роберт");
    EXPECT_EQ(Value(bob, u"Zem: gender id"), "2");
    EXPECT_EQ(Value(bob, u"Zem: last name"), "Smith");
    EXPECT_EQ(Value(bob, u"Zem: country id"), "24");
    EXPECT_EQ(model.values[ann].count(u"Zem: first name"), 0u) << "an empty text is never written";
    EXPECT_EQ(model.Alias(ann).ToUtf8(), "Анна");
    // The change log holds a temp entry for each found contact and one alias entry, for ann, who
    // had none.
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"temp bob@mail.ru", "temp ann@mail.ru", "alias ann@mail.ru 'Анна'"}));
}

TEST(MrimBirthday, AgeCountsWholeYearsUpToToday) {
    const struct {
        const char* birthday;
        ZemDate today;
        bool parsed;
        int age;
    } rows[] = {
        {"1990-12-31", {2010, 12, 30}, true, 19}, {"1990-12-31", {2010, 12, 31}, true, 20},
        {"1990-12-31", {2011, 1, 1}, true, 20},   {"1990-11-5", {2010, 12, 1}, true, 20},
        {"2030-1-1", {2010, 12, 1}, true, 0},     {"-12-31", {2010, 1, 1}, false, 0},
        {"1990--31", {2010, 1, 1}, false, 0},     {"1990-12", {2010, 1, 1}, false, 0},
        {"19x0-1-1", {2010, 1, 1}, false, 0},     {"99999999999-1-1", {2010, 1, 1}, false, 0},
    };
    // Rows cover a birthday reached exactly on the day (20 on 2010-12-31), a one-digit day, and a
    // birth in the future (age 0). Strings missing a part, holding a non-digit or with an overlong
    // year must not parse.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.birthday);
        ZemDate birth;
        EXPECT_EQ(ParseZemBirthday(row.birthday, birth), row.parsed);
        // The age is only computed when the birthday parsed; otherwise 0 stands in the comparison.
        EXPECT_EQ(row.parsed ? ZemAge(birth, row.today) : 0, row.age);
    }
}

}  // namespace
