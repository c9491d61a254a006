/*
 * Turns a contact into the path of its history file and passes appends, loads and deletions
 * through to CHistoryFile, asking the context for everything it names. The file name joins the
 * account's protocol name, the account's login and the contact's log name, each escaped into UTF-8
 * that any target file system keeps; a name too long for kMaxFileNameBytes is cut between whole
 * units and ends in a hash of the full name. Appends first check the two history preferences and
 * create the folder, and any damaged bytes CHistoryFile set aside are reported on stderr and
 * through the context. Loads turn stored TLV records into display records; a meta contact's
 * sub-contact files are merged by time.
 */
#include "CHistoryController.h"

#include "CPacker.h"
#include "CSHA1.h"
#include "CYolFileSystem.h"
#include "CYolPath.h"
#include "CYolTime.h"
#include "DrawnName.h"
#include "ValueNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kLogName = ValueName::SrvLogName;
constexpr const char16_t* kAlias = ValueName::Alias;
constexpr char16_t kSaveHistory[] = u"HistSaveHist";
constexpr char16_t kSaveNotInList[] = u"HistSaveNotInList";
constexpr char16_t kTimeFormat[] = u"%c";

// Its 4 bytes are counted in both the length check and the hashed tail of HistoryFileName.
constexpr char kExtension[] = ".yhf";
// A '%' followed by '~' never comes out of EscapeName, because each escape there is '%' plus two
// hex digits and a literal '%' is always escaped, so a cut name cannot equal a plain one.
constexpr char kCutMarker[] = "%~";
// 8 digest bytes become 16 hex digits, so the hashed tail is 2 + 16 + 4 = 22 bytes.
constexpr size_t kHashBytes = 8;

// How a message of each direction is shown.
struct DirectionStyle {
    unsigned char direction;
    unsigned int icon;
    bool fromMe; // sender: the user's own name rather than the contact's alias
};
// Only directions 0 and 1 match; any other byte leaves the record's direction, icon and sender as
// they were.
constexpr DirectionStyle kDirectionStyles[] = {
    {0, CHistoryController::kIncomingIcon, false},
    {1, CHistoryController::kOutgoingIcon, true},
};

// ASCII that never stays as it is in a file name: separators of every file
// system the folder may be copied to, our own escape character, the
// characters a memory card's FAT refuses, and control characters.
bool IsUnsafeAscii(char16_t c) {
    // Callers pass only c < 0x80, so the cast to char keeps the value; the c != 0 test stops
    // strchr from matching the string's own terminator.
    return c < 0x20 || c == 0x7F || (c != 0 && std::strchr("/\\:%*?\"<>|", static_cast<char>(c)) != nullptr);
}

void PutEscapedByte(std::string& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    // For example byte 0x2F becomes "%2F"; the digits are upper case, which is what IsHexDigit
    // accepts.
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The UTF-8 bytes of one code point (an unpaired surrogate is encoded like
// any other BMP value, so that it can be escaped byte by byte).
void PutCodePoint(std::string& out, uint32_t cp, bool escape) {
    unsigned char bytes[4];
    int n;
    // Example: U+00E9 gives 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 & 0x3F) = 0xA9, written as
    // "%C3%A9" when escaped.
    if (cp < 0x80) {
        bytes[0] = static_cast<unsigned char>(cp);
        n = 1;
    } else if (cp < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    for (int i = 0; i < n; ++i) {
        if (escape)
            PutEscapedByte(out, bytes[i]);
        else
            out += static_cast<char>(bytes[i]);
    }
}

bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::string EscapeName(const CYolString& name) {
    const int n = name.Length();
    const char16_t* units = name.c_str();
    // A lone "%" cannot be the escape of any non-empty name, since every '%' produced is followed
    // by two hex digits.
    if (n == 0)
        return "%";
    std::string out;
    // "." and ".." are escaped whole ("%2E", "%2E%2E") so a name can never be the folder itself or
    // its parent.
    const bool onlyDots = n <= 2 && std::all_of(units, units + n, [](char16_t c) { return c == u'.'; });
    for (int i = 0; i < n; ++i) {
        uint32_t c = units[i];
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(units[i + 1])) {
            // A pair such as D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
            // four literal bytes; ++i consumes the low half.
            PutCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u), false);
            continue;
        }
        bool unpaired = IsHighSurrogate(c) || IsLowSurrogate(c);
        // Unpaired surrogates and unsafe ASCII are escaped byte by byte; every other character is
        // kept literally.
        PutCodePoint(out, c, onlyDots || unpaired || (c < 0x80 && IsUnsafeAscii(static_cast<char16_t>(c))));
    }
    return out;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Bytes of the escaped-name unit starting at i: a whole escape, a whole
// character. Cutting only between units keeps the name valid UTF-8 and
// every escape readable.
size_t UnitLength(const std::string& s, size_t i) {
    // A '%' not followed by two hex digits, and any stray continuation byte, count as a single
    // byte.
    auto lead = static_cast<unsigned char>(s[i]);
    if (lead == '%' && i + 2 < s.size() && IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2]))
        return 3;
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

