#pragma once
// RuvItemTable: the items of the account's server-side list in order, kept
// in blocks of many items each. A delivered list of thousands takes one
// heap block per kBlock items, not one per item or two (a deque's blocks
// hold 512 bytes); and an item stays where it is while the table grows, so
// a look-up's answer outlives the items added after it. Removing an item
// moves the later ones down one place, as a deque's erase does. Owned by
// the list table (CRuvServerList), on the account's queue thread.

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <typename Item>
class RuvItemTable {
    static constexpr size_t kBlock = 32;
    struct Block {
        alignas(Item) unsigned char bytes[kBlock][sizeof(Item)];
    };

    template <bool Const>
    class Iterator {
        using Table = std::conditional_t<Const, const RuvItemTable, RuvItemTable>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const Item*, Item*>;
        using reference = std::conditional_t<Const, const Item&, Item&>;

        Iterator() = default;
        Iterator(Table* table, size_t at) : table(table), at(at) {}
        operator Iterator<true>() const { return {table, at}; }

        reference operator*() const { return (*table)[at]; }
        pointer operator->() const { return &(*table)[at]; }
        reference operator[](difference_type n) const { return (*table)[at + n]; }
        Iterator& operator++() { ++at; return *this; }
        Iterator operator++(int) { Iterator was = *this; ++at; return was; }
        Iterator& operator--() { --at; return *this; }
        Iterator operator--(int) { Iterator was = *this; --at; return was; }
        Iterator& operator+=(difference_type n) { at += n; return *this; }
        Iterator& operator-=(difference_type n) { at -= n; return *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.at) - static_cast<difference_type>(b.at);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at == b.at; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at <=> b.at; }
        size_t Position() const { return at; }

    private:
        Table* table = nullptr;
        size_t at = 0;
    };

public:
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;
    using value_type = Item;

    RuvItemTable() = default;
    RuvItemTable(RuvItemTable&& other) noexcept
        : blocks(std::move(other.blocks)), count(std::exchange(other.count, 0)) {}
    RuvItemTable& operator=(RuvItemTable&& other) noexcept {
        if (this != &other) {
            clear();
            blocks = std::move(other.blocks);
            count = std::exchange(other.count, 0);
        }
        return *this;
    }
    RuvItemTable(const RuvItemTable&) = delete;
    RuvItemTable& operator=(const RuvItemTable&) = delete;
    ~RuvItemTable() { clear(); }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    Item& operator[](size_t at) { return *Slot(at); }
    const Item& operator[](size_t at) const { return *const_cast<RuvItemTable*>(this)->Slot(at); }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, count}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count}; }

    template <typename... Args>
    Item& emplace_back(Args&&... args) {
        // A block's bytes are left as they are: each item is made in place.
        if (count == blocks.size() * kBlock)
            blocks.push_back(std::unique_ptr<Block>(new Block));
        Item* made = new (Slot(count)) Item(std::forward<Args>(args)...);
        ++count;
        return *made;
    }

    // The later items move down one place; answers the item after the
    // removed one.
    iterator erase(const_iterator where) {
        const size_t at = where.Position();
        for (size_t i = at; i + 1 < count; ++i)
            (*this)[i] = std::move((*this)[i + 1]);
        Slot(--count)->~Item();
        return {this, at};
    }

    // The items go; the blocks stay for the next list.
    void clear() {
        while (count > 0)
            Slot(--count)->~Item();
    }

private:
    Item* Slot(size_t at) {
        return std::launder(reinterpret_cast<Item*>(blocks[at / kBlock]->bytes[at % kBlock]));
    }

    std::vector<std::unique_ptr<Block>> blocks;
    size_t count = 0;
};
