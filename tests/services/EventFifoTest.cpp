#include "EventFifo.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using Services::EventFifo;

namespace {

std::vector<int> Contents(const EventFifo<int>& fifo) {
    std::vector<int> out;
    fifo.ForEach([&out](int value) { out.push_back(value); });
    return out;
}

// The store against a plain deque through uneven rounds of pushes and pops
// that cross block ends and run it empty: the same elements in the same
// order at every step, whether a round's elements are pushed one by one or
// appended as a run.
TEST(EventFifo, KeepsOrderAcrossBlocksAndEmptyings) {
    EventFifo<int> fifo;
    std::deque<int> model;
    int next = 0;
    for (int round = 0; round < 300; ++round) {
        const int pushes = (round * 37) % 150;
        const int pops = (round * 29) % 160;
        if (round % 4 == 0)
            fifo.Reserve(static_cast<size_t>(pushes));
        if (round % 3 == 1) {
            const int first = next;
            fifo.PushBackEach(static_cast<size_t>(pushes), [first](size_t i) { return first + static_cast<int>(i); });
            for (int i = 0; i < pushes; ++i)
                model.push_back(next++);
        } else {
            for (int i = 0; i < pushes; ++i) {
                fifo.PushBack(next);
                model.push_back(next++);
            }
        }
        for (int i = 0; i < pops && !model.empty(); ++i) {
            ASSERT_EQ(fifo.Front(), model.front());
            fifo.PopFront();
            model.pop_front();
        }
        ASSERT_EQ(fifo.Size(), model.size());
        ASSERT_EQ(Contents(fifo), std::vector<int>(model.begin(), model.end())) << "round " << round;
    }
}

// A steady queue reuses its blocks; a burst's blocks beyond the kept ones
// are given back as it drains.
TEST(EventFifo, ReusesItsBlocksAndGivesBackABurstsRest) {
    using Fifo = EventFifo<int>;
    Fifo fifo;
    for (int i = 0; i < 1000; ++i) {
        fifo.PushBack(i);
        fifo.PopFront();
    }
    EXPECT_EQ(fifo.Blocks(), 1u);

    const int burst = static_cast<int>(Fifo::kBlockSlots * (Fifo::kKeptBlocks + 40));
    for (int i = 0; i < burst; ++i)
        fifo.PushBack(i);
    EXPECT_GE(fifo.Blocks(), Fifo::kKeptBlocks + 40);
    while (!fifo.IsEmpty())
        fifo.PopFront();
    EXPECT_LE(fifo.Blocks(), Fifo::kKeptBlocks + 1);
}

// Room reserved for a run is taken from kept blocks; the elements held do
// not move.
TEST(EventFifo, ReservedRoomServesTheRunAndSwapTradesContents) {
    EventFifo<int> fifo;
    fifo.PushBack(7);
    fifo.Reserve(500);
    const size_t blocks = fifo.Blocks();
    for (int i = 0; i < 500; ++i)
        fifo.PushBack(i);
    EXPECT_EQ(fifo.Blocks(), blocks);
    EXPECT_EQ(fifo.Front(), 7);

    EventFifo<int> other;
    other.Swap(fifo);
    EXPECT_TRUE(fifo.IsEmpty());
    EXPECT_EQ(other.Size(), 501u);
    EXPECT_EQ(Contents(other).back(), 499);
}

} // namespace
