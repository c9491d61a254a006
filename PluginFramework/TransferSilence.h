#pragma once
// How the transfer slots time silence, for whole transfers (CTransferWatch)
// and for the handshakes of their connections (CTransferHandshakes): each
// entry keeps the tick count since which it has been silent, on the clock's
// 32-bit tick counts, which wrap.

#include <algorithm>
#include <cstdint>

// How long ago `since` was, by unsigned difference across the wrap.
inline uint32_t TicksSince(uint32_t since, uint32_t now) { return now - since; }

// Milliseconds until the first of `entries` has been silent for `limit`; 0
// when there is none.
template <typename Entries>
uint32_t NextSilence(const Entries& entries, uint32_t limit, uint32_t now) {
    if (entries.empty())
        return 0;
    uint32_t next = limit;
    for (const auto& entry : entries)
        next = std::min(next, limit - std::min(TicksSince(entry.since, now), limit));
    // A timer of 0 would never fire: one already due is due at once.
    return std::max<uint32_t>(next, 1);
}

// Takes the entries silent for `limit` at `now` out of `entries`, handing
// each to `take` on its way out.
template <typename Entries, typename Take>
void TakeSilence(Entries& entries, uint32_t limit, uint32_t now, Take take) {
    std::erase_if(entries, [&](const auto& entry) {
        if (TicksSince(entry.since, now) < limit)
            return false;
        take(entry);
        return true;
    });
}
