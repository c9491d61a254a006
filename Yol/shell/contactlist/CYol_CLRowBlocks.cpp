#include "CYol_CLRowBlocks.h"

#include "CYol_CLItemKinds.h"

#include <algorithm>

namespace CL {

namespace {
constexpr int kRunSize = 16;
constexpr size_t kBlockRuns = 32;

// The kinds of row the order tells apart: unread events first, then the
// status class (0 offline, 1 connecting, 2 online).
int StatusClass(const CYol_CLContactItem& row) { return row.status.status == 0 ? 0 : row.status.status == 1 ? 1 : 2; }
int Kind(const CYol_CLContactItem& row) { return (row.pending.Count() > 0 ? 3 : 0) + StatusClass(row); }
}  // namespace

// Per kind of row, whether the rows summed up hold one and the greatest
// name among them. Summaries merge by taking the greater, so a block's is
// the merge of its runs'.
struct CYol_CLRowBlocks::Summary {
    bool dirty = true;
    bool any[6] = {};
    CYolString greatest[6];

    void Clear() {
        for (int kind = 0; kind < 6; ++kind) {
            any[kind] = false;
            greatest[kind] = CYolString();
        }
    }
    void Take(int kind, const CYolString& name) {
        if (!any[kind] || greatest[kind].Compare(name) < 0)
            greatest[kind] = name;
        any[kind] = true;
    }
    void Merge(const Summary& other) {
        for (int kind = 0; kind < 6; ++kind)
            if (other.any[kind])
                Take(kind, other.greatest[kind]);
    }
    // Do the rows summed up hold one the row compares below?
    bool Holds(const CYol_CLContactItem& row) const {
        bool pending = row.pending.Count() > 0;
        int status = StatusClass(row);
        bool holds = pending && (any[0] || any[1] || any[2]);
        int base = pending ? 3 : 0;
        for (int cls = 0; cls < 3 && !holds; ++cls) {
            if (!any[base + cls])
                continue;
            if (status == 2 && cls == 0)
                holds = true;
            else if (!(status == 0 && cls == 2))
                holds = row.name.Compare(greatest[base + cls]) < 0;
        }
        return holds;
    }
};

struct CYol_CLRowBlocks::Block : Summary {
    std::vector<std::unique_ptr<Run>> runs;
    size_t index = 0;  // in blocks
};

struct CYol_CLRowBlocks::Run : Summary {
    CYol_CLContactItem* first = nullptr;
    int count = 0;
    Block* block = nullptr;
};

namespace {
template <typename Runs, typename Run>
size_t PositionOf(const Runs& runs, const Run* run) {
    size_t at = 0;
    while (at < runs.size() && runs[at].get() != run)
        ++at;
    return at;
}
}  // namespace

CYol_CLRowBlocks::CYol_CLRowBlocks() = default;
CYol_CLRowBlocks::~CYol_CLRowBlocks() = default;

void CYol_CLRowBlocks::Refresh(Run& run) {
    if (!run.dirty)
        return;
    run.Clear();
    CYol_CLItem* item = run.first;
    for (int i = 0; i < run.count && item != nullptr; ++i, item = item->next) {
        const auto& row = static_cast<const CYol_CLContactItem&>(*item);
        run.Take(Kind(row), row.name);
    }
    run.dirty = false;
}

void CYol_CLRowBlocks::Refresh(Block& block) {
    if (!block.dirty)
        return;
    block.Clear();
    for (const std::unique_ptr<Run>& run : block.runs) {
        Refresh(*run);
        block.Merge(*run);
    }
    block.dirty = false;
}

void CYol_CLRowBlocks::SplitBlock(Block& block) {
    auto second = std::make_unique<Block>();
    for (size_t r = kBlockRuns; r < block.runs.size(); ++r) {
        block.runs[r]->block = second.get();
        second->runs.push_back(std::move(block.runs[r]));
    }
    block.runs.resize(kBlockRuns);
    block.dirty = true;
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(block.index) + 1, std::move(second));
    for (size_t b = block.index + 1; b < blocks.size(); ++b)
        blocks[b]->index = b;
}

