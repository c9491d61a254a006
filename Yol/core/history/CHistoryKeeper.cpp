/*
 * Keeps chat messages in their contacts' history files and leaves the disk syncing to a thread of
 * its own. A keep or a sent message goes through Place, which first writes what waits in the
 * unkept queue, then appends through the attached controller. The append's callbacks count the
 * file as owed and list the record as on its way until Arrived. The syncer (Sync) wakes when the
 * written count passes the synced count, syncs notes and files outside syncLock, then raises
 * synced and calls the waiters queued by WhenSynced. Keeps read the attached history under a
 * shared lock, and Attach swaps it under an exclusive one after flushing the syncer.
 */
#include "CHistoryKeeper.h"

#include "CYolTime.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

namespace {

// Keeps is true only for these two kinds; Keep returns Kept for any other kind without writing.
constexpr Protocols::MessageKind kKeptKinds[] = {Protocols::MessageKind::Text, Protocols::MessageKind::Offline};

// TLV 3 of a message's record: the direction, then the two bytes every
// message is written with.
constexpr unsigned char kIncoming = 0;
constexpr unsigned char kOutgoing = 1;
constexpr unsigned char kSecondByte = 0;
constexpr unsigned char kThirdByte = 1;

uint32_t UnixTime(const CYolTime& time) {
    CYolTime copy = time;
    return copy.GetUnixTime();
}

}  // namespace

bool CHistoryKeeper::Keeps(Protocols::MessageKind kind) {
    return std::find(std::begin(kKeptKinds), std::end(kKeptKinds), kind) != std::end(kKeptKinds);
}

// Members are built in declaration order, so fileSync, the locks and the counters exist before the
// syncer thread starts running Sync.
CHistoryKeeper::CHistoryKeeper(FileSync sync) : fileSync(std::move(sync)), syncer([this] { Sync(); }) {}

CHistoryKeeper::~CHistoryKeeper() {
    retry.Stop();
    {
        std::shared_lock<std::shared_mutex> hold(attached);
        WriteWaitingNow();
    }
    {
        std::lock_guard<std::mutex> hold(syncLock);
        // Setting stopping does not end Sync while written is ahead of synced, so the join also
        // waits for the pass over what WriteWaitingNow just wrote.
        stopping = true;
    }
    syncWake.notify_all();
    syncer.join();
}

void CHistoryKeeper::Attach(const CHistoryController* controller) {
    // Exclusive: waits until no keep holds the shared lock, so none uses the old history while it
    // changes.
    std::unique_lock<std::shared_mutex> hold(attached);
    // What waits belongs to the history that goes: its last chance.
    if (controller != history)
        WriteWaitingNow();
    // The syncer is done with the notes and the history before they change.
    Flush();
    // Only a different history drops the queue; attaching the same controller again keeps it.
    if (controller != history) {
        std::lock_guard<std::mutex> queue(unkeptLock);
        unkept.clear();
        anyUnkept = false;
    }
    {
        // Sync reads history under syncLock, so the swap takes that lock too.
        std::lock_guard<std::mutex> pass(syncLock);
        history = controller;
    }
    notes.Open(controller != nullptr ? controller->HistoryFolder() : CYolString());
}

bool CHistoryKeeper::WhenSynced(Synced then) {
    std::lock_guard<std::mutex> hold(syncLock);
    if (synced == written)
        return false;
    // Tagged with the current count. With written 5 and synced 3, it is called when synced reaches
    // 5, not after a pass that ended at 4.
    waiters.emplace_back(written, std::move(then));
    return true;
}

void CHistoryKeeper::Flush() {
    std::unique_lock<std::mutex> hold(syncLock);
    const uint64_t owed = written;
    // Waits for the count taken now, so later keeps do not lengthen the wait; a failed pass also
    // raises synced, so this returns then too.
    syncDone.wait(hold, [&] { return synced >= owed; });
}

void CHistoryKeeper::Sync() {
    std::unique_lock<std::mutex> hold(syncLock);
    for (;;) {
        syncWake.wait(hold, [this] { return stopping || synced != written; });
        // With stopping set, this returns only once nothing is owed; an owed pass still runs
        // first.
        if (synced == written)
            return;
        // Anything written while the disk works raises written past upTo and causes another pass.
        const uint64_t upTo = written;
        const std::set<std::string> files = std::move(unsynced);
        unsynced.clear();
        const bool notesOwed = std::exchange(notesUnsynced, false);
        const CHistoryController* told = history;
        hold.unlock();
        std::set<std::string> failed;
        const bool onDisk = Pass(files, notesOwed, failed);
        const int error = errno;
        // With no history attached nobody can be told; the waiters still hear onDisk false.
        if (!onDisk && told != nullptr) {
            std::lock_guard<std::mutex> tell(toldLock);
            // A later successful append to one of these files lets Told reset the notice.
            notWritten.insert(failed.begin(), failed.end());
            if (!notKeptTold) {
                notKeptTold = true;
                told->TellNotKept(error);
            }
        }
        hold.lock();
        // Raised even after a failure, so the waiters are answered with false rather than kept
        // waiting.
        synced = upTo;
        std::vector<Synced> due;
        while (!waiters.empty() && waiters.front().first <= upTo) {
            due.push_back(std::move(waiters.front().second));
            waiters.pop_front();
        }
        // Waiters run without syncLock, so they may call WhenSynced or keep again; syncDone comes
        // after them, so Flush returns only once they have heard.
        hold.unlock();
        for (const Synced& then : due)
            then(onDisk);
        syncDone.notify_all();
        hold.lock();
    }
}

