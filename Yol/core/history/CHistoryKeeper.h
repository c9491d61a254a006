#pragma once
// CHistoryKeeper: a message is in its history file before anybody is told
// of it. Right after it hands a message over, the account tells its network
// that the message arrived (an MRIM receipt, an XMPP receipt, the deletion
// of stored messages), and the network then forgets it: written any later,
// a kill or a power cut in between would lose it. So the contact list keeps
// each message here on the delivering account's queue thread, and the
// windows, which hear of it afterwards, do not write it again. A message of
// the user is kept as the contact list hands it to its account, before the
// contact can answer it, so that the file holds the two in the order they
// happened.
//
// Keep writes the record (a write that fails is known at once: NotKept) but
// leaves the disk to a syncer thread of the keeper, which syncs the notes
// and then every file written since its last pass, one sync for however
// many messages came meanwhile. What an account says after a keep waits
// until the sync that covers it (WhenSynced): the network hears a message
// arrived only once its record is on disk, and the thread that reads the
// network never waits for the disk. A sync that fails is told to the user
// as a write that failed, and its waiters hear it did not go. The syncer
// finishes its pass before the keeper goes, or before Attach returns.
//
// A network that delivers a message again when a crash fell between the
// keeping and the telling names it (MessageInfo::redelivery): where it was
// kept is noted before it is written (CHistoryNotes), and a message of a
// name noted whose record is where the note says is not kept again; the
// account tells its network all the same. Once it told, the account says
// Forget. A message that cannot be written is shown all the same, but the
// account must not tell its network it arrived; the user hears once that
// messages are not being kept, and again only after a file that could not
// be written was written once more: on a full disk a file may still take a
// few records into a block it holds while the others take none.
//
// What could not be written waits here, in the order it came, and the next
// keep first writes what waits, so that once there is room the history
// holds it in its place: many networks never deliver a message again (one
// that came live, the user's own, an XMPP server's stored ones), and one
// that does must not be shown twice. A message of a contact whose earlier
// ones still wait is not written ahead of them: it waits behind them. A
// message delivered again under the name of one that waits was shown
// already: it is kept silently (KeptBefore) once what waits is written, and
// while it cannot be, it is neither shown again nor told to its network.
// Room may come back with nothing more arriving, so what waits is also tried
// kRetryMs after a write failed, again after each try that fails, and once
// more as the keeper goes or leaves its history (Attach); what still cannot
// be written then is lost with the program.
//
// Between the keep and the windows hearing of the message, its record is on
// its way: a chat that opens and loads its history meanwhile passes over it
// (PassOver), and shows the message once, when it comes. The windows say
// Arrived for every message they hear of, and the contact list for one that
// will never reach them.
//
// Any thread. Keeps on several accounts' threads run side by side (appends
// to one file wait for each other in the file's lock); Attach waits for the
// keeps in progress. The records on their way have a lock of their own, held
// only around their table and never while calling out.

#include "CHistoryController.h"
#include "CHistoryNotes.h"
#include "CYolRetry.h"
#include "CYolString.h"
#include "ProtocolRecords.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class CHistoryKeeper {
public:
    // What puts a file's appended records on disk (CHistoryFile::Sync).
    using FileSync = std::function<bool(const CYolString& path)>;
    // How long after a write failed what waits is tried again, on CYolClock.
    static constexpr uint64_t kRetryMs = 15000;
    explicit CHistoryKeeper(FileSync sync = CHistoryFile::Sync);
    ~CHistoryKeeper();
    CHistoryKeeper(const CHistoryKeeper&) = delete;
    CHistoryKeeper& operator=(const CHistoryKeeper&) = delete;

    // The history appended to, and its notes read; null keeps nothing.
    // Returns once no keep uses the one before, which may then go.
    void Attach(const CHistoryController* history);

    // A message of a kind the chats keep, from the contact, appended as an
    // incoming one with its time, when history is kept for the contact:
    // Kept, KeptBefore for one the history holds already, NotKept when it
    // could not be written; `shownBefore` (when given) is set when the
    // message, not kept, was shown already and waits to be written.
    Protocols::Delivery Keep(unsigned int contactId, const Protocols::MessageInfo& message,
                             bool* shownBefore = nullptr);
    // The contact's network will not deliver the message of that name again.
    void Forget(unsigned int contactId, const CYolString& redelivery);
    // The windows have the message now, or it will never reach them; `sent`
    // for a message of the user.
    void Arrived(unsigned int contactId, unsigned int messageId, bool sent = false);
    // A message the user sends to the contact, appended as an outgoing one
    // with its time, on its way to the windows until they say Arrived.
    void KeepSent(unsigned int contactId, const Protocols::MessageInfo& message);

    // Has `then` told, on the syncer's thread, whether everything kept so
    // far reached the disk; false, and `then` is dropped, when all of it is
    // there already.
    using Synced = std::function<void(bool onDisk)>;
    bool WhenSynced(Synced then);
    // Waits until everything kept so far is on disk (or its sync failed).
    void Flush();

    // Whether a message kept in that record has not arrived yet.
    bool OnItsWay(const CYolString& path, uint32_t number) const;
    // OnItsWay for the history loaders; valid while the keeper is.
    CHistoryController::PassOver PassOver() const;

    // The kinds a chat shows as lines and its history keeps: what the
    // contact wrote, now or while the user was away; not notices nor
    // authorization requests.
    static bool Keeps(Protocols::MessageKind kind);

