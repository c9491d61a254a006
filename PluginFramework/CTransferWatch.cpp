/*
 * Tracks transfers under way as a vector of entries, each holding the last progress report and the
 * tick it came at, matched by contact and file name. Note refreshes an entry on a progress state
 * and removes it on any state from kFirstEnd up. TakeSilent and NextDue pass the entries to the
 * TransferSilence.h helpers with kSilenceMs.
 */
#include "CTransferWatch.h"

#include "CTransferFile.h"
#include "TransferSilence.h"

#include <algorithm>

namespace {

constexpr unsigned int kProgress = 1;
constexpr unsigned int kFirstEnd = 2;

bool Names(const Protocols::FTProgress& report, unsigned int contact, const CYolString& fileName) {
    return report.contactId == contact && report.fileName == fileName;
}

}  // namespace

std::vector<CTransferWatch::Entry>::iterator CTransferWatch::Find(unsigned int contact, const CYolString& fileName) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry& entry) { return Names(entry.last, contact, fileName); });
}

void CTransferWatch::Note(const Protocols::FTProgress& report, uint32_t now) {
    const auto it = Find(report.contactId, report.fileName);
    // States 2 and above end a transfer. State 0 neither starts nor ends one, so the check below
    // drops it.
    if (report.state >= kFirstEnd) {
        if (it != entries.end())
            entries.erase(it);
        return;
    }
    if (report.state != kProgress)
        return;
    // Replacing the entry keeps one entry per contact and name and restarts its silence from now.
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
    // Each entry the helper reports is copied out as its last report.
    TakeSilence(entries, kSilenceMs, now, [&](const Entry& entry) { silent.push_back(entry.last); });
    return silent;
}

uint32_t CTransferWatch::NextDue(uint32_t now) const { return NextSilence(entries, kSilenceMs, now); }

const Protocols::FTProgress* CTransferWatch::Running(unsigned int contact, const CYolString& path) const {
    const CYolString name = TransferBaseName(path);
    for (const Entry& entry : entries)
        if (entry.last.contactId == contact && entry.last.outgoing != 0 &&
            (entry.last.fileName == path || (!name.IsEmpty() && entry.last.fileName == name)))
            return &entry.last;
    return nullptr;
}
