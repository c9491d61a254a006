// Items, ids, temporary contacts, typed values, enumerations and keys.

#include "ClTestSupport.h"
#include "DrawnName.h"

#include <cstring>

namespace ClTest {
namespace {

using ItemsTest = AccountsTest;

// Ids here are a counter starting at 1 with the kind in the top two bits: groups use 0x0, meta
// groups 0x4, contacts 0x8 and meta contacts 0xC in the top hex digit, so the first contact is
// 0x80000001.
TEST_F(ItemsTest, FirstIdOfEachKindCarriesItsKindInTheTopBits) {
    unsigned int group = Group(kAccountA, "Friends");
    unsigned int contact = Contact(kAccountA, group, "100");
    // The meta group "Friends" was already made for the contact, so this added meta group takes
    // the second number, 0x40000002.
    unsigned int metaGroup = model->AddMetaGroup(W("Work"), 0, false);
    unsigned int metaContact = model->GetMetaContactOf(contact);

    EXPECT_EQ(group, 0x00000001u);
    EXPECT_EQ(contact, 0x80000001u);
    // Filing the contact made the meta group "Friends" first.
    EXPECT_EQ(model->GetParentId(metaContact), 0x40000001u);
    EXPECT_EQ(metaGroup, 0x40000002u);
    EXPECT_EQ(metaContact, 0xC0000001u);

    // Every id here has counter value 1 or 2, so these checks must tell the kinds apart by the top
    // bits alone.
    EXPECT_TRUE(model->IsMetaGroup(metaGroup));
    EXPECT_FALSE(model->IsMetaGroup(contact));
    EXPECT_TRUE(model->IsMetaContact(metaContact));
    EXPECT_FALSE(model->IsMetaContact(contact));
}

// Removing the first contact does not free its number: the temporary contact then gets 2 and the
// next listed contact gets 3.
TEST_F(ItemsTest, RemovedIdsAreNeverGivenAgain) {
    unsigned int first = Contact(kAccountA, 0, "1");
    model->RemoveContact(first);
    // Flush is called so the removal has run before the next ids are drawn.
    Flush();
    unsigned int temp = model->FindOrAddTempContact(kAccountA, W("stranger"));
    unsigned int next = Contact(kAccountA, 0, "2");

    EXPECT_EQ(first, 0x80000001u);
    EXPECT_EQ(temp, 0x80000002u);  // strangers draw from the same counter
    EXPECT_EQ(next, 0x80000003u);
    // Once removed, the id maps to no account and GetItemAccount reports 0.
    EXPECT_EQ(model->GetItemAccount(first), 0u);
}

// Every refused add returns 0.
TEST_F(ItemsTest, GroupsAndContactsExistOnlyUnderKnownAccountsAndGroups) {
    unsigned int groupA = Group(kAccountA, "A");
    // An account id the model does not know cannot hold a group.
    EXPECT_EQ(model->AddGroup(0x10000099), 0u);
    EXPECT_EQ(model->AddContact(kAccountA, 0x3FFFFFF0), 0u);  // no such group
    EXPECT_EQ(model->AddContact(kAccountB, groupA), 0u);      // a group of another account
    // Setting bit 0x80000000 on the group's number makes it a contact id, which AddContact refuses
    // as a parent.
    unsigned int contact = model->AddContact(kAccountA, 0x80000000 | groupA);  // a contact is no group
    EXPECT_EQ(contact, 0u);
    // Outside groups, an unknown account still gets its contact.
    unsigned int orphan = model->AddContact(0x10000099, 0);
    // With parent 0 the account is not checked, and the contact keeps the unknown account id it
    // was given.
    EXPECT_NE(orphan, 0u);
    EXPECT_EQ(model->GetItemAccount(orphan), 0x10000099u);
}

// FindOrAddTempContact returns the listed contact for a login the account already lists, and that
// contact is not marked temporary.
TEST_F(ItemsTest, TemporaryContactForAListedLoginIsTheListedContact) {
    unsigned int group = Group(kAccountA, "Friends");
    unsigned int listed = Contact(kAccountA, group, "42");

    EXPECT_EQ(model->FindOrAddTempContact(kAccountA, W("42")), listed);
    EXPECT_FALSE(model->IsTempContact(listed));

    // An unlisted login gets a new temporary contact; asking again with the same login returns the
    // same id rather than a second one.
    unsigned int stranger = model->FindOrAddTempContact(kAccountA, W("77"));
    EXPECT_NE(stranger, listed);
    EXPECT_TRUE(model->IsTempContact(stranger));
    EXPECT_EQ(model->FindOrAddTempContact(kAccountA, W("77")), stranger);
    // The login is stored under SrvLogName, and the stranger sits outside any group with parent 0.
    EXPECT_EQ(Text(stranger, "SrvLogName"), "77");
    EXPECT_EQ(model->GetItemAccount(stranger), kAccountA);
    EXPECT_EQ(model->GetParentId(stranger), 0u);
}

// Strangers are told apart by account and login together, so one login on two accounts gives two
// contacts.
TEST_F(ItemsTest, StrangersOfDifferentAccountsAreDifferentContacts) {
    unsigned int onA = model->FindOrAddTempContact(kAccountA, W("77"));
    unsigned int onB = model->FindOrAddTempContact(kAccountB, W("77"));
    EXPECT_NE(onA, onB);
    EXPECT_EQ(model->GetItemAccount(onB), kAccountB);
}

// RemoveTempContact drops one stranger; RemoveAccountTempContacts drops all of one account's
// strangers and leaves b1 of the other account in place.
TEST_F(ItemsTest, TemporaryContactsGoOneByOneOrWithTheirAccount) {
    unsigned int a1 = model->FindOrAddTempContact(kAccountA, W("1"));
    unsigned int a2 = model->FindOrAddTempContact(kAccountA, W("2"));
    unsigned int b1 = model->FindOrAddTempContact(kAccountB, W("1"));
    model->RemoveTempContact(a1);
    EXPECT_FALSE(model->IsTempContact(a1));
    model->RemoveAccountTempContacts(kAccountA);
    EXPECT_FALSE(model->IsTempContact(a2));
    EXPECT_TRUE(model->IsTempContact(b1));
    // Neither removal raises an event that the fixture records.
    EXPECT_TRUE(Events().empty());
}

// An authorization request the anti-spam question holds back belongs to the
// stranger's temporary contact: it goes with the contact, or with the
// account, and no later right answer releases it.
TEST_F(ItemsTest, AHeldRequestGoesWithItsTemporaryContactOrItsAccount) {
    // The stored answer is "Plumo" and the reply is "plumo", so a reply that differs only in
    // letter case still counts as right for the kept contact.
    model->SetAntispamQuestion(W("?"));
    model->SetAntispamAnswer(W("Plumo"));
    MessageInfo request;
    request.kind = Protocols::MessageKind::Authorization;
    request.text = W("add me");
    MessageInfo answer;
    answer.text = W("plumo");
    const unsigned int kept = model->FindOrAddTempContact(kAccountA, W("1"));
    const unsigned int removed = model->FindOrAddTempContact(kAccountA, W("2"));
    const unsigned int ofGoneAccount = model->FindOrAddTempContact(kAccountB, W("1"));
    for (unsigned int stranger : {kept, removed, ofGoneAccount})
        EXPECT_EQ(model->CheckAntispam(stranger, request), 0);
    model->RemoveTempContact(removed);
    // Removing account B through a manager event also drops the request held for that account's
    // stranger.
    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountRemoved, kAccountB);

