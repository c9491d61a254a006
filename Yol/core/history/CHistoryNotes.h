#pragma once
// CHistoryNotes: what the history files cannot say of their records, kept
// beside them in the history folder ("Notes.yhn") for the history keeper.
//
// Which messages a network may deliver again are in a history file, and
// where. A network that forgets a message only once told it arrived (the
// deletion of stored messages, a receipt) delivers it again when a crash
// fell between the keeping and the telling, under the same name: a stored
// message's id, or what it carries. The note is on disk before the record
// is written, so a crash between the two leaves a note whose record is not
// where it says: that proves nothing, and the message is kept then.
//
// The file: "YHN" and version 1, then entries, each a kind byte, its
// fields, and the first four bytes of the SHA-1 of the kind and fields:
//   1 kept       name (20), offset (u64) and SHA-1 (20) of the record
//   2 forgotten  name (20)
// A name is the SHA-1 of the history file's name (the folder left out, so
// that a data folder moved keeps its notes), a 0 and the network's name of
// the message. Numbers are big-endian. Entries are appended; a kept note is
// synced before NoteKept returns, or by Sync when NoteKept is told to leave
// it (the record it notes must then not reach the disk first), a forgotten
// one is not (a power cut costs at most a note kept longer than needed). The loader stops at the first
// entry that does not check and the next append cuts it off. At most
// kMaxKept kept notes are held, the oldest going first, and a file that holds far more entries than that is
// written anew (a temporary copy renamed over it).
//
// Any thread: one lock, held around the tables and the file.

#include "CYolString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CHistoryNotes {
public:
    using Digest = std::array<unsigned char, 20>;
    // Where a kept message's record went.
    struct Place {
        int64_t offset = 0;
        Digest record{};
    };

    static constexpr size_t kMaxKept = 4096;
    static constexpr char kFileName[] = "Notes.yhn";

    // The notes in `folder` (ending in "/"), read at once; an empty folder
    // closes them and notes nothing from then on.
    void Open(const CYolString& folder);
    CHistoryNotes() = default;
    ~CHistoryNotes();
    CHistoryNotes(const CHistoryNotes&) = delete;
    CHistoryNotes& operator=(const CHistoryNotes&) = delete;

    // The name of the message the network names `name`, kept in the
    // history file at `path`.
    static Digest NameOf(const CYolString& path, std::string_view name);
    // Whether the message of that name is in the history file at `path`
    // where its note says.
    bool Kept(const CYolString& path, const Digest& name) const;
    // Notes that the record, about to be written at `offset`, keeps the
    // message of that name; true once the note is on disk, or only written
    // without `syncNow` (false, errno saying why, when it is not).
    bool NoteKept(const Digest& name, int64_t offset, const std::vector<unsigned char>& record,
                  bool syncNow = true);
    // Puts the notes written so far on disk; true when they are, or none
    // was written. The lock is not held while the disk works.
    bool Sync();
    // The network will not deliver the message again: a message of that
    // name is a new one from now on.
    void Forget(const Digest& name);

private:
    struct Entry;
    // Applies one entry read or written to the tables, the oldest notes
    // going beyond their bounds.
    void Apply(const Entry& entry);
    // Appends the entry to the file, synced when asked; false when it did
    // not reach the file.
    bool Append(const Entry& entry, bool sync);
    // Writes the file anew with what the tables hold.
    bool Rewrite();

    mutable std::mutex lock;
    std::string file;            // empty: closed
    // Open for appends once one came, and kept open: one copy of the
    // program writes the folder's notes.
    int fd = -1;
    void CloseFile();
    int64_t end = 0;             // just past the last entry that checked
    bool folderOwed = false;     // a new file's name is not synced yet
    size_t entries = 0;          // in the file
    uint64_t next = 0;           // age of the next note
    std::map<Digest, std::pair<uint64_t, Place>> kept;  // by name: age, place
    std::map<uint64_t, Digest> keptByAge;               // oldest first
};
