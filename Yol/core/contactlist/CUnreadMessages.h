#pragma once
// CL::CUnreadMessages: the chat messages that arrived and were not read
// yet, kept in a small file of the data folder ("unread.yol") so that they
// show as unread after the next start however the program ended: a kill, a
// power cut or a quit. A message joins the table as it arrives, on the
// delivering account's thread, right after its history, and leaves it when
// the user reads it: the chat shows it, or its notification is answered.
//
// The file follows the table on a writer thread of its own: messages that
// come within kCoalescing of each other make one write, so that a burst
// costs one write, not one each, and neither an account's thread nor the
// window's ever waits on the disk. The user's reads are written at once.
// An account tells its network that a message arrived only once its mark is
// written (WhenWritten), so a kill inside that window loses only marks of
// messages the network delivers again; Flush and the destructor write what
// is left.
//
// The file, little-endian: "YolUnread" and a version byte (2), then one
// section per contact with unread messages, those whose oldest unread came
// first first: the contact's list key (GetItemKey: account text, "|",
// login) as a 16-bit count of UTF-16 units and the units, how many of its
// messages are unread (32 bits, at least 1), how many of those the file
// keeps the text of (16 bits; the newest, at least 1) and those texts,
// oldest first, each its message's kind (8 bits), flags (32 bits, signed),
// time (Unix seconds, 32 bits) and text (a 32-bit count of UTF-16 units and
// the units). The bounds limit the texts, never which contacts are unread
// nor how many of their messages: every contact keeps its newest text (cut
// to kMaxShortUnits when it would pass kMaxTextBytes), and the other texts
// go in rounds, each contact's next newest in turn, while there are fewer
// than kMaxMessages and their records take at most kMaxTextBytes; so one
// contact's flood never pushes another's texts out. Texts left out stay in
// the history. Version 1 (the same records one per message, oldest first,
// with no section) is still read. Written whole, through a temporary copy
// that is flushed and renamed (CYolFile::WriteWholeFile), owner-only, since
// it holds what contacts wrote. Read at start through a bounded reader: a
// section or record that runs past the end or its bounds, or a file of
// something else, gives the whole sections (records) before it.
//
// Threads: Arrived and ArrivedAgain on the accounts' threads, WhenWritten's
// answer on the writer's, the rest on the UI thread; the
// lock guards the table only, and the writer holds it just to copy it.

#include "CYolString.h"
#include "ProtocolRecords.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace CL {

class CUnreadMessages {
public:
    // Texts in the file, and the bytes of their records.
    static constexpr size_t kMaxMessages = 1000;
    static constexpr size_t kMaxTextBytes = 1024 * 1024;
    // Contacts in the file: past it, those whose unread came first go.
    static constexpr size_t kMaxContacts = 1000;
    static constexpr int kMaxKeyUnits = 1024;
    // A longer text is kept cut to this (the history keeps it whole).
    static constexpr int kMaxTextUnits = 32768;
    // A contact's newest text that would pass kMaxTextBytes is cut to this.
    static constexpr int kMaxShortUnits = 256;
    static constexpr size_t kMaxFileBytes =
        10 + kMaxContacts * (8 + 2 * kMaxKeyUnits + 13 + 2 * kMaxShortUnits) + kMaxTextBytes + 13 + 2 * kMaxTextUnits;
    static constexpr std::chrono::milliseconds kCoalescing{100};

    // A text the file keeps: its message's kind, flags, time (Unix seconds)
    // and text.
    struct Text {
        Protocols::MessageKind kind = Protocols::MessageKind::Text;
        int32_t flags = -1;
        uint32_t time = 0;
        CYolString text;
    };
    // A contact's section: its list key, how many of its messages are
    // unread, and the newest of their texts, oldest first.
    struct Contact {
        CYolString key;
        uint32_t count = 0;
        std::vector<Text> texts;
    };
    // What a start shows again: the messages whose texts were kept, each
    // given its contact and an id of its own, a contact's together, oldest
    // first, the contacts in the order of their oldest; and, by
    // contact, how many older unread messages the history alone holds.
    struct Restored {
        std::vector<Protocols::MessageInfo> messages;
        std::map<unsigned int, unsigned int> earlier;
    };
    // Told when the file cannot be written: its path and why (the system's
    // text of the error). The writer's thread.
    using FailureTeller = std::function<void(const CYolString& path, const CYolString& why)>;