    for (unsigned int stranger : {kept, removed, ofGoneAccount}) {
        SCOPED_TRACE(Hex(stranger));
        // The right answer still returns 0; whether a request comes out shows only in
        // TakeAntispamRequest, which succeeds for the kept contact alone.
        EXPECT_EQ(model->CheckAntispam(stranger, answer), 0);
        MessageInfo released;
        EXPECT_EQ(model->TakeAntispamRequest(stranger, released), stranger == kept);
        if (stranger == kept) {
            EXPECT_EQ(released.text.ToUtf8(), "add me");
        }
    }
}

// ------------------------------------------------------------ typed values

TEST_F(ItemsTest, TypedReadsNeedTheExactStoredSize) {
    unsigned int id = Contact(kAccountA, 0, "1");
    unsigned char byte = 7;
    short word = -2;
    unsigned int dword = 0x01020304;
    model->SetItemByte(id, W("b"), &byte);
    model->SetItemWord(id, W("w"), &word);
    model->SetItemDword(id, W("d"), &dword);
    model->SetItemString(id, W("s"), W("текст"));

    // Each row says which getter succeeds for the name: the string getter also reads byte, word
    // and dword values, each numeric getter reads only its own size, and a missing name fails for
    // all four.
    struct Case {
        const char* name;
        bool asByte, asWord, asDword, asString;
    } cases[] = {
        {"b", true, false, false, true},
        {"w", false, true, false, true},
        {"d", false, false, true, true},
        {"missing", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs are reset on each pass so a value from an earlier row cannot carry over.
        unsigned char b = 0;
        short w = 0;
        unsigned int d = 0;
        CYolString s;
        EXPECT_EQ(model->GetItemByte(id, W(c.name), &b), c.asByte);
        EXPECT_EQ(model->GetItemWord(id, W(c.name), &w), c.asWord);
        EXPECT_EQ(model->GetItemDword(id, W(c.name), &d), c.asDword);
        EXPECT_EQ(model->GetItemString(id, W(c.name), s), c.asString);
    }
    // After the matrix, the values are read back: 7, the signed short -2, and 0x01020304
    // unchanged.
    unsigned char b = 0;
    short w = 0;
    unsigned int d = 0;
    model->GetItemByte(id, W("b"), &b);
    model->GetItemWord(id, W("w"), &w);
    model->GetItemDword(id, W("d"), &d);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(w, -2);
    EXPECT_EQ(d, 0x01020304u);
    EXPECT_EQ(Text(id, "s"), "текст");
}

TEST_F(ItemsTest, BlobReadIntoASmallerBufferFailsAndCopiesNothing) {
    unsigned int id = Contact(kAccountA, 0, "1");
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    unsigned int size = sizeof bytes;
    model->SetItemBlob(id, W("blob"), bytes, &size);

    unsigned char small[4] = {9, 9, 9, 9};
    unsigned int smallSize = sizeof small;
    // Five stored bytes do not fit in four, so the call returns false, leaves the buffer at 9 and
    // leaves smallSize at 4 rather than setting it to 5.
    EXPECT_FALSE(model->GetItemBlob(id, W("blob"), small, &smallSize));
    EXPECT_EQ(small[0], 9);
    EXPECT_EQ(smallSize, 4u);

    unsigned char big[8] = {};
    unsigned int bigSize = sizeof big;
    // Into eight bytes the read succeeds and copies the five bytes, and bigSize stays 8 instead of
    // becoming the stored length.
    EXPECT_TRUE(model->GetItemBlob(id, W("blob"), big, &bigSize));
    EXPECT_EQ(std::memcmp(big, bytes, sizeof bytes), 0);
    EXPECT_EQ(bigSize, 8u);  // left as the caller gave it
}

TEST_F(ItemsTest, ValuesAreReplacedInPlaceAndAnEmptyStringReadsAsMissing) {
    unsigned int id = Contact(kAccountA, 0, "1", 0, "First");
    // A second write under the same name replaces the first value.
    model->SetItemString(id, W("CL Alias"), W("Second"));
    EXPECT_EQ(Text(id, "CL Alias"), "Second");
    // Storing an empty string counts as no value: the getter fails and leaves out holding its
    // earlier text.
    model->SetItemString(id, W("CL Alias"), CYolString());
    CYolString out = W("kept");
    EXPECT_FALSE(model->GetItemString(id, W("CL Alias"), out));
    EXPECT_EQ(out.ToUtf8(), "kept");
}

TEST_F(ItemsTest, GroupOpenedIsAByteOnAnyItemTheDefaultMetaGroupIncluded) {
    unsigned int group = Group(kAccountA, "G");
    // The same steps run on an account group and on id 0, the default meta group.
    for (unsigned int id : {group, 0u}) {
        EXPECT_FALSE(model->IsGroupOpened(id));
        model->SetGroupOpened(id, true);
        EXPECT_TRUE(model->IsGroupOpened(id));
        unsigned char raw = 9;
        // The opened state is a byte named "Group opened" that holds 1 while the group is open.
        EXPECT_TRUE(model->GetItemByte(id, W("Group opened"), &raw));
        EXPECT_EQ(raw, 1);
        model->SetGroupOpened(id, false);
        EXPECT_FALSE(model->IsGroupOpened(id));
    }
}

// Writes, notifications and status changes on ids that were never issued raise no events.
TEST_F(ItemsTest, UnknownIdsGiveNothing) {
    unsigned int dword = 1;
    model->SetItemDword(0x80000999, W("d"), &dword);
    EXPECT_FALSE(model->GetItemDword(0x80000999, W("d"), &dword));
    ContactStatusInfo status = Status(5);
    // The status comes back as 0 for an unknown id rather than the 5 passed in.
    EXPECT_EQ(model->GetItemStatus(status, 0x80000999).status, 0u);
    EXPECT_EQ(model->GetItemAccount(0), 0u);
    EXPECT_EQ(model->GetParentId(0xC0000999), 0u);
    EXPECT_EQ(model->GetMetaContactOf(0x80000999), 0u);
    model->NotifyGroupAdded(0x999);
    model->NotifyContactChanged(0x80000999);
    model->NotifyMetaGroupChanged(0x40000999);
    model->SetContactStatus(0x80000999, Status(2));
    // MoveContact returns true even for an unknown id, because it only queues the move.
    EXPECT_TRUE(model->MoveContact(0x80000999, 1));  // queued, always true
    EXPECT_TRUE(Events().empty());
}

// ------------------------------------------------------------ enumerations

TEST_F(ItemsTest, AccountItemsListGroupsWithTheirContactsThenContactsOutsideGroups) {
    // The contact outside groups is made first yet listed last; groups follow in creation order,
    // each with a row of itemId 0 and then its contacts.
    unsigned int outside = Contact(kAccountA, 0, "0");
    unsigned int g1 = Group(kAccountA, "G1");
    unsigned int g2 = Group(kAccountA, "G2");
    unsigned int c1 = Contact(kAccountA, g2, "1");
    unsigned int c2 = Contact(kAccountA, g1, "2");
    // A group of another account must not appear among account A's items.
    Group(kAccountB, "other");

    CYolArray<CL::CLItemInfo> items;
    ASSERT_TRUE(model->GetAccountItems(kAccountA, items));
    std::vector<std::pair<unsigned int, unsigned int>> rows;
    for (const CL::CLItemInfo& row : items)
        rows.emplace_back(row.parentId, row.itemId);
    std::vector<std::pair<unsigned int, unsigned int>> expected = {
        {g1, 0}, {g1, c2}, {g2, 0}, {g2, c1}, {0, outside}};
    EXPECT_EQ(rows, expected);

    CYolArray<unsigned int> groups;
    ASSERT_TRUE(model->GetGroupIds(kAccountA, groups));
    EXPECT_EQ(std::vector<unsigned int>(groups.begin(), groups.end()), (std::vector<unsigned int>{g1, g2}));
    // For an unknown account both enumerations return false.
    EXPECT_FALSE(model->GetAccountItems(0x10000099, items));
    EXPECT_FALSE(model->GetGroupIds(0x10000099, groups));
}

TEST_F(ItemsTest, MetaItemsShowOnlyMetaContactsWithAResolvedSubContact) {
    unsigned int shown = model->GetMetaContactOf(Contact(kAccountA, 0, "1"));
    unsigned int work = model->AddMetaGroup(W("Work"), 0, false);
    // Meta contact 9 has no resolved sub-contact, so it gets no row, while its group "Work" still
    // does.
    unsigned int waiting = model->AddMetaContact(work, 9, W("Boss"), W("boss"), W("Ruv1"));
    ASSERT_NE(waiting, 0u);

    CYolArray<CL::CLItemInfo> items;
    model->GetMetaItems(items);
    std::vector<std::pair<unsigned int, unsigned int>> rows;
    for (const CL::CLItemInfo& row : items)
        rows.emplace_back(row.parentId, row.itemId);
    // The default meta group 0 comes first with its row {0, 0} and the meta contact made for the
    // listed contact.
    std::vector<std::pair<unsigned int, unsigned int>> expected = {{0, 0}, {0, shown}, {work, 0}};
    EXPECT_EQ(rows, expected);

    CYolArray<unsigned int> groups;
    ASSERT_TRUE(model->GetGroupIds(0, groups));
    // Asked with id 0, GetGroupIds lists meta groups, and the default meta group 0 is not among
    // them.
    EXPECT_EQ(std::vector<unsigned int>(groups.begin(), groups.end()), (std::vector<unsigned int>{work}));
}

// The name the program draws for an item: its name, else its login; a meta
// contact with neither, its first sub-contact's.
TEST_F(ItemsTest, TheDrawnNameIsTheNameElseTheLogin) {
    const unsigned int named = Contact(kAccountA, 0, "100", 0, "Ann");
    const unsigned int emptied = Contact(kAccountA, 0, "200");
    // An alias set to empty counts as no name, so the login "200" is drawn.
    model->SetItemString(emptied, W("CL Alias"), W(""));
    // This contact is added directly with only a login, then announced and flushed so that it gets
    // its meta contact.
    const unsigned int bare = model->AddContact(kAccountA, 0);
    model->SetItemString(bare, W("SrvLogName"), W("300"));
    model->NotifyContactAdded(bare, Status(0));
    Flush();
    // An unknown id draws the empty string.
    const struct {
        const char* item;
        unsigned int id;
        const char* drawn;
    } rows[] = {
        {"named", named, "Ann"},
        {"name emptied", emptied, "200"},
        {"never named", bare, "300"},
        {"meta contact of a named one", model->GetMetaContactOf(named), "Ann"},
        {"meta contact of one never named", model->GetMetaContactOf(bare), "300"},
        {"unknown", 0x80000999, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CL::DrawnName(*model, row.id).ToUtf8(), row.drawn) << row.item;
}

// -------------------------------------------------------------------- keys

TEST_F(ItemsTest, KeysRoundTrip) {
    // A contact key is the protocol text, the account's login, a bar and the contact's login; a
    // meta contact's key is a bar and its number.
    unsigned int group = Group(kAccountB, "G");
    unsigned int contact = Contact(kAccountB, group, "555");
    unsigned int meta = model->GetMetaContactOf(contact);

    std::string key = model->GetItemKey(contact).ToUtf8();
    EXPECT_EQ(key, FakeProtocolsManager::ProtocolText() + "bob|555");
    EXPECT_EQ(model->FindItemByKey(W(key)), contact);

    // The meta contact made for this contact is the first one, so its key is "|1".
    EXPECT_EQ(model->GetItemKey(meta).ToUtf8(), "|1");
    EXPECT_EQ(model->FindItemByKey(W("|1")), meta);
}

// The number after the bar is the one given to AddMetaContact, 7; no meta contact has number 8.
TEST_F(ItemsTest, KeyOfABarAndADigitFindsTheMetaContactOfThatNumber) {
    unsigned int work = model->AddMetaGroup(W("Work"), 0, false);
    unsigned int seven = model->AddMetaContact(work, 7, W("Seven"), W("7"), W("Ruv1"));
    EXPECT_EQ(model->FindItemByKey(W("|7")), seven);
    EXPECT_EQ(model->FindItemByKey(W("|8")), 0u);
}

// Groups, meta groups and unknown contacts give an empty key.
TEST_F(ItemsTest, KeysThatNameNothing) {
    unsigned int group = Group(kAccountA, "G");
    unsigned int metaGroup = model->AddMetaGroup(W("M"), 0, false);
    EXPECT_TRUE(model->GetItemKey(group).IsEmpty());
    EXPECT_TRUE(model->GetItemKey(metaGroup).IsEmpty());
    EXPECT_TRUE(model->GetItemKey(0x80000999).IsEmpty());
    // These keys lack a bar, lack a number after it, have a non-digit after it, or name no known
    // account, and none finds an item.
    const char* keys[] = {"", "no bar", "|", "|x7", "unknown-account|1"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(model->FindItemByKey(W(key)), 0u);
    }
    // A known account, an unknown login.
    EXPECT_EQ(model->FindItemByKey(W(FakeProtocolsManager::ProtocolText() + "alice|nobody")), 0u);
}

// Here the key holds two bars, one of them inside the login, and the lookup still reaches the
// contact.
TEST_F(ItemsTest, KeyOfALoginHoldingABarStillFindsItsContact) {
    unsigned int contact = Contact(kAccountA, 0, "a|b");
    EXPECT_EQ(model->FindItemByKey(model->GetItemKey(contact)), contact);
}

// ---------------------------------------------------------------- settings

TEST_F(ItemsTest, SettingsDefaultToTrueAndAreWrittenToTheContactListSection) {
    // Both settings read true before anything is stored.
    EXPECT_TRUE(model->GetShowBirthdayBalloon());
    EXPECT_TRUE(model->GetAntispamMsgsFromNIL());
    model->SetShowBirthdayBalloon(false);
    model->SetAntispamMsgsFromNIL(false);
    EXPECT_FALSE(model->GetShowBirthdayBalloon());
    EXPECT_FALSE(model->GetAntispamMsgsFromNIL());
    unsigned char stored = 9;
    // Only the birthday setting is checked in storage: it is a byte of 0 under
    // CL_ShowBirthdayBalloon in the ContactListGuid section.
    ASSERT_TRUE(database->GetByte(ContactListGuid, W("CL_ShowBirthdayBalloon"), stored));
    EXPECT_EQ(stored, 0);
}

}  // namespace
}  // namespace ClTest
