#include "CUnreadMessages.h"

#include "CByteReader.h"
#include "CYolFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace CL {

namespace {

constexpr char kMagic[] = "YolUnread";
constexpr size_t kMagicBytes = sizeof kMagic - 1;
constexpr unsigned char kVersion = 1;
constexpr size_t kHeaderBytes = kMagicBytes + 1;
// The ids the windows know a restored message by: above the 15-bit ids the
// plug-ins give what arrives, so that no message of the session shares one.
constexpr unsigned int kFirstRestoredId = 0x10000;

void Put16(std::vector<unsigned char>& out, unsigned int value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutUnits(std::vector<unsigned char>& out, const std::u16string& units) {
    for (char16_t unit : units)
        Put16(out, unit);
}

// A record's bytes; the key and the text cut to their limits.
std::vector<unsigned char> RecordOf(const CUnreadMessages::Stored& stored) {
    std::u16string key = stored.key.ToU16();
    key.resize(std::min<size_t>(key.size(), CUnreadMessages::kMaxKeyUnits));
    std::u16string text = stored.message.text.ToU16();
    text.resize(std::min<size_t>(text.size(), CUnreadMessages::kMaxTextUnits));
    std::vector<unsigned char> out;
    Put16(out, static_cast<unsigned int>(key.size()));
    PutUnits(out, key);
    out.push_back(static_cast<unsigned char>(stored.message.kind));
    Put32(out, static_cast<uint32_t>(stored.message.flags));
    CYolTime time = stored.message.time;
    Put32(out, static_cast<uint32_t>(time.GetUnixTime()));
    Put32(out, static_cast<uint32_t>(text.size()));
    PutUnits(out, text);
    return out;
}

bool ReadUnits(CByteReader& reader, unsigned int count, CYolString& out) {
    std::u16string units(count, u'\0');
    for (char16_t& unit : units) {
        unsigned short value = 0;
        if (!reader.Read16LE(value))
            return false;
        unit = static_cast<char16_t>(value);
    }
    out = CYolString(units.data(), static_cast<int>(units.size()));
    return true;
}

bool ReadRecord(CByteReader& reader, CUnreadMessages::Stored& out) {
    unsigned short keyUnits = 0;
    unsigned char kind = 0;
    unsigned int flags = 0, time = 0, textUnits = 0;
    if (!reader.Read16LE(keyUnits) || keyUnits == 0 || keyUnits > CUnreadMessages::kMaxKeyUnits ||
        !ReadUnits(reader, keyUnits, out.key) || !reader.Read8(kind) || !reader.Read32LE(flags) ||
        !reader.Read32LE(time) || !reader.Read32LE(textUnits) || textUnits > CUnreadMessages::kMaxTextUnits ||
        static_cast<int64_t>(textUnits) * 2 > reader.Remaining() || !ReadUnits(reader, textUnits, out.message.text))
        return false;
    // Only the kinds a chat keeps are ever written.
    if (kind != static_cast<unsigned char>(Protocols::MessageKind::Text) &&
        kind != static_cast<unsigned char>(Protocols::MessageKind::Offline))
        return false;
    out.message.kind = static_cast<Protocols::MessageKind>(kind);
    out.message.flags = static_cast<int32_t>(flags);
    out.message.time = CYolTime(time);
    return true;
}

}  // namespace

std::vector<unsigned char> CUnreadMessages::Pack(const std::vector<Stored>& messages) {
    std::vector<std::vector<unsigned char>> records;
    size_t total = kHeaderBytes;
    // The newest first, as many as the limits take.
    for (auto it = messages.rbegin(); it != messages.rend() && records.size() < kMaxMessages; ++it) {
        std::vector<unsigned char> record = RecordOf(*it);
        if (total + record.size() > kMaxFileBytes)
            break;
        total += record.size();
        records.push_back(std::move(record));
    }
    std::vector<unsigned char> out(kMagic, kMagic + kMagicBytes);
    out.push_back(kVersion);
    out.reserve(total);
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        out.insert(out.end(), it->begin(), it->end());
    return out;
}

std::vector<CUnreadMessages::Stored> CUnreadMessages::Parse(const unsigned char* bytes, size_t size) {
    std::vector<Stored> out;
    if (bytes == nullptr || size < kHeaderBytes || size > kMaxFileBytes ||
        std::memcmp(bytes, kMagic, kMagicBytes) != 0 || bytes[kMagicBytes] != kVersion)
        return out;
    CByteReader reader(bytes + kHeaderBytes, static_cast<int>(size - kHeaderBytes));
    while (!reader.AtEnd() && out.size() < kMaxMessages) {
        Stored stored;
        if (!ReadRecord(reader, stored))
            break;
        out.push_back(std::move(stored));
    }
    return out;
}

void CUnreadMessages::Open(const CYolString& file, FailureTeller teller) {
    std::vector<unsigned char> bytes;
    if (!file.IsEmpty())
        CYolFile::ReadAllBytes(file, bytes, static_cast<int64_t>(kMaxFileBytes));
    std::vector<Stored> stored = Parse(bytes.data(), bytes.size());
    std::lock_guard<std::mutex> hold(lock);
    path = file;
    failure = std::move(teller);
    failureTold = false;
    entries.clear();
    for (Stored& message : stored)
        entries.push_back({std::move(message), false});
}

bool CUnreadMessages::Opened() const {
    std::lock_guard<std::mutex> hold(lock);
    return !path.IsEmpty();
}

void CUnreadMessages::Arrived(unsigned int contactId, const CYolString& key, const Protocols::MessageInfo& message) {
    std::lock_guard<std::mutex> hold(lock);
    if (key.IsEmpty() || path.IsEmpty())
        return;
    Entry entry{{key, message}, false};
    entry.stored.message.contactId = contactId;
    entries.push_back(std::move(entry));
    if (entries.size() > kMaxMessages)
        entries.erase(entries.begin());
    Write();
}

void CUnreadMessages::Shown(unsigned int contactId, unsigned int messageId) {
    std::lock_guard<std::mutex> hold(lock);
    for (Entry& entry : entries)
        if (entry.stored.message.contactId == contactId && entry.stored.message.messageId == messageId)
            entry.shown = true;
}

void CUnreadMessages::Read(const std::vector<unsigned int>& contacts, unsigned int messageId) {
    std::lock_guard<std::mutex> hold(lock);
    // A message still on its way to the windows is not read with the rest:
    // the user has not seen it.
    const auto read = [&](const Entry& entry) {
        const Protocols::MessageInfo& message = entry.stored.message;
        return entry.shown && std::find(contacts.begin(), contacts.end(), message.contactId) != contacts.end() &&
               (messageId == static_cast<unsigned int>(-1) || message.messageId == messageId);
    };
    if (std::erase_if(entries, read) != 0)
        Write();
}

std::vector<Protocols::MessageInfo> CUnreadMessages::Restore(
    const std::function<unsigned int(const CYolString& key)>& find) {
    // Found without the lock: finding asks the accounts for their logins,
    // and an account may be waiting here to keep a message that came.
    std::map<std::u16string, unsigned int> found;
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const Entry& entry : entries)
            if (!entry.shown && entry.stored.message.contactId == 0)
                found.emplace(entry.stored.key.ToU16(), 0);
    }
    for (auto& [key, contact] : found)
        contact = find(CYolString(key.data(), static_cast<int>(key.size())));
    std::vector<Protocols::MessageInfo> out;
    std::lock_guard<std::mutex> hold(lock);
    unsigned int nextId = kFirstRestoredId;
    const size_t before = entries.size();
    std::erase_if(entries, [&](Entry& entry) {
        Protocols::MessageInfo& message = entry.stored.message;
        if (entry.shown || message.contactId != 0)
            return false;
        const auto contact = found.find(entry.stored.key.ToU16());
        if (contact == found.end() || contact->second == 0)
            return true;
        message.contactId = contact->second;
        message.messageId = nextId++;
        entry.shown = true;
        out.push_back(message);
        return false;
    });
    if (entries.size() != before)
        Write();
    return out;
}

size_t CUnreadMessages::Count() const {
    std::lock_guard<std::mutex> hold(lock);
    return entries.size();
}

void CUnreadMessages::Write() {
    if (path.IsEmpty())
        return;
    std::vector<Stored> table;
    table.reserve(entries.size());
    for (const Entry& entry : entries)
        table.push_back(entry.stored);
    const std::vector<unsigned char> bytes = Pack(table);
    int error = 0;
    if (CYolFile::WriteWholeFile(path, bytes.data(), bytes.size(), 0600, &error)) {
        failureTold = false;
        return;
    }
    if (std::exchange(failureTold, true) || !failure)
        return;
    failure(path, CYolString::FromUtf8(std::strerror(error != 0 ? error : EIO)));
}

}  // namespace CL
