#pragma once
// CL::CIdSlots: a map from the ids of one kind of item to a value, for the
// model's indexes that are only looked up, never walked. The model gives
// the ids of a kind out one after another and never again, so a value
// stands in a slot at its id's distance from a base: a look-up or an
// insertion costs no tree walk and no allocation of its own. Slots emptied
// at the front are dropped once they are the larger part, so the table
// follows the ids in use rather than every id ever given out. An id of
// another kind goes to a plain map beside the slots.
//
// Values are never empty (V{}: a null pointer, a zero id; for a type with an
// IsEmpty() member, what it answers): that marks an empty slot. Values may
// be move-only. Not guarded; the model's lock covers it.

#include "CContactList.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace CL {

template <typename V>
class CIdSlots {
public:
    explicit CIdSlots(ItemKind kind) : kind(kind) {}

    unsigned int Count() const { return live + static_cast<unsigned int>(others.size()); }

    V* Find(unsigned int id) {
        if (KindOf(id) != kind) {
            auto found = others.find(id);
            return found != others.end() ? &found->second : nullptr;
        }
        if (id < base || id - base >= slots.size() || Empty(slots[id - base]))
            return nullptr;
        return &slots[id - base];
    }
    bool Contains(unsigned int id) { return Find(id) != nullptr; }

    // As CYolMap::Insert: a present id keeps its value.
    std::pair<V*, bool> Insert(unsigned int id, V value) {
        if (V* held = Find(id))
            return {held, false};
        if (KindOf(id) != kind) {
            auto added = others.emplace(id, std::move(value));
            return {&added.first->second, true};
        }
        if (slots.empty()) {
            base = id;
            front = 0;
        } else if (id < base) {
            // An older id than the dropped front: the slots move up.
            std::vector<V> moved(slots.size() + (base - id));
            std::move(slots.begin(), slots.end(), moved.begin() + (base - id));
            slots.swap(moved);
            front += base - id;
            base = id;
        }
        const size_t at = id - base;
        if (at == slots.size()) {
            // The usual case: the next id given out, one past the last slot.
            slots.push_back(std::move(value));
        } else {
            if (at > slots.size())
                slots.resize(at + 1);
            slots[at] = std::move(value);
        }
        ++live;
        if (at < front)
            front = at;
        return {&slots[at], true};
    }

    bool Erase(unsigned int id) {
        V* held = Find(id);
        if (held == nullptr)
            return false;
        if (KindOf(id) != kind) {
            others.erase(id);
            return true;
        }
        *held = V{};
        if (--live == 0) {
            slots.clear();
            front = 0;
            return true;
        }
        while (front < slots.size() && Empty(slots[front]))
            ++front;
        // Each drop moves at most as many slots as it frees.
        if (front > 64 && front > slots.size() / 2) {
            slots.erase(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(front));
            base += static_cast<unsigned int>(front);
            front = 0;
        }
        return true;
    }

    // Room for `more` slots past the last, so that a run of new ids grows
    // the table once. Grown at least twofold, so that many small runs do
    // not each move the whole table.
    void Reserve(size_t more) {
        if (slots.size() + more > slots.capacity())
            slots.reserve(std::max(slots.size() + more, slots.capacity() * 2));
    }

    void Clear() {
        slots.clear();
        others.clear();
        live = 0;
        front = 0;
    }

    // Slots held now, the empty ones among them included.
    size_t SlotCount() const { return slots.size(); }

private:
    template <typename T, typename = void>
    struct HasIsEmpty : std::false_type {};
    template <typename T>
    struct HasIsEmpty<T, std::void_t<decltype(std::declval<const T&>().IsEmpty())>> : std::true_type {};
    static bool Empty(const V& value) {
        if constexpr (HasIsEmpty<V>::value)
            return value.IsEmpty();
        else
            return value == V{};
    }

    ItemKind kind;
    unsigned int base = 0;  // the id of slots[0]
    size_t front = 0;       // no value stands before this slot
    unsigned int live = 0;  // values in the slots
    std::vector<V> slots;
    std::map<unsigned int, V> others;
};

}  // namespace CL
