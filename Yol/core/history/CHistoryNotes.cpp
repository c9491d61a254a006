/*
 * Keeps notes that map a name digest to the offset and SHA-1 of a history record, and stores them
 * as an append-only log of checksummed entries. Open replays the log through Entry::Read and Apply
 * into kept and keptByAge. NoteKept and Forget first append an entry through Append and only then
 * apply it to the tables, all under the one mutex. Kept finds a note under the lock, then rereads
 * the record outside it and compares digests. end marks the byte after the last valid entry, so
 * the next append cuts off whatever follows it, and entries counts log entries so NoteKept can
 * compact the log with Rewrite.
 */
#include "CHistoryNotes.h"

#include "CHistoryFile.h"
#include "CSHA1.h"
#include "CYolFile.h"
#include "CYolFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first four bytes of the file; Open ignores a file that does not start with them, and a fresh
// Append writes them at offset 0.
constexpr unsigned char kMagic[] = {'Y', 'H', 'N', 1};
// Only the first 4 of the 20 SHA-1 bytes follow each entry, which is enough to reject a torn or
// garbled tail.
constexpr size_t kCheckBytes = 4;
enum Kind : unsigned char { KeptKind = 1, ForgottenKind = 2 };
constexpr size_t kDigestBytes = CSHA1::DigestLength;
// The fields of each kind, after the kind byte.
constexpr size_t FieldBytes(unsigned char kind) {
    // A kept entry has 20+8+20 = 48 bytes of fields and a forgotten one has 20; any other kind
    // byte gives 0, which Entry::Read treats as unreadable, so the load stops there.
    return kind == KeptKind ? kDigestBytes + 8 + kDigestBytes : kind == ForgottenKind ? kDigestBytes : 0;
}
// A file this long holds far more than the tables ever do: it is not ours.
constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;
// Entries a file may hold beyond twice what is live before it is written
// anew: a small file is never worth it.
constexpr size_t kSlack = 1024;

CHistoryNotes::Digest Sha1(const unsigned char* data, size_t size) {
    CHistoryNotes::Digest digest;
    CSHA1::Hash(data, static_cast<unsigned int>(size), digest.data());
    return digest;
}

// Returns the part after the last '/', or the whole string when there is none: "a/b/c" gives "c".
std::string FileName(const CYolString& path) {
    const std::string whole = path.ToUtf8();
    const size_t slash = whole.rfind('/');
    return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

// Writes big-endian: 0x0102 goes out as six zero bytes and then 01 02, and Get64 reads it back the
// same way.
void Put64(std::vector<unsigned char>& out, uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

uint64_t Get64(const unsigned char* p) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | p[i];
    return value;
}

}  // namespace

// One log entry in memory; for a forgotten entry, place is neither written nor read.
struct CHistoryNotes::Entry {
    unsigned char kind = 0;
    Digest name{};
    Place place;

    // Serializes the kind, the name, then for kept entries the offset and record digest, then the
    // check: 53 bytes for kept (1+48+4) and 25 for forgotten (1+20+4).
    std::vector<unsigned char> Bytes() const {
        std::vector<unsigned char> out{kind};
        out.insert(out.end(), name.begin(), name.end());
        if (kind == KeptKind) {
            Put64(out, static_cast<uint64_t>(place.offset));
            out.insert(out.end(), place.record.begin(), place.record.end());
        }
        const Digest check = Sha1(out.data(), out.size());
        out.insert(out.end(), check.begin(), check.begin() + kCheckBytes);
        return out;
    }

    // Reads the entry at `p`; its size, or 0 when it is cut short or does
    // not check.
    size_t Read(const unsigned char* p, size_t left) {
        // An unknown kind, or too few bytes left for the whole entry including its check, counts
        // as cut short.
        if (left < 1 || FieldBytes(p[0]) == 0 || left < 1 + FieldBytes(p[0]) + kCheckBytes)
            return 0;
        const size_t fields = 1 + FieldBytes(p[0]);
        const Digest check = Sha1(p, fields);
        // The check covers the kind and all fields, so a changed byte anywhere in them rejects the
        // entry; fields are copied into this object only after it passes.
        if (!std::equal(check.begin(), check.begin() + kCheckBytes, p + fields))
            return 0;
        kind = p[0];
        std::copy(p + 1, p + 1 + kDigestBytes, name.begin());
        const unsigned char* rest = p + 1 + kDigestBytes;
        if (kind == KeptKind) {
            place.offset = static_cast<int64_t>(Get64(rest));
            std::copy(rest + 8, rest + 8 + kDigestBytes, place.record.begin());
        }
        return fields + kCheckBytes;
    }
};

