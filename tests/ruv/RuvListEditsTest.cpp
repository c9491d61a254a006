// Edits of the server-side list: each command's frames, the request ids
// the acknowledgements are matched by, what every result code does, and
// the authorization messages.

#include "RuvListTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace RuvTest;

class RuvListEditing : public ::testing::Test {
protected:
    void SetUp() override {
        rig.Receive(ListFrame({{"Friends", 7, 0, 1, {}}, {"Work", 8, 0, 1, {}}, {"100300", 7, 1030, 0, {}}}));
        friends = List().FindGroup(7)->contactId;
        work = List().FindGroup(8)->contactId;
        buddy = List().FindBuddy(CYolString(u"100300"))->contactId;
        rig.model.Take();
        rig.established = true;
    }
    CRuvServerList& List() { return rig.session.list; }
    ::RuvListEdits& Edits() { return rig.session.edits; }
    // Request id of the sent frame `index`.
    static uint32_t RequestId(const std::string& frame) {
        const auto* b = reinterpret_cast<const uint8_t*>(frame.data()) + 12;
        return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    }
    void Ack(uint32_t requestId, uint16_t result) {
        rig.Receive(Snac(0x13, 0x0E, OscarWriter().U16(result).Take(), 0, requestId));
    }
    // Sends the command's frames, then acknowledges the only edit in them.
    void AckLast(uint16_t result) {
        const std::vector<std::string> frames = rig.sink.Take();
        for (const std::string& frame : frames)
            if (frame[9] >= 0x08 && frame[9] <= 0x0A)
                Ack(RequestId(frame), result);
    }
    SessionRig rig;
    unsigned int friends = 0;
    unsigned int work = 0;
    unsigned int buddy = 0;
};

TEST_F(RuvListEditing, AContactAddedGoesToTheListOnlyWhenTheServerAccepts) {
    Edits().AddContact(CYolString(u"100400"), CYolString(u"Борис"), friends);
    const std::vector<std::string> sent = rig.sink.Take();
    ASSERT_EQ(sent.size(), 1u);
    // Name, group 7, the first free id, type 0, the alias in UTF-8.
    EXPECT_EQ(Hex(sent[0].substr(16)), "0006313030343030" "0007" "0400" "0000" "000e" "0131000a" +
                                           Hex("Борис"));
    EXPECT_TRUE(rig.model.Take().empty());
    Ack(RequestId(sent[0]), 0);
    ASSERT_NE(List().FindBuddy(CYolString(u"100400")), nullptr);
    EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"contact+ 4 100400"}));
    EXPECT_EQ(Edits().Waiting(), 0u);
    // Nothing to add without a nick, a name or a known group.
    Edits().AddContact(CYolString(u"100500"), CYolString(), friends);
    Edits().AddContact(CYolString(u"100500"), CYolString(u"x"), 999);
    EXPECT_TRUE(rig.sink.Take().empty());
}

// The server may tell a buddy online before it acknowledges the add that
// lists it: the contact shows online all the same, whether it is new or one
// the account kept outside groups, and offline when it left meanwhile. A
// refused add keeps nothing for the name.
TEST_F(RuvListEditing, APresenceToldBeforeTheAddIsAcknowledgedShowsOnTheContact) {
    const auto arrival = [](const std::string& name) {
        return Snac(3, 0x0B, Bytes("06") + name + Bytes("0000 0001") + Tlv(6, Bytes("00000000")));
    };
    rig.model.PutContact(0, "100500");
    List().Sync();
    const struct {
        const char* name;
        bool leaves;
        int status;
    } cases[] = {{"100400", false, 2}, {"100500", false, 2}, {"100600", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Edits().AddContact(CYolString::FromUtf8(c.name), CYolString(u"B"), friends);
        const std::vector<std::string> sent = rig.sink.Take();
        ASSERT_EQ(sent.size(), 1u);
        rig.Receive(arrival(c.name));
        if (c.leaves)
            rig.Receive(Snac(3, 0x0C, Bytes("06") + c.name + Bytes("0000 0000")));
        Ack(RequestId(sent[0]), 0);
        const CRuvListItem* item = List().FindBuddy(CYolString::FromUtf8(c.name));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->presence.status, c.status);
        const FakeListModel::Item& shown = rig.model.items[item->contactId];
        EXPECT_EQ(shown.parent, friends);
        EXPECT_EQ(shown.status.status, static_cast<unsigned int>(c.status));
    }
    Edits().AddContact(CYolString(u"100700"), CYolString(u"B"), friends);
    AckLast(3);
    rig.Receive(arrival("100700"));
    EXPECT_EQ(List().Awaited(CYolString(u"100700")), nullptr);
}

