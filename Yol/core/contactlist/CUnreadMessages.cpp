#include "CUnreadMessages.h"

#include "CByteReader.h"
#include "CYolFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

namespace CL {

namespace {

constexpr char kMagic[] = "YolUnread";
constexpr size_t kMagicBytes = sizeof kMagic - 1;
constexpr unsigned char kVersion = 2;
constexpr unsigned char kVersionOne = 1;
constexpr size_t kHeaderBytes = kMagicBytes + 1;
// A text's record less its units: kind, flags, time, count of units.
constexpr size_t kTextRecordBytes = 13;
// A section less its key's units and its texts: count of units, count of
// messages, count of texts.
constexpr size_t kSectionBytes = 8;
// The ids the windows know a restored message by: above the 15-bit ids the
// plug-ins give what arrives, so that no message of the session shares one.
constexpr unsigned int kFirstRestoredId = 0x10000;
// Every contact keeps its newest text.
static_assert(CUnreadMessages::kMaxContacts <= CUnreadMessages::kMaxMessages);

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

std::u16string Cut(const CYolString& text, size_t units) {
    std::u16string out = text.ToU16();
    out.resize(std::min(out.size(), units));
    return out;
}

void PutText(std::vector<unsigned char>& out, const CUnreadMessages::Text& text, const std::u16string& units) {
    out.push_back(static_cast<unsigned char>(text.kind));
    Put32(out, static_cast<uint32_t>(text.flags));
    Put32(out, text.time);
    Put32(out, static_cast<uint32_t>(units.size()));
    PutUnits(out, units);
}

bool ReadUnits(CByteReader& reader, unsigned int count, CYolString& out) {
    if (static_cast<int64_t>(count) * 2 > reader.Remaining())
        return false;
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

bool ReadKey(CByteReader& reader, CYolString& key) {
    unsigned short units = 0;
    return reader.Read16LE(units) && units != 0 && units <= CUnreadMessages::kMaxKeyUnits &&
           ReadUnits(reader, units, key);
}

bool ReadText(CByteReader& reader, CUnreadMessages::Text& out) {
    unsigned char kind = 0;
    unsigned int flags = 0, time = 0, units = 0;
    if (!reader.Read8(kind) || !reader.Read32LE(flags) || !reader.Read32LE(time) || !reader.Read32LE(units) ||
        units > CUnreadMessages::kMaxTextUnits || !ReadUnits(reader, units, out.text))
        return false;
    // Only the kinds a chat keeps are ever written.
    if (kind != static_cast<unsigned char>(Protocols::MessageKind::Text) &&
        kind != static_cast<unsigned char>(Protocols::MessageKind::Offline))
        return false;
    out.kind = static_cast<Protocols::MessageKind>(kind);
    out.flags = static_cast<int32_t>(flags);
    out.time = time;
    return true;
}

// Version 1: a record per message, oldest first; each contact's become
// its section, in the order of its oldest.
std::vector<CUnreadMessages::Contact> ParseVersionOne(CByteReader& reader) {
    std::vector<CUnreadMessages::Contact> out;
    size_t records = 0;
    while (!reader.AtEnd() && records < CUnreadMessages::kMaxMessages) {
        CYolString key;
        CUnreadMessages::Text text;
        if (!ReadKey(reader, key) || !ReadText(reader, text))
            break;
        auto contact = std::find_if(out.begin(), out.end(), [&](const auto& c) { return c.key == key; });
        if (contact == out.end()) {
            if (out.size() == CUnreadMessages::kMaxContacts)
                break;
            contact = out.insert(out.end(), {key, 0, {}});
        }
        ++contact->count;
        contact->texts.push_back(std::move(text));
        ++records;
    }
    return out;
}

}  // namespace

std::vector<unsigned char> CUnreadMessages::Pack(const std::vector<Contact>& all) {
    // Those whose unread came last, when there are more than the file takes.
    const size_t first = all.size() > kMaxContacts ? all.size() - kMaxContacts : 0;
    const size_t contacts = all.size() - first;
    // How many of each contact's newest texts go, and how long the newest
    // may be.
    std::vector<size_t> taken(contacts, 0);
    std::vector<size_t> newestUnits(contacts, 0);
    size_t texts = 0, textBytes = 0;
    const auto bytesOf = [](size_t units) { return kTextRecordBytes + 2 * units; };
    for (size_t i = 0; i < contacts; ++i) {
        const Contact& contact = all[first + i];
        if (contact.texts.empty() || contact.count == 0)
            continue;
        const size_t units = std::min<size_t>(contact.texts.back().text.Length(), kMaxTextUnits);
        newestUnits[i] = textBytes + bytesOf(units) <= kMaxTextBytes ? units : std::min<size_t>(units, kMaxShortUnits);
        textBytes += bytesOf(newestUnits[i]);
        taken[i] = 1;
        ++texts;
    }
    // The next newest of each in turn; a contact whose next does not fit
    // keeps no older one.
    std::vector<bool> full(contacts, false);
    for (bool more = true; more && texts < kMaxMessages;) {
        more = false;
        for (size_t i = 0; i < contacts && texts < kMaxMessages; ++i) {
            const Contact& contact = all[first + i];
            if (full[i] || taken[i] == 0 || taken[i] >= contact.texts.size() || taken[i] >= contact.count)
                continue;
            const Text& next = contact.texts[contact.texts.size() - 1 - taken[i]];
            const size_t bytes = bytesOf(std::min<size_t>(next.text.Length(), kMaxTextUnits));
            if (textBytes + bytes > kMaxTextBytes) {
                full[i] = true;
                continue;
            }
            textBytes += bytes;
            ++taken[i];
            ++texts;
            more = true;
        }
    }
    std::vector<unsigned char> out(kMagic, kMagic + kMagicBytes);
    out.push_back(kVersion);
    for (size_t i = 0; i < contacts; ++i) {
        const Contact& contact = all[first + i];
        if (taken[i] == 0)
            continue;
        const std::u16string key = Cut(contact.key, kMaxKeyUnits);
        Put16(out, static_cast<unsigned int>(key.size()));
        PutUnits(out, key);
        Put32(out, contact.count);
        Put16(out, static_cast<unsigned int>(taken[i]));
        for (size_t n = contact.texts.size() - taken[i]; n < contact.texts.size(); ++n) {
            const Text& text = contact.texts[n];
            PutText(out, text, Cut(text.text, n + 1 == contact.texts.size() ? newestUnits[i] : kMaxTextUnits));
        }
    }
    return out;
}

std::vector<CUnreadMessages::Contact> CUnreadMessages::Parse(const unsigned char* bytes, size_t size) {
    std::vector<Contact> out;
    if (bytes == nullptr || size < kHeaderBytes || size > kMaxFileBytes ||
        std::memcmp(bytes, kMagic, kMagicBytes) != 0)
        return out;
    CByteReader reader(bytes + kHeaderBytes, static_cast<int>(size - kHeaderBytes));
    if (bytes[kMagicBytes] == kVersionOne)
        return ParseVersionOne(reader);
    if (bytes[kMagicBytes] != kVersion)
        return out;
    size_t texts = 0;
    while (!reader.AtEnd() && out.size() < kMaxContacts) {
        Contact contact;
        unsigned int count = 0;
        unsigned short kept = 0;
        if (!ReadKey(reader, contact.key) || !reader.Read32LE(count) || !reader.Read16LE(kept) || count == 0 ||
            kept == 0 || kept > count || texts + kept > kMaxMessages ||
            std::any_of(out.begin(), out.end(), [&](const Contact& c) { return c.key == contact.key; }))
            break;
        contact.count = count;
        contact.texts.resize(kept);
        if (!std::all_of(contact.texts.begin(), contact.texts.end(),
                         [&](Text& text) { return ReadText(reader, text); }))
            break;
        texts += kept;
        out.push_back(std::move(contact));
    }
    return out;
}

CUnreadMessages::~CUnreadMessages() { Close(); }

void CUnreadMessages::Close() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    if (writer.joinable())
        writer.join();
}

void CUnreadMessages::Open(const CYolString& file, FailureTeller teller) {
    Close();
    std::vector<unsigned char> bytes;
    if (!file.IsEmpty())
        CYolFile::ReadAllBytes(file, bytes, static_cast<int64_t>(kMaxFileBytes));
    std::vector<Contact> sections = Parse(bytes.data(), bytes.size());
    std::lock_guard<std::mutex> hold(lock);
    path = file;
    failure = std::move(teller);
    failureTold = false;
    entries.clear();
    earlier.clear();
    opened.clear();
    stopping = false;
    urgent = false;
    writtenUpTo = changes;
    for (Contact& contact : sections) {
        std::u16string key = contact.key.ToU16();
        if (contact.count > contact.texts.size())
            earlier[key] = {0, static_cast<uint32_t>(contact.count - contact.texts.size())};
        for (Text& text : contact.texts) {
            opened.emplace(key, text.time, text.text.ToU16());
            Entry entry;
            entry.change = ++changes;
            entry.key = key;
            entry.message.kind = text.kind;
            entry.message.flags = text.flags;
            entry.message.time = CYolTime(text.time);
            entry.message.text = std::move(text.text);
            entry.unixTime = text.time;
            entry.timed = true;
            entries.push_back(std::move(entry));
        }
    }
    // Read as it stands: nothing to write until it changes.
    writtenUpTo = changes;
    if (!path.IsEmpty())
        writer = std::thread([this] { WriteLoop(); });
}

bool CUnreadMessages::Opened() const {
    std::lock_guard<std::mutex> hold(lock);
    return !path.IsEmpty();
}

void CUnreadMessages::Flush() {
    std::unique_lock<std::mutex> hold(lock);
    if (!writer.joinable())
        return;
    const uint64_t upTo = changes;
    urgent = true;
    wake.notify_all();
    written.wait(hold, [&] { return writtenUpTo >= upTo; });
}

bool CUnreadMessages::Written() const {
    std::lock_guard<std::mutex> hold(lock);
    return writtenUpTo == changes;
}

bool CUnreadMessages::WhenWritten(WrittenThen then) {
    std::lock_guard<std::mutex> hold(lock);
    if (!writer.joinable() || writtenUpTo == changes)
        return false;
    waiters.emplace_back(changes, std::move(then));
    return true;
}

void CUnreadMessages::Changed(bool urgently) {
    urgent = urgent || urgently;
    // Only an idle writer is woken, or one gathering a burst for an urgent
    // change: one that is writing comes back for the change by itself, and
    // waking it for each message would have it take the lock from the
    // accounts each time.
    if (changes++ == writtenUpTo || urgently)
        wake.notify_all();
}

void CUnreadMessages::Arrived(unsigned int contactId, const CYolString& key, const Protocols::MessageInfo& message) {
    if (key.IsEmpty())
        return;
    Entry entry;
    entry.key = key.ToU16();
    entry.message = message;
    entry.message.contactId = contactId;
    std::lock_guard<std::mutex> hold(lock);
    if (path.IsEmpty())
        return;
    entry.change = changes + 1;
    entries.push_back(std::move(entry));
    Changed();
}

bool CUnreadMessages::ArrivedAgain(unsigned int contactId, const CYolString& key,
                                   const Protocols::MessageInfo& message) {
    if (key.IsEmpty())
        return false;
    CYolTime time = message.time;
    const auto signature = std::make_tuple(key.ToU16(), time.GetUnixTime(), Cut(message.text, kMaxTextUnits));
    {
        std::lock_guard<std::mutex> hold(lock);
        if (path.IsEmpty() || opened.count(signature) != 0)
            return false;
    }
    Arrived(contactId, key, message);
    return true;
}

void CUnreadMessages::Shown(unsigned int contactId, unsigned int messageId) {
    std::lock_guard<std::mutex> hold(lock);
    // The newest first: what the windows are told of has just arrived.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->message.contactId == contactId && it->message.messageId == messageId)
            it->shown = true;
}

void CUnreadMessages::Read(const std::vector<unsigned int>& contacts, unsigned int messageId) {
    std::lock_guard<std::mutex> hold(lock);
    const auto listed = [&](unsigned int contact) {
        return contact != 0 && std::find(contacts.begin(), contacts.end(), contact) != contacts.end();
    };
    // A message still on its way to the windows is not read with the rest:
    // the user has not seen it.
    const auto read = [&](const Entry& entry) {
        const Protocols::MessageInfo& message = entry.message;
        return entry.shown && listed(message.contactId) &&
               (messageId == static_cast<unsigned int>(-1) || message.messageId == messageId);
    };
    size_t gone = std::erase_if(entries, read);
    // The older ones go with all of the contact's, and with the last that
    // could show them: nothing would mark them unread any longer.
    const auto noneShows = [&](unsigned int contact) {
        return std::none_of(entries.begin(), entries.end(),
                            [&](const Entry& entry) { return entry.message.contactId == contact; });
    };
    gone += std::erase_if(earlier, [&](const auto& older) {
        return listed(older.second.contactId) &&
               (messageId == static_cast<unsigned int>(-1) || noneShows(older.second.contactId));
    });
    if (gone != 0)
        Changed(true);
}

CUnreadMessages::Restored CUnreadMessages::Restore(const std::function<unsigned int(const CYolString& key)>& find) {
    // Found without the lock: finding asks the accounts for their logins,
    // and an account may be waiting here to keep a message that came.
    std::map<std::u16string, unsigned int> found;
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const Entry& entry : entries)
            if (!entry.shown && entry.message.contactId == 0)
                found.emplace(entry.key, 0);
        for (const auto& [key, older] : earlier)
            if (older.contactId == 0)
                found.emplace(key, 0);
    }
    for (auto& [key, contact] : found)
        contact = find(CYolString(key.data(), static_cast<int>(key.size())));
    const auto contactOf = [&](const std::u16string& key) {
        const auto it = found.find(key);
        return it != found.end() ? it->second : 0u;
    };
    Restored out;
    std::lock_guard<std::mutex> hold(lock);
    unsigned int nextId = kFirstRestoredId;
    bool gone = false;
    for (auto older = earlier.begin(); older != earlier.end();) {
        if (older->second.contactId == 0 && (older->second.contactId = contactOf(older->first)) == 0) {
            older = earlier.erase(older);
            gone = true;
            continue;
        }
        out.earlier[older->second.contactId] += older->second.count;
        ++older;
    }
    gone |= std::erase_if(entries, [&](Entry& entry) {
                Protocols::MessageInfo& message = entry.message;
                if (entry.shown || message.contactId != 0)
                    return false;
                message.contactId = contactOf(entry.key);
                if (message.contactId == 0)
                    return true;
                message.messageId = nextId++;
                entry.shown = true;
                out.messages.push_back(message);
                return false;
            }) != 0;
    if (gone)
        Changed(true);
    return out;
}

