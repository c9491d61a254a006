#pragma once
// CTransferWatch: the file transfers of an account that are under way, each
// by the last report the program had of it, and since when nothing moved.
// A transfer is under way from its first progress report (an offer we sent
// that waits for the peer's answer, or the first bytes either way) to a
// report that ends it; a transfer that stays silent for kSilenceMs is
// handed out to be ended, so that no transfer waits for an answer that never
// comes. An offer we received is not watched: it waits for our user.
// Transfers are named as the program names them: contact and file name.
//
// Plain bookkeeping on the clock's tick counts; the transfer slots keep it
// on the account's queue thread.

#include "ProtocolRecords.h"

#include <cstdint>
#include <vector>

class CTransferWatch {
public:
    // Two minutes, as long as an XMPP account waits for any answer.
    static constexpr uint32_t kSilenceMs = 120000;

    // A report on its way to the program: progress (re)starts the wait of
    // its transfer, an end forgets it.
    void Note(const Protocols::FTProgress& report, uint32_t now);
    // The user stopped the transfer.
    void Forget(unsigned int contact, const CYolString& fileName);
    // The last reports of the transfers silent for kSilenceMs at `now`,
    // taken out of the watch.
    std::vector<Protocols::FTProgress> TakeSilent(uint32_t now);
    // Milliseconds until the next transfer may fall silent; 0 when none is
    // watched.
    uint32_t NextDue(uint32_t now) const;
    // The last report of a transfer of `path` to `contact` under way, named
    // by that path or, by networks that name a file by its name alone, by
    // its name; null when there is none.
    const Protocols::FTProgress* Running(unsigned int contact, const CYolString& path) const;
    bool Empty() const { return entries.empty(); }

private:
    struct Entry {
        Protocols::FTProgress last;
        uint32_t since = 0;
    };
    std::vector<Entry>::iterator Find(unsigned int contact, const CYolString& fileName);

    std::vector<Entry> entries;
};
