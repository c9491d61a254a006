/*
 * Keeps the positions of the list table's items under three kinds of key, each in its own
 * open-addressed, linear-probing Slots table: a type and name, the three ids of an item, and a
 * contact. A slot holds only a hash and a position, plus, for names, where the key's text lies in
 * the shared `names` buffer, so that two names with one hash can still be told apart. Add must be
 * given ascending positions, and it also fills the group map, the used-id bits and the first-named
 * marks. Look-ups build the name's key in `scratch` and walk the probe run of its hash.
 */
#include "RuvListIndex.h"

#include "RuvServerList.h"
#include "RuvText.h"

#include <algorithm>

namespace {

// A one-to-one mix of the 64 bits: equal hashes are equal keys, and the
// low bits the slots are picked by depend on every bit of the key.
uint64_t Mixed(uint64_t key) {
    key ^= key >> 30;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 27;
    key *= 0x94D049BB133111EBull;
    return key ^ (key >> 31);
}

uint64_t IdsHash(uint16_t type, uint16_t groupId, uint16_t itemId) {
    // Type, group id and item id fill bits 32–47, 16–31 and 0–15, so type 1, group 2, item 3 gives
    // 0x000100020003; distinct triples make distinct hashes, and the ids table treats equal hashes
    // as equal keys.
    return Mixed(static_cast<uint64_t>(type) << 32 | static_cast<uint64_t>(groupId) << 16 | itemId);
}

// Several items may share a contact, so this hash goes through Insert, not InsertNew.
uint64_t ContactHash(unsigned int contactId) { return Mixed(contactId); }

// FNV-1a over the units of a name's key (its type first).
uint64_t HashOf(std::u16string_view key) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char16_t unit : key)
        hash = (hash ^ unit) * 0x100000001B3ull;
    return hash;
}

// A table of `keys` keys stays at most three quarters full.
size_t CapacityFor(size_t keys) {
    size_t capacity = 16;
    // The result is always a power of two, which the probe mask needs; for 13 keys, 12 < 13
    // doubles 16 to 32, then 24 ≥ 13 stops.
    while (capacity / 4 * 3 < keys)
        capacity *= 2;
    return capacity;
}

}  // namespace

void RuvListIndex::Slots::Clear() {
    // The capacity stays; every slot goes back to free.
    std::fill(slots.begin(), slots.end(), Slot{});
    live = taken = 0;
}

void RuvListIndex::Slots::Reserve(size_t keys) {
    if (CapacityFor(keys) > slots.size())
        Rehash(CapacityFor(keys));
}

void RuvListIndex::Slots::Rehash(size_t capacity) {
    // Starts from an all-free vector and puts back only the live keys, so removal marks vanish.
    std::vector<Slot> old(capacity);
    old.swap(slots);
    live = taken = 0;
    for (const Slot& slot : old)
        if (slot.position < kGone)
            Insert(slot);
}

void RuvListIndex::Slots::Insert(const Slot& slot) {
    // `taken` counts removal marks too, so marks also force a rehash; the new size is for twice
    // the live keys, which leaves room to grow.
    if (slots.empty() || (taken + 1) > slots.size() / 4 * 3)
        Rehash(CapacityFor(2 * (live + 1)));
    const size_t mask = slots.size() - 1;
    size_t at = slot.hash & mask;
    // There is no duplicate check here: the first free slot or removal mark takes the key.
    while (slots[at].position < kGone)
        at = (at + 1) & mask;
    taken += slots[at].position == kFree;
    ++live;
    slots[at] = slot;
}

template <typename Same>
bool RuvListIndex::Slots::InsertNew(const Slot& slot, Same&& same) {
    if (slots.empty() || (taken + 1) > slots.size() / 4 * 3)
        Rehash(CapacityFor(2 * (live + 1)));
    const size_t mask = slots.size() - 1;
    size_t place = kNone;
    size_t at = slot.hash & mask;
    // The walk goes on to a free slot because an equal key may lie past a removal mark; the first
    // mark seen is kept for reuse.
    for (; slots[at].position != kFree; at = (at + 1) & mask) {
        if (slots[at].position == kGone) {
            if (place == kNone)
                place = at;
        } else if (slots[at].hash == slot.hash && same(slots[at])) {
            return false;
        }
    }
    // Only a slot that was free raises `taken`; a reused mark was already counted.
    if (place == kNone) {
        place = at;
        ++taken;
    }
    ++live;
    slots[place] = slot;
    return true;
}

template <typename Visit>
void RuvListIndex::Slots::Each(uint64_t hash, Visit&& visit) const {
    if (slots.empty())
        return;
    const size_t mask = slots.size() - 1;
    // Load stays at most three quarters, so a free slot always ends the walk.
    for (size_t at = hash & mask; slots[at].position != kFree; at = (at + 1) & mask)
        if (slots[at].position != kGone && slots[at].hash == hash && !visit(slots[at]))
            return;
}