size_t CUnreadMessages::Count() const {
    std::lock_guard<std::mutex> hold(lock);
    size_t count = entries.size();
    for (const auto& [key, older] : earlier)
        count += older.count;
    return count;
}

size_t CUnreadMessages::Earlier(const std::vector<unsigned int>& contacts) const {
    std::lock_guard<std::mutex> hold(lock);
    size_t count = 0;
    for (const auto& [key, older] : earlier)
        if (older.contactId != 0 && std::find(contacts.begin(), contacts.end(), older.contactId) != contacts.end())
            count += older.count;
    return count;
}

std::vector<CUnreadMessages::Contact> CUnreadMessages::SectionsOf(const std::vector<Entry>& table,
                                                                  const std::map<std::u16string, Older>& older) {
    std::vector<Contact> out;
    std::map<std::u16string, size_t> at;
    const auto sectionOf = [&](const std::u16string& key) -> Contact& {
        auto [it, added] = at.emplace(key, out.size());
        if (added)
            out.push_back({CYolString(key.data(), static_cast<int>(key.size())), 0, {}});
        return out[it->second];
    };
    // Those the history alone holds came before any the table holds.
    for (const auto& [key, earlier] : older)
        sectionOf(key).count += earlier.count;
    for (const Entry& entry : table) {
        Contact& contact = sectionOf(entry.key);
        ++contact.count;
        contact.texts.push_back({entry.message.kind, entry.message.flags, entry.unixTime, entry.message.text});
    }
    return out;
}

