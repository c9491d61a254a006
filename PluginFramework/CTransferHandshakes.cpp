/*
 * Keeps one entry per socket still in its handshake, stamped with the tick since which it has been
 * silent. Connecting starts the wait. Connected restarts it, but only for a socket not yet
 * connected. Heard restarts it for each byte a connected far end sends, and End drops the entry.
 * TakeSilence and NextSilence do the timing against kTimeoutMs.
 */
#include "CTransferHandshakes.h"

#include "TransferSilence.h"

#include <algorithm>

void CTransferHandshakes::Connecting(int socket, uint32_t now) {
    // The old entry is dropped first, so a reused socket number keeps a single entry.
    End(socket);
    entries.push_back(Entry{Silent{socket, false}, now});
}

void CTransferHandshakes::Connected(int socket, uint32_t now) {
    // Only a connection still waiting for its far end: one that answered
    // already is not timed again.
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [socket](const Entry& entry) { return entry.connection.socket == socket; });
    if (it != entries.end() && !it->connection.connected)
        *it = Entry{Silent{socket, true}, now};
}

void CTransferHandshakes::Heard(int socket, uint32_t now) {
    for (Entry& entry : entries)
        if (entry.connection.socket == socket && entry.connection.connected)
            entry.since = now;
}

void CTransferHandshakes::End(int socket) {
    std::erase_if(entries, [socket](const Entry& entry) { return entry.connection.socket == socket; });
}

std::vector<CTransferHandshakes::Silent> CTransferHandshakes::TakeSilent(uint32_t now) {
    std::vector<Silent> silent;
    TakeSilence(entries, kTimeoutMs, now, [&](const Entry& entry) { silent.push_back(entry.connection); });
    return silent;
}

uint32_t CTransferHandshakes::NextDue(uint32_t now) const { return NextSilence(entries, kTimeoutMs, now); }
