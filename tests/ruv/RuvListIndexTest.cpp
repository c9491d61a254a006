// The look-ups of the server-side list go through an index: after every
// kind of change of the table they must answer what a walk of the table
// from its start answers, names compared as the network compares them.

#include "RuvItemTable.h"
#include "RuvListTestSupport.h"
#include "RuvText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace RuvTest;

// The first item the walk finds; null for none.
template <typename Match>
const CRuvListItem* IndexWalk(const CRuvServerList& list, Match match) {
    // The walk goes through the table in order, so where two items match, such as the "100300" and
    // "100 300" buddies the test below treats as one name, it answers the earlier one, and the
    // index must give that same item, compared by address.
    for (const CRuvListItem& item : list.Items())
        if (match(item))
            return &item;
    // Null when nothing matches, which every look-up must also give for the extra key "nobody"
    // added below.
    return nullptr;
}

// Every look-up, for the keys of every item in the table and a few that no
// item has, against the walk.
void ExpectIndexAsWalk(CRuvServerList& list) {
    // Read through the constant table: the writable one would have the
    // index made anew.
    const CRuvServerList::Table& items = std::as_const(list).Items();
    // Each key takes an item's own name, group, item id and type, so every look-up is tried with
    // values some item really has.
    std::vector<CSsiItem> keys(items.begin(), items.end());
    // Group and item id 4000 and the name "nobody" belong to no item in any table built in this
    // file, so each look-up answers null or false for this key.
    keys.push_back({CYolString(u"nobody"), 4000, 4000, RuvItemType::Buddy, {}});
    // Contact 999 belongs to no item. Contact 0 is tried even though many items carry it, because
    // FindByContact must answer null for 0 rather than the first item without a contact.
    std::vector<unsigned int> contacts = {0, 999};
    for (const CRuvListItem& item : items)
        contacts.push_back(item.contactId);
    for (const CSsiItem& key : keys) {
        // Each key's name is tried under all six types, so a name held only under another type
        // must miss.
        for (uint16_t type : {RuvItemType::Buddy, RuvItemType::Group, RuvItemType::Permit, RuvItemType::Deny,
                              RuvItemType::Ignore, RuvItemType::Visibility}) {
            // FindNamed is compared with the first item of that type whose name is the same name,
            // not the same string.
            EXPECT_EQ(list.FindNamed(type, key.name), IndexWalk(list, [&](const CRuvListItem& i) {
                          return i.type == type && RuvText::SameName(i.name, key.name);
                      })) << key.name.ToUtf8() << " type " << type;
        }
        // Find needs all three of type, group and item id to match.
        EXPECT_EQ(list.Find(key.type, key.groupId, key.itemId), IndexWalk(list, [&](const CRuvListItem& i) {
                      return i.type == key.type && i.groupId == key.groupId && i.itemId == key.itemId;
                  }));
        // Only a Group item counts: a buddy whose group id is the key's group is passed over.
        EXPECT_EQ(list.FindGroup(key.groupId), IndexWalk(list, [&](const CRuvListItem& i) {
                      return i.type == RuvItemType::Group && i.groupId == key.groupId;
                  }));
        // An id counts as used if it is any item's item id or any group's group id, so both of the
        // key's ids are tried.
        for (uint16_t id : {key.itemId, key.groupId})
            EXPECT_EQ(list.IsItemIdUsed(id), IndexWalk(list, [&](const CRuvListItem& i) {
                                                 return i.itemId == id ||
                                                        (i.type == RuvItemType::Group && i.groupId == id);
                                             }) != nullptr);
        // Each of the three flags is checked against a walk for an item of its own type under the
        // same name.
        const RuvListMembership in = list.Membership(key.name);
        auto listed = [&](uint16_t type) {
            return IndexWalk(list, [&](const CRuvListItem& i) {
                       return i.type == type && RuvText::SameName(i.name, key.name);
                   }) != nullptr;
        };
        EXPECT_EQ(in.visible, listed(RuvItemType::Permit));
        EXPECT_EQ(in.invisible, listed(RuvItemType::Deny));
        EXPECT_EQ(in.ignore, listed(RuvItemType::Ignore));
    }
    // Contacts can repeat, since the hundreds test gives i and i + 150 the same contact, so
    // FindByContact must give the earlier item in table order.
    for (unsigned int contact : contacts)
        EXPECT_EQ(list.FindByContact(contact), contact == 0 ? nullptr : IndexWalk(list, [&](const CRuvListItem& i) {
            return i.contactId == contact;
        }));
}

