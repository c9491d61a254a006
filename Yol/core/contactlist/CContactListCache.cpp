/*
 * Converts the contact-list cache between memory and three stored forms. The "CL data" form nests
 * fields, each a name and a length-prefixed body: one field per account holds Contact and Group
 * fields, and a Group holds its Group settings and its Contact fields. Every Contact or settings
 * body is a run of packed database records. The "MetaCL data" form is the meta-contact records
 * back to back, then the marker, then one meta group name per line ending "\r\n". The meta group
 * state is plain text with a name, a tab and a number per line. The builders free their buffer
 * when a write fails.
 */
#include "CContactListCache.h"

#include "CByteReader.h"
#include "CPacker.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace CL {

namespace {

// Field names of the CL data nesting: a field named after an account holds items named kContact or
// kGroup, and a group's first kGroupSettings field holds the group's own values.
constexpr std::string_view kGroup = "Group";
constexpr std::string_view kGroupSettings = "Group settings";
constexpr std::string_view kContact = "Contact";
constexpr std::string_view kLineEnd = "\r\n";
// The largest length a 16-bit length word can hold; longer meta texts are left out rather than
// cut.
constexpr unsigned int kMaxShortLength = 0xFFFF;

constexpr std::string_view Marker() {
    return {CContactListCache::kMetaListMarker, size_t(CContactListCache::kMetaListMarkerLength)};
}

// Arrays filled from untrusted input double their room instead of growing
// ten slots at a time, so a long list costs linear time.
template <typename T>
void AddGrowing(CYolArray<T>& array, T&& item) {
    // Capacity grows 0, 8, 24, 56 and so on (twice plus 8), and goes straight to INT_MAX once
    // doubling would pass it.
    if (array.Count() == array.Capacity())
        array.Reserve(array.Capacity() < INT_MAX / 2 - 8 ? array.Capacity() * 2 + 8 : INT_MAX);
    array.Add(std::move(item));
}

std::string_view View(const unsigned char* bytes, int length) {
    return {reinterpret_cast<const char*>(bytes), size_t(length)};
}

CYolString FromUtf8(const unsigned char* bytes, int length) {
    return CYolString(reinterpret_cast<const char*>(bytes), length, YOL_CP_UTF8);
}

// ------------------------------------------------------------- "CL data"

// One packed record seen in place: nothing is copied until a value is kept.
struct FieldView {
    std::string_view name;
    const unsigned char* data = nullptr;
    int size = 0;
};

// A field is a name length byte, the name, a 32-bit little-endian data length and the data. The
// length is checked against what remains before it becomes an int, so a word of 0x80000000 with
// 100 bytes left fails instead of turning negative.
bool ReadField(CByteReader& reader, FieldView& field) {
    unsigned char nameLength = 0;
    const unsigned char* name = nullptr;
    unsigned int dataLength = 0;
    if (!reader.Read8(nameLength) || !reader.ReadView(name, nameLength) || !reader.Read32LE(dataLength))
        return false;
    if (dataLength > unsigned(reader.Remaining()))
        return false;
    field.name = View(name, nameLength);
    field.size = int(dataLength);
    return reader.ReadView(field.data, field.size);
}

// Every field of a list; false when the bytes are not whole fields back to
// back.
template <typename Visit>
bool ForEachField(const unsigned char* data, int size, Visit visit) {
    CByteReader reader(data, size);
    FieldView field;
    while (!reader.AtEnd()) {
        if (!ReadField(reader, field) || !visit(field))
            return false;
    }
    return true;
}

bool ParseValues(const unsigned char* data, int size, CacheValues& values) {
    CacheValues parsed;
    for (int pos = 0; pos < size;) {
        Database::CRecord record;
        // Records lie back to back, and Unpack gives the bytes used, or 0 when no record fits.
        // `values` is replaced only once the whole run unpacks, and an empty run gives an empty
        // set.
        unsigned long used = record.Unpack(data + pos, static_cast<unsigned long>(size - pos));
        if (used == 0)
            return false;
        pos += int(used);
        AddGrowing(parsed, std::move(record));
    }
    values = std::move(parsed);
    return true;
}

// A field of an account list: a group when its data holds "Group settings".
bool ParseItem(const FieldView& field, CachedListItem& item) {
    FieldView settings;
    bool hasSettings = false;
    // The first pass checks that the data is whole fields and finds its first Group settings
    // field; any later one is ignored.
    bool wellFormed = ForEachField(field.data, field.size, [&](const FieldView& inner) {
        if (!hasSettings && inner.name == kGroupSettings) {
            settings = inner;
            hasSettings = true;
        }
        return true;
    });
    if (!wellFormed)
        return false;
    item.isGroup = hasSettings;
    if (!hasSettings)
        return ParseValues(field.data, field.size, item.values);
    if (!ParseValues(settings.data, settings.size, item.values))
        return false;
    // In the second pass only Contact fields become the group's contacts; the settings field and
    // any other names are passed over.
    return ForEachField(field.data, field.size, [&](const FieldView& inner) {
        if (inner.name != kContact)
            return true;
        CacheValues contact;
        if (!ParseValues(inner.data, inner.size, contact))
            return false;
        AddGrowing(item.contacts, std::move(contact));
        return true;
    });
}

// Writes a field's head with its length left open; the answer is where the
// length goes, for CloseField. -1 when the buffer cannot grow.
int OpenField(CAutoBuf& out, std::string_view name) {
    // The name must fit the record name limit. The 4-byte length is written as 0 and its offset
    // returned for CloseField to patch.
    if (name.size() > Database::CRecord::kMaxNameBytes || !CPacker::Pack8(out, static_cast<unsigned char>(name.size())) ||
        !CPacker::PackBuffer(out, reinterpret_cast<const unsigned char*>(name.data()), int(name.size())))
        return -1;
    int at = out.Length();
    return CPacker::Pack32LE(out, 0) ? at : -1;
}

void CloseField(CAutoBuf& out, int lengthAt) {
    // The stored length counts only what follows the length word: opened at 10 with the buffer now
    // 30 long, it is 30 - 10 - 4 = 16.
    CPacker::Pack32LE(out.Data() + lengthAt, static_cast<unsigned int>(out.Length() - lengthAt - 4));
}

bool WriteValues(CAutoBuf& out, const CacheValues& values, bool outsideGroups) {
    for (const Database::CRecord& value : values) {
        if (!value.HasValidName())
            continue;
        // Outside a group a value named Group settings is left out, since ParseItem takes any
        // contact whose data holds a field of that name for a group.
        if (outsideGroups && value.GetName().ToUtf8() == kGroupSettings)
            continue;
        unsigned long packed = value.GetPackedSize();
        // Each value is packed straight into the buffer's free space. A size that would not fit an
        // int, a failed grow, or a pack of another size than predicted ends the write.
        if (packed > static_cast<unsigned long>(INT_MAX) || !out.EnsureSpace(int64_t(packed)))
            return false;
        unsigned char* at = out.Data() + out.Length();
        if (value.Pack(at, packed) != packed || !out.SetLength(out.Length() + int(packed)))
            return false;
    }
    return true;
}

// A field named `name` whose data the writer fills.
template <typename Fill>
bool WriteField(CAutoBuf& out, std::string_view name, Fill fill) {
    int lengthAt = OpenField(out, name);
    // When the fill fails the field stays open with a zero length; the public builders then free
    // the whole buffer.
    if (lengthAt < 0 || !fill())
        return false;
    CloseField(out, lengthAt);
    return true;
}

bool WriteItem(CAutoBuf& out, const CachedListItem& item) {
    // A lone contact is one Contact field. A group is a Group field holding Group settings and
    // then one Contact field for each of its contacts.
    if (!item.isGroup)
        return WriteField(out, kContact, [&] { return WriteValues(out, item.values, true); });
    return WriteField(out, kGroup, [&] {
        if (!WriteField(out, kGroupSettings, [&] { return WriteValues(out, item.values, false); }))
            return false;
        for (const CacheValues& contact : item.contacts) {
            if (!WriteField(out, kContact, [&] { return WriteValues(out, contact, false); }))
                return false;
        }
        return true;
    });
}

// ---------------------------------------------------------- "MetaCL data"

// A meta group's name as it goes into the file: a "\r\n" inside it would end
// its line early, so each becomes one blank.
std::string StoredGroupName(const CYolString& name) {
    std::u16string units = name.ToU16();
    // Each "\r\n" becomes one blank, and the search resumes after that blank: "a\r\nb" is stored
    // as "a b".
    for (size_t at = units.find(u"\r\n"); at != std::u16string::npos; at = units.find(u"\r\n", at + 1)) {
        units[at] = u' ';
        units.erase(at + 1, 1);
    }
    return CYolString(units.data(), int(units.size())).ToUtf8();
}

// The key meta groups are told apart by: the name with case folded.
std::u16string FoldedKey(const CYolString& name) {
    // Group names that differ only in letter case, such as Work and WORK, get one key.
    CYolString folded(name);
    folded.ToLower();
    return folded.ToU16();
}

bool PackShortText(CAutoBuf& out, unsigned char type, const std::string& text) {
    // A type byte, a 16-bit length and the UTF-8 bytes; callers keep the text to 0xFFFF bytes so
    // the length cast loses nothing.
    return CPacker::Pack8(out, type) && CPacker::Pack16(out, static_cast<unsigned short>(text.size())) &&
           CPacker::PackBuffer(out, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

// Appends one record; false only when the buffer cannot grow. `leftOut`
// counts what could not be stored.
bool WriteMetaRecord(CAutoBuf& out, const MetaContactRecord& record, int& leftOut) {
    std::string group = StoredGroupName(record.metaGroupName);
    std::string name = record.name.ToUtf8();
    // A group or name too long for its length word costs the whole record, while a too-long login
    // or account key costs only that entry. Either is counted and the write goes on.
    if (group.size() > kMaxShortLength || name.size() > kMaxShortLength) {
        ++leftOut;
        return true;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    uint64_t entriesSize = 0;
    for (const MetaSubContactEntry& sub : record.subContacts) {
        std::string login = sub.login.ToUtf8(), key = sub.accountKey.ToUtf8();
        if (login.size() > kMaxShortLength || key.size() > kMaxShortLength) {
            ++leftOut;
            continue;
        }
        // Each entry adds its two texts plus two 3-byte headers (type byte and 16-bit length).
        entriesSize += login.size() + key.size() + 6;
        entries.emplace_back(std::move(login), std::move(key));
    }
    // 18 is the fixed part after the length word: type 1, number size 2, number 4, two text
    // headers of 3, entries type 1 and entries total 4. The length word itself is the extra 4
    // reserved below.
    uint64_t recordLength = group.size() + name.size() + entriesSize + 18;
    if (recordLength > INT_MAX)
        return false;

    const int start = out.Length();
    if (!out.EnsureSpace(int64_t(recordLength) + 4))
        return false;
    // The 16-bit 4 is the number's size; the type bytes written here are not checked by the
    // reader.
    bool ok = CPacker::Pack32(out, static_cast<unsigned int>(recordLength)) && CPacker::Pack8(out, 1) && CPacker::Pack16(out, 4) &&
              CPacker::Pack32(out, record.number) && PackShortText(out, 2, group) && PackShortText(out, 3, name) &&
              CPacker::Pack8(out, 4) && CPacker::Pack32(out, static_cast<unsigned int>(entriesSize));
    for (const auto& [login, key] : entries)
        ok = ok && PackShortText(out, 1, login) && PackShortText(out, 2, key);
    if (!ok)
        return false;

    // The reader takes the first marker as the end of the records. Look from
    // a marker's length before this record, so that one made of the previous
    // record's tail and this record's head is caught too. (A marker cannot
    // start inside the records and end inside the real one: no proper prefix
    // of it is also a suffix of it.)
    const int overlap = CContactListCache::kMetaListMarkerLength - 1;
    const int from = start > overlap ? start - overlap : 0;
    if (View(out.Data() + from, out.Length() - from).find(Marker()) != std::string_view::npos) {
        // Cutting the buffer back to the record's start removes that record whole; the records
        // before it stay.
        out.SetLength(start);
        ++leftOut;
    }
    return true;
}

bool ReadShortText(CByteReader& reader, const unsigned char*& text, unsigned short& length) {
    unsigned char type = 0;
    return reader.Read8(type) && reader.Read16(length) && reader.ReadView(text, length);
}

// One record, bounded by its own length word; false, `record` untouched,
// when any length runs past it. The type bytes and the entries' total are
// not relied on: the record's length bounds the entries.
bool ReadMetaRecord(CByteReader& reader, MetaContactRecord& record) {
    unsigned int length = 0;
    CByteReader body;
    // The record's fields are read from a sub-reader limited to its length, so no field length can
    // reach into the next record.
    if (!reader.Read32(length) || length > unsigned(reader.Remaining()) || !reader.ReadSub(body, int(length)))
        return false;

    unsigned char type = 0;
    unsigned short numberSize = 0, groupLength = 0, nameLength = 0;
    unsigned int number = 0, entriesSize = 0;
    const unsigned char *group = nullptr, *name = nullptr;
    // These reads are not checked one by one; Failed afterwards tells whether any of them ran past
    // the record.
    body.Read8(type);
    body.Read16(numberSize);
    body.Read32(number);
    ReadShortText(body, group, groupLength);
    ReadShortText(body, name, nameLength);
    body.Read8(type);
    body.Read32(entriesSize);
    if (body.Failed())
        return false;

    CYolArray<MetaSubContactEntry> entries;
    // What is left is login and key pairs; a half pair fails the whole record.
    while (!body.AtEnd()) {
        const unsigned char *login = nullptr, *key = nullptr;
        unsigned short loginLength = 0, keyLength = 0;
        if (!ReadShortText(body, login, loginLength) || !ReadShortText(body, key, keyLength))
            return false;
        AddGrowing(entries, MetaSubContactEntry{FromUtf8(login, loginLength), FromUtf8(key, keyLength)});
    }
    // `record` is written only here, after every part has been read.
    record.number = number;
    record.metaGroupName = FromUtf8(group, groupLength);
    record.name = FromUtf8(name, nameLength);
    record.subContacts = std::move(entries);
    return true;
}

}  // namespace

bool CContactListCache::BuildContactListData(const CYolArray<CachedAccountList>& accounts, CAutoBuf& out) {
    out.Clear();
    // Accounts whose name is too long for a field name are left out; each of the others becomes
    // one field holding its items.
    for (const CachedAccountList& account : accounts) {
        std::string text = account.accountText.ToUtf8();
        if (text.size() > Database::CRecord::kMaxNameBytes)
            continue;
        bool written = WriteField(out, text, [&] {
            for (const CachedListItem& item : account.items) {
                if (!WriteItem(out, item))
                    return false;
            }
            return true;
        });
        if (!written) {
            out.Free();
            return false;
        }
    }
    return true;
}

bool CContactListCache::AppendStoredAccounts(const unsigned char* data, size_t size,
                                             const std::function<bool(std::string_view)>& keep, CAutoBuf& out) {
    // Appends to `out` without clearing it. Each well-formed account field the filter keeps is
    // copied with its bytes unchanged. Reading stops quietly at the first malformed field, keeping
    // what came before.
    if (data == nullptr || size == 0)
        return true;
    CByteReader top(data, int(std::min(size, size_t(INT_MAX))));
    FieldView account;
    while (!top.AtEnd() && ReadField(top, account)) {
        if (!keep(account.name))
            continue;
        if (!WriteField(out, account.name, [&] { return CPacker::PackBuffer(out, account.data, account.size); })) {
            out.Free();
            return false;
        }
    }
    return true;
}

bool CContactListCache::ParseAccountList(const unsigned char* data, size_t size, const CYolString& accountText,
                                         CYolArray<CachedListItem>& items) {
    // `items` is emptied first, so a false answer always leaves it empty.
    items = CYolArray<CachedListItem>();
    if (data == nullptr || size == 0 || size > size_t(INT_MAX))
        return false;
    const std::string wanted = accountText.ToUtf8();
    CByteReader top(data, int(size));
    FieldView account;
    bool found = false;
    // The first account whose name equals the UTF-8 text is used; a malformed field ends the
    // search as not found.
    while (!found && !top.AtEnd() && ReadField(top, account))
        found = account.name == wanted;
    if (!found)
        return false;

    CYolArray<CachedListItem> parsed;
    bool whole = ForEachField(account.data, account.size, [&](const FieldView& field) {
        CachedListItem item;
        if (!ParseItem(field, item))
            return false;
        AddGrowing(parsed, std::move(item));
        return true;
    });
    if (!whole)
        return false;
    items = std::move(parsed);
    return true;
}

bool CContactListCache::BuildMetaList(const MetaListData& list, CAutoBuf& out, int* leftOut) {
    out.Clear();
    int skipped = 0;
    bool ok = true;
    // Records come first, then the marker, then the group names one to a line, so the reader can
    // find the names by the marker.
    for (int i = 0; ok && i < list.metaContacts.Count(); ++i)
        ok = WriteMetaRecord(out, list.metaContacts[i], skipped);
    ok = ok && CPacker::PackBuffer(out, reinterpret_cast<const unsigned char*>(kMetaListMarker), kMetaListMarkerLength);
    for (int i = 0; ok && i < list.metaGroupNames.Count(); ++i) {
        std::string line = StoredGroupName(list.metaGroupNames[i]);
        line += kLineEnd;
        ok = CPacker::PackBuffer(out, reinterpret_cast<const unsigned char*>(line.data()), int(line.size()));
    }
    // `leftOut` is optional and is set even when the write fails.
    if (leftOut)
        *leftOut = skipped;
    if (!ok)
        out.Free();
    return ok;
}

bool CContactListCache::ParseMetaList(const unsigned char* data, size_t size, MetaListData& out) {
    // A false answer leaves `out` empty. True may still come with only part of the records, and
    // recordsIntact is then false.
    out = MetaListData();
    if (data == nullptr || size == 0 || size > size_t(INT_MAX))
        return false;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t marker = all.find(Marker());
    if (marker == std::string_view::npos)
        return false;

    std::unordered_map<std::u16string, int> groupIndex;
    // Group names are read first so that each record can be given its group's index. Empty lines
    // are skipped and trailing text with no "\r\n" is dropped. A name matching an earlier one
    // except for case keeps the first.
    for (size_t from = marker + Marker().size();;) {
        size_t end = all.find(kLineEnd, from);
        if (end == std::string_view::npos)
            break;
        if (end > from) {
            CYolString name = FromUtf8(data + from, int(end - from));
            if (groupIndex.emplace(FoldedKey(name), out.metaGroupNames.Count()).second)
                AddGrowing(out.metaGroupNames, std::move(name));
        }
        from = end + kLineEnd.size();
    }

    CByteReader records(data, int(marker));
    while (!records.AtEnd()) {
        MetaContactRecord record;
        if (!ReadMetaRecord(records, record)) {
            // A broken record ends the reading; the records before it stay and the answer is still
            // true.
            out.recordsIntact = false;
            break;
        }
        auto group = groupIndex.find(FoldedKey(record.metaGroupName));
        // -1 when the record's group is not among the names listed.
        record.metaGroupIndex = group == groupIndex.end() ? -1 : group->second;
        AddGrowing(out.metaContacts, std::move(record));
    }
    return true;
}

CYolString CContactListCache::BuildMetagroupData(const CYolArray<MetaGroupOpenedLine>& lines) {
    std::u16string text;
    for (const MetaGroupOpenedLine& line : lines) {
        std::u16string name = line.name.ToU16();
        // A name with a tab or a line feed would break its line when read back, so it is left out.
        if (name.find_first_of(u"\t\n") != std::u16string::npos)
            continue;
        text += name;
        text += u'\t';
        text += CYolString(unsigned(line.opened), false).ToU16();
        text += u'\n';
    }
    return CYolString(text.data(), int(text.size()));
}

void CContactListCache::ParseMetagroupData(const CYolString& text, CYolArray<MetaGroupOpenedLine>& lines) {
    lines = CYolArray<MetaGroupOpenedLine>();
    const std::u16string all = text.ToU16();
    for (size_t start = 0;;) {
        size_t end = all.find(u'\n', start);
        if (end == std::u16string::npos)
            break;
        std::u16string_view line(all.data() + start, end - start);
        start = end + 1;
        // The name runs to the first tab, so any later tab belongs to the digits and makes the
        // line fail.
        size_t tab = line.find(u'\t');
        if (tab == std::u16string_view::npos)
            continue;
        std::u16string_view digits = line.substr(tab + 1);
        if (digits.empty() || digits.size() > 3)
            continue;
        unsigned int value = 0;
        for (char16_t c : digits)
            value = (c >= u'0' && c <= u'9') ? value * 10 + unsigned(c - u'0') : 0x100;
        if (value > 0xFF)
            continue;
        AddGrowing(lines, MetaGroupOpenedLine{CYolString(line.data(), int(tab)), static_cast<unsigned char>(value)});
    }
}

}  // namespace CL