uint32_t RecordTime(const CTLVCol& tlvs) {
    const CTLV* time = tlvs.GetTLV(CHistoryFile::TlvTime);
    // A missing time, or one not exactly 4 bytes long, reads as 0, so such records sort first in a
    // meta-contact merge.
    return time && time->GetLength() == 4 ? CPacker::Unpack32(time->GetValue()) : 0;
}

} // namespace

// Without a folder of its own, HistoryFolder falls back to CYolPath::GetHistDir.
CHistoryController::CHistoryController(CHistoryContext& historyContext) : context(historyContext) {}

CHistoryController::CHistoryController(CHistoryContext& historyContext, const CYolString& historyFolder)
    : context(historyContext), folder(historyFolder) {}

CYolString CHistoryController::HistoryFolder() const {
    // The trailing '/' lets callers simply append a file name; an empty folder stays empty.
    CYolString dir = folder.IsEmpty() ? CYolPath::GetHistDir() : folder;
    if (!dir.IsEmpty() && dir.At(dir.Length() - 1) != u'/')
        dir += u"/";
    return dir;
}

CYolString CHistoryController::ItemString(unsigned int id, const char16_t* name) const {
    CYolString value;
    // A missing value gives the empty string, which EscapeName turns into "%".
    if (!context.GetItemString(id, CYolString(name), value))
        return CYolString();
    return value;
}

CYolString CHistoryController::HistoryFileName(const CYolString& protocol, const CYolString& login,
                                               const CYolString& contact) {
    std::string joined = EscapeName(protocol) + "_" + EscapeName(login) + "_" + EscapeName(contact);
    const size_t extension = sizeof kExtension - 1;
    // Names that fit with their extension are used as they are, so the hash is only paid for long
    // ones.
    if (joined.size() + extension <= kMaxFileNameBytes)
        return CYolString::FromUtf8(joined + kExtension);

    unsigned char digest[CSHA1::DigestLength];
    // The digest covers the whole joined name, so two long names that share the kept prefix still
    // get different files.
    CSHA1::Hash(joined.data(), static_cast<unsigned int>(joined.size()), digest);
    std::string tail = kCutMarker;
    for (size_t i = 0; i < kHashBytes; ++i) {
        static const char kHex[] = "0123456789ABCDEF";
        tail += kHex[digest[i] >> 4];
        tail += kHex[digest[i] & 0x0F];
    }
    tail += kExtension;
    // The prefix gets whatever is left after the 22-byte tail: kMaxFileNameBytes - 22 bytes.
    const size_t budget = kMaxFileNameBytes - tail.size();
    size_t cut = 0;
    // The loop stops before a unit that would cross the budget, so an escape or a multi-byte
    // character straddling the limit is dropped whole instead of split.
    while (cut < joined.size() && cut + UnitLength(joined, cut) <= budget)
        cut += UnitLength(joined, cut);
    return CYolString::FromUtf8(joined.substr(0, cut) + tail);
}

CYolString CHistoryController::HistoryFilePath(unsigned int contactId) const {
    // Loads and deletions do not care whether the folder could be created; only appends check it.
    bool ignored;
    return PrepareFilePath(contactId, ignored);
}

CYolString CHistoryController::PrepareFilePath(unsigned int contactId, bool& folderKept) const {
    CYolString dir = HistoryFolder();
    // Private to the user, and flushed into the folders holding them: a new
    // history file's own flush keeps nothing when its folder is lost.
    folderKept = CYolFileSystem::CreateFolders(dir, 0700);
    unsigned int account = context.GetItemAccount(contactId);
    return dir + HistoryFileName(context.GetAccountProtocolName(account), context.GetAccountLogin(account),
                                 ItemString(contactId, kLogName));
}