private:
    // Appends the message in the direction, when a history is attached
    // (the caller holds `attached`): the file's result.
    int Append(unsigned int contactId, unsigned char direction, const Protocols::MessageInfo& message,
               const CHistoryController::Placing& placing, bool sent);
    // Writes what waits and then the message, or leaves it waiting behind
    // its contact's earlier ones (see the class comment).
    Protocols::Delivery Place(unsigned int contactId, unsigned char direction, const Protocols::MessageInfo& message,
                              const CHistoryController::Placing& placing, bool* shownBefore);
    // Writes what waits, oldest first, up to the first that cannot be
    // written (under unkeptLock): true when one written was the contact's
    // of the name `redelivery`.
    bool WriteWaiting(unsigned int contactId, const CYolString& redelivery);
    // Writes what waits when anything does (the caller holds `attached`),
    // and has it tried again later while some of it cannot be written.
    void WriteWaitingNow();
    // Notes where a message its network may deliver again under `name` goes.
    CHistoryController::Placing NoteUnder(const std::string& name);
    // Notes the record on its way, and its file as one to sync.
    void Written(unsigned int contactId, unsigned int messageId, bool sent, const CYolString& path, uint32_t number);
    // The file (UTF-8) was written to and is owed a sync.
    void Owed(const std::string& file);
    // Whether the append to the contact's file went; the user hears once of
    // those that did not.
    bool Told(unsigned int contactId, int rc, int error);

    struct Record {
        unsigned int contactId;
        unsigned int messageId;
        bool sent;
        std::string path; // UTF-8: no string buffer shared between threads
        uint32_t number;
    };

    mutable std::shared_mutex attached; // shared by keeps, exclusive by Attach
    const CHistoryController* history = nullptr;
    CHistoryNotes notes;
    // Whether the user was told that messages are not being kept, and the
    // files (UTF-8) that could not be written since.
    std::mutex toldLock;
    bool notKeptTold = false;
    std::set<std::string> notWritten;
    struct Waiting {
        unsigned int contactId;
        unsigned char direction;
        Protocols::MessageInfo message;
    };
    // Held while what waits is written, so that two keeps never write it
    // side by side, out of order.
    std::mutex unkeptLock;
    std::vector<Waiting> unkept; // oldest first
    // Read without the lock: most keeps find nothing waiting.
    std::atomic<bool> anyUnkept{false};
    mutable std::mutex tableLock;
    std::vector<Record> onItsWay; // oldest first; only those not arrived

    // The syncer: one pass puts on disk what was written up to `written`.
    void Sync();
    // One pass over what is owed; false when any of it failed, errno saying why.
    bool Pass(const std::set<std::string>& files, bool notesOwed, std::set<std::string>& failed);
    FileSync fileSync;
    std::mutex syncLock;
    std::condition_variable syncWake;  // something is owed, or the keeper goes
    std::condition_variable syncDone;  // a pass ended
    uint64_t written = 0;              // keeps that wrote, counted
    uint64_t synced = 0;               // of those, the ones a pass ended for
    std::set<std::string> unsynced;    // files (UTF-8) written since the last pass began
    bool notesUnsynced = false;
    bool stopping = false;
    std::deque<std::pair<uint64_t, Synced>> waiters;  // by the count they wait for
    std::thread syncer;  // started once all the above are
    CYolRetry retry{kRetryMs, [this] {
                        std::shared_lock<std::shared_mutex> hold(attached);
                        WriteWaitingNow();
                    }};
};
