#include "CHistoryFile.h"

#include "CPacker.h"
#include "CYolFile.h"
#include "CYolFileSystem.h"
#include "CYolPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ReadHeader's answer for a file that ends inside the header's fixed part:
// no record can be in it, and no length in it can be believed.
constexpr int kCutHeader = -1;
// Setting aside copies an unreadable tail in blocks of this size.
constexpr size_t kCopyBlock = 64 * 1024;
// The head walk reads the file in blocks of this size.
constexpr size_t kWalkChunk = 256 * 1024;
// The header is read in one block of this size when the names fit in it.
constexpr size_t kHeaderBlock = 4096;

// The walk's inner loop: kept inline, the same as CPacker's big-endian reads.
inline uint16_t Be16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Random access to the bytes of a file, opened or in memory.
class Source {
public:
    virtual ~Source() = default;
    int64_t Size() const { return size; }
    // Exactly n bytes at offset, or false.
    virtual bool ReadAt(int64_t offset, unsigned char* out, size_t n) const = 0;

protected:
    explicit Source(int64_t bytes) : size(bytes) {}
    bool Within(int64_t offset, size_t n) const {
        return offset >= 0 && offset <= size && uint64_t(size - offset) >= n;
    }

private:
    int64_t size;
};

class MemorySource : public Source {
public:
    MemorySource(const unsigned char* bytes, size_t n) : Source(int64_t(n)), data(bytes) {}
    bool ReadAt(int64_t offset, unsigned char* out, size_t n) const override {
        if (!Within(offset, n))
            return false;
        if (n > 0)
            std::memcpy(out, data + offset, n);
        return true;
    }

private:
    const unsigned char* data;
};

