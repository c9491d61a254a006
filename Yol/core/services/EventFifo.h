#pragma once
// EventFifo: the first-in first-out store of an events queue, in blocks of
// kBlockSlots elements that it keeps for reuse. A queue filled on one thread
// and emptied on another then allocates only when it holds more than ever
// before, and frees nothing per event: a plain block list frees a block on
// the emptying thread every few events, each free taking the filling
// thread's heap lock. Up to kKeptBlocks emptied blocks are kept; a burst
// (a sign-on's list) gives the rest back as it drains, block by block, with
// nothing ever copied. Elements are plain records.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Services {

template <typename T>
class EventFifo {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the store keeps plain records");

public:
    static constexpr size_t kBlockSlots = 64;
    static constexpr size_t kKeptBlocks = 16;

    EventFifo() = default;
    ~EventFifo() {
        FreeChain(head);
        FreeChain(spare);
    }
    EventFifo(const EventFifo&) = delete;
    EventFifo& operator=(const EventFifo&) = delete;

    size_t Size() const { return count; }
    bool IsEmpty() const { return count == 0; }
    // Blocks held in all, in use or kept.
    size_t Blocks() const { return used + spares; }

    // Room for `more` elements beyond those held, so that that many pushes
    // cannot fail. Throws std::bad_alloc with the elements unchanged.
    void Reserve(size_t more) {
        const size_t room = tail == nullptr ? 0 : kBlockSlots - tailAt;
        if (more <= room)
            return;
        const size_t wanted = (more - room + kBlockSlots - 1) / kBlockSlots;
        while (spares < wanted) {
            Block* block = new Block;
            block->next = spare;
            spare = block;
            ++spares;
        }
    }
    // Throws std::bad_alloc with the elements unchanged.
    void PushBack(const T& value) {
        if (tail == nullptr || tailAt == kBlockSlots)
            AppendBlock();
        tail->slots[tailAt++] = value;
        ++count;
    }
    // Appends `n` elements, the i-th made by `make(i)`, a block at a time:
    // one check per block rather than per element. Throws std::bad_alloc
    // only when no room was reserved for them; what was appended by then
    // stays.
    template <typename Make>
    void PushBackEach(size_t n, Make&& make) {
        size_t i = 0;
        while (i < n) {
            if (tail == nullptr || tailAt == kBlockSlots)
                AppendBlock();
            size_t part = kBlockSlots - tailAt;
            if (part > n - i)
                part = n - i;
            T* slot = tail->slots + tailAt;
            for (size_t k = 0; k < part; ++k)
                slot[k] = make(i + k);
            tailAt += part;
            count += part;
            i += part;
        }
    }
    const T& Front() const { return head->slots[headAt]; }
    void PopFront() {
        ++headAt;
        if (--count == 0) {
            // The one block in use stays, ready for the next element.
            headAt = tailAt = 0;
            return;
        }
        if (headAt == kBlockSlots) {
            Block* done = head;
            head = head->next;
            headAt = 0;
            --used;
            KeepOrFree(done);
        }
    }
    // Calls `visit` with each element, oldest first.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        size_t at = headAt;
        size_t left = count;
        for (const Block* block = head; left > 0; block = block->next, at = 0)
            for (; at < kBlockSlots && left > 0; ++at, --left)
                visit(block->slots[at]);
    }

    void Swap(EventFifo& other) noexcept {
        std::swap(head, other.head);
        std::swap(tail, other.tail);
        std::swap(headAt, other.headAt);
        std::swap(tailAt, other.tailAt);
        std::swap(count, other.count);
        std::swap(used, other.used);
        std::swap(spare, other.spare);
        std::swap(spares, other.spares);
    }

private:
    struct Block {
        T slots[kBlockSlots];
        Block* next = nullptr;
    };

    Block* TakeBlock() {
        if (spare == nullptr)
            return new Block;
        Block* block = spare;
        spare = block->next;
        block->next = nullptr;
        --spares;
        return block;
    }
    // A block after the last one, to be filled from its start.
    void AppendBlock() {
        Block* block = TakeBlock();
        if (tail == nullptr)
            head = block;
        else
            tail->next = block;
        tail = block;
        tailAt = 0;
        ++used;
    }
    void KeepOrFree(Block* block) {
        if (spares >= kKeptBlocks) {
            delete block;
            return;
        }
        block->next = spare;
        spare = block;
        ++spares;
    }
    static void FreeChain(Block* block) {
        while (block != nullptr) {
            Block* next = block->next;
            delete block;
            block = next;
        }
    }

    Block* head = nullptr;  // oldest elements; null until the first push
    Block* tail = nullptr;
    size_t headAt = 0;  // the oldest element's place in `head`
    size_t tailAt = 0;  // the next free place in `tail`
    size_t count = 0;
    size_t used = 0;  // blocks from head to tail
    Block* spare = nullptr;
    size_t spares = 0;
};

} // namespace Services
