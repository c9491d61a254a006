// What the model keeps inside its items: the short arrays of values and
// sub-contacts, the login index of sub-contacts and the packed statuses.
// Each must answer as the plain containers it stands in for.

#include "CContactListImpl.h"
#include "CInlineArray.h"
#include "CLoginIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>

namespace {

using CL::CInlineArray;
using CL::CLoginIndex;
using Protocols::ContactStatusInfo;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// ------------------------------------------------------------ inline array

TEST(InlineArray, KeepsOrderAcrossTheMoveToTheHeapAndBack) {
    CInlineArray<CYolString, 2> array;
    std::vector<std::u16string> expected;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(array.Add(CYolString(Wide("v" + std::to_string(i)).c_str())), i);
        expected.push_back(Wide("v" + std::to_string(i)));
    }
    // An element of the array added to it while it has to grow.
    array.Add(array[0]);
    expected.push_back(expected[0]);
    EXPECT_EQ(array.Emplace(u"made", 2), CYolString(u"ma"));
    expected.push_back(u"ma");
    array.RemoveAt(1);
    expected.erase(expected.begin() + 1);
    array.RemoveAt(array.Count() - 1);
    expected.pop_back();
    array.RemoveAt(99);

    ASSERT_EQ(array.Count(), static_cast<int>(expected.size()));
    int i = 0;
    for (const CYolString& value : array)
        EXPECT_EQ(value, CYolString(expected[i++].c_str()));
    EXPECT_THROW(array[array.Count()], std::out_of_range);
    EXPECT_THROW(array[-1], std::out_of_range);

    CYolArray<CYolString> copy;
    copy.Add(CYolString(u"stale"));
    array.CopyTo(copy);
    ASSERT_EQ(copy.Count(), array.Count());
    EXPECT_EQ(copy[0], array[0]);

    // Assigned a short list again, it is back in place.
    CYolArray<CYolString> two;
    two.Add(CYolString(u"a"));
    two.Add(CYolString(u"b"));
    array.Assign(two);
    ASSERT_EQ(array.Count(), 2);
    EXPECT_EQ(array[1], CYolString(u"b"));
    array.Clear();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.begin(), array.end());
}

// ------------------------------------------------------------- login index

// Random adds and erases against std::map, small key sets in a table of
// sixteen places, so that runs often wrap around its end: an erase that
// moves the wrong entry back, or none, leaves an entry that a look-up no
// longer reaches.
void CheckAgainstMap(unsigned int accounts, unsigned int logins, const std::string& prefix, int steps) {
    CLoginIndex<int> index;
    std::map<std::pair<unsigned int, std::u16string>, int> reference;
    std::mt19937 random(7);
    for (int step = 0; step < steps; ++step) {
        const unsigned int account = random() % accounts;
        const std::u16string login = Wide(prefix + std::to_string(random() % logins));
        const CYolString text(login.c_str());
        if (random() % 3 != 0) {
            index(account, text) += 1;
            reference[{account, login}] += 1;
        } else {
            index.Erase(account, text);
            reference.erase({account, login});
        }
        ASSERT_EQ(index.Count(), reference.size()) << "step " << step;
        for (unsigned int a = 0; a < accounts; ++a)
            for (unsigned int u = 0; u < logins; ++u) {
                const std::u16string probe = Wide(prefix + std::to_string(u));
                const int* found = index.Find(a, CYolString(probe.c_str()));
                const auto expected = reference.find({a, probe});
                ASSERT_EQ(found != nullptr, expected != reference.end()) << "step " << step;
                if (found != nullptr) {
                    EXPECT_EQ(*found, expected->second);
                }
            }
    }
}

TEST(LoginIndex, AnswersAsAMapThroughAddsAndErases) {
    // Many small sets of keys, each placed differently in the table.
    for (int set = 0; set < 200; ++set)
        CheckAgainstMap(1, 7, "set" + std::to_string(set) + "-", 300);
    CheckAgainstMap(3, 40, "u", 3000);

    CLoginIndex<int> index;
    // The same login under two accounts is two entries; the empty login is one.
    index(1, CYolString(u"x")) = 1;
    index(2, CYolString(u"x")) = 2;
    index(1, CYolString()) = 3;
    index.Reserve(1000);
    EXPECT_EQ(*index.Find(1, CYolString(u"x")), 1);
    EXPECT_EQ(*index.Find(2, CYolString(u"x")), 2);
    EXPECT_EQ(*index.Find(1, CYolString()), 3);
    EXPECT_EQ(index.Find(3, CYolString(u"x")), nullptr);
}

// ----------------------------------------------------------- stored status

CYolArray<unsigned int> IconOf(std::initializer_list<unsigned int> images, int growStep) {
    CYolArray<unsigned int> icon;
    icon.SetGrowStep(growStep);
    for (unsigned int image : images)
        icon.Add(image);
    return icon;
}

void ExpectSameIconLists(const CYolArray<CYolArray<unsigned int>>& got, const CYolArray<CYolArray<unsigned int>>& want) {
    EXPECT_EQ(got.Count(), want.Count());
    EXPECT_EQ(got.Capacity(), want.Capacity());
    EXPECT_EQ(got.GrowStep(), want.GrowStep());
    for (int i = 0; i < got.Count() && i < want.Count(); ++i) {
        EXPECT_EQ(got[i].Capacity(), want[i].Capacity()) << i;
        EXPECT_EQ(got[i].GrowStep(), want[i].GrowStep()) << i;
        ASSERT_EQ(got[i].Count(), want[i].Count()) << i;
        for (int j = 0; j < got[i].Count(); ++j)
            EXPECT_EQ(got[i][j], want[i][j]) << i << "/" << j;
    }
}

// A kept status reads back as a copy of the record would: counts, images,
// the arrays' room and grow steps, the text; and a status kept over a
// larger one leaves nothing of it behind.
TEST(StoredStatus, ReadsBackAsACopyOfTheRecord) {
    std::vector<std::pair<const char*, ContactStatusInfo>> cases;
    cases.push_back({"fresh", ContactStatusInfo()});
    ContactStatusInfo offline;
    offline.icons.Add(IconOf({17}, 10));
    cases.push_back({"offline, one icon", offline});
    ContactStatusInfo online;
    online.status = Protocols::Online;
    online.text = CYolString(u"at the sea");
    online.icons.Add(IconOf({2, 40}, 1));
    online.icons.Add(IconOf({300}, 4));
    online.extraIcons.Add(IconOf({}, 10));
    online.extraIcons.Add(IconOf({7, 8, 9}, 2));
    cases.push_back({"online, past the room in place", online});
    ContactStatusInfo roomy;
    roomy.icons.SetGrowStep(5);
    roomy.icons.Add(IconOf({1}, 1));
    roomy.extraIcons.Reserve(3);
    cases.push_back({"lists with spare room", roomy});

    CL::CContactListImpl::StoredStatus stored;
    for (int round = 0; round < 2; ++round)
        for (const auto& [name, info] : cases) {
            SCOPED_TRACE(name);
            stored = info;
            const ContactStatusInfo back = stored.Info();
            EXPECT_EQ(stored.status, info.status);
            EXPECT_EQ(back.status, info.status);
            EXPECT_EQ(back.text, info.text);
            ExpectSameIconLists(back.icons, info.icons);
            ExpectSameIconLists(back.extraIcons, info.extraIcons);
        }
}

}  // namespace