// A user found by a search and chatted with has a contact outside groups
// that the account has not met (it wrote nothing yet): added under the name
// the user typed, that contact, chat and all, is the one filed and named.
TEST_F(RuvListEditing, AContactTheProgramMadeOutsideGroupsIsTheOneAddedUnderTheTypedName) {
    const unsigned int chat = rig.model.PutContact(0, "100500");
    Edits().AddContact(CYolString(u"100 500"), CYolString(u"Typed"), friends);
    AckLast(0);
    const CRuvListItem* item = List().FindBuddy(CYolString(u"100500"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->contactId, chat);
    EXPECT_EQ(rig.model.items[chat].parent, friends);
    EXPECT_EQ(rig.model.items[chat].alias.ToUtf8(), "Typed");
    for (const std::string& change : rig.model.Take())
        EXPECT_EQ(change.rfind("contact+", 0), std::string::npos) << "a second contact: " << change;
}

// The list holds a screen name filed in a group, however it is spelt, and
// one whose addition waits for the server; a buddy outside groups (a
// stranger) it does not hold.
TEST_F(RuvListEditing, TheListHoldsANameInAGroupOrOnItsWay) {
    CSsiItem mail;
    mail.name = CYolString(u"Bob@Example.com");
    mail.groupId = 7;
    mail.itemId = 1031;
    List().Add(mail);
    CSsiItem stranger;
    stranger.name = CYolString(u"100700");
    stranger.itemId = 1070;
    List().Add(stranger);
    Edits().AddContact(CYolString(u"100400"), CYolString(u"B"), friends);
    const struct {
        const char16_t* name;
        bool held;
    } cases[] = {{u"100300", true},          {u"100 300", true}, {u"bob@example.com", true},
                 {u"BOB@EXAMPLE.COM", true}, {u"100400", true},  {u"100700", false},
                 {u"100500", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Edits().Holds(CYolString(c.name)), c.held) << CYolString(c.name).ToUtf8();
}

TEST_F(RuvListEditing, RefusalsShowTheirTextAndChangeNothing) {
    const struct {
        uint16_t result;
        const char* text;
    } cases[] = {
        {2, "Item not found"},
        {3, "Item already exist"},
        {10, "Error adding item"},
        {12, "Can't add item (limit of this type of items exceeded)"},
        {13, "Trying to add Ruv contact to AIM list"},
        {99, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        rig.texts.clear();
        Edits().RenameContact(buddy, CYolString(u"New"));
        AckLast(c.result);
        EXPECT_EQ(rig.texts, c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        EXPECT_EQ(List().FindBuddy(CYolString(u"100300"))->tlvs.Find(0x0131), nullptr);
        EXPECT_EQ(Edits().Waiting(), 0u);
    }
}

TEST_F(RuvListEditing, AuthorizationRequiredTurnsAnAddIntoOneThatAwaitsIt) {
    Edits().AddContact(CYolString(u"100400"), CYolString(u"B"), friends);
    AckLast(14);
    EXPECT_EQ(rig.texts, (std::vector<std::string>{"Contact is authorization required"}));
    const std::vector<std::string> again = rig.sink.Take();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0][9], 0x08);
    EXPECT_NE(again[0].find(Bytes("00660000")), std::string::npos);
    Ack(RequestId(again[0]), 0);
    EXPECT_TRUE(CRuvServerList::IsAwaitingAuthorization(*List().FindBuddy(CYolString(u"100400"))));
    // On a removal the same code says nothing.
    rig.texts.clear();
    Edits().DeleteContact(buddy);
    AckLast(14);
    EXPECT_TRUE(rig.texts.empty());
    EXPECT_TRUE(rig.sink.Take().empty());
}

TEST_F(RuvListEditing, RenameMoveAndDeleteApplyToTheItemTheyNamed) {
    Edits().RenameContact(buddy, CYolString(u"Renamed"));
    AckLast(0);
    EXPECT_EQ(rig.model.items[buddy].alias.ToUtf8(), "Renamed");

    Edits().MoveContact(buddy, work);
    std::vector<std::string> kinds;
    const std::vector<std::string> move = rig.sink.Take();
    for (const std::string& frame : move)
        kinds.push_back(Hex(frame.substr(9, 1)));
    EXPECT_EQ(kinds, (std::vector<std::string>{"11", "0a", "08", "12"}));
    Ack(RequestId(move[1]), 0);
    Ack(RequestId(move[2]), 0);
    EXPECT_EQ(List().FindBuddy(CYolString(u"100300"))->groupId, 8u);
    EXPECT_EQ(rig.model.items[buddy].parent, work);

    // Two removals in flight are told apart by their own request ids.
    Edits().AddContact(CYolString(u"100400"), CYolString(u"B"), friends);
    AckLast(0);
    const unsigned int second = List().FindBuddy(CYolString(u"100400"))->contactId;
    rig.model.Take();
    Edits().DeleteContact(buddy);
    const std::vector<std::string> first = rig.sink.Take();
    Edits().DeleteContact(second);
    const std::vector<std::string> other = rig.sink.Take();
    EXPECT_NE(RequestId(first[1]), RequestId(other[1]));
    Ack(RequestId(other[1]), 0);
    Ack(RequestId(first[1]), 0);
    EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"contact- " + std::to_string(second),
                                                          "contact- " + std::to_string(buddy)}));
    EXPECT_EQ(List().FindBuddy(CYolString(u"100300")), nullptr);
}

