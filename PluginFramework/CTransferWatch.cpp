#include "CTransferWatch.h"

#include "CTransferFile.h"

#include <algorithm>

namespace {

constexpr unsigned int kProgress = 1;
constexpr unsigned int kFirstEnd = 2;

bool Names(const Protocols::FTProgress& report, unsigned int contact, const CYolString& fileName) {
    return report.contactId == contact && report.fileName == fileName;
}

// Ticks wrap: how long ago `since` was, by unsigned difference.
uint32_t Elapsed(uint32_t since, uint32_t now) { return now - since; }

}  // namespace

std::vector<CTransferWatch::Entry>::iterator CTransferWatch::Find(unsigned int contact, const CYolString& fileName) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry& entry) { return Names(entry.last, contact, fileName); });
}

void CTransferWatch::Note(const Protocols::FTProgress& report, uint32_t now) {
    const auto it = Find(report.contactId, report.fileName);
    if (report.state >= kFirstEnd) {
        if (it != entries.end())
            entries.erase(it);
        return;
    }
    if (report.state != kProgress)
        return;
    if (it != entries.end())
        *it = Entry{report, now};
    else
        entries.push_back(Entry{report, now});
}

void CTransferWatch::Forget(unsigned int contact, const CYolString& fileName) {
    const auto it = Find(contact, fileName);
    if (it != entries.end())
        entries.erase(it);
}

std::vector<Protocols::FTProgress> CTransferWatch::TakeSilent(uint32_t now) {
    std::vector<Protocols::FTProgress> silent;
    std::erase_if(entries, [&](const Entry& entry) {
        if (Elapsed(entry.since, now) < kSilenceMs)
            return false;
        silent.push_back(entry.last);
        return true;
    });
    return silent;
}

uint32_t CTransferWatch::NextDue(uint32_t now) const {
    if (entries.empty())
        return 0;
    uint32_t next = kSilenceMs;
    for (const Entry& entry : entries)
        next = std::min(next, kSilenceMs - std::min(Elapsed(entry.since, now), kSilenceMs));
    // A timer of 0 would never fire: one already due is due at once.
    return std::max<uint32_t>(next, 1);
}

const Protocols::FTProgress* CTransferWatch::Running(unsigned int contact, const CYolString& path) const {
    const CYolString name = TransferBaseName(path);
    for (const Entry& entry : entries)
        if (entry.last.contactId == contact && entry.last.outgoing != 0 &&
            (entry.last.fileName == path || (!name.IsEmpty() && entry.last.fileName == name)))
            return &entry.last;
    return nullptr;
}
