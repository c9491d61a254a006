#pragma once
// CL::CLoginIndex: a map from an account's number and a login to a value,
// for the model's index of meta contacts' sub-contacts. The entries stand in
// one open-addressed table (linear probing, each entry with its key's hash
// beside it), so adding an entry costs no heap block of its own and a
// look-up reads one run of neighbouring entries. The table is never walked.
//
// Values must be default-constructible and movable; any change invalidates
// the addresses of values. Not guarded; the model's lock covers it.

#include "CLargeAllocator.h"
#include "CYolString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace CL {

template <typename V>
class CLoginIndex {
public:
    size_t Count() const { return live; }

    V* Find(unsigned int account, const CYolString& login) {
        if (live == 0)
            return nullptr;
        const uint64_t hash = Hash(account, login);
        for (size_t at = Home(hash);; at = Next(at)) {
            Slot& slot = slots[at];
            if (!slot.used)
                return nullptr;
            if (slot.hash == hash && slot.account == account && slot.login == login)
                return &slot.value;
        }
    }

    // The value of that key, a default one added when missing.
    V& operator()(unsigned int account, const CYolString& login) {
        // Room is checked inline: a table reserved ahead grows no further.
        if ((live + 1) * 2 > slots.size())
            Reserve(live + 1);
        const uint64_t hash = Hash(account, login);
        size_t at = Home(hash);
        for (; slots[at].used; at = Next(at)) {
            Slot& slot = slots[at];
            if (slot.hash == hash && slot.account == account && slot.login == login)
                return slot.value;
        }
        Slot& slot = slots[at];
        slot.used = true;
        slot.hash = hash;
        slot.account = account;
        slot.login = login;
        ++live;
        return slot.value;
    }

    // Removes the entry of that key, if there is one.
    void Erase(unsigned int account, const CYolString& login) {
        if (live == 0)
            return;
        const uint64_t hash = Hash(account, login);
        size_t hole = Home(hash);
        for (;; hole = Next(hole)) {
            const Slot& slot = slots[hole];
            if (!slot.used)
                return;
            if (slot.hash == hash && slot.account == account && slot.login == login)
                break;
        }
        // Later entries of the run that may stand in the hole move back
        // into it, so that no look-up stops short of them.
        for (size_t at = Next(hole); slots[at].used; at = Next(at)) {
            const size_t home = Home(slots[at].hash);
            const bool movable = hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
            if (movable) {
                slots[hole] = std::move(slots[at]);
                hole = at;
            }
        }
        slots[hole] = Slot{};
        --live;
    }

    // Room for n entries without growing again.
    void Reserve(size_t n) {
        // At most half full: runs stay short.
        size_t wanted = slots.empty() ? 16 : slots.size();
        while (wanted < n * 2)
            wanted *= 2;
        if (wanted == slots.size())
            return;
        decltype(slots) old(wanted);
        old.swap(slots);
        for (Slot& slot : old) {
            if (!slot.used)
                continue;
            size_t at = Home(slot.hash);
            while (slots[at].used)
                at = Next(at);
            slots[at] = std::move(slot);
        }
    }

    void Clear() {
        slots.clear();
        live = 0;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        unsigned int account = 0;
        bool used = false;
        CYolString login;
        V value{};
    };

    static uint64_t Hash(unsigned int account, const CYolString& login) {
        const uint64_t hash = std::hash<std::u16string_view>()(
            std::u16string_view(login.c_str(), static_cast<size_t>(login.Length())));
        return hash ^ (account * 0x9e3779b97f4a7c15ull);
    }
    // The table's size is a power of two; the high bits of a multiplied
    // hash pick the place.
    size_t Home(uint64_t hash) const { return static_cast<size_t>((hash * 0x9e3779b97f4a7c15ull) >> 32) & (slots.size() - 1); }
    size_t Next(size_t at) const { return (at + 1) & (slots.size() - 1); }

    // A list of thousands makes a table of megabytes: in huge pages.
    std::vector<Slot, CLargeAllocator<Slot>> slots;
    size_t live = 0;
};

}  // namespace CL