// Hashes the file name, a 0 byte, then the network's name; because the folder is dropped, the same
// file name in another folder gives the same digest.
CHistoryNotes::Digest CHistoryNotes::NameOf(const CYolString& path, std::string_view name) {
    std::string whole = FileName(path);
    whole.push_back('\0');
    whole.append(name);
    return Sha1(reinterpret_cast<const unsigned char*>(whole.data()), whole.size());
}

CHistoryNotes::~CHistoryNotes() { CloseFile(); }

void CHistoryNotes::CloseFile() {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Clears the tables and counters before reading, so a missing or foreign file leaves no notes and
// end 0, and the first Append then writes from offset 0; next is not reset, so ages keep rising
// across opens.
void CHistoryNotes::Open(const CYolString& folder) {
    std::lock_guard<std::mutex> hold(lock);
    CloseFile();
    kept.clear();
    keptByAge.clear();
    entries = 0;
    end = 0;
    file.clear();
    if (folder.IsEmpty())
        return;
    file = (folder + CYolString::FromUtf8(kFileName)).ToUtf8();
    const CYolString path = CYolString::FromUtf8(file);
    CYolFile::RemoveStaleCopies(path);
    std::vector<unsigned char> bytes;
    if (CYolFile::ReadWhole(path, bytes, kMaxFileBytes) != CYolFile::Opened || bytes.size() < sizeof kMagic ||
        !std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin()))
        return;
    size_t at = sizeof kMagic;
    // One Entry is reused: Read overwrites kind and name every time, but place only for kept
    // entries, which are the only ones whose place Apply uses.
    for (Entry entry; at < bytes.size();) {
        const size_t used = entry.Read(bytes.data() + at, bytes.size() - at);
        if (used == 0)
            break;
        Apply(entry);
        at += used;
        ++entries;
    }
    // Any bytes after the last entry that checked are cut off by the next Append's ftruncate.
    end = static_cast<int64_t>(at);
}

namespace {

// Sets the note of `key` in a table and its index by age; none when `value`
// is empty.
template <typename Key, typename Value>
void Set(std::map<Key, std::pair<uint64_t, Value>>& table, std::map<uint64_t, Key>& byAge, const Key& key,
         const std::optional<std::pair<uint64_t, Value>>& value) {
    // An existing note is removed from both maps first, so noting a name again gives it a new age
    // and makes it the newest.
    if (const auto found = table.find(key); found != table.end()) {
        byAge.erase(found->second.first);
        table.erase(found);
    }
    if (value) {
        table.emplace(key, *value);
        byAge.emplace(value->first, key);
    }
}

// Drops the lowest ages first until at most `most` remain; byAge is keyed by age, so begin() is
// the oldest.
template <typename Key, typename Value>
void Bound(std::map<Key, std::pair<uint64_t, Value>>& table, std::map<uint64_t, Key>& byAge, size_t most) {
    while (table.size() > most) {
        table.erase(byAge.begin()->second);
        byAge.erase(byAge.begin());
    }
}

}  // namespace

// Each kept entry takes age next++, so replaying the log in order restores the same age order; a
// forgotten entry removes the name from both maps.
void CHistoryNotes::Apply(const Entry& entry) {
    switch (entry.kind) {
        case KeptKind:
            Set(kept, keptByAge, entry.name, std::optional(std::pair(next++, entry.place)));
            break;
        case ForgottenKind:
            Set(kept, keptByAge, entry.name, std::optional<std::pair<uint64_t, Place>>());
            break;
        default:
            break;
    }
    // With kMaxKept at 4096, the 4097th kept note evicts the oldest one.
    Bound(kept, keptByAge, kMaxKept);
}

bool CHistoryNotes::Append(const Entry& entry, bool sync) {
    // No folder is open: the call fails with ENOENT and writes nothing.
    if (file.empty()) {
        errno = ENOENT;
        return false;
    }
    // After a failed write that could not be cut off again, nothing past
    // the last entry that checked can be trusted: the file is written anew.
    if (end < 0 && !Rewrite())
        return false;
    const CYolString path = CYolString::FromUtf8(file);
    // The descriptor is opened on the first append and then reused; O_NOFOLLOW refuses a symbolic
    // link at the path, and open is retried on EINTR.
    if (fd < 0) {
        do
            fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return false;
    }
    struct stat held {};
    if (fstat(fd, &held) != 0)
        return false;
    // end below the magic's length means the disk has no valid header, so the magic and the entry
    // are written together at offset 0: with end 0, a kept entry writes 4+53 bytes there.
    const bool fresh = end < static_cast<int64_t>(sizeof kMagic);
    std::vector<unsigned char> bytes;
    if (fresh) {
        bytes.assign(kMagic, kMagic + sizeof kMagic);
        end = 0;
    }
    const std::vector<unsigned char> written = entry.Bytes();
    bytes.insert(bytes.end(), written.begin(), written.end());
    // A torn entry after the last one that checked goes first, so that the
    // new one is where the loader reaches it.
    if (held.st_size != end && ftruncate(fd, off_t(end)) != 0)
        return false;
    // If the write fails, the file is cut back to end; if even that fails, end becomes -1 so the
    // next Append rewrites the whole file first. errno is saved so the caller sees the write's
    // error, not ftruncate's.
    if (!CYolFile::WriteAt(fd, bytes.data(), bytes.size(), end)) {
        const int error = errno;
        if (ftruncate(fd, off_t(end)) != 0)
            end = -1;
        errno = error;
        return false;
    }
    if (sync && fdatasync(fd) != 0)
        return false;
    // A newly created file's directory entry is synced as well, or a crash could lose the file
    // despite fdatasync; without sync, folderOwed leaves that to Sync.
    if (fresh && sync && !CYolFileSystem::SyncFolderOf(path))
        return false;
    folderOwed = folderOwed || (fresh && !sync);
    // end and entries advance only once the bytes are in the file.
    end += static_cast<int64_t>(bytes.size());
    ++entries;
    return true;
}