int CHistoryController::AppendHistoryMessage(unsigned int contactId, unsigned char thirdByte,
                                             unsigned char direction, unsigned char secondByte, unsigned int time,
                                             const CYolString& text, const Written& written,
                                             const Placing& placing, bool syncNow) const {
    // With history switched off nothing is written, and the caller still gets Ok.
    if (!context.GetPreferenceByte(CYolString(kSaveHistory)))
        return CHistoryFile::Ok;
    // A contact with no parent, i.e. one not in the contact list, is kept only when
    // HistSaveNotInList is set.
    if (context.GetParentId(contactId) == 0 && !context.GetPreferenceByte(CYolString(kSaveNotInList)))
        return CHistoryFile::Ok;
    CHistoryFile::Message message;
    message.direction = direction;
    message.second = secondByte;
    message.third = thirdByte;
    message.time = time;
    message.text = text.ToUtf8();
    bool folderKept;
    CYolString path = PrepareFilePath(contactId, folderKept);
    // Without a folder the file cannot be written, so the append fails before CHistoryFile is
    // touched.
    if (!folderKept)
        return CHistoryFile::WriteFailed;
    CHistoryFile::SetAside aside;
    CHistoryFile::Written inFile;
    // The wrappers capture path and the caller's callbacks by reference, so they stay valid only
    // until this method returns.
    if (written)
        inFile = [&](uint32_t number) { written(path, number); };
    CHistoryFile::Placing placed;
    if (placing)
        placed = [&](int64_t offset, const std::vector<unsigned char>& record) {
            return placing(path, offset, record);
        };
    int rc = CHistoryFile::Append(path, ItemString(contactId, kLogName).ToUtf8(),
                                  ItemString(contactId, kAlias).ToUtf8(), message, &aside, inFile, placed, syncNow);
    if (!aside.path.IsEmpty()) {
        // Reporting uses fprintf and the context, so errno is saved and restored to leave the
        // caller Append's own error.
        const int error = errno;
        ReportSetAside(contactId, path, aside);
        errno = error;
    }
    return rc;
}

void CHistoryController::ReportSetAside(unsigned int contactId, const CYolString& path,
                                        const CHistoryFile::SetAside& aside) const {
    const std::string file = path.ToUtf8(), kept = aside.path.ToUtf8();
    // Ok as the reason means only the unreadable tail was moved aside; any other reason means the
    // header was bad and the whole file was moved.
    if (aside.reason == CHistoryFile::Ok)
        std::fprintf(stderr,
                     "Yol: the history file %s could not be read past byte %lld; its last %lld bytes are kept "
                     "in %s\n",
                     file.c_str(), static_cast<long long>(aside.from), static_cast<long long>(aside.bytes),
                     kept.c_str());
    else
        std::fprintf(stderr,
                     "Yol: the history file %s has a header that cannot be read (%s); it was moved to %s and a "
                     "new one started\n",
                     file.c_str(), aside.reason == CHistoryFile::BadVersion ? "another version" : "damaged",
                     kept.c_str());
    context.TellDamagedHistory(contactId, aside.path);
}

CHistoryFile::PassOver CHistoryController::InFile(const CYolString& path, const PassOver& passOver) {
    if (!passOver)
        return {};
    // passOver is captured by reference and path by value, so the result must not outlive the
    // caller's passOver; both Load calls use it at once.
    return [&passOver, path](uint32_t number) { return passOver(path, number); };
}

int CHistoryController::LoadHistoryRecords(unsigned int contactId, unsigned int maxCount, CYolArray<CTLVCol>& out,
                                           const PassOver& passOver) const {
    const CYolString path = HistoryFilePath(contactId);
    return CHistoryFile::Load(path, maxCount, out, InFile(path, passOver));
}

