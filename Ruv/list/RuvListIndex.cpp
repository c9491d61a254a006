#include "RuvListIndex.h"

#include "RuvServerList.h"
#include "RuvText.h"

#include <algorithm>

namespace {

template <typename Map, typename Key>
size_t FirstOf(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found != map.end() ? found->second : RuvListIndex::kNone;
}

}  // namespace

std::u16string RuvListIndex::NameKey(uint16_t type, const CYolString& name) {
    return static_cast<char16_t>(type) + RuvText::NameKey(name);
}

void RuvListIndex::Clear() {
    named.clear();
    groups.clear();
    ids.clear();
    contacts.clear();
    idUse.reset();
    namedTypes.clear();
    firstNamed.clear();
    count = 0;
}

void RuvListIndex::Reserve(size_t items) {
    named.reserve(items);
    ids.reserve(items);
    contacts.reserve(items);
    firstNamed.reserve(items);
}

void RuvListIndex::Add(const CRuvListItem& item, size_t position) {
    // Earlier positions keep their keys: the first item of a key answers.
    const bool first = named.emplace(NameKey(item.type, item.name), position).second;
    if (first)
        ++namedTypes[item.type];
    if (firstNamed.size() <= position)
        firstNamed.resize(position + 1);
    firstNamed[position] = first;
    ids.emplace(IdsKey(item.type, item.groupId, item.itemId), position);
    idUse.set(item.itemId);
    if (item.type == RuvItemType::Group) {
        groups.emplace(item.groupId, position);
        idUse.set(item.groupId);
    }
    if (item.contactId != 0)
        contacts.emplace(item.contactId, position);
    count = position + 1;
}

void RuvListIndex::ContactChanged(size_t position, unsigned int from, unsigned int to) {
    if (from == to)
        return;
    if (from != 0) {
        auto [first, last] = contacts.equal_range(from);
        for (auto it = first; it != last; ++it) {
            if (it->second == position) {
                contacts.erase(it);
                break;
            }
        }
    }
    if (to != 0)
        contacts.emplace(to, position);
}

size_t RuvListIndex::Named(uint16_t type, const CYolString& name) const {
    return FirstOf(named, NameKey(type, name));
}

void RuvListIndex::NamedAs(const CYolString& name, const uint16_t* types, size_t* out, size_t count) const {
    std::u16string key;
    for (size_t i = 0; i < count; ++i) {
        out[i] = kNone;
        if (namedTypes.count(types[i]) == 0)
            continue;
        if (key.empty())
            key = NameKey(types[i], name);
        key[0] = static_cast<char16_t>(types[i]);
        out[i] = FirstOf(named, key);
    }
}

size_t RuvListIndex::Group(uint16_t groupId) const { return FirstOf(groups, groupId); }

size_t RuvListIndex::WithIds(uint16_t type, uint16_t groupId, uint16_t itemId) const {
    return FirstOf(ids, IdsKey(type, groupId, itemId));
}

size_t RuvListIndex::OfContact(unsigned int contactId) const {
    size_t first = kNone;
    auto [from, to] = contacts.equal_range(contactId);
    for (auto it = from; it != to; ++it)
        first = std::min(first, it->second);
    return first;
}
