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

struct CYol_CLRowBlocks::Run : Summary {
    CYol_CLContactItem* first = nullptr;
    int count = 0;
    size_t index = 0;  // in runs
};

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

CYol_CLRowBlocks::Summary& CYol_CLRowBlocks::BlockOf(size_t runIndex) { return *blocks[runIndex / kBlockRuns]; }

void CYol_CLRowBlocks::Refresh(size_t block) {
    Summary& summary = *blocks[block];
    if (!summary.dirty)
        return;
    summary.Clear();
    const size_t end = std::min(runs.size(), (block + 1) * kBlockRuns);
    for (size_t r = block * kBlockRuns; r < end; ++r) {
        Refresh(*runs[r]);
        summary.Merge(*runs[r]);
    }
    summary.dirty = false;
}

void CYol_CLRowBlocks::RunsMoved(size_t index) {
    for (size_t r = index; r < runs.size(); ++r)
        runs[r]->index = r;
    const size_t count = (runs.size() + kBlockRuns - 1) / kBlockRuns;
    while (blocks.size() > count)
        blocks.pop_back();
    while (blocks.size() < count)
        blocks.push_back(std::make_unique<Summary>());
    for (size_t b = index / kBlockRuns; b < blocks.size(); ++b)
        blocks[b]->dirty = true;
}

CYol_CLItem* CYol_CLRowBlocks::SortedPlace(const CYol_CLContactItem& row) {
    for (size_t b = 0; b < blocks.size(); ++b) {
        Refresh(b);
        if (!blocks[b]->Holds(row))
            continue;
        const size_t end = std::min(runs.size(), (b + 1) * kBlockRuns);
        for (size_t r = b * kBlockRuns; r < end; ++r) {
            Run& run = *runs[r];
            Refresh(run);
            if (!run.Holds(row))
                continue;
            CYol_CLItem* item = run.first;
            for (int i = 0; i < run.count && item != nullptr; ++i, item = item->next)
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
        runs.push_back(std::make_unique<Run>());
        run = runs.back().get();
        RunsMoved(runs.size() - 1);
    }
    if (run->first == nullptr || run->first == next)
        run->first = &row;
    row.run = run;
    ++run->count;
    // A row joining only raises the greatest names: the summaries take it
    // as they stand.
    if (!run->dirty)
        run->Take(Kind(row), row.name);
    Summary& block = BlockOf(run->index);
    if (!block.dirty)
        block.Take(Kind(row), row.name);
    if (run->count > 2 * kRunSize)
        Split(run->index);
}

void CYol_CLRowBlocks::Split(size_t index) {
    Run& run = *runs[index];
    auto second = std::make_unique<Run>();
    CYol_CLItem* item = run.first;
    for (int i = 0; i < kRunSize; ++i)
        item = item->next;
    second->first = static_cast<CYol_CLContactItem*>(item);
    second->count = run.count - kRunSize;
    run.count = kRunSize;
    run.dirty = true;
    for (int i = 0; i < second->count; ++i, item = item->next)
        static_cast<CYol_CLContactItem*>(item)->run = second.get();
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(second));
    RunsMoved(index);
}

void CYol_CLRowBlocks::Unlinking(CYol_CLContactItem& row) {
    byId.erase(row.modelId);
    Run* run = row.run;
    row.run = nullptr;
    if (run == nullptr)
        return;
    --run->count;
    run->dirty = true;
    BlockOf(run->index).dirty = true;
    if (run->first == &row) {
        auto* next = static_cast<CYol_CLContactItem*>(row.next);
        run->first = next != nullptr && next->run == run ? next : nullptr;
    }
    if (run->count == 0) {
        const size_t index = run->index;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(index));
        RunsMoved(index);
    }
}

void CYol_CLRowBlocks::KeyChanged(CYol_CLContactItem& row) {
    if (row.run == nullptr)
        return;
    row.run->dirty = true;
    BlockOf(row.run->index).dirty = true;
}

}  // namespace CL
