#include "CYol_CLRowBlocks.h"

#include "CYol_CLItemKinds.h"

#include <algorithm>
#include <bit>

namespace CL {

namespace {
constexpr int kRunSize = 16;
constexpr size_t kBlockRuns = 32;
// Units of a name kept folded in its key: most names fit whole, and
// neighbours in a long sorted list rarely agree over more.
constexpr int kHeadUnits = 12;

// The kinds of row the order tells apart: unread events first, then the
// status class (0 offline, 1 connecting, 2 online).
int StatusClass(const CYol_CLContactItem& row) { return row.status.status == 0 ? 0 : row.status.status == 1 ? 1 : 2; }
int Kind(const CYol_CLContactItem& row) { return (row.pending.Count() > 0 ? 3 : 0) + StatusClass(row); }
}  // namespace

// What the order of two rows depends on. The head packs the first folded
// units four to a word, the first unit in the top bits, so comparing words
// compares the units in order.
struct CYol_CLRowBlocks::Key {
    std::uint64_t head[kHeadUnits / 4] = {};
    std::uint32_t length = 0;
    std::uint8_t kind = 0;
};

struct CYol_CLRowBlocks::Entry {
    Key key;
    CYol_CLContactItem* row = nullptr;
};

namespace {
using Key = CYol_CLRowBlocks::Key;
using Entry = CYol_CLRowBlocks::Entry;

Key KeyOf(const CYol_CLContactItem& row) {
    Key key;
    key.kind = static_cast<std::uint8_t>(Kind(row));
    const int length = row.name.Length();
    key.length = static_cast<std::uint32_t>(length);
    const char16_t* units = row.name.c_str();
    for (int i = 0; i < length && i < kHeadUnits; ++i)
        key.head[i / 4] |= static_cast<std::uint64_t>(CYolString::ToLowerChar(units[i])) << (48 - 16 * (i % 4));
    return key;
}

Entry EntryOf(CYol_CLContactItem& row) { return Entry{KeyOf(row), &row}; }

// CYolString::Compare of the two names, settled by the keys unless both
// names run past the head and agree over all of it.
int CompareNames(const Key& a, const CYolString& aName, const Key& b, const CYolString& bName) {
    const std::uint32_t common = std::min(a.length, b.length);
    for (int word = 0; word < kHeadUnits / 4; ++word) {
        const std::uint64_t diff = a.head[word] ^ b.head[word];
        if (diff == 0)
            continue;
        const std::uint32_t at = static_cast<std::uint32_t>(word * 4 + std::countl_zero(diff) / 16);
        if (at < common)
            return a.head[word] < b.head[word] ? -1 : 1;
        break;
    }
    if (common <= static_cast<std::uint32_t>(kHeadUnits))
        return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
    return aName.Compare(bName);
}

// A row whose place is looked for. Against each kind of other row the
// order (CYol_CLContactItem::Compare) puts it below them all, below none,
// or as the names say; that is worked out once per look-up, so the many
// summaries it is held against cost a mask test and at most a comparison
// of names each.
struct Query {
    Query(const Key& rowKey, const CYolString& rowName) : key(rowKey), name(rowName) {
        const bool mine = key.kind >= 3;
        const int status = key.kind % 3;
        for (int kind = 0; kind < 6; ++kind) {
            const auto bit = static_cast<std::uint8_t>(1u << kind);
            const int otherStatus = kind % 3;
            if (mine != (kind >= 3))
                always = static_cast<std::uint8_t>(always | (mine ? bit : 0));
            else if (status == 2 && otherStatus == 0)
                always |= bit;
            else if (!(status == 0 && otherStatus == 2))
                byName |= bit;
        }
    }
    bool NameBelow(const Key& otherKey, const CYol_CLContactItem& otherRow) const {
        return CompareNames(key, name, otherKey, otherRow.name) < 0;
    }
    bool NameBelow(const Entry& other) const { return NameBelow(other.key, *other.row); }
    // Does the row compare below the other row?
    bool Below(const Entry& other) const {
        const unsigned bit = 1u << other.key.kind;
        if ((always & bit) != 0)
            return true;
        return (byName & bit) != 0 && NameBelow(other);
    }