CYol_CLItem* CYol_CLRowBlocks::SortedPlace(const CYol_CLContactItem& row) {
    for (const std::unique_ptr<Block>& block : blocks) {
        Refresh(*block);
        if (!block->Holds(row))
            continue;
        for (const std::unique_ptr<Run>& run : block->runs) {
            Refresh(*run);
            if (!run->Holds(row))
                continue;
            CYol_CLItem* item = run->first;
            for (int i = 0; i < run->count && item != nullptr; ++i, item = item->next)
                if (row.Compare(*item) < 0)
                    return item;
        }
    }
    return nullptr;
}

CYol_CLContactItem* CYol_CLRowBlocks::Find(unsigned int modelId) const {
    auto it = byId.find(modelId);
    return it != byId.end() ? it->second : nullptr;
}

void CYol_CLRowBlocks::Linked(CYol_CLContactItem& row) {
    byId[row.modelId] = &row;
    auto* next = static_cast<CYol_CLContactItem*>(row.next);
    auto* prev = static_cast<CYol_CLContactItem*>(row.prev);
    Run* run = next != nullptr ? next->run : prev != nullptr ? prev->run : nullptr;
    if (run == nullptr) {
        // The parent's first row: every row is in a run, so there is none yet.
        auto block = std::make_unique<Block>();
        block->index = blocks.size();
        block->runs.push_back(std::make_unique<Run>());
        run = block->runs.back().get();
        run->block = block.get();
        blocks.push_back(std::move(block));
    }
    if (run->first == nullptr || run->first == next)
        run->first = &row;
    row.run = run;
    ++run->count;
    // A row joining only raises the greatest names: the summaries take it
    // as they stand.
    if (!run->dirty)
        run->Take(Kind(row), row.name);
    if (!run->block->dirty)
        run->block->Take(Kind(row), row.name);
    if (run->count > 2 * kRunSize)
        Split(*run);
}

void CYol_CLRowBlocks::Split(Run& run) {
    auto second = std::make_unique<Run>();
    CYol_CLItem* item = run.first;
    for (int i = 0; i < kRunSize; ++i)
        item = item->next;
    second->first = static_cast<CYol_CLContactItem*>(item);
    second->count = run.count - kRunSize;
    second->block = run.block;
    run.count = kRunSize;
    run.dirty = true;
    for (int i = 0; i < second->count; ++i, item = item->next)
        static_cast<CYol_CLContactItem*>(item)->run = second.get();
    Block& block = *run.block;
    const size_t at = PositionOf(block.runs, &run);
    block.runs.insert(block.runs.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(second));
    block.dirty = true;
    if (block.runs.size() > 2 * kBlockRuns)
        SplitBlock(block);
}

void CYol_CLRowBlocks::Unlinking(CYol_CLContactItem& row) {
    byId.erase(row.modelId);
    Run* run = row.run;
    row.run = nullptr;
    if (run == nullptr)
        return;
    --run->count;
    run->dirty = true;
    run->block->dirty = true;
    if (run->first == &row) {
        auto* next = static_cast<CYol_CLContactItem*>(row.next);
        run->first = next != nullptr && next->run == run ? next : nullptr;
    }
    if (run->count > 0)
        return;
    Block& block = *run->block;
    block.runs.erase(block.runs.begin() + static_cast<std::ptrdiff_t>(PositionOf(block.runs, run)));
    if (!block.runs.empty())
        return;
    const size_t index = block.index;
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
    for (size_t b = index; b < blocks.size(); ++b)
        blocks[b]->index = b;
}

void CYol_CLRowBlocks::KeyChanged(CYol_CLContactItem& row) {
    if (row.run == nullptr)
        return;
    row.run->dirty = true;
    row.run->block->dirty = true;
}

}  // namespace CL