template <typename Match>
void RuvListIndex::Slots::Remove(uint64_t hash, Match&& match) {
    if (slots.empty())
        return;
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask; slots[at].position != kFree; at = (at + 1) & mask) {
        if (slots[at].position != kGone && slots[at].hash == hash && match(slots[at])) {
            // The slot becomes a mark, not free, so keys further along the same run stay
            // reachable.
            slots[at].position = kGone;
            --live;
            return;
        }
    }
}

void RuvListIndex::Clear() {
    named.Clear();
    names.clear();
    groups.clear();
    ids.Clear();
    contacts.Clear();
    idUse.reset();
    namedTypes.reset();
    firstNamed.clear();
    count = 0;
}

void RuvListIndex::Reserve(size_t items) {
    named.Reserve(items);
    ids.Reserve(items);
    contacts.Reserve(items);
    firstNamed.reserve(items);
}

uint64_t RuvListIndex::KeyOf(uint16_t type, const CYolString& name) const {
    // The type goes first, so one name under two types makes two keys.
    scratch.assign(1, static_cast<char16_t>(type));
    RuvText::AppendNameKey(name, scratch);
    return ScratchHash();
}

uint64_t RuvListIndex::ScratchHash() const { return HashOf(scratch); }

size_t RuvListIndex::FindNamed(uint64_t hash) const {
    size_t found = kNone;
    named.Each(hash, [&](const Slot& slot) {
        // A slot of equal hash but different text is a collision; the walk continues.
        if (std::u16string_view(names).substr(slot.from, slot.length) != scratch)
            return true;
        found = slot.position;
        return false;
    });
    return found;
}

void RuvListIndex::Add(const CRuvListItem& item, size_t position) {
    const auto at = static_cast<uint32_t>(position);
    // Earlier positions keep their keys: the first item of a key answers.
    // Each key is looked for and added in the same walk of its slots. The
    // key is written straight after the kept ones and taken back when an
    // earlier item has it.
    const size_t from = names.size();
    names.push_back(static_cast<char16_t>(item.type));
    RuvText::AppendNameKey(item.name, names);
    const std::u16string_view key = std::u16string_view(names).substr(from);
    const uint64_t hash = HashOf(key);
    const bool first = named.InsertNew(
        {hash, static_cast<uint32_t>(from), static_cast<uint32_t>(key.size()), at},
        [&](const Slot& slot) { return std::u16string_view(names).substr(slot.from, slot.length) == key; });
    if (first)
        namedTypes.set(item.type);
    else
        names.resize(from);
    // Positions come in ascending order: the mark goes at the end.
    if (firstNamed.size() < position)
        firstNamed.resize(position);
    firstNamed.push_back(first);
    // Equal hashes are equal ids.
    ids.InsertNew({IdsHash(item.type, item.groupId, item.itemId), 0, 0, at}, [](const Slot&) { return true; });
    idUse.set(item.itemId);
    if (item.type == RuvItemType::Group) {
        // emplace leaves an earlier group of that id in place.
        groups.emplace(item.groupId, position);
        idUse.set(item.groupId);
    }
    if (item.contactId != 0)
        contacts.Insert({ContactHash(item.contactId), 0, 0, at});
    count = position + 1;
}

void RuvListIndex::ContactChanged(size_t position, unsigned int from, unsigned int to) {
    if (from == to)
        return;
    if (from != 0)
        contacts.Remove(ContactHash(from), [&](const Slot& slot) { return slot.position == position; });
    if (to != 0)
        contacts.Insert({ContactHash(to), 0, 0, static_cast<uint32_t>(position)});
}

size_t RuvListIndex::Named(uint16_t type, const CYolString& name) const { return FindNamed(KeyOf(type, name)); }

void RuvListIndex::NamedAs(const CYolString& name, const uint16_t* types, size_t* out, size_t count) const {
    bool keyed = false;
    for (size_t i = 0; i < count; ++i) {
        out[i] = kNone;
        // A type with no named item is skipped without building the key.
        if (!namedTypes.test(types[i]))
            continue;
        if (!keyed)
            KeyOf(types[i], name);
        keyed = true;
        // Only the leading type unit changes, and the hash is made again over the whole key.
        scratch[0] = static_cast<char16_t>(types[i]);
        out[i] = FindNamed(ScratchHash());
    }
}

size_t RuvListIndex::Group(uint16_t groupId) const {
    const auto found = groups.find(groupId);
    return found != groups.end() ? found->second : kNone;
}

size_t RuvListIndex::WithIds(uint16_t type, uint16_t groupId, uint16_t itemId) const {
    size_t found = kNone;
    ids.Each(IdsHash(type, groupId, itemId), [&](const Slot& slot) {
        found = slot.position;
        return false;
    });
    return found;
}

size_t RuvListIndex::OfContact(unsigned int contactId) const {
    size_t first = kNone;
    contacts.Each(ContactHash(contactId), [&](const Slot& slot) {
        // Contact slots are not kept in position order once ContactChanged has run, so every slot
        // is visited and the lowest position wins.
        first = std::min<size_t>(first, slot.position);
        return true;
    });
    return first;
}