TEST_F(RuvListEditing, GroupsAreAddedRenamedAndRemoved) {
    Edits().AddGroup(CYolString(u"Family"));
    AckLast(0);
    CRuvListItem* family = nullptr;
    for (CRuvListItem& item : List().Items())
        if (item.type == RuvItemType::Group && item.name.ToUtf8() == "Family")
            family = &item;
    ASSERT_NE(family, nullptr);
    const unsigned int group = family->contactId;
    Edits().RenameGroup(group, CYolString(u"Kin"));
    AckLast(0);
    EXPECT_EQ(rig.model.items[group].key.ToUtf8(), "Kin");
    Edits().DeleteGroup(group);
    AckLast(0);
    EXPECT_EQ(rig.model.items.count(group), 0u);
    EXPECT_EQ(List().FindByContact(group), nullptr);
}

// The server keeps a deleted group's buddies without a group: the buddies
// go first, with the group, in one transaction; whatever the server said
// of each buddy, none is left behind in the copy once the group is gone.
TEST_F(RuvListEditing, AGroupIsDeletedWithItsBuddiesInOneTransaction) {
    for (uint16_t buddyResult : {0, 2}) {
        SCOPED_TRACE(buddyResult);
        Edits().DeleteGroup(friends);
        const std::vector<std::string> sent = rig.sink.Take();
        std::vector<std::string> kinds;
        for (const std::string& frame : sent)
            kinds.push_back(Hex(frame.substr(9, 1)));
        ASSERT_EQ(kinds, (std::vector<std::string>{"11", "0a", "0a", "12"}));
        EXPECT_EQ(Hex(sent[1].substr(16)), "0006313030333030" "0007" "0406" "0000" "0000");
        EXPECT_EQ(Hex(sent[2].substr(16)), "0007" + Hex("Friends") + "0007" "0000" "0001" "0000");
        EXPECT_TRUE(rig.model.Take().empty()) << "nothing changes before the server answers";
        Ack(RequestId(sent[1]), buddyResult);
        Ack(RequestId(sent[2]), 0);
        EXPECT_EQ(List().FindGroup(7), nullptr);
        EXPECT_EQ(List().FindBuddy(CYolString(u"100300")), nullptr);
        EXPECT_EQ(rig.model.items.count(friends), 0u);
        EXPECT_EQ(Edits().Waiting(), 0u);

        // The next case starts from the same list.
        rig.Receive(ListFrame({{"Friends", 7, 0, 1, {}}, {"Work", 8, 0, 1, {}}, {"100300", 7, 1030, 0, {}}}));
        friends = List().FindGroup(7)->contactId;
        rig.model.Take();
        rig.sink.Take();
    }
    Edits().DeleteGroup(work);
    const std::vector<std::string> empty = rig.sink.Take();
    ASSERT_EQ(empty.size(), 3u) << "an empty group goes alone";
    Ack(RequestId(empty[1]), 0);
    EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"group- " + std::to_string(work)}));
}