    Key key;
    const CYolString& name;
    std::uint8_t always = 0;  // bit k: below every row of kind k
    std::uint8_t byName = 0;  // bit k: as the names say
};
}  // namespace

// Per kind of row, whether the rows summed up hold one and the one of the
// greatest name among them. Summaries merge by taking the greater, so a
// block's is the merge of its runs'.
struct CYol_CLRowBlocks::Summary {
    bool dirty = true;
    std::uint8_t kinds = 0;  // bit k: a row of kind k is summed up
    Entry greatest[6];

    void Clear() { kinds = 0; }
    void Take(const Entry& entry) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << entry.key.kind);
        Entry& top = greatest[entry.key.kind];
        if ((kinds & bit) == 0 || CompareNames(top.key, top.row->name, entry.key, entry.row->name) < 0)
            top = entry;
        kinds |= bit;
    }
    void Merge(const Summary& other) {
        for (int kind = 0; kind < 6; ++kind)
            if ((other.kinds & (1u << kind)) != 0)
                Take(other.greatest[kind]);
    }
    // Do the rows summed up hold one the row compares below? The greatest
    // name of a kind answers for every row of that kind.
    bool Holds(const Query& query) const {
        if ((kinds & query.always) != 0)
            return true;
        for (unsigned rest = kinds & query.byName; rest != 0; rest &= rest - 1)
            if (query.NameBelow(greatest[std::countr_zero(rest)]))
                return true;
        return false;
    }
};

// The run's rows in list order, their keys side by side.
struct CYol_CLRowBlocks::Run {
    // The count first: it is read before the entries, and so shares their
    // first line.
    int count = 0;
    Block* block = nullptr;
    Entry entries[2 * kRunSize + 1];

    int IndexOf(const CYol_CLContactItem* row) const {
        int at = 0;
        while (at < count && entries[at].row != row)
            ++at;
        return at;
    }
};

// A few dozen consecutive runs, with their summaries here rather than in
// the runs, and kept kind by kind: holding a row against one run after
// another then reads consecutive keys of the kinds it is compared with,
// not a scattered block of memory per run.
struct CYol_CLRowBlocks::Block {
    static constexpr size_t kCapacity = 2 * kBlockRuns + 1;
    Summary whole;
    std::vector<std::unique_ptr<Run>> runs;
    size_t index = 0;  // in blocks
    // Slot i sums up runs[i].
    bool dirty[kCapacity] = {};
    std::uint8_t kinds[kCapacity] = {};
    Key keys[6][kCapacity];
    CYol_CLContactItem* tops[6][kCapacity] = {};

