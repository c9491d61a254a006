#pragma once
// CL::CYol_CLRowIds: the contact rows of a parent by their model id. Open
// addressing over an array of bare ids, the rows in a parallel array: a
// look-up for an id that is not there, as every add makes first, reads only
// the ids, four bytes a slot.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace CL {

class CYol_CLContactItem;

class CYol_CLRowIds {
public:
    CYol_CLContactItem* Find(unsigned int modelId) const;
    // A row of an id already held replaces the one held.
    void Add(unsigned int modelId, CYol_CLContactItem& row);
    void Remove(unsigned int modelId);

private:
    std::size_t SlotOf(unsigned int modelId) const;
    void Grow();

    // 0 marks a free slot, so id 0 has a place of its own.
    std::vector<std::uint32_t> ids;
    std::vector<CYol_CLContactItem*> rows;
    std::size_t used = 0;
    CYol_CLContactItem* zeroRow = nullptr;
};

}  // namespace CL
