#pragma once
// CL::CUnreadMessages: the chat messages that arrived and were not read
// yet, kept in a small file of the data folder ("unread.yol") so that they
// show as unread after the next start however the program ended: a kill, a
// power cut or a quit. A message is written there as it arrives, on the
// delivering account's thread, right after its history (before the account
// tells its network that it arrived), and leaves the file when the user
// reads it: the chat shows it, or its notification is answered.
//
// The file, little-endian: "YolUnread" and a version byte (1), then one
// record per message, oldest first: the contact's list key (GetItemKey:
// account text, "|", login) as a 16-bit count of UTF-16 units and the
// units, the message's kind (8 bits), flags (32 bits, signed), time (Unix
// seconds, 32 bits) and text (a 32-bit count of UTF-16 units and the
// units). At most kMaxMessages records and kMaxFileBytes bytes: the oldest
// go first (they stay in the history). It is written whole, through a
// temporary copy that is flushed and renamed (CYolFile::WriteWholeFile),
// owner-only, since it holds what contacts wrote. Read at start through a
// bounded reader: a record that runs past the end, or a file of something
// else, gives the whole records before it.
//
// Threads: Arrived on the accounts' threads, the rest on the UI thread; one
// lock guards the table and the file's writes, so the file always follows
// the table in the order of the changes.

#include "CYolString.h"
#include "ProtocolRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace CL {

class CUnreadMessages {
public:
    static constexpr size_t kMaxMessages = 1000;
    static constexpr size_t kMaxFileBytes = 1024 * 1024;
    static constexpr int kMaxKeyUnits = 1024;
    // A longer text is kept cut to this (the history keeps it whole).
    static constexpr int kMaxTextUnits = 32768;

    // A message of the file: its contact's list key and the message (its
    // kind, flags, time and text).
    struct Stored {
        CYolString key;
        Protocols::MessageInfo message;
    };
    // Told when the file cannot be written: its path and why (the system's
    // text of the error). Any thread.
    using FailureTeller = std::function<void(const CYolString& path, const CYolString& why)>;

    // The file's bytes for `messages`, oldest first; those that would pass
    // the limits are left out, oldest first.
    static std::vector<unsigned char> Pack(const std::vector<Stored>& messages);
    // The whole records of `bytes`, oldest first; nothing for bytes that are
    // not such a file.
    static std::vector<Stored> Parse(const unsigned char* bytes, size_t size);

    // Keeps the table in the file at `path`, reading what it holds, or keeps
    // nothing (an empty path). Tells `failure` of a write that failed, once
    // until one succeeds again.
    void Open(const CYolString& path, FailureTeller failure);
    // A file is kept: Arrived keeps nothing before Open.
    bool Opened() const;

    // A chat message (CHistoryKeeper::Keeps) from the listed contact of that
    // key came: unread from now on, and in the file when this returns.
    void Arrived(unsigned int contactId, const CYolString& key, const Protocols::MessageInfo& message);
    // The windows show the message, as unread.
    void Shown(unsigned int contactId, unsigned int messageId);
    // The user read the contacts' messages the windows show: one (its id)
    // or all of them (messageId -1).
    void Read(const std::vector<unsigned int>& contacts, unsigned int messageId);
    // What the file held when it was opened, to show again: each message
    // given its contact (`find` of its key; 0 drops it: the contact has left
    // the list) and an id of its own, and counted as shown.
    std::vector<Protocols::MessageInfo> Restore(const std::function<unsigned int(const CYolString& key)>& find);

    // How many messages are not read yet.
    size_t Count() const;

private:
    struct Entry {
        Stored stored;
        bool shown = false;
    };
    // Writes the table to the file; under `lock`.
    void Write();

    mutable std::mutex lock;
    CYolString path;
    FailureTeller failure;
    bool failureTold = false;
    std::vector<Entry> entries;
};

}  // namespace CL