bool CHistoryKeeper::Pass(const std::set<std::string>& files, bool notesOwed, std::set<std::string>& failed) {
    // A note on disk before its record: a power cut may leave a note whose
    // record is not there, which proves nothing, never a record noted
    // nowhere that the network delivers again.
    int error = 0;
    // A failure does not stop the pass: every file is still synced, and errno ends up as the last
    // error seen.
    if (notesOwed && !notes.Sync())
        error = errno;
    for (const std::string& file : files)
        if (!fileSync(CYolString::FromUtf8(file))) {
            error = errno;
            failed.insert(file);
        }
    errno = error;
    return error == 0;
}

// history is not checked here: Keep and KeepSent reach this only after finding it non-null under
// the shared lock.
int CHistoryKeeper::Append(unsigned int contactId, unsigned char direction, const Protocols::MessageInfo& message,
                           const CHistoryController::Placing& placing, bool sent) {
    // Noted while the file is held, so that no chat loading it reads the
    // record without knowing it is on its way.
    return history->AppendHistoryMessage(
        contactId, kThirdByte, direction, kSecondByte, UnixTime(message.time), message.text,
        [&](const CYolString& path, uint32_t number) { Written(contactId, message.messageId, sent, path, number); },
        placing, false);
}

void CHistoryKeeper::Written(unsigned int contactId, unsigned int messageId, bool sent, const CYolString& path,
                             uint32_t number) {
    std::string file = path.ToUtf8();
    // Owed's syncLock is released before tableLock is taken, so the two are never held together
    // here.
    Owed(file);
    std::lock_guard<std::mutex> table(tableLock);
    onItsWay.push_back({contactId, messageId, sent, std::move(file), number});
}

void CHistoryKeeper::Owed(const std::string& file) {
    {
        std::lock_guard<std::mutex> pass(syncLock);
        unsynced.insert(file);
        ++written;
    }
    syncWake.notify_one();
}

bool CHistoryKeeper::Told(unsigned int contactId, int rc, int error) {
    std::lock_guard<std::mutex> hold(toldLock);
    if (rc == CHistoryFile::Ok) {
        // A success on a file that failed resets the notice and forgets every failed file, so the
        // next failure anywhere is told again.
        if (notKeptTold && notWritten.erase(history->HistoryFilePath(contactId).ToUtf8()) != 0) {
            notKeptTold = false;
            notWritten.clear();
        }
        return true;
    }
    notWritten.insert(history->HistoryFilePath(contactId).ToUtf8());
    if (!notKeptTold) {
        notKeptTold = true;
        history->TellNotKept(error);
    }
    return false;
}

CHistoryController::Placing CHistoryKeeper::NoteUnder(const std::string& name) {
    // An empty name means the message has no redelivery name: no note is taken.
    if (name.empty())
        return {};
    return [this, name](const CYolString& path, int64_t offset, const std::vector<unsigned char>& record) {
        // Owed once written: a pass that began before missed it.
        if (!notes.NoteKept(CHistoryNotes::NameOf(path, name), offset, record, false))
            return false;
        std::lock_guard<std::mutex> pass(syncLock);
        notesUnsynced = true;
        return true;
    };
}

Protocols::Delivery CHistoryKeeper::Keep(unsigned int contactId, const Protocols::MessageInfo& message,
                                         bool* shownBefore) {
    if (!Keeps(message.kind))
        return Protocols::Delivery::Kept;
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history == nullptr)
        return Protocols::Delivery::Kept;
    const std::string name = message.redelivery.ToUtf8();
    if (!name.empty()) {
        const CYolString path = history->HistoryFilePath(contactId);
        if (notes.Kept(path, CHistoryNotes::NameOf(path, name)))
            return Protocols::Delivery::KeptBefore;
    }
    return Place(contactId, kIncoming, message, NoteUnder(name), shownBefore);
}