TEST_F(RuvListEditing, ContactsOutsideTheServersListGoAtOnce) {
    const unsigned int loose = rig.model.PutContact(0, "100900");
    const unsigned int grouped = rig.model.PutContact(friends, "100901");
    Edits().DeleteContact(grouped);
    Edits().DeleteContact(loose);
    Edits().MoveContact(loose, work);
    EXPECT_TRUE(rig.sink.Take().empty());
    EXPECT_EQ(rig.model.items.count(grouped), 1u);
    EXPECT_EQ(rig.model.items.count(loose), 0u);
}

TEST_F(RuvListEditing, PrivacyListsSetTheContactsFlags) {
    Edits().AddToPrivacyList(buddy, RuvItemType::Deny);
    AckLast(0);
    EXPECT_EQ(rig.model.Flag(buddy, RuvValueName::InInvisibleList), 1);
    EXPECT_TRUE(List().Membership(CYolString(u"100300")).invisible);
    Edits().RemoveFromPrivacyList(buddy, RuvItemType::Deny);
    AckLast(0);
    EXPECT_EQ(rig.model.Flag(buddy, RuvValueName::InInvisibleList), 0);
    EXPECT_FALSE(List().Membership(CYolString(u"100300")).invisible);
}

TEST_F(RuvListEditing, AuthorizationMessagesReachTheUser) {
    rig.Receive(Snac(0x13, 0x19, Bytes("06") + "100777" + Bytes("0000")));
    ASSERT_EQ(rig.model.messages.size(), 1u);
    EXPECT_EQ(rig.model.messages[0].kind, Protocols::MessageKind::Authorization);

    List().FindBuddy(CYolString(u"100300"))->tlvs.Append(0x0066, {});
    rig.Receive(Snac(0x13, 0x1B, Bytes("06") + "100300" + Bytes("01 0000")));
    EXPECT_EQ(rig.model.messages.back().text.ToUtf8(), "100300\nAccepted your authorization");
    EXPECT_FALSE(CRuvServerList::IsAwaitingAuthorization(*List().FindBuddy(CYolString(u"100300"))));
    EXPECT_EQ(rig.Sent(), (std::vector<std::string>{"13/09"}));
    rig.Receive(Snac(0x13, 0x1B, Bytes("06") + "100300" + Bytes("00 0000")));
    EXPECT_EQ(rig.model.messages.back().text.ToUtf8(), "100300\nDeclined your authorization");
    // From someone outside the list: nothing.
    const size_t count = rig.model.messages.size();
    rig.Receive(Snac(0x13, 0x1B, Bytes("06") + "100888" + Bytes("01 0000")));
    EXPECT_EQ(rig.model.messages.size(), count);
}

}  // namespace