// The TLVs are left empty because none of the look-ups read them.
CSsiItem IndexSsi(const char16_t* name, uint16_t group, uint16_t item, uint16_t type) {
    return {CYolString(name), group, item, type, {}};
}

// Key equality must agree with SameName in both directions for every ordered pair, the pairs of a
// name with itself included.
TEST(RuvListIndex, NameKeysAreEqualExactlyWhenTheNamesAreTheSameName) {
    // The embedded NUL needs the explicit length 7, or the string would end at it. The last two
    // long names differ only in their final unit.
    const CYolString names[] = {CYolString(u"100300"), CYolString(u"100 300"), CYolString(u" 1003 00 "),
                                CYolString(u"Alice"),  CYolString(u"aLiCe"),   CYolString(u"ALICE B"),
                                CYolString(u"alice\u0000b", 7), CYolString(u"alice"), CYolString(u"ÀLICE"),
                                CYolString(u"àlice"),  CYolString(),           CYolString(u"  "),
                                CYolString(u"ПЕТЯ"),   CYolString(u"петя"),
                                // keys longer than the pieces they are written in
                                CYolString(u"A Screen Name Long Enough To Run Past Sixty Four Units Of Text, Twice Over"),
                                CYolString(u"ascreennamelongenoughtorunpastsixtyfourunitsoftext,twiceover"),
                                CYolString(u"ascreennamelongenoughtorunpastsixtyfourunitsoftext,twiceove")};
    // With 17 names, this checks 289 ordered pairs.
    for (const CYolString& a : names)
        for (const CYolString& b : names)
            EXPECT_EQ(RuvText::NameKey(a) == RuvText::NameKey(b), RuvText::SameName(a, b))
                << a.ToUtf8() << " / " << b.ToUtf8();
}

// Each step below changes the table by a different route, and after each one every look-up is
// checked again.
TEST(RuvListIndex, LookUpsAnswerAsTheWalkAfterEveryChangeOfTheTable) {
    FakeListModel model;
    CRuvServerList list(model);
    // The same name twice, spelt differently; a buddy on the privacy lists.
    list.Add(IndexSsi(u"Friends", 7, 0, RuvItemType::Group), 50);
    list.Add(IndexSsi(u"100300", 7, 1030, RuvItemType::Buddy), 51);
    list.Add(IndexSsi(u"100 300", 8, 1031, RuvItemType::Buddy), 52);
    list.Add(IndexSsi(u"100300", 0, 1032, RuvItemType::Permit));
    list.Add(IndexSsi(u"Alice", 7, 1033, RuvItemType::Buddy), 53);
    list.Add(IndexSsi(u"ALICE", 0, 1034, RuvItemType::Ignore));
    list.Add(IndexSsi(u"", 0, 1035, RuvItemType::Visibility));
    // Checking once before any change means a later failure belongs to the step named in its
    // trace.
    ExpectIndexAsWalk(list);

    struct Step {
        const char* what;
        std::function<void(CRuvServerList&)> change;
    };
    // The steps build on one another. Step 1 gives Alice contact 51, shared with the "100300"
    // buddy. Step 4 finds "bob" only because step 3 renamed that buddy "Bob". Step 5's
    // FindGroup(7) needs the Friends group still in place.
    const Step steps[] = {
        {"a contact changes", [](CRuvServerList& l) { l.SetContact(*l.FindBuddy(CYolString(u"alice")), 51); }},
        {"a contact goes", [](CRuvServerList& l) { l.SetContact(*l.FindByContact(52), 0); }},
        {"a buddy is renamed",
         [](CRuvServerList& l) { l.Rename(*l.FindBuddy(CYolString(u"100300")), CYolString(u"Bob")); }},
        {"a buddy moves",
         [](CRuvServerList& l) { l.Relocate(*l.FindNamed(RuvItemType::Buddy, CYolString(u"bob")), 9, 1040); }},
        {"an item is replaced",
         [](CRuvServerList& l) { l.Replace(*l.FindGroup(7), IndexSsi(u"Family", 12, 0, RuvItemType::Group)); }},
        {"an item goes", [](CRuvServerList& l) { l.Remove(l.Find(RuvItemType::Permit, 0, 1032)); }},
        {"an item comes", [](CRuvServerList& l) { l.Add(IndexSsi(u"100 300", 0, 1041, RuvItemType::Deny)); }},
        {"the table is written to directly",
         [](CRuvServerList& l) {
             // Both writes bypass the list's editing methods. The erase shifts every later item
             // down by one, so any position the index held from before would now point one item
             // off.
             l.Items()[0].name = CYolString(u"100300");
             l.Items().erase(l.Items().begin() + 1);
         }},
        {"the cached copy replaces the table",
         [](CRuvServerList& l) {
             // A second list with its own model builds the bytes. LoadCache swaps in its two items
             // for the whole table, so every earlier key must now miss.
             FakeListModel other;
             CRuvServerList copy(other);
             copy.Add(IndexSsi(u"G", 3, 0, RuvItemType::Group));
             copy.Add(IndexSsi(u"carol", 3, 1050, RuvItemType::Buddy));
             l.LoadCache(copy.CacheBytes());
         }},
    };
    // SCOPED_TRACE adds the step's label to any failure inside its scope.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(list);
        ExpectIndexAsWalk(list);
    }
}