class FileSource : public Source {
public:
    FileSource(int fd, int64_t bytes) : Source(bytes), fd(fd) {}
    bool ReadAt(int64_t offset, unsigned char* out, size_t n) const override {
        if (!Within(offset, n))
            return false;
        // The header's small reads come from one read of the file's start.
        if (offset + int64_t(n) <= int64_t(kHeaderBlock)) {
            if (start.empty()) {
                start.resize(size_t(std::min<int64_t>(Size(), int64_t(kHeaderBlock))));
                if (!Fill(0, start.data(), start.size())) {
                    start.clear();
                    return false;
                }
            }
            if (n > 0)
                std::memcpy(out, start.data() + offset, n);
            return true;
        }
        return Fill(offset, out, n);
    }

private:
    bool Fill(int64_t offset, unsigned char* out, size_t n) const {
        size_t done = 0;
        while (done < n) {
            ssize_t got = pread(fd, out + done, n - done, off_t(offset + int64_t(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += size_t(got);
        }
        return true;
    }

    int fd;
    mutable std::vector<unsigned char> start;
};

// What went wrong stays in errno across the tidying up after it, so that
// whoever hears of the failure can say why.
class KeepErrno {
public:
    KeepErrno() : saved(errno) {}
    ~KeepErrno() { errno = saved; }
    KeepErrno(const KeepErrno&) = delete;
    KeepErrno& operator=(const KeepErrno&) = delete;

private:
    int saved;
};

bool WriteAt(int fd, const std::vector<unsigned char>& bytes, int64_t offset) {
    return CYolFile::WriteAt(fd, bytes.data(), bytes.size(), offset);
}

// Cuts a failed write back off. When even that fails, the loader still
// stops cleanly at the half record and the next append walks and cuts it.
bool CutBack(int fd, int64_t size) {
    return ftruncate(fd, off_t(size)) == 0;
}

// The same after a failure, which is what the caller hears of.
void CutBackAfterFailure(int fd, int64_t size) {
    KeepErrno failure;
    CutBack(fd, size);
}

bool SyncFd(int fd) {
    int rc;
    do
        rc = fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// A history file opened and locked through CYolFile, which waits a little
// for another appender or loader to finish: they hold a file only for a
// moment, and waiting keeps two windows that write at once from losing a
// message.
struct OpenedFile {
    OpenedFile(const CYolString& path, CYolFile::Mode mode, bool create) : file(path, mode, 0600) {
        opened = create ? file.OpenAlways() : file.Open();
    }
    int Fd() const { return opened ? file.Handle() : -1; }
    int64_t Size() { return opened ? file.Size64() : -1; }

    CYolFile file;
    bool opened;
};

bool ReadString(const Source& source, int64_t& offset, std::vector<unsigned char>& out) {
    unsigned char length[2];
    if (!source.ReadAt(offset, length, 2))
        return false;
    size_t n = CPacker::Unpack16(length);
    if (source.Size() - (offset + 2) < int64_t(n))
        return false;
    out.resize(n);
    if (!source.ReadAt(offset + 2, out.data(), n))
        return false;
    offset += 2 + int64_t(n);
    return true;
}

// Ok, BadVersion, BadHeader when a name runs past the end of the file, or
// kCutHeader when the file ends inside the fixed part. The version is
// checked as soon as its byte is there, so that a cut file of another
// version is never taken for an empty one of ours. A name's length may be
// what a crash left of a new file, or a damaged byte in front of thousands
// of messages: only a file too short to hold any length is taken for new.
int ReadHeader(const Source& source, CHistoryFile::Header& header) {
    unsigned char version = 0;
    if (source.ReadAt(3, &version, 1) && version != CHistoryFile::kVersion)
        return CHistoryFile::BadVersion;
    if (!source.ReadAt(0, header.fixed, CHistoryFile::kFixedHeaderSize))
        return kCutHeader;
    int64_t offset = CHistoryFile::kFixedHeaderSize;
    if (!ReadString(source, offset, header.first) || !ReadString(source, offset, header.second))
        return CHistoryFile::BadHeader;
    return CHistoryFile::Ok;
}

// What a walk over the record heads found.
struct Walk {
    int64_t messages = 0; // whole message records
    int64_t end = 0;      // just past the last whole record of any type
    int64_t last = -1;    // start of the last whole message record
    // Starts of the whole records big enough to hold a message, oldest
    // first (kept only when asked). Smaller ones cannot be shown, so the
    // list stays well below the size of the file it describes.
    std::vector<int64_t> candidates;
};

// Steps from head to head without reading the bodies, up to the first head
// that is cut short, has type 0 or announces a body running past the end of
// the file. A record of another type is stepped over: its length is known,
// and the messages after it are still ours. Type 0 is not a record but what
// a file system leaves where a write did not reach before a power cut (a
// zero-filled tail); stepping over it would walk through zeros.
Walk WalkRecords(const Source& source, int64_t from, bool keepCandidates) {
    Walk walk;
    int64_t pos = from;
    std::vector<unsigned char> chunk;
    int64_t chunkStart = 0, chunkEnd = 0;
    while (source.Size() - pos >= CHistoryFile::kRecordHeadSize) {
        if (pos < chunkStart || pos + CHistoryFile::kRecordHeadSize > chunkEnd) {
            size_t n = size_t(std::min<int64_t>(int64_t(kWalkChunk), source.Size() - pos));
            chunk.resize(n);
            if (!source.ReadAt(pos, chunk.data(), n))
                break;
            chunkStart = pos;
            chunkEnd = pos + int64_t(n);
        }
        const unsigned char* head = chunk.data() + (pos - chunkStart);
        uint16_t type = Be16(head);
        uint32_t body = Be32(head + 2);
        if (type == 0 || uint64_t(body) > uint64_t(source.Size() - pos - CHistoryFile::kRecordHeadSize))
            break;
        if (type == CHistoryFile::kMessageRecordType) {
            if (keepCandidates && body >= CHistoryFile::kMinMessageBody && body <= uint32_t(INT_MAX))
                walk.candidates.push_back(pos);
            walk.last = pos;
            ++walk.messages;
        }
        pos += CHistoryFile::kRecordHeadSize + int64_t(body);
    }
    walk.end = pos;
    return walk;
}

// The TLVs of the whole record starting at `start`; false when it cannot be
// read (the walk has checked the head, so only a read error fails here).
bool ReadRecord(const Source& source, int64_t start, std::vector<unsigned char>& body, CTLVCol& tlvs) {
    unsigned char head[CHistoryFile::kRecordHeadSize];
    if (!source.ReadAt(start, head, sizeof head))
        return false;
    uint32_t n = CPacker::Unpack32(head + 2);
    if (n > uint32_t(INT_MAX) || uint64_t(n) > uint64_t(source.Size() - start - CHistoryFile::kRecordHeadSize))
        return false;
    body.resize(n);
    if (!source.ReadAt(start + CHistoryFile::kRecordHeadSize, body.data(), n))
        return false;
    tlvs.Unpack(body.data(), int(n));
    return true;
}

// The message number of a record; none when it carries no 4-byte TLV 1.
std::optional<uint32_t> RecordNumber(const CTLVCol& tlvs) {
    const CTLV* number = tlvs.GetTLV(CHistoryFile::TlvNumber);
    if (number == nullptr || number->GetLength() != 4)
        return std::nullopt;
    return CPacker::Unpack32(number->GetValue());
}

int LoadFrom(const Source& source, unsigned int maxCount, CYolArray<CTLVCol>& out,
             const CHistoryFile::PassOver& passOver = {}) {
    CHistoryFile::Header header;
    int rc = ReadHeader(source, header);
    if (rc == kCutHeader)
        return CHistoryFile::Ok;
    if (rc != CHistoryFile::Ok)
        return rc;
    Walk walk = WalkRecords(source, header.Size(), true);
    // Newest first, so that only the records that are shown get parsed.
    std::vector<CTLVCol> picked;
    std::vector<unsigned char> body;
    for (auto it = walk.candidates.rbegin(); it != walk.candidates.rend(); ++it) {
        if (maxCount != 0 && picked.size() >= maxCount)
            break;
        CTLVCol tlvs;
        if (!ReadRecord(source, *it, body, tlvs) || !CHistoryFile::IsMessageRecord(tlvs))
            continue;
        if (passOver) {
            const std::optional<uint32_t> number = RecordNumber(tlvs);
            if (number && passOver(*number))
                continue;
        }
        picked.push_back(std::move(tlvs));
    }
    out.Reserve(out.Count() + int(picked.size()));
    for (auto it = picked.rbegin(); it != picked.rend(); ++it)
        out.Add(*it);
    return CHistoryFile::Ok;
}

// Tries "<path>.damaged", "<path>.damaged-2", ... until `take` answers
// anything but EEXIST for a name; that name on success, empty otherwise.
template <typename Take>
CYolString FirstFreeAsideName(const CYolString& path, Take&& take) {
    for (int attempt = 0; attempt < CHistoryFile::kMaxAsideNames; ++attempt) {
        CYolString name = CHistoryFile::AsideName(path, attempt);
        int error = take(CYolPath::ToNative(name));
        if (error == 0)
            return name;
        if (error != EEXIST)
            break;
    }
    return CYolString();
}

// Moves the file at `path` to a free aside name, never over an existing
// file: where the file system cannot rename without replacing, a second
// link is made and the first removed.
CYolString MoveAside(const CYolString& path) {
    const std::string from = CYolPath::ToNative(path);
    return FirstFreeAsideName(path, [&](const std::string& to) {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        if (link(from.c_str(), to.c_str()) != 0)
            return errno;
        return unlink(from.c_str()) == 0 ? 0 : errno;
    });
}

bool CopyRange(int from, int64_t offset, int64_t count, int to) {
    std::vector<unsigned char> block;
    for (int64_t done = 0; done < count;) {
        block.resize(size_t(std::min<int64_t>(count - done, int64_t(kCopyBlock))));
        ssize_t got = pread(from, block.data(), block.size(), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        block.resize(size_t(got));
        if (!WriteAt(to, block, done))
            return false;
        done += got;
    }
    return true;
}

// Copies bytes [from, size) of the open file to a new aside file and puts
// it on disk with its name; the name, or empty when the copy failed (and
// was removed).
CYolString CopyTailAside(const CYolString& path, int fd, int64_t from, int64_t size) {
    int copy = -1;
    CYolString name = FirstFreeAsideName(path, [&](const std::string& to) {
        copy = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return copy >= 0 ? 0 : errno;
    });
    if (copy < 0)
        return CYolString();
    bool kept = CopyRange(fd, from, size - from, copy) && SyncFd(copy);
    close(copy);
    if (kept && CYolFileSystem::SyncFolderOf(name))
        return name;
    KeepErrno failure;
    unlink(CYolPath::ToNative(name).c_str());
    return CYolString();
}

// Brings the counters in line with the records when the file's size says
// they disagree (an earlier append failed half-way, or the file was cut),
// and cuts off whatever follows the last whole record so that the next
// record lands where the loader will find it. What is cut is copied aside
// first: a torn last record, but maybe also a damaged head in front of
// records the loader can no longer reach.
int Reconcile(const CYolString& path, int fd, const Source& source, CHistoryFile::Header& header, int64_t& end,
              CHistoryFile::SetAside& aside) {
    Walk walk = WalkRecords(source, header.Size(), false);
    int64_t total = walk.end - header.Size();
    if (total > int64_t(UINT32_MAX) || walk.messages > int64_t(UINT32_MAX)) {
        errno = EFBIG;
        return CHistoryFile::WriteFailed;
    }
    uint32_t last = header.LastMessageNumber();
    std::vector<unsigned char> body;
    CTLVCol tlvs;
    if (walk.last >= 0 && ReadRecord(source, walk.last, body, tlvs))
        if (const std::optional<uint32_t> number = RecordNumber(tlvs))
            last = std::max(last, *number);
    if (walk.end < source.Size()) {
        aside.path = CopyTailAside(path, fd, walk.end, source.Size());
        if (aside.path.IsEmpty())
            return CHistoryFile::WriteFailed;
        aside.from = walk.end;
        aside.bytes = source.Size() - walk.end;
        aside.reason = CHistoryFile::Ok;
        if (ftruncate(fd, off_t(walk.end)) != 0)
            return CHistoryFile::WriteFailed;
    }
    header.SetTotalBytes(uint32_t(total));
    header.SetMessageCount(uint32_t(walk.messages));
    header.SetLastMessageNumber(last);
    end = walk.end;
    return CHistoryFile::Ok;
}

// What this program's last append without a sync left in a file: its
// size then, and the counters that the header on disk does not carry yet.
// An append that finds the file as it was left counts on from them instead
// of walking the records; anything else (another writer, a cut, a file
// moved aside) shows in the file's identity, size or time and is walked.
struct Unsynced {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    timespec modified{};
    uint32_t total = 0;
    uint32_t count = 0;
    uint32_t last = 0;

    bool Describes(const struct stat& now) const {
        return device == now.st_dev && inode == now.st_ino && size == int64_t(now.st_size) &&
               modified.tv_sec == now.st_mtim.tv_sec && modified.tv_nsec == now.st_mtim.tv_nsec;
    }
};

class UnsyncedFiles {
public:
    std::optional<Unsynced> Find(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock);
        const auto found = files.find(path);
        return found == files.end() ? std::nullopt : std::optional<Unsynced>(found->second);
    }
    void Set(const std::string& path, const Unsynced& state) {
        std::lock_guard<std::mutex> hold(lock);
        files[path] = state;
    }
    void Erase(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock);
        files.erase(path);
    }

private:
    std::mutex lock;
    std::map<std::string, Unsynced> files;
};

UnsyncedFiles& Memo() {
    static UnsyncedFiles files;
    return files;
}

// Appends one record to a file whose header was read, bringing the
// counters in line first when the file's size disagrees with them. Not
// synced now, the record is left for CHistoryFile::Sync, and so are the
// counters, which must not reach the disk ahead of it.
int AppendRecord(const CYolString& path, int fd, const Source& source, CHistoryFile::Header& header,
                 const CHistoryFile::Message& message, CHistoryFile::SetAside& aside, uint32_t& number,
                 const CHistoryFile::Placing& placing, bool syncNow) {
    const std::string key = path.ToUtf8();
    int64_t end = header.Size() + int64_t(header.TotalBytes());
    struct stat now {};
    const bool known = fstat(fd, &now) == 0;
    if (end != source.Size()) {
        const std::optional<Unsynced> left = known ? Memo().Find(key) : std::nullopt;
        if (left && left->Describes(now)) {
            header.SetTotalBytes(left->total);
            header.SetMessageCount(left->count);
            header.SetLastMessageNumber(left->last);
            end = source.Size();
        } else if (int rc = Reconcile(path, fd, source, header, end, aside)) {
            return rc;
        }
    }

    number = header.LastMessageNumber() + 1;
    std::vector<unsigned char> record = CHistoryFile::BuildRecord(number, message);
    uint64_t total = uint64_t(header.TotalBytes()) + record.size();
    if (total > UINT32_MAX) {
        errno = EFBIG;
        return CHistoryFile::WriteFailed;
    }
    if (placing && !placing(end, record))
        return CHistoryFile::WriteFailed;
    if (!WriteAt(fd, record, end)) {
        CutBackAfterFailure(fd, end);
        return CHistoryFile::WriteFailed;
    }
    header.SetMessageCount(header.MessageCount() + 1);
    header.SetLastMessageNumber(number);
    header.SetTotalBytes(uint32_t(total));
    if (!syncNow) {
        Unsynced left;
        if (fstat(fd, &now) != 0) {
            Memo().Erase(key);
            return CHistoryFile::Ok; // the next append walks the records
        }
        left.device = now.st_dev;
        left.inode = now.st_ino;
        left.size = int64_t(now.st_size);
        left.modified = now.st_mtim;
        left.total = header.TotalBytes();
        left.count = header.MessageCount();
        left.last = header.LastMessageNumber();
        Memo().Set(key, left);
        return CHistoryFile::Ok;
    }
    Memo().Erase(key);
    // The record must be on disk before a header that counts it.
    if (!SyncFd(fd))
        return CHistoryFile::WriteFailed;
    return WriteAt(fd, header.Serialize(), 0) ? CHistoryFile::Ok : CHistoryFile::WriteFailed;
}

} // namespace

// ------------------------------------------------------------------ header

CHistoryFile::Header CHistoryFile::Header::Fresh(std::string_view logName, std::string_view alias) {
    Header header;
    header.fixed[0] = 'Y';
    header.fixed[1] = 'H';
    header.fixed[2] = 'F';
    header.fixed[3] = kVersion;
    CPacker::Pack16(header.fixed + 42, 1);
    for (auto [text, stored] : {std::pair{logName, &header.first}, std::pair{alias, &header.second}}) {
        std::string fitted = FitUtf8(text, kMaxHeaderStringBytes);
        stored->assign(fitted.begin(), fitted.end());
        stored->push_back(0);
    }
    return header;
}

uint32_t CHistoryFile::Header::TotalBytes() const { return CPacker::Unpack32(fixed + 4); }
uint32_t CHistoryFile::Header::MessageCount() const { return CPacker::Unpack32(fixed + 34); }
uint32_t CHistoryFile::Header::LastMessageNumber() const { return CPacker::Unpack32(fixed + 38); }
void CHistoryFile::Header::SetTotalBytes(uint32_t value) { CPacker::Pack32(fixed + 4, value); }
void CHistoryFile::Header::SetMessageCount(uint32_t value) { CPacker::Pack32(fixed + 34, value); }
void CHistoryFile::Header::SetLastMessageNumber(uint32_t value) { CPacker::Pack32(fixed + 38, value); }

std::string CHistoryFile::Header::Text(const std::vector<unsigned char>& stored) {
    auto end = std::find(stored.begin(), stored.end(), 0);
    return std::string(stored.begin(), end);
}

std::vector<unsigned char> CHistoryFile::Header::Serialize() const {
    std::vector<unsigned char> bytes(static_cast<size_t>(Size()));
    unsigned char* p = bytes.data();
    std::memcpy(p, fixed, kFixedHeaderSize);
    p += kFixedHeaderSize;
    for (const auto* stored : {&first, &second}) {
        CPacker::Pack16(p, static_cast<unsigned short>(stored->size()));
        if (!stored->empty())
            std::memcpy(p + 2, stored->data(), stored->size());
        p += 2 + stored->size();
    }
    return bytes;
}

int CHistoryFile::ParseHeader(const unsigned char* data, size_t size, Header& header) {
    static const unsigned char kNothing = 0;
    int rc = ReadHeader(MemorySource(data ? data : &kNothing, data ? size : 0), header);
    return rc == kCutHeader ? BadHeader : rc;
}

// ------------------------------------------------------------------ records

std::string CHistoryFile::FitUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

std::vector<unsigned char> CHistoryFile::BuildRecord(uint32_t number, const Message& message) {
    std::string text = FitUtf8(message.text, kMaxTextBytes);
    const unsigned char flags[3] = {message.direction, message.second, message.third};
    CTLVCol tlvs;
    tlvs.Add(CTLV(TlvNumber, static_cast<unsigned int>(number)));
    tlvs.Add(CTLV(TlvTime, static_cast<unsigned int>(message.time)));
    tlvs.Add(CTLV(TlvDirection, static_cast<unsigned short>(sizeof flags), flags));
    tlvs.Add(CTLV(TlvText, static_cast<unsigned short>(text.size()),
                  reinterpret_cast<const unsigned char*>(text.data())));
    std::vector<unsigned char> record(static_cast<size_t>(kRecordHeadSize + tlvs.GetDataLength()));
    unsigned char* p = record.data();
    CPacker::Pack16(p, kMessageRecordType);
    CPacker::Pack32(p + 2, static_cast<unsigned int>(tlvs.GetDataLength()));
    p += kRecordHeadSize;
    for (const CTLV& tlv : tlvs) {
        tlv.Write(p, false);
        p += tlv.WireSize();
    }
    return record;
}

bool CHistoryFile::IsMessageRecord(const CTLVCol& tlvs) {
    const CTLV* time = tlvs.GetTLV(TlvTime);
    const CTLV* direction = tlvs.GetTLV(TlvDirection);
    return time && time->GetLength() == 4 && direction && direction->GetLength() >= 1 && tlvs.GetTLV(TlvText);
}

// ------------------------------------------------------------------ append

CYolString CHistoryFile::AsideName(const CYolString& path, int attempt) {
    CYolString name = path + u".damaged";
    return attempt == 0 ? name : name + u"-" + CYolString::FromUtf8(std::to_string(attempt + 1));
}

int CHistoryFile::Append(const CYolString& path, std::string_view logName, std::string_view alias,
                         const Message& message, SetAside* aside, const Written& written, const Placing& placing,
                         bool syncNow) {
    SetAside ignored;
    SetAside& keptAside = aside ? *aside : ignored;
    keptAside = SetAside();
    // Round two comes only after round one moved the file aside: the name
    // is then free, or another appender has just started it anew.
    for (;;) {
        OpenedFile file(path, CYolFile::ModeWrite, true);
        int64_t size = file.Size();
        if (size < 0)
            return CannotOpen;
        FileSource source(file.Fd(), size);
        Header header;
        int rc = ReadHeader(source, header);
        if (rc == kCutHeader || rc == Ok) {
            uint32_t number = 1;
            rc = rc == kCutHeader
                     ? AppendFirst(file.file, size, logName, alias, message, placing)
                     : AppendRecord(path, file.Fd(), source, header, message, keptAside, number, placing, syncNow);
            if (rc == Ok && written)
                written(number);
            return rc;
        }
        if (!keptAside.path.IsEmpty())
            return rc;
        // Moved under the lock, so that an appender waiting for it opens the
        // name again and finds it free.
        keptAside.path = MoveAside(path);
        keptAside.bytes = size;
        keptAside.reason = rc;
        if (keptAside.path.IsEmpty() || !CYolFileSystem::SyncFolderOf(path))
            return rc;
    }
}

int CHistoryFile::AppendFirst(CYolFile& file, int64_t size, std::string_view logName, std::string_view alias,
                              const Message& message, const Placing& placing) {
    // Nothing to keep consistent yet: header and record go in one write.
    Header header = Header::Fresh(logName, alias);
    std::vector<unsigned char> record = BuildRecord(1, message);
    header.SetMessageCount(1);
    header.SetLastMessageNumber(1);
    header.SetTotalBytes(uint32_t(record.size()));
    std::vector<unsigned char> bytes = header.Serialize();
    bytes.insert(bytes.end(), record.begin(), record.end());
    int fd = file.Handle();
    // The new file and its name in the folder both reach the disk before
    // the message counts as kept.
    if ((placing == nullptr || placing(header.Size(), record)) && (size == 0 || CutBack(fd, 0)) &&
        WriteAt(fd, bytes, 0) && SyncFd(fd) && CYolFileSystem::SyncFolderOf(file.GetPath()))
        return Ok;
    // What is left holds no message: a file that stayed would only be one
    // more that a power cut can tear. Removed under the lock, so that an
    // appender waiting for it opens the name again.
    KeepErrno failure;
    unlink(CYolPath::ToNative(file.GetPath()).c_str());
    return WriteFailed;
}

// -------------------------------------------------------------------- sync

bool CHistoryFile::Sync(const CYolString& path) {
    const std::string key = path.ToUtf8();
    // Taken before the sync: the counters of records that are all in the
    // file by then, and so on disk after it.
    const std::optional<Unsynced> left = Memo().Find(key);
    const std::string native = CYolPath::ToNative(path);
    // Not under the file's lock: an appender goes on writing meanwhile.
    int fd;
    do
        fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT; // deleted: nothing of it is left to keep
    struct stat synced {};
    const bool kept = fstat(fd, &synced) == 0 && SyncFd(fd);
    {
        KeepErrno failure;
        close(fd);
    }
    if (!kept)
        return false;
    if (!left || left->device != synced.st_dev || left->inode != synced.st_ino || left->size > int64_t(synced.st_size))
        return true;
    // The header may count them now; an appender that comes after finds
    // the file changed and counts on from what it left itself.
    OpenedFile file(path, CYolFile::ModeWrite, false);
    struct stat now {};
    if (file.Fd() < 0 || fstat(file.Fd(), &now) != 0 || now.st_ino != left->inode || now.st_dev != left->device ||
        int64_t(now.st_size) < left->size)
        return true;
    const FileSource source(file.Fd(), int64_t(now.st_size));
    Header header;
    if (ReadHeader(source, header) != Ok || header.Size() + int64_t(left->total) != left->size)
        return true;
    header.SetTotalBytes(left->total);
    header.SetMessageCount(left->count);
    header.SetLastMessageNumber(left->last);
    // The last append's counters go on serving the next one while they
    // still describe the file, which the header's write moves in time.
    std::optional<Unsynced> latest = Memo().Find(key);
    const bool current = latest && latest->Describes(now);
    if (!WriteAt(file.Fd(), header.Serialize(), 0))
        return true; // the counters lag, as they may
    struct stat after {};
    if (!current || latest->total == left->total || fstat(file.Fd(), &after) != 0) {
        Memo().Erase(key);
        return true;
    }
    latest->modified = after.st_mtim;
    Memo().Set(key, *latest);
    return true;
}

// ------------------------------------------------------------------ check

bool CHistoryFile::ReadRecordAt(const CYolString& path, int64_t offset, std::vector<unsigned char>& record) {
    OpenedFile file(path, CYolFile::ModeRead, false);
    const int64_t size = file.Size();
    if (size < 0 || offset < 0)
        return false;
    FileSource source(file.Fd(), size);
    unsigned char head[kRecordHeadSize];
    if (!source.ReadAt(offset, head, sizeof head) || Be16(head) != kMessageRecordType)
        return false;
    const uint32_t body = Be32(head + 2);
    if (uint64_t(body) > uint64_t(size - offset - kRecordHeadSize))
        return false;
    record.assign(head, head + kRecordHeadSize);
    record.resize(kRecordHeadSize + size_t(body));
    return source.ReadAt(offset + kRecordHeadSize, record.data() + kRecordHeadSize, body);
}

// ------------------------------------------------------------------ delete

bool CHistoryFile::Delete(const CYolString& path) {
    // Under a reader's lock, so that no append is half-way through the file;
    // appenders waiting for it open the name again once it is gone.
    OpenedFile file(path, CYolFile::ModeRead, false);
    return file.Fd() >= 0 && unlink(CYolPath::ToNative(path).c_str()) == 0;
}

// -------------------------------------------------------------------- load

int CHistoryFile::Load(const CYolString& path, unsigned int maxCount, CYolArray<CTLVCol>& out,
                       const PassOver& passOver) {
    OpenedFile file(path, CYolFile::ModeRead, false);
    int64_t size = file.Size();
    if (size < 0)
        return CannotOpen;
    return LoadFrom(FileSource(file.Fd(), size), maxCount, out, passOver);
}

int CHistoryFile::LoadFromBytes(const unsigned char* data, size_t size, unsigned int maxCount,
                                CYolArray<CTLVCol>& out) {
    if (!data)
        size = 0;
    static const unsigned char kNothing = 0;
    return LoadFrom(MemorySource(data ? data : &kNothing, size), maxCount, out);
}