    CUnreadMessages() = default;
    CUnreadMessages(const CUnreadMessages&) = delete;
    CUnreadMessages& operator=(const CUnreadMessages&) = delete;
    // Writes what is left.
    ~CUnreadMessages();

    // The file's bytes for `contacts` (each with all its texts, or the
    // newest), within the bounds.
    static std::vector<unsigned char> Pack(const std::vector<Contact>& contacts);
    // The whole sections of `bytes`, each contact once; nothing for bytes
    // that are not such a file.
    static std::vector<Contact> Parse(const unsigned char* bytes, size_t size);

    // Keeps the table in the file at `path`, reading what it holds, or keeps
    // nothing (an empty path). Tells `failure` of a write that failed, once
    // until one succeeds again.
    void Open(const CYolString& path, FailureTeller failure);
    // A file is kept: Arrived keeps nothing before Open.
    bool Opened() const;
    // Returns once every change made before it is written (or failed to be).
    void Flush();
    // Every change is written (or failed to be): the writer has caught up.
    bool Written() const;
    // Has `then` called, on the writer's thread, once every change made
    // before it is written (or failed to be); false, and `then` is dropped,
    // when all of it is written already, or no file is kept.
    using WrittenThen = std::function<void()>;
    bool WhenWritten(WrittenThen then);

    // A chat message (CHistoryKeeper::Keeps) from the listed contact of that
    // key came: unread from now on, and in the file within kCoalescing.
    void Arrived(unsigned int contactId, const CYolString& key, const Protocols::MessageInfo& message);
    // A message its network delivered again, which the history kept in an
    // earlier run (KeptBefore): unread, as Arrived, unless the file held it
    // when it was opened (it is shown again from there, or was read). True
    // when it was marked.
    bool ArrivedAgain(unsigned int contactId, const CYolString& key, const Protocols::MessageInfo& message);
    // The windows show the message, as unread.
    void Shown(unsigned int contactId, unsigned int messageId);
    // The user read the contacts' messages the windows show: one (its id)
    // or all of them (messageId -1). The older ones the history alone holds
    // go with all of them, or with the last that could mark them.
    void Read(const std::vector<unsigned int>& contacts, unsigned int messageId);
    // What the file held when it was opened, to show again: each contact
    // given by `find` of its key (0 drops it: the contact has left the
    // list); its messages are counted as shown.
    Restored Restore(const std::function<unsigned int(const CYolString& key)>& find);

    // How many messages are not read yet.
    size_t Count() const;
    // How many of the contacts' unread messages the history alone holds:
    // older than those Restore gave.
    size_t Earlier(const std::vector<unsigned int>& contacts) const;

private:
    struct Entry {
        uint64_t change = 0;  // the change that brought it: the table's order
        std::u16string key;
        Protocols::MessageInfo message;
        uint32_t unixTime = 0;
        bool timed = false;  // unixTime is message.time's
        bool shown = false;
    };
    // A contact's unread messages whose texts only the history holds.
    struct Older {
        unsigned int contactId = 0;
        uint32_t count = 0;
    };

    // Under `lock`: a change to write; an urgent one is not held back for
    // a burst (the user's reads come one at a time).
    void Changed(bool urgently = false);
    void Close();
    void WriteLoop();
    // The file's sections for a copy of the table.
    static std::vector<Contact> SectionsOf(const std::vector<Entry>& entries,
                                           const std::map<std::u16string, Older>& earlier);
    void WriteFile(const std::vector<unsigned char>& bytes);

    mutable std::mutex lock;
    std::condition_variable wake;     // the writer: a change, a flush, the end
    std::condition_variable written;  // Flush: a write is done
    CYolString path;
    FailureTeller failure;
    bool failureTold = false;  // the writer's
    std::vector<Entry> entries;
    std::map<std::u16string, Older> earlier;
    // Every text the file held when it was opened: its key, time and text.
    std::set<std::tuple<std::u16string, uint32_t, std::u16string>> opened;
    uint64_t changes = 0;
    uint64_t writtenUpTo = 0;
    std::deque<std::pair<uint64_t, WrittenThen>> waiters;  // by the change they wait for
    bool urgent = false;
    bool stopping = false;
    std::thread writer;
};

}  // namespace CL