CHistoryController::CHistoryMessageRecord CHistoryController::ToMessageRecord(const CTLVCol& tlvs,
                                                                              const CYolString& alias,
                                                                              const CYolString& ownName) {
    CHistoryMessageRecord record;
    const CTLV* time = tlvs.GetTLV(CHistoryFile::TlvTime);
    // The caption is shown only for a well-formed 4-byte time, the same test RecordTime makes.
    if (time && time->GetLength() == 4) {
        // Stored times are UTC; the reader wants the clock on their wall.
        CYolTime when(RecordTime(tlvs));
        when.ToLocal();
        record.timeCaption = u"(" + when.ToString(CYolString(kTimeFormat)) + u")";
    }
    const CTLV* direction = tlvs.GetTLV(CHistoryFile::TlvDirection);
    if (direction && direction->GetLength() >= 1) {
        for (const DirectionStyle& style : kDirectionStyles) {
            // The loop does not break, but the directions in the table differ, so at most one
            // style applies.
            if (style.direction != direction->GetValue()[0])
                continue;
            record.direction = style.direction;
            record.icon = style.icon;
            record.sender = style.fromMe ? ownName : alias;
        }
    }
    const CTLV* text = tlvs.GetTLV(CHistoryFile::TlvText);
    // Text is stored as UTF-8 and decoded the same way; empty text leaves the record's text empty.
    if (text && text->GetLength() > 0)
        record.text = CYolString(reinterpret_cast<const char*>(text->GetValue()), text->GetLength(), YOL_CP_UTF8);
    return record;
}

int CHistoryController::LoadContactHistory(unsigned int contactId, unsigned int maxCount,
                                           CYolArray<CHistoryMessageRecord>& out, const PassOver& passOver) const {
    CYolArray<CTLVCol> records;
    // Any failure is returned before out is touched.
    if (int rc = LoadHistoryRecords(contactId, maxCount, records, passOver))
        return rc;
    const CYolString name = CL::DrawnName(context, contactId);
    CYolString ownName = context.GetOwnName();
    // New records go after whatever out already held.
    out.Reserve(out.Count() + records.Count());
    for (const CTLVCol& tlvs : records)
        out.Add(ToMessageRecord(tlvs, name, ownName));
    return CHistoryFile::Ok;
}

int CHistoryController::LoadMetaContactHistory(unsigned int metaContactId, unsigned int maxCount,
                                               CYolArray<CHistoryMessageRecord>& out,
                                               const PassOver& passOver) const {
    CYolArray<unsigned int> subContacts;
    context.GetMetaSubContacts(metaContactId, subContacts);

    // Each file once, even when two sub-contacts resolve to the same name.
    std::vector<CYolString> paths;
    std::vector<CYolArray<CTLVCol>> loaded;
    for (unsigned int contactId : subContacts) {
        CYolString path = HistoryFilePath(contactId);
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            continue;
        paths.push_back(path);
        loaded.emplace_back();
        // A file that fails to load adds only what Load left in its array; the other sub-contacts
        // still count.
        CHistoryFile::Load(path, maxCount, loaded.back(), InFile(path, passOver));
    }

    // Every message is kept, also several in one second: equal times keep
    // the sub-contacts' order and, within one file, the order of writing.
    struct Entry {
        uint32_t time;
        size_t file;
        int index;
    };
    std::vector<Entry> entries;
    for (size_t file = 0; file < loaded.size(); ++file)
        for (int i = 0; i < loaded[file].Count(); ++i)
            entries.push_back({RecordTime(loaded[file][i]), file, i});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // maxCount 0 keeps everything; with 5 entries and maxCount 3, first is 2 and the three latest
    // are kept.
    size_t first = maxCount != 0 && entries.size() > maxCount ? entries.size() - maxCount : 0;

    const CYolString name = CL::DrawnName(context, metaContactId);
    CYolString ownName = context.GetOwnName();
    CYolArray<CHistoryMessageRecord> merged;
    merged.Reserve(int(entries.size() - first) + out.Count());
    for (size_t k = first; k < entries.size(); ++k)
        merged.Add(ToMessageRecord(loaded[entries[k].file][entries[k].index], name, ownName));
    // Records that out already held go after the merged ones, not before them.
    for (const CHistoryMessageRecord& earlier : out)
        merged.Add(earlier);
    out = std::move(merged);
    return CHistoryFile::Ok;
}

bool CHistoryController::DeleteHistoryFile(unsigned int contactId) const {
    // The path comes from the contact's current names, the same way appends build it.
    return CHistoryFile::Delete(HistoryFilePath(contactId));
}

// The folder passed on keeps its trailing '/'.
void CHistoryController::TellNotKept(int error) const { context.TellNotKept(HistoryFolder(), error); }