// Enough items that the index's tables grow several times, and contacts
// changed over and over, so that the removed keys outnumber the live ones.
TEST(RuvListIndex, LookUpsAnswerAsTheWalkInATableOfHundreds) {
    FakeListModel model;
    CRuvServerList list(model);
    list.Add(IndexSsi(u"Friends", 7, 0, RuvItemType::Group), 1);
    // The letter is i / 10 % 26, so it wraps after 26 tens. For example, i = 263 gives "10033"
    // plus 'a', exactly the name of i = 3.
    for (int i = 0; i < 300; ++i) {
        // Every fifth name comes again, spelt with a space; every
        // seventh is also on the ignore list.
        const std::u16string name = u"1003" + std::u16string(i % 5 == 4 ? u" " : u"") +
                                    std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + i / 10 % 26));
        // The contact is 100 + i % 150, so i = 7 and i = 157 both get 107.
        list.Add(IndexSsi(name.c_str(), 7, static_cast<uint16_t>(1100 + i), RuvItemType::Buddy),
                 static_cast<unsigned int>(100 + i % 150));
        // One item in seven is also ignored, in group 0 with no contact: 43 items, which brings
        // the table to 344.
        if (i % 7 == 0)
            list.Add(IndexSsi(name.c_str(), 0, static_cast<uint16_t>(2000 + i), RuvItemType::Ignore));
    }
    ExpectIndexAsWalk(list);
    // Each round touches the 172 odd positions. Rounds 0 and 2 clear the contact to 0, while
    // rounds 1 and 3 set 500 + (position + round) % 40, so position 1 in round 1 gets 502. Each
    // change drops an old key, 688 in all.
    for (int round = 0; round < 4; ++round)
        for (size_t position = 1; position < std::as_const(list).Items().size(); position += 2)
            list.SetContactAt(position, static_cast<unsigned int>(round % 2 == 0 ? 0 : 500 + (position + round) % 40));
    ExpectIndexAsWalk(list);
}

// The table keeps each item where it was while it grows past its blocks,
// and a removal moves only the later items down, each once.
TEST(RuvItemTable, ItemsStayPutAsTheTableGrowsAndRemovalsCloseTheGap) {
    // The pad makes every string 26 characters or longer.
    RuvItemTable<std::string> table;
    // The address of each element is taken when it is added, and the loop below checks that none
    // has moved after all 100 insertions, which a std::vector would not promise.
    std::vector<const std::string*> places;
    for (int i = 0; i < 100; ++i)
        places.push_back(&table.emplace_back("item " + std::to_string(i) + std::string(20, '.')));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(&table[static_cast<size_t>(i)], places[static_cast<size_t>(i)]);
        EXPECT_EQ(table[static_cast<size_t>(i)], "item " + std::to_string(i) + std::string(20, '.'));
    }
    // erase returns the position it removed from, 40, which now holds the former item 41, while
    // index 98 holds item 99.
    auto next = table.erase(table.begin() + 40);
    EXPECT_EQ(next - table.begin(), 40);
    EXPECT_EQ(table.size(), 99u);
    EXPECT_EQ(*next, "item 41" + std::string(20, '.'));
    EXPECT_EQ(table[98], "item 99" + std::string(20, '.'));
    // begin and end span all 99 remaining items as an ordinary iterator range.
    std::vector<std::string> copied(table.begin(), table.end());
    EXPECT_EQ(copied.size(), 99u);

    RuvItemTable<std::string> other;
    other.emplace_back("left behind");
    // Move assignment drops "left behind" and takes over the moved-from storage, so item 0 keeps
    // the address recorded for it.
    other = std::move(table);
    EXPECT_EQ(other.size(), 99u);
    EXPECT_EQ(&other[0], places[0]);
    // The moved-from table is left empty and still usable, as the next two lines show.
    EXPECT_TRUE(table.empty());
    table.emplace_back("again");
    EXPECT_EQ(table[0], "again");
}

}  // namespace
