#pragma once
// The change documents that keep the meta-contact list on the storage server
// in step with the local one. A document is "<changes>", one or more change
// elements back to back, then "</changes>"; an element is "<change" with its
// attributes (` name="value"`) and "/>".
//
// Every text that goes into an attribute is escaped here, the account key
// ("protoname") included: names come from the user and from the networks, and
// one stray quote would spoil the whole document on the server. Characters
// that an XML document cannot hold at all (NUL and the other C0 controls but
// tab, line feed and carriage return, and U+FFFE/U+FFFF) are left out;
// tab, line feed and carriage return are written as character references so
// that the server's parser does not fold them into blanks.
//
// Positions of sub-contacts are given zero-based and written one-based.

#include "CYolArray.h"
#include "CYolString.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace ServerStoreChanges {

// One change as it was made: its kind, its numbers and the texts it names.
// The texts are shared with whoever holds them, not copied, and nothing is
// escaped or encoded here: a whole list signed on brings two changes for
// every contact, and their document is written only when it goes out (see
// Utf8Document), in one pass.
struct Change {
    enum class Kind : unsigned char {
        GroupAdded,
        GroupRenamed,
        GroupDeleted,
        MetaAdded,
        MetaRenamed,
        MetaMoved,
        MetaDeleted,
        SubAdded,
        SubMoved,
        SubDeleted,
    };

    Change(Kind kind, unsigned int metaId, unsigned int position, unsigned int newPosition, const CYolString& first,
           const CYolString& second, const CYolString& third)
        : kind(kind),
          metaId(metaId),
          position(position),
          newPosition(newPosition),
          first(first),
          second(second),
          third(third) {}

    // The changes, with the attributes each names; positions zero-based.
    static Change GroupAdded(const CYolString& groupName, const CYolString& afterGroup) {
        return {Kind::GroupAdded, 0, 0, 0, groupName, afterGroup, {}};
    }
    static Change GroupRenamed(const CYolString& oldName, const CYolString& newName) {
        return {Kind::GroupRenamed, 0, 0, 0, oldName, newName, {}};
    }
    static Change GroupDeleted(const CYolString& groupName) { return {Kind::GroupDeleted, 0, 0, 0, groupName, {}, {}}; }
    static Change MetaAdded(unsigned int metaId, const CYolString& metaGroup, const CYolString& metaName) {
        return {Kind::MetaAdded, metaId, 0, 0, metaGroup, metaName, {}};
    }
    static Change MetaRenamed(unsigned int metaId, const CYolString& newName) {
        return {Kind::MetaRenamed, metaId, 0, 0, newName, {}, {}};
    }
    static Change MetaMoved(unsigned int metaId, const CYolString& newGroupName) {
        return {Kind::MetaMoved, metaId, 0, 0, newGroupName, {}, {}};
    }
    static Change MetaDeleted(unsigned int metaId) { return {Kind::MetaDeleted, metaId, 0, 0, {}, {}, {}}; }
    static Change SubAdded(unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                           const CYolString& subName, const CYolString& protoName) {
        return {Kind::SubAdded, metaId, subPosition, 0, metaGroup, subName, protoName};
    }
    static Change SubMoved(unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                           const CYolString& subName, const CYolString& protoName) {
        return {Kind::SubMoved, metaId, subPosition, newPosition, subName, protoName, {}};
    }
    static Change SubDeleted(unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                             const CYolString& protoName) {
        return {Kind::SubDeleted, metaId, subPosition, 0, subName, protoName, {}};
    }

    Kind kind;
    unsigned int metaId;
    unsigned int position;
    unsigned int newPosition;
    // The texts in the order the element writes them.
    CYolString first;
    CYolString second;
    CYolString third;
};

// The element of one change as a text of its own.
CYolString Text(const Change& change);

