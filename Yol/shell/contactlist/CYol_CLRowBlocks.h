#pragma once
// CL::CYol_CLRowBlocks: an index over the contact rows of one parent (a
// group, meta group or status header) that finds the sorted place of a new
// row, and a row by its model id, without walking every sibling.
//
// The rows stay in their linked list; the index cuts that list into runs of
// a few dozen rows and keeps, per run and per kind of row (with or without
// unread events; offline, connecting or online), the greatest name, and the
// same summary per block of consecutive runs. A new row goes before the
// first sibling it compares below; the block summaries tell which block
// holds that sibling and the run summaries which of its runs, so only that
// run is walked row by row, and the place found is the one the plain walk
// from the first child finds, ties and all. A view of 20,000 rows is then
// looked through in a few dozen summaries rather than hundreds.
//
// Each run keeps its rows' sort keys side by side (the kind and the first
// units of the name folded to lower case), and the summaries keep copies of
// them, so a look-up reads a few contiguous arrays and touches a row or its
// text only when two names agree over the whole folded head: with thousands
// of rows scattered over the heap, it is those reads that cost, not the
// comparisons. For the same reason a block holds its runs' summaries itself,
// kind by kind in arrays, and the run and entry a look-up found are kept
// for the link that follows it.

#include "CYolString.h"
#include "CYol_CLRowIds.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace CL {

class CYol_CLItem;
class CYol_CLContactItem;

class CYol_CLRowBlocks {
public:
    CYol_CLRowBlocks();
    ~CYol_CLRowBlocks();
    CYol_CLRowBlocks(const CYol_CLRowBlocks&) = delete;
    CYol_CLRowBlocks& operator=(const CYol_CLRowBlocks&) = delete;

    // The sibling the row goes before, null for the end; and, when not the
    // end, in `previous` the one it goes after (null for the start), read
    // from the index rather than from the sibling's row.
    CYol_CLItem* SortedPlace(const CYol_CLContactItem& row, CYol_CLItem*& previous);
    CYol_CLContactItem* Find(unsigned int modelId) const;

    // Kept in step with the parent's list.
    void Linked(CYol_CLContactItem& row);
    void Unlinking(CYol_CLContactItem& row);
    // The row's name changed while it kept its place.
    void KeyChanged(CYol_CLContactItem& row);

    struct Key;
    struct Entry;
    struct Summary;
    struct Run;
    struct Block;

private:
    void Split(Block& block, size_t runSlot);
    void SplitBlock(Block& block);

    // Each block owns a few dozen consecutive runs, so a run that comes or
    // goes moves only its own block's.
    std::vector<std::unique_ptr<Block>> blocks;

    // Where SortedPlace last found a row to go: the run, its slot in its
    // block, the entry and its row (null for the end). Linked takes it
    // when the row went there; every other change forgets it.
    struct Place {
        Run* run = nullptr;
        size_t slot = 0;
        int at = 0;
        CYol_CLContactItem* row = nullptr;
    };
    Place place;

    CYol_CLRowIds ids;
};

}  // namespace CL
