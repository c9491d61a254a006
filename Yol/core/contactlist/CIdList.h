#pragma once
// CL::CIdList: an ordered map from item ids to pointers, for the members of
// a group and of a meta group. The model gives ids out in increasing order,
// so a new member nearly always has the highest id and is appended to a
// sorted array: no tree walk, no rebalancing and no node per member. A look-up
// is a binary search. An erased member leaves a hole (a null value) that
// walks skip; holes at the end are dropped at once, and the array is closed
// up once the holes are the larger part, so erasing member after member from
// the front costs no more than a constant per member. An id below the
// highest (a contact moved into another group) is inserted in its place.
//
// Walks go in ascending id order, as CYolMap's, with the same range-for
// form: `for (auto [id, value] : list)`. Any change invalidates walks and
// the addresses of values. Values are never null. Not guarded; the model's
// lock covers it.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace CL {

template <typename V>
class CIdList {
    struct Entry {
        unsigned int id;
        V value;  // null: erased
    };

public:
    unsigned int Count() const { return live; }
    bool IsEmpty() const { return live == 0; }

    V* Find(unsigned int id) {
        Entry* entry = Locate(id);
        return entry != nullptr && entry->value != nullptr ? &entry->value : nullptr;
    }
    bool Contains(unsigned int id) { return Find(id) != nullptr; }

    // As CYolMap::Insert: a present id keeps its value.
    template <typename VV>
    std::pair<V*, bool> Insert(unsigned int id, VV&& value) {
        if (entries.empty() || entries.back().id < id) {
            entries.push_back(Entry{id, std::forward<VV>(value)});
            ++live;
            return {&entries.back().value, true};
        }
        auto at = LowerBound(id);
        if (at != entries.end() && at->id == id) {
            if (at->value != nullptr)
                return {&at->value, false};
            at->value = std::forward<VV>(value);
        } else {
            at = entries.insert(at, Entry{id, std::forward<VV>(value)});
        }
        ++live;
        const size_t index = static_cast<size_t>(at - entries.begin());
        if (index < front)
            front = index;
        return {&at->value, true};
    }

    // Removes the id's value (destroying it); false when there is none.
    bool Erase(unsigned int id) { return Take(id) != nullptr; }

    // Removes the id's value and hands it over (a member moving to another
    // list); null when there is none. A value moved out through Find would
    // leave a hole the list still counts as a member.
    V Take(unsigned int id) {
        Entry* entry = Locate(id);
        if (entry == nullptr || entry->value == nullptr)
            return V{};
        V taken = std::move(entry->value);
        entry->value = nullptr;
        if (--live == 0) {
            entries.clear();
            front = 0;
            return taken;
        }
        // The count says a member is left; the walks still stop at the ends,
        // so that a count gone wrong can never read past them.
        while (!entries.empty() && entries.back().value == nullptr)
            entries.pop_back();
        if (entries.empty()) {
            live = 0;
            front = 0;
            return taken;
        }
        while (entries[front].value == nullptr)
            ++front;
        if (entries.size() > 64 && entries.size() - live > live) {
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [](const Entry& e) { return e.value == nullptr; }),
                          entries.end());
            front = 0;
        }
        return taken;
    }

    // Room for n more members appended without moving the rest. Grown at
    // least twofold, so that a list filed in many runs is not moved (and
    // given a fresh block) at each of them.
    void Reserve(size_t n) {
        if (entries.size() + n > entries.capacity())
            entries.reserve(std::max(entries.size() + n, entries.capacity() * 2));
    }

    void Clear() {
        entries.clear();
        live = 0;
        front = 0;
    }

    // The lowest id held; the list must not be empty.
    unsigned int FirstId() const { return entries[front].id; }

    template <bool Const>
    class Iterator {
        using Owner = std::conditional_t<Const, const CIdList, CIdList>;
        using ValueRef = std::conditional_t<Const, const V&, V&>;

    public:
        Iterator(Owner& list, size_t at) : list(&list), at(at) { Skip(); }
        std::pair<const unsigned int&, ValueRef> operator*() const {
            auto& entry = list->entries[at];
            return {entry.id, entry.value};
        }
        Iterator& operator++() {
            ++at;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& other) const { return at == other.at; }
        bool operator!=(const Iterator& other) const { return at != other.at; }

    private:
        void Skip() {
            while (at < list->entries.size() && list->entries[at].value == nullptr)
                ++at;
        }
        Owner* list;
        size_t at;
    };

    Iterator<false> begin() { return Iterator<false>(*this, front); }
    Iterator<false> end() { return Iterator<false>(*this, entries.size()); }
    Iterator<true> begin() const { return Iterator<true>(*this, front); }
    Iterator<true> end() const { return Iterator<true>(*this, entries.size()); }

    // Entries held, erased ones not yet closed up included. For tests.
    size_t SlotCount() const { return entries.size(); }

private:
    typename std::vector<Entry>::iterator LowerBound(unsigned int id) {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const Entry& e, unsigned int key) { return e.id < key; });
    }
    Entry* Locate(unsigned int id) {
        if (entries.empty() || id > entries.back().id)
            return nullptr;
        auto at = LowerBound(id);
        return at != entries.end() && at->id == id ? &*at : nullptr;
    }

    std::vector<Entry> entries;  // ascending ids
    unsigned int live = 0;       // entries with a value
    size_t front = 0;            // no value stands before this entry
};

}  // namespace CL