// The text forms of the changes' elements.
CYolString GroupAdded(const CYolString& groupName, const CYolString& afterGroup);
CYolString GroupRenamed(const CYolString& oldName, const CYolString& newName);
CYolString GroupDeleted(const CYolString& groupName);
CYolString MetaAdded(unsigned int metaId, const CYolString& metaGroup, const CYolString& metaName);
CYolString MetaRenamed(unsigned int metaId, const CYolString& newName);
CYolString MetaMoved(unsigned int metaId, const CYolString& newGroupName);
CYolString MetaDeleted(unsigned int metaId);
CYolString SubAdded(unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                    const CYolString& subName, const CYolString& protoName);
CYolString SubMoved(unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                    const CYolString& subName, const CYolString& protoName);
CYolString SubDeleted(unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                      const CYolString& protoName);

// One element wrapped as a document of its own.
CYolString Document(const CYolString& element);
// The elements in order as one document; empty when there are none.
CYolString Document(const CYolArray<CYolString>& elements);

// Changes in the order they were made. Kept in blocks: a change once
// recorded is never moved, however many follow it. Each block holds as many
// changes as all the blocks before it (up to a cap of 65,536), so that a
// whole list signed on, two changes for every contact, takes a handful of
// allocations rather than one for every dozen changes.
class Changes {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Change;
        using difference_type = std::ptrdiff_t;
        using pointer = const Change*;
        using reference = const Change&;

        const_iterator() = default;
        reference operator*() const { return (*blocks)[block][index]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++index == (*blocks)[block].size()) {
                ++block;
                index = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& other) const { return block == other.block && index == other.index; }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        friend class Changes;
        const_iterator(const std::vector<std::vector<Change>>* blocks, size_t block)
            : blocks(blocks), block(block) {}
        const std::vector<std::vector<Change>>* blocks = nullptr;
        size_t block = 0;
        size_t index = 0;
    };

    Changes() = default;
    Changes(const Changes&) = default;
    Changes& operator=(const Changes&) = default;
    // The changes moved from are left empty.
    Changes(Changes&& other) noexcept : blocks(std::move(other.blocks)), count(std::exchange(other.count, 0)) {
        other.blocks.clear();
    }
    Changes& operator=(Changes&& other) noexcept {
        if (this != &other) {
            blocks = std::move(other.blocks);
            count = std::exchange(other.count, 0);
            other.blocks.clear();
        }
        return *this;
    }
    Changes(std::initializer_list<Change> changes) {
        for (const Change& change : changes)
            push_back(change);
    }

    template <typename... Args>
    Change& emplace_back(Args&&... args) {
        if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
            blocks.emplace_back();
            blocks.back().reserve(std::min(std::max(count, kFirstBlock), kLargestBlock));
        }
        Change& added = blocks.back().emplace_back(std::forward<Args>(args)...);
        ++count;
        return added;
    }
    void push_back(const Change& change) { emplace_back(change); }
    void push_back(Change&& change) { emplace_back(std::move(change)); }

    // The other's changes after these, in their order; the other is left
    // empty.
    void splice_back(Changes&& other) {
        if (other.count == 0)
            return;
        if (count == 0) {
            *this = std::move(other);
        } else {
            for (auto& block : other.blocks)
                blocks.push_back(std::move(block));
            count += other.count;
        }
        other.clear();
    }

    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    void clear() {
        blocks.clear();
        count = 0;
    }

    // Blocks are never empty: the end is past the last one.
    const_iterator begin() const { return const_iterator(&blocks, 0); }
    const_iterator end() const { return const_iterator(&blocks, blocks.size()); }

private:
    static constexpr size_t kFirstBlock = 16;
    static constexpr size_t kLargestBlock = size_t{1} << 16;
    std::vector<std::vector<Change>> blocks;
    size_t count = 0;
};

// The document of the changes in order, written in UTF-8: the UTF-8 bytes of
// Document for their elements; no bytes when there are no changes.
std::vector<unsigned char> Utf8Document(const Changes& changes);

// The attribute-value form of a text: escaped as described above.
CYolString EscapeAttribute(const CYolString& text);

}  // namespace ServerStoreChanges