    size_t SlotOf(const Run* run) const {
        size_t at = 0;
        while (at < runs.size() && runs[at].get() != run)
            ++at;
        return at;
    }
    // As Summary::Take, for one slot.
    void TakeInto(size_t slot, const Entry& entry) {
        const int kind = entry.key.kind;
        const auto bit = static_cast<std::uint8_t>(1u << kind);
        if ((kinds[slot] & bit) == 0 ||
            CompareNames(keys[kind][slot], tops[kind][slot]->name, entry.key, entry.row->name) < 0) {
            keys[kind][slot] = entry.key;
            tops[kind][slot] = entry.row;
        }
        kinds[slot] = static_cast<std::uint8_t>(kinds[slot] | bit);
    }
    // As Summary::Holds, for one slot.
    bool RunHolds(size_t slot, const Query& query) const {
        if ((kinds[slot] & query.always) != 0)
            return true;
        for (unsigned rest = kinds[slot] & query.byName; rest != 0; rest &= rest - 1) {
            const int kind = std::countr_zero(rest);
            if (query.NameBelow(keys[kind][slot], *tops[kind][slot]))
                return true;
        }
        return false;
    }
    void RefreshRun(size_t slot) {
        if (!dirty[slot])
            return;
        const Run& run = *runs[slot];
        kinds[slot] = 0;
        for (int i = 0; i < run.count; ++i)
            TakeInto(slot, run.entries[i]);
        dirty[slot] = false;
    }
    void Refresh() {
        if (!whole.dirty)
            return;
        whole.Clear();
        for (size_t slot = 0; slot < runs.size(); ++slot) {
            RefreshRun(slot);
            for (int kind = 0; kind < 6; ++kind)
                if ((kinds[slot] & (1u << kind)) != 0)
                    whole.Take(Entry{keys[kind][slot], tops[kind][slot]});
        }
        whole.dirty = false;
    }
    // A run's rows changed other than by one joining.
    void Dirty(size_t slot) {
        dirty[slot] = true;
        whole.dirty = true;
    }
    // Slot `to` of `into` takes slot `from` of this block.
    void CopySlot(size_t from, Block& into, size_t to) const {
        into.dirty[to] = dirty[from];
        into.kinds[to] = kinds[from];
        for (int kind = 0; kind < 6; ++kind) {
            into.keys[kind][to] = keys[kind][from];
            into.tops[kind][to] = tops[kind][from];
        }
    }
    // Slots [at, used) move up one, for a run inserted at `at`.
    void OpenSlot(size_t at, size_t used) {
        for (size_t slot = used; slot > at; --slot)
            CopySlot(slot - 1, *this, slot);
    }
    // Slots past `at` move down one, for the run at `at` removed.
    void CloseSlot(size_t at, size_t used) {
        for (size_t slot = at; slot + 1 < used; ++slot)
            CopySlot(slot + 1, *this, slot);
    }
};

CYol_CLRowBlocks::CYol_CLRowBlocks() = default;
CYol_CLRowBlocks::~CYol_CLRowBlocks() = default;

void CYol_CLRowBlocks::SplitBlock(Block& block) {
    auto second = std::make_unique<Block>();
    for (size_t r = kBlockRuns; r < block.runs.size(); ++r) {
        block.runs[r]->block = second.get();
        second->runs.push_back(std::move(block.runs[r]));
        block.CopySlot(r, *second, r - kBlockRuns);
    }
    block.runs.resize(kBlockRuns);
    block.whole.dirty = true;
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(block.index) + 1, std::move(second));
    for (size_t b = block.index + 1; b < blocks.size(); ++b)
        blocks[b]->index = b;
}

CYol_CLItem* CYol_CLRowBlocks::SortedPlace(const CYol_CLContactItem& row, CYol_CLItem*& previous) {
    const Query query(KeyOf(row), row.name);
    place = Place{};
    previous = nullptr;
    for (const std::unique_ptr<Block>& block : blocks) {
        block->Refresh();
        if (!block->whole.Holds(query))
            continue;
        for (size_t slot = 0; slot < block->runs.size(); ++slot) {
            block->RefreshRun(slot);
            if (!block->RunHolds(slot, query))
                continue;
            Run& run = *block->runs[slot];
            for (int i = 0; i < run.count; ++i)
                if (query.Below(run.entries[i])) {
                    place = Place{&run, slot, i, run.entries[i].row};
                    // The entry before is the row before, unless the run
                    // starts there: its row alone then knows.
                    previous = i > 0 ? run.entries[i - 1].row : run.entries[i].row->prev;
                    return run.entries[i].row;
                }
        }
    }
    if (!blocks.empty()) {
        Block& last = *blocks.back();
        place = Place{last.runs.back().get(), last.runs.size() - 1, last.runs.back()->count, nullptr};
    }
    return nullptr;
}

CYol_CLContactItem* CYol_CLRowBlocks::Find(unsigned int modelId) const { return ids.Find(modelId); }

// ------------------------------------------------------------- upkeep