Protocols::Delivery CHistoryKeeper::Place(unsigned int contactId, unsigned char direction,
                                          const Protocols::MessageInfo& message,
                                          const CHistoryController::Placing& placing, bool* shownBefore) {
    // Without anything waiting, no unkeptLock is taken.
    if (anyUnkept.load()) {
        std::lock_guard<std::mutex> queue(unkeptLock);
        // If one of the messages just written was this one by its redelivery name, it is in the
        // file and was shown: KeptBefore.
        if (WriteWaiting(contactId, message.redelivery))
            return Protocols::Delivery::KeptBefore;
        const auto ofContact = [&](const Waiting& waiting) { return waiting.contactId == contactId; };
        // Something of this contact still waits, so this message goes behind it to keep the
        // contact's order.
        if (std::any_of(unkept.begin(), unkept.end(), ofContact)) {
            // A redelivery of a message still waiting is not queued twice; shownBefore tells the
            // caller it was shown.
            const bool again = !message.redelivery.IsEmpty() &&
                               std::any_of(unkept.begin(), unkept.end(), [&](const Waiting& waiting) {
                                   return ofContact(waiting) && waiting.message.redelivery == message.redelivery;
                               });
            if (again) {
                if (shownBefore != nullptr)
                    *shownBefore = true;
            } else {
                unkept.push_back({contactId, direction, message});
            }
            return Protocols::Delivery::NotKept;
        }
    }
    const int rc = Append(contactId, direction, message, placing, direction == kOutgoing);
    if (Told(contactId, rc, errno))
        return Protocols::Delivery::Kept;
    {
        std::lock_guard<std::mutex> queue(unkeptLock);
        // The first failure starts the queue, and the retry is scheduled for later.
        unkept.push_back({contactId, direction, message});
        anyUnkept = true;
    }
    retry.Later();
    return Protocols::Delivery::NotKept;
}

void CHistoryKeeper::WriteWaitingNow() {
    if (history == nullptr || !anyUnkept.load())
        return;
    std::lock_guard<std::mutex> queue(unkeptLock);
    // Contact 0 and an empty name leave WriteWaiting's answer false; only the writing matters
    // here.
    WriteWaiting(0, CYolString());
    if (!unkept.empty())
        retry.Later();
}

// The windows have these already: their records are not on their way.
bool CHistoryKeeper::WriteWaiting(unsigned int contactId, const CYolString& redelivery) {
    bool again = false;
    size_t written = 0;
    for (; written < unkept.size(); ++written) {
        const Waiting& waiting = unkept[written];
        const int rc = history->AppendHistoryMessage(
            waiting.contactId, kThirdByte, waiting.direction, kSecondByte, UnixTime(waiting.message.time),
            waiting.message.text, [this](const CYolString& path, uint32_t) { Owed(path.ToUtf8()); },
            NoteUnder(waiting.message.redelivery.ToUtf8()), false);
        // Stops at the first failure of any contact. With A1, B1, A2 and B1 failing, A1 is written
        // and B1 and A2 stay.
        if (!Told(waiting.contactId, rc, errno))
            break;
        again = again || (waiting.contactId == contactId && !redelivery.IsEmpty() &&
                          waiting.message.redelivery == redelivery);
    }
    unkept.erase(unkept.begin(), unkept.begin() + static_cast<std::ptrdiff_t>(written));
    // Kept in step with the queue so that the check in Place, made without the lock, sees it.
    anyUnkept = !unkept.empty();
    return again;
}

void CHistoryKeeper::Forget(unsigned int contactId, const CYolString& redelivery) {
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history != nullptr && !redelivery.IsEmpty())
        notes.Forget(CHistoryNotes::NameOf(history->HistoryFilePath(contactId), redelivery.ToUtf8()));
}

void CHistoryKeeper::KeepSent(unsigned int contactId, const Protocols::MessageInfo& message) {
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history != nullptr)
        Place(contactId, kOutgoing, message, {}, nullptr);
}

void CHistoryKeeper::Arrived(unsigned int contactId, unsigned int messageId, bool sent) {
    std::lock_guard<std::mutex> table(tableLock);
    // Only the oldest matching record goes; the same message id arriving twice needs two Arrived
    // calls.
    auto it = std::find_if(onItsWay.begin(), onItsWay.end(), [&](const Record& record) {
        return record.contactId == contactId && record.messageId == messageId && record.sent == sent;
    });
    if (it != onItsWay.end())
        onItsWay.erase(it);
}

bool CHistoryKeeper::OnItsWay(const CYolString& path, uint32_t number) const {
    const std::string file = path.ToUtf8();
    std::lock_guard<std::mutex> table(tableLock);
    // Matched by file and record number, the pair a loader has while it reads.
    return std::any_of(onItsWay.begin(), onItsWay.end(),
                       [&](const Record& record) { return record.number == number && record.path == file; });
}

CHistoryController::PassOver CHistoryKeeper::PassOver() const {
    return [this](const CYolString& path, uint32_t number) { return OnItsWay(path, number); };
}
