/*
 * Maps nonzero model ids to rows with linear probing in a power-of-two table. The table is kept at
 * most half full, so every probe reaches a free slot, and id 0, which marks free slots, is held in
 * zeroRow instead. Add grows the table before it inserts, and Remove shifts later entries back
 * rather than leaving markers.
 */
#include "CYol_CLRowIds.h"

#include <algorithm>

namespace CL {

namespace {
size_t HashOf(unsigned int modelId) {
    // Multiplies by an odd 64-bit constant and keeps the high 32 bits; callers mask the result, so
    // only its low bits choose the home slot.
    return static_cast<size_t>((static_cast<std::uint64_t>(modelId) * 0x9E3779B97F4A7C15ull) >> 32);
}
}  // namespace

size_t CYol_CLRowIds::SlotOf(unsigned int modelId) const {
    const size_t mask = ids.size() - 1;
    size_t at = HashOf(modelId) & mask;
    // Stops at the id itself or at the first free slot; the loop ends because Add never lets the
    // table fill past half.
    while (ids[at] != 0 && ids[at] != modelId)
        at = (at + 1) & mask;
    return at;
}

void CYol_CLRowIds::Grow() {
    std::vector<std::uint32_t> oldIds = std::move(ids);
    std::vector<CYol_CLContactItem*> oldRows = std::move(rows);
    // Sizes go 16, 32, 64 and so on, staying powers of two so the mask in SlotOf works.
    const size_t size = std::max<size_t>(16, oldIds.size() * 2);
    ids.assign(size, 0);
    rows.assign(size, nullptr);
    for (size_t i = 0; i < oldIds.size(); ++i)
        if (oldIds[i] != 0) {
            const size_t at = SlotOf(oldIds[i]);
            ids[at] = oldIds[i];
            rows[at] = oldRows[i];
        }
}

CYol_CLContactItem* CYol_CLRowIds::Find(unsigned int modelId) const {
    if (modelId == 0)
        return zeroRow;
    if (ids.empty())
        return nullptr;
    const size_t at = SlotOf(modelId);
    return ids[at] != 0 ? rows[at] : nullptr;
}

void CYol_CLRowIds::Add(unsigned int modelId, CYol_CLContactItem& row) {
    if (modelId == 0) {
        zeroRow = &row;
        return;
    }
    // With 16 slots the 9th id (used 8, 2*9 > 16) grows the table to 32. A re-add of a held id is
    // counted here too.
    if (2 * (used + 1) > ids.size())
        Grow();
    const size_t at = SlotOf(modelId);
    used += ids[at] == 0 ? 1 : 0;
    ids[at] = modelId;
    rows[at] = &row;
}

void CYol_CLRowIds::Remove(unsigned int modelId) {
    if (modelId == 0) {
        zeroRow = nullptr;
        return;
    }
    if (ids.empty())
        return;
    // Backward-shift deletion keeps every probe chain unbroken.
    const size_t mask = ids.size() - 1;
    size_t hole = SlotOf(modelId);
    if (ids[hole] == 0)
        return;
    --used;
    for (size_t at = (hole + 1) & mask; ids[at] != 0; at = (at + 1) & mask) {
        const size_t home = HashOf(ids[at]) & mask;
        // Moves the entry only if the hole lies on its probe path from home, e.g. 16 slots, home
        // 3, at 6, hole 4: 3 >= 2, so it moves to 4.
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            ids[hole] = ids[at];
            rows[hole] = rows[at];
            hole = at;
        }
    }
    ids[hole] = 0;
    rows[hole] = nullptr;
}

}  // namespace CL
