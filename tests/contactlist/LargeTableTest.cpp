// The model's biggest tables: an index that grows into a mapping of its own
// keeps every entry, and the allocator gives usable, distinct blocks on
// both sides of the size where it starts mapping; the block pool's room
// prepared ahead gives the blocks a big list takes.

#include "CBlockPool.h"
#include "CLargeAllocator.h"
#include "CLoginIndex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(LargeAllocator, BlocksOnBothSidesOfTheHugePageSizeHoldWhatIsWritten) {
    CL::CLargeAllocator<unsigned char> allocator;
    for (const size_t bytes : {size_t{1}, CL::kHugePage - 1, CL::kHugePage, CL::kHugePage + 1, 3 * CL::kHugePage}) {
        SCOPED_TRACE(bytes);
        unsigned char* first = allocator.allocate(bytes);
        unsigned char* second = allocator.allocate(bytes);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        std::memset(first, 0xA5, bytes);
        std::memset(second, 0x5A, bytes);
        EXPECT_EQ(first[0], 0xA5);
        EXPECT_EQ(first[bytes - 1], 0xA5);
        EXPECT_EQ(second[bytes - 1], 0x5A);
        allocator.deallocate(first, bytes);
        allocator.deallocate(second, bytes);
    }
}

TEST(LargeAllocator, AVectorGrowingPastTheHugePageSizeKeepsItsElements) {
    std::vector<unsigned int, CL::CLargeAllocator<unsigned int>> values;
    const size_t count = 3 * CL::kHugePage / sizeof(unsigned int);
    for (size_t i = 0; i < count; ++i)
        values.push_back(static_cast<unsigned int>(i * 7));
    for (size_t i = 0; i < count; i += 4093)
        ASSERT_EQ(values[i], i * 7) << i;
    EXPECT_EQ(values.back(), (count - 1) * 7);
}

TEST(BlockPool, PreparedRoomGivesItsBlocksWithoutMappingMore) {
    using Pool = CL::CBlockPool<200>;  // a size of its own: no other user
    constexpr size_t kPerSlab = Pool::BlocksPerSlab();
    // Sanitizer builds take every block from the general allocator, so that
    // they see each one: they map no slab, and the blocks must still hold.
    constexpr size_t kSlab = YOL_CL_SYSTEM_MAPPING ? 1 : 0;
    // Too few to fill a quarter of a slab: nothing is mapped for them.
    Pool::Prepare(kPerSlab / 8);
    EXPECT_EQ(Pool::Slabs(), 0u);

    const size_t count = 2 * kPerSlab + kPerSlab / 2;
    Pool::Prepare(count);
    ASSERT_EQ(Pool::Slabs(), 3 * kSlab);
    std::vector<unsigned char*> blocks;
    for (size_t i = 0; i < count; ++i) {
        auto* block = static_cast<unsigned char*>(Pool::Allocate());
        std::memset(block, static_cast<int>(i & 0xFF), 200);
        blocks.push_back(block);
    }
    // Every block came from the prepared slabs, and each holds its own bytes.
    EXPECT_EQ(Pool::Slabs(), 3 * kSlab);
    for (size_t i = 0; i < count; i += 97) {
        ASSERT_EQ(blocks[i][0], i & 0xFF) << i;
        ASSERT_EQ(blocks[i][199], i & 0xFF) << i;
    }
    for (unsigned char* block : blocks)
        Pool::Free(block);
    // Emptied slabs go back, but for the last one with room.
    EXPECT_EQ(Pool::Slabs(), kSlab);
}

TEST(LoginIndex, EntriesSurviveGrowingIntoAMappedTable) {
    CL::CLoginIndex<unsigned int> index;
    // Enough entries that the table passes the huge page size on the way.
    constexpr unsigned int kEntries = 60000;
    for (unsigned int i = 0; i < kEntries; ++i)
        index(1 + i % 3, CYolString::FromUtf8("user" + std::to_string(i))) = i;
    EXPECT_EQ(index.Count(), kEntries);
    for (unsigned int i = 0; i < kEntries; i += 7) {
        const unsigned int* value = index.Find(1 + i % 3, CYolString::FromUtf8("user" + std::to_string(i)));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, i);
    }
    EXPECT_EQ(index.Find(1, CYolString::FromUtf8("user1")), nullptr);  // user1 is account 2's
    index.Erase(2, CYolString::FromUtf8("user1"));
    EXPECT_EQ(index.Find(2, CYolString::FromUtf8("user1")), nullptr);
    EXPECT_EQ(index.Count(), kEntries - 1);
}

}  // namespace