bool CHistoryNotes::Rewrite() {
    std::vector<std::pair<uint64_t, Entry>> live;
    for (const auto& [name, note] : kept) {
        Entry entry;
        entry.kind = KeptKind;
        entry.name = name;
        entry.place = note.second;
        live.emplace_back(note.first, entry);
    }
    // Sorting by age means a reload hands out ages in the same order and evicts the same oldest
    // notes; forgotten notes are simply absent.
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<unsigned char> bytes(kMagic, kMagic + sizeof kMagic);
    for (const auto& [age, entry] : live) {
        const std::vector<unsigned char> written = entry.Bytes();
        bytes.insert(bytes.end(), written.begin(), written.end());
    }
    // The file appended to is the one renamed over.
    CloseFile();
    // On failure, end and entries keep their old values and fd stays closed; the next Append
    // reopens the path.
    if (!CYolFile::WriteWholeFile(CYolString::FromUtf8(file), bytes.data(), bytes.size(), 0600))
        return false;
    end = static_cast<int64_t>(bytes.size());
    entries = live.size();
    return true;
}

// The place is copied under the lock and the record is read without it; the result is false when
// there is no note, the record cannot be read at the offset, or its SHA-1 differs.
bool CHistoryNotes::Kept(const CYolString& path, const Digest& name) const {
    Place place;
    {
        std::lock_guard<std::mutex> hold(lock);
        const auto found = kept.find(name);
        if (found == kept.end())
            return false;
        place = found->second.second;
    }
    std::vector<unsigned char> record;
    return CHistoryFile::ReadRecordAt(path, place.offset, record) &&
           Sha1(record.data(), record.size()) == place.record;
}

bool CHistoryNotes::NoteKept(const Digest& name, int64_t offset, const std::vector<unsigned char>& record,
                             bool syncNow) {
    Entry entry;
    entry.kind = KeptKind;
    entry.name = name;
    entry.place = {offset, Sha1(record.data(), record.size())};
    std::lock_guard<std::mutex> hold(lock);
    // Appending before applying keeps the tables from holding a note the file lacks; on failure
    // the tables are unchanged.
    if (!Append(entry, syncNow))
        return false;
    Apply(entry);
    // Compacts once the log holds more than twice the live notes plus kSlack: with 4096 kept, 9217
    // entries trigger it. The result is true either way, since the note is already in the file.
    if (entries > 2 * kept.size() + kSlack)
        Rewrite();
    return true;
}

void CHistoryNotes::Forget(const Digest& name) {
    std::lock_guard<std::mutex> hold(lock);
    // A name with no note writes nothing.
    if (kept.count(name) == 0)
        return;
    Entry entry;
    entry.kind = ForgottenKind;
    entry.name = name;
    // Not written, the note only lives longer: the message, kept, is no
    // longer delivered.
    Append(entry, false);
    Apply(entry);
}

bool CHistoryNotes::Sync() {
    int copy = -1;
    bool folder = false;
    CYolString path;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (fd < 0)
            return true;
        // A duplicate descriptor is taken under the lock, so the lock can be released during
        // fdatasync; a concurrent Rewrite closing fd does not close this copy.
        copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return false;
        // folderOwed is claimed and cleared under the lock, so only one Sync syncs the folder for
        // a given new file.
        folder = std::exchange(folderOwed, false);
        path = CYolString::FromUtf8(file);
    }
    int rc;
    do
        rc = fdatasync(copy);
    while (rc != 0 && errno == EINTR);
    // errno is saved across close so the caller sees fdatasync's error.
    const int error = errno;
    close(copy);
    errno = error;
    return rc == 0 && (!folder || CYolFileSystem::SyncFolderOf(path));
}
