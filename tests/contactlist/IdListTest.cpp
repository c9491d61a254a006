// The ordered member lists of groups and meta groups: the walk order, the
// look-ups and the lowest id must read as an ordered map's would, whatever
// holes erasing left and however the list was closed up.

#include "CIdList.h"
#include "CIdSlots.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using CL::CIdList;
using Pairs = std::vector<std::pair<unsigned int, int*>>;

// The list holds exactly what the reference map holds, in the same order.
void ExpectSame(CIdList<int*>& list, const std::map<unsigned int, int*>& reference) {
    Pairs walked;
    for (auto [id, value] : list)
        walked.emplace_back(id, value);
    EXPECT_EQ(walked, Pairs(reference.begin(), reference.end()));
    EXPECT_EQ(list.Count(), reference.size());
    EXPECT_EQ(list.IsEmpty(), reference.empty());
    if (!reference.empty()) {
        EXPECT_EQ(list.FirstId(), reference.begin()->first);
    }
}

TEST(IdList, FollowsAnOrderedMapThroughMixedChanges) {
    int cells[8] = {};
    CIdList<int*> list;
    std::map<unsigned int, int*> reference;
    std::mt19937 random(7);
    unsigned int next = 1000;
    for (int step = 0; step < 5000; ++step) {
        const unsigned int choice = random() % 10;
        int* value = &cells[random() % 8];
        if (choice < 5) {
            // Mostly a new highest id, as the model gives them out.
            const auto [held, added] = list.Insert(next, value);
            ASSERT_TRUE(added);
            EXPECT_EQ(*held, value);
            reference[next++] = value;
        } else if (choice < 7) {
            // An older id coming back (a contact moved into the group).
            const unsigned int id = 1000 + random() % (next - 999);
            const bool fresh = reference.count(id) == 0;
            const auto [held, added] = list.Insert(id, value);
            EXPECT_EQ(added, fresh);
            if (fresh)
                reference[id] = value;
            if (id >= next)
                next = id + 1;
            EXPECT_EQ(*held, reference[id]);
        } else {
            const unsigned int id = 1000 + random() % (next - 999);
            EXPECT_EQ(list.Erase(id), reference.erase(id) == 1);
        }
        if (step % 97 == 0)
            ExpectSame(list, reference);
        const unsigned int probe = 990 + random() % (next - 980);
        int** found = list.Find(probe);
        auto known = reference.find(probe);
        ASSERT_EQ(found != nullptr, known != reference.end()) << probe;
        if (found != nullptr) {
            EXPECT_EQ(*found, known->second);
        }
    }
    ExpectSame(list, reference);
}

TEST(IdList, EmptyingFromTheFrontKeepsTheFirstIdAndClosesUp) {
    int cell = 0;
    CIdList<int*> list;
    for (unsigned int id = 1; id <= 1000; ++id)
        list.Insert(id, &cell);
    for (unsigned int id = 1; id <= 900; ++id) {
        ASSERT_EQ(list.FirstId(), id);
        ASSERT_TRUE(list.Erase(id));
    }
    EXPECT_FALSE(list.Erase(5));
    EXPECT_EQ(list.Find(5), nullptr);
    EXPECT_EQ(list.FirstId(), 901u);
    // The holes went once they were the larger part.
    EXPECT_LE(list.SlotCount(), 200u);
    // Erasing from the back drops the holes there at once.
    const size_t before = list.SlotCount();
    for (unsigned int id = 1000; id > 950; --id)
        ASSERT_TRUE(list.Erase(id));
    EXPECT_LE(list.SlotCount(), before - 50);
    EXPECT_EQ(list.Count(), 50u);
    for (unsigned int id = 901; id <= 950; ++id)
        ASSERT_TRUE(list.Erase(id));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.SlotCount(), 0u);
    EXPECT_EQ(list.begin(), list.end());
}

TEST(IdList, OwnsMoveOnlyValuesFreesThemOnEraseAndHandsThemOverOnTake) {
    auto counter = std::make_shared<int>(0);
    CIdList<std::shared_ptr<int>> list;
    for (unsigned int id = 1; id <= 3; ++id)
        list.Insert(id, counter);
    EXPECT_EQ(counter.use_count(), 4);
    list.Erase(2);
    EXPECT_EQ(counter.use_count(), 3);
    // An erased id filled again takes the new value.
    list.Insert(2, std::make_shared<int>(5));
    ASSERT_NE(list.Find(2), nullptr);
    EXPECT_EQ(**list.Find(2), 5);

    CIdList<std::unique_ptr<int>> owned;
    owned.Insert(4u, std::make_unique<int>(4));
    owned.Insert(2u, std::make_unique<int>(2));
    std::unique_ptr<int> moved = owned.Take(4);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(*moved, 4);
    EXPECT_EQ(owned.Take(4), nullptr);
    EXPECT_EQ(owned.Count(), 1u);
    std::vector<int> seen;
    for (auto [id, value] : owned)
        seen.push_back(*value + static_cast<int>(id));
    EXPECT_EQ(seen, std::vector<int>{4});
}

// A table entry that owns its item and is empty without one.
struct OwningEntry {
    unsigned int tag = 0;
    std::unique_ptr<int> item;
    bool IsEmpty() const { return item == nullptr; }
};

TEST(IdSlots, HoldsMoveOnlyEntriesThroughGrowthAndOlderIds) {
    using CL::FirstIdOf;
    using CL::ItemKind;
    const unsigned int first = FirstIdOf(ItemKind::Contact);
    CL::CIdSlots<OwningEntry> slots(ItemKind::Contact);
    for (unsigned int id = first + 100; id < first + 400; ++id)
        ASSERT_TRUE(slots.Insert(id, OwningEntry{id, std::make_unique<int>(static_cast<int>(id))}).second);
    // An id before the start moves every entry up; a group id goes beside.
    ASSERT_TRUE(slots.Insert(first + 1, OwningEntry{1, std::make_unique<int>(1)}).second);
    const unsigned int group = FirstIdOf(ItemKind::Group);
    ASSERT_TRUE(slots.Insert(group, OwningEntry{2, std::make_unique<int>(2)}).second);
    EXPECT_FALSE(slots.Insert(first + 150, OwningEntry{9, std::make_unique<int>(9)}).second);
    EXPECT_EQ(slots.Count(), 302u);
    for (unsigned int id = first + 100; id < first + 400; ++id) {
        OwningEntry* entry = slots.Find(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->tag, id);
        EXPECT_EQ(*entry->item, static_cast<int>(id));
    }
    EXPECT_EQ(slots.Find(first + 50), nullptr);
    EXPECT_EQ(*slots.Find(group)->item, 2);
    ASSERT_TRUE(slots.Erase(first + 200));
    EXPECT_EQ(slots.Find(first + 200), nullptr);
}

}  // namespace