void CUnreadMessages::WriteLoop() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        wake.wait(hold, [&] { return stopping || changes != writtenUpTo; });
        if (changes == writtenUpTo)
            return;
        // The rest of a burst joins this write.
        if (!stopping && !urgent)
            wake.wait_for(hold, kCoalescing, [&] { return stopping || urgent; });
        urgent = false;
        const uint64_t upTo = changes;
        std::vector<Entry> table = entries;
        const std::map<std::u16string, Older> older = earlier;
        hold.unlock();
        // Each message's time is converted once, here: a conversion may ask
        // the disk for the zone.
        std::vector<std::pair<uint64_t, uint32_t>> timed;
        for (Entry& entry : table)
            if (!entry.timed) {
                CYolTime time = entry.message.time;
                entry.unixTime = time.GetUnixTime();
                timed.emplace_back(entry.change, entry.unixTime);
            }
        WriteFile(Pack(SectionsOf(table, older)));
        hold.lock();
        // Both in the order of the changes.
        auto entry = entries.begin();
        for (const auto& [change, unixTime] : timed) {
            entry = std::lower_bound(entry, entries.end(), change,
                                     [](const Entry& e, uint64_t c) { return e.change < c; });
            if (entry != entries.end() && entry->change == change) {
                entry->unixTime = unixTime;
                entry->timed = true;
            }
        }
        writtenUpTo = upTo;
        written.notify_all();
        std::vector<WrittenThen> due;
        while (!waiters.empty() && waiters.front().first <= upTo) {
            due.push_back(std::move(waiters.front().second));
            waiters.pop_front();
        }
        // Told without the lock: an account that hears may come back to mark
        // its next message.
        if (!due.empty()) {
            hold.unlock();
            for (WrittenThen& then : due)
                then();
            hold.lock();
        }
    }
}

void CUnreadMessages::WriteFile(const std::vector<unsigned char>& bytes) {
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
