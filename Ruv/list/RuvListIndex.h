#pragma once
// RuvListIndex: where the items of the account's server-side list table
// stand, by the keys the list looks them up by (a name of one type, a
// group's id, the three ids of an item, a contact), and which item ids are
// taken. Each key answers the first position that has it, so a look-up
// finds the item the walk from the table's start would find. A big list
// looks each of its buddies up several times while it is taken in, which a
// walk per look-up would make grow with the square of the list.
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
    // An item has this item id, or a group this group id.
    bool IdUsed(uint16_t id) const { return idUse.test(id); }
    // The item at `position` is the first of its type and name, the one a
    // look-up by its name answers.
    bool FirstNamed(size_t position) const { return position < firstNamed.size() && firstNamed[position]; }

private:
    static std::u16string NameKey(uint16_t type, const CYolString& name);
    static uint64_t IdsKey(uint16_t type, uint16_t groupId, uint16_t itemId) {
        return static_cast<uint64_t>(type) << 32 | static_cast<uint64_t>(groupId) << 16 | itemId;
    }

    std::unordered_map<std::u16string, size_t> named;
    std::unordered_map<uint16_t, size_t> groups;
    std::unordered_map<uint64_t, size_t> ids;
    // Several items may stand for one contact, and an item's contact
    // changes in place: every position is kept, the lowest answers.
    std::unordered_multimap<unsigned int, size_t> contacts;
    // One bit for each of the 65,536 ids: a big list uses thousands.
    std::bitset<0x10000> idUse;
    // How many items of each type are named in `named`: a big list has no
    // or few items of the privacy lists, whose names each buddy is looked
    // up in.
    std::unordered_map<uint16_t, size_t> namedTypes;
    // By position: the item was the first of its key in `named`.
    std::vector<bool> firstNamed;
    size_t count = 0;
};
