#pragma once
// RuvListIndex: where the items of the account's server-side list table
// stand, by the keys the list looks them up by (a name of one type, a
// group's id, the three ids of an item, a contact), and which item ids are
// taken. Each key answers the first position that has it, so a look-up
// finds the item the walk from the table's start would find. A big list
// looks each of its buddies up several times while it is taken in, which a
// walk per look-up would make grow with the square of the list.
//
// The keys of every item live in flat open-addressed tables (the names in
// one shared buffer), not one heap node per key: a list of thousands is
// indexed at each sign-on.
//
// Positions are added in ascending order only; a table whose items were
// removed, renamed or moved is indexed anew from the start. Owned by the
// list table (CRuvServerList), on the account's queue thread.

#include "CYolString.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct CRuvListItem;

class RuvListIndex {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    void Clear();
    // Room for that many items, so that indexing a whole table does not
    // grow the tables step by step.
    void Reserve(size_t items);
    // The item at `position`, past every position added so far.
    void Add(const CRuvListItem& item, size_t position);
    // The item at `position` now stands for another contact.
    void ContactChanged(size_t position, unsigned int from, unsigned int to);
    size_t Count() const { return count; }

    // First positions; kNone for none.
    size_t Named(uint16_t type, const CYolString& name) const;
    // The same for each of `count` types, the name's key made once.
    void NamedAs(const CYolString& name, const uint16_t* types, size_t* out, size_t count) const;
    size_t Group(uint16_t groupId) const;
    size_t WithIds(uint16_t type, uint16_t groupId, uint16_t itemId) const;
    size_t OfContact(unsigned int contactId) const;
    // An item of this type is named in the index.
    bool HasType(uint16_t type) const { return namedTypes.test(type); }
    // An item has this item id, or a group this group id.
    bool IdUsed(uint16_t id) const { return idUse.test(id); }
    // The item at `position` is the first of its type and name, the one a
    // look-up by its name answers.
    bool FirstNamed(size_t position) const { return position < firstNamed.size() && firstNamed[position]; }

private:
    // One key of a table: its hash, what else tells it from another key of
    // that hash (the name's place in `names`, or nothing), and the position.
    struct Slot {
        uint64_t hash = 0;
        uint32_t from = 0;
        uint32_t length = 0;
        uint32_t position = kFree;
    };
    static constexpr uint32_t kFree = UINT32_MAX;
    static constexpr uint32_t kGone = UINT32_MAX - 1;

    // Linear probing; a removed key leaves a mark that look-ups step over.
    class Slots {
    public:
        void Clear();
        void Reserve(size_t keys);
        void Insert(const Slot& slot);
        // Inserts the slot unless a slot of its hash that `same` accepts is
        // there, in one walk of the probe sequence; true when inserted.
        template <typename Same>
        bool InsertNew(const Slot& slot, Same&& same);
        // Each slot of that hash in turn until `visit` answers false.
        template <typename Visit>
        void Each(uint64_t hash, Visit&& visit) const;
        // Marks the first slot of that hash `match` accepts as removed.
        template <typename Match>
        void Remove(uint64_t hash, Match&& match);

    private:
        void Rehash(size_t capacity);
        std::vector<Slot> slots;
        size_t live = 0;
        size_t taken = 0;  // keys and removal marks
    };

    // The name's one form, after the type, in `scratch`; its hash.
    uint64_t KeyOf(uint16_t type, const CYolString& name) const;
    uint64_t ScratchHash() const;
    size_t FindNamed(uint64_t hash) const;

    Slots named;
    // The names' forms of `named`, back to back.
    std::u16string names;
    mutable std::u16string scratch;
    std::unordered_map<uint16_t, size_t> groups;
    Slots ids;
    // Several items may stand for one contact, and an item's contact
    // changes in place: every position is kept, the lowest answers.
    Slots contacts;
    // One bit for each of the 65,536 ids: a big list uses thousands.
    std::bitset<0x10000> idUse;
    // The types of the items named in `named`: a big list has no or few
    // items of the privacy lists, whose names each buddy is looked up in.
    std::bitset<0x10000> namedTypes;
    // By position: the item was the first of its key in `named`.
    std::vector<bool> firstNamed;
    size_t count = 0;
};
