// The model's id-indexed tables: what they answer must not depend on how
// their slots moved underneath.

#include "CIdSlots.h"

#include <gtest/gtest.h>

namespace {

using CL::CIdSlots;
using CL::FirstIdOf;
using CL::ItemKind;

constexpr unsigned int kFirst = FirstIdOf(ItemKind::Contact);

// Every id in [from, to) answers id + 1 (or nothing when `held` is false).
void ExpectRange(CIdSlots<unsigned int>& slots, unsigned int from, unsigned int to, bool held) {
    for (unsigned int id = from; id < to; ++id) {
        unsigned int* value = slots.Find(id);
        ASSERT_EQ(value != nullptr, held) << "id " << id - kFirst;
        if (held) {
            EXPECT_EQ(*value, id + 1) << "id " << id - kFirst;
        }
    }
}

TEST(IdSlots, ValuesOutliveTheDroppingOfTheFrontAndOlderIdsComingBack) {
    CIdSlots<unsigned int> slots(ItemKind::Contact);
    for (unsigned int id = kFirst; id < kFirst + 1000; ++id)
        ASSERT_TRUE(slots.Insert(id, id + 1).second);
    for (unsigned int id = kFirst; id < kFirst + 900; ++id)
        ASSERT_TRUE(slots.Erase(id));
    EXPECT_FALSE(slots.Erase(kFirst + 10));
    // The emptied front went; the table follows the ids still in use.
    EXPECT_LE(slots.SlotCount(), 200u);
    EXPECT_EQ(slots.Count(), 100u);
    ExpectRange(slots, kFirst, kFirst + 900, false);
    ExpectRange(slots, kFirst + 900, kFirst + 1000, true);

    // A contact made long ago is filed again: an id before the slots' start.
    ASSERT_TRUE(slots.Insert(kFirst + 5, kFirst + 6).second);
    ExpectRange(slots, kFirst + 5, kFirst + 6, true);
    ExpectRange(slots, kFirst + 6, kFirst + 900, false);
    ExpectRange(slots, kFirst + 900, kFirst + 1000, true);

    // A present id keeps its value, as in the ordered map.
    const auto [kept, added] = slots.Insert(kFirst + 950, 7);
    EXPECT_FALSE(added);
    EXPECT_EQ(*kept, kFirst + 951);

    // Ids of another kind are held beside the slots.
    const unsigned int group = FirstIdOf(ItemKind::Group) + 3;
    ASSERT_TRUE(slots.Insert(group, 42).second);
    ASSERT_NE(slots.Find(group), nullptr);
    EXPECT_EQ(*slots.Find(group), 42u);
    EXPECT_EQ(slots.Find(FirstIdOf(ItemKind::MContact) + 950), nullptr);
    EXPECT_EQ(slots.Count(), 102u);

    for (unsigned int id = kFirst + 900; id < kFirst + 1000; ++id)
        ASSERT_TRUE(slots.Erase(id));
    ASSERT_TRUE(slots.Erase(kFirst + 5));
    EXPECT_EQ(slots.SlotCount(), 0u);
    EXPECT_TRUE(slots.Contains(group));
    // A fresh start far along the ids takes no slots for the ids before it.
    ASSERT_TRUE(slots.Insert(kFirst + 5000000, 1).second);
    EXPECT_EQ(slots.SlotCount(), 1u);
    ASSERT_TRUE(slots.Erase(group));
    EXPECT_EQ(slots.Count(), 1u);
}

}  // namespace