void CYol_CLRowBlocks::Linked(CYol_CLContactItem& row) {
    ids.Add(row.modelId, row);

    auto* next = static_cast<CYol_CLContactItem*>(row.next);
    auto* prev = static_cast<CYol_CLContactItem*>(row.prev);
    // The place the sorted insert just found, when it is where the row
    // went: then the neighbours' rows need not be read to find the run.
    Place found = place;
    place = Place{};
    const bool foundHere =
        found.run != nullptr && found.row == next &&
        (next != nullptr ? found.at < found.run->count && found.run->entries[found.at].row == next
                         : found.at == found.run->count && found.at > 0 &&
                               found.run->entries[found.at - 1].row == prev);
    Run* run = nullptr;
    size_t runSlot = 0;
    int at = 0;
    if (foundHere) {
        run = found.run;
        runSlot = found.slot;
        at = found.at;
    } else {
        run = next != nullptr ? next->run : prev != nullptr ? prev->run : nullptr;
        if (run == nullptr) {
            // The parent's first row: every row is in a run, so there is none yet.
            auto block = std::make_unique<Block>();
            block->index = blocks.size();
            block->runs.push_back(std::make_unique<Run>());
            run = block->runs.back().get();
            run->block = block.get();
            blocks.push_back(std::move(block));
        }
        runSlot = run->block->SlotOf(run);
        // With no next row the row ends the list, and so its run.
        at = next != nullptr ? run->IndexOf(next) : run->count;
    }
    std::move_backward(run->entries + at, run->entries + run->count, run->entries + run->count + 1);
    run->entries[at] = EntryOf(row);
    ++run->count;
    row.run = run;
    // A row joining only raises the greatest names: the summaries take it
    // as they stand.
    Block& block = *run->block;
    if (!block.dirty[runSlot])
        block.TakeInto(runSlot, run->entries[at]);
    if (!block.whole.dirty)
        block.whole.Take(run->entries[at]);
    if (run->count > 2 * kRunSize)
        Split(block, runSlot);
}

void CYol_CLRowBlocks::Split(Block& block, size_t runSlot) {
    Run& run = *block.runs[runSlot];
    auto second = std::make_unique<Run>();
    second->count = run.count - kRunSize;
    second->block = &block;
    std::copy(run.entries + kRunSize, run.entries + run.count, second->entries);
    for (int i = 0; i < second->count; ++i)
        second->entries[i].row->run = second.get();
    run.count = kRunSize;
    // The block keeps the same rows, so its own summary stands.
    block.OpenSlot(runSlot + 1, block.runs.size());
    block.runs.insert(block.runs.begin() + static_cast<std::ptrdiff_t>(runSlot) + 1, std::move(second));
    block.dirty[runSlot] = true;
    block.dirty[runSlot + 1] = true;
    if (block.runs.size() > 2 * kBlockRuns)
        SplitBlock(block);
}

void CYol_CLRowBlocks::Unlinking(CYol_CLContactItem& row) {
    place = Place{};
    ids.Remove(row.modelId);

    Run* run = row.run;
    row.run = nullptr;
    if (run == nullptr)
        return;
    const int at = run->IndexOf(&row);
    std::move(run->entries + at + 1, run->entries + run->count, run->entries + at);
    --run->count;
    Block& block = *run->block;
    const size_t runSlot = block.SlotOf(run);
    block.Dirty(runSlot);
    if (run->count > 0)
        return;
    block.CloseSlot(runSlot, block.runs.size());
    block.runs.erase(block.runs.begin() + static_cast<std::ptrdiff_t>(runSlot));
    if (!block.runs.empty())
        return;
    const size_t index = block.index;
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
    for (size_t b = index; b < blocks.size(); ++b)
        blocks[b]->index = b;
}

void CYol_CLRowBlocks::KeyChanged(CYol_CLContactItem& row) {
    place = Place{};
    Run* run = row.run;
    if (run == nullptr)
        return;
    run->entries[run->IndexOf(&row)] = EntryOf(row);
    run->block->Dirty(run->block->SlotOf(run));
}

}  // namespace CL
