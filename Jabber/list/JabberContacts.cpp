/*
 * Keeps the protocol-side records of an XMPP account's contacts and the JID helpers that split,
 * check and compare addresses. Each entry lives in a Slot of a vector, in ascending order numbers,
 * and the entry is also posted in two hash multimaps keyed by KeyHash: one for whole JIDs and one
 * for bare JIDs. Lookup takes the earliest posting whose record passes the matching comparison,
 * and PositionOf turns its order back into a vector index by binary search. The public map methods
 * take the map's lock before reaching Lookup, the vector or a record's resources. UpdateResource,
 * RemoveResource and BestResource keep each record's resource list and its two resource indices
 * consistent with one another.
 */
#include "JabberContacts.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Scans the UTF-16 units linearly and answers the first index holding the unit, or -1; for
// example, '/' in "a@b/c" gives 3.
int FindUnit(const CYolString& text, char16_t unit) {
    const char16_t* units = text.c_str();
    for (int i = 0, n = text.Length(); i < n; ++i)
        if (units[i] == unit)
            return i;
    return -1;
}

// For "user@host/res" the slash is at 9, so the bare part is the 9 units of "user@host".
int BareLength(const CYolString& jid) {
    int slash = FindUnit(jid, u'/');
    return slash < 0 ? jid.Length() : slash;
}

bool EqualIgnoringCase(const char16_t* a, int aLength, const char16_t* b, int bLength) {
    // The lengths are checked first, so Comparei only ever reads units that both strings have; two
    // empty texts are equal without calling it.
    return aLength == bLength && (aLength == 0 || CYolString::Comparei(a, b, aLength) == 0);
}

// Whether the JID's resource goes when it is stored: only an "@" followed
// later by "/" makes a resource of a user's JID; a server or gateway address
// keeps the whole text.
bool HasUserResource(const CYolString& jid) {
    // "host/res" has no '@', so a gateway address keeps its resource.
    int at = FindUnit(jid, u'@');
    return at >= 0 && jid.Find(at, CYolString(u"/")) > at;
}

bool ComparesFullJid(int kind) { return kind == ContactKindOccupant || kind == ContactKindStranger; }

// A hash of what the first `length` units of a JID compare by: JIDs that
// SameJid (whole) or SameBareJid (bare parts) call equal hash alike. Comparei
// folds each unit and stops at the first one that folds to 0, and equal
// JIDs have equal lengths, so the hash covers the kind, the length and the
// folded units before that one (64-bit FNV-1a).
uint64_t KeyHash(int kind, const CYolString& jid, int length) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    auto mix = [&hash](uint32_t value) {
        // Each 32-bit value is fed in as four bytes, low byte first.
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (value >> shift) & 0xFF;
            hash *= 0x100000001B3ULL;
        }
    };
    // Mixing in the kind keeps the same JID stored under two kinds on different hashes. Mixing in
    // the length keeps the bare and whole hashes of "a@b/r" apart; for a JID without '/' the two
    // hashes are the same.
    mix(static_cast<uint32_t>(kind));
    mix(static_cast<uint32_t>(length));
    const char16_t* units = jid.c_str();
    for (int i = 0; i < length; ++i) {
        char16_t folded = CYolString::ToLowerChar(units[i]);
        if (folded == 0)
            break;
        mix(folded);
    }
    return hash;
}

}  // namespace

// --- records -------------------------------------------------------------------

int ContactRecord::FindResource(const CYolString& resourceName) const {
    // Linear scan with exact comparison; the first match wins if names repeat.
    for (size_t i = 0; i < resources.size(); ++i)
        if (resources[i].name == resourceName)
            return static_cast<int>(i);
    return -1;
}

int ContactRecord::FindResourceIgnoringCase(const CYolString& resourceName) const {
    for (size_t i = 0; i < resources.size(); ++i)
        if (EqualIgnoringCase(resources[i].name.c_str(), resources[i].name.Length(), resourceName.c_str(),
                              resourceName.Length()))
            return static_cast<int>(i);
    return -1;
}

void ContactRecord::ClearResources() {
    // Both indices are reset because they would otherwise point past the emptied vector, and
    // Chosen mode falls back so that BestResource does not wait on a resource that is gone.
    resources.clear();
    lastMessageResource = -1;
    chosenResource = -1;
    if (resourceMode == ResourceModeChosen)
        resourceMode = ResourceModeLastMessage;
}

// --- JID helpers -----------------------------------------------------------------

CYolString JidNode(const CYolString& jid) {
    // "user@host/res" gives "user", "host/res" gives "host", and "host" gives "host".
    int end = FindUnit(jid, u'@');
    if (end < 0)
        end = FindUnit(jid, u'/');
    return end < 0 ? jid : jid.Substring(0, end);
}

CYolString BareJidCopy(const CYolString& jid) {
    int length = BareLength(jid);
    // Without a slash the text is returned as it is, so no Substring is made.
    return length == jid.Length() ? jid : jid.Substring(0, length);
}

CYolString JidResource(const CYolString& jid) {
    int slash = FindUnit(jid, u'/');
    // "a@b/" gives Substring(4, 0), an empty resource, the same answer as no slash.
    return slash < 0 ? CYolString() : jid.Substring(slash + 1, jid.Length() - slash - 1);
}

bool JidHasResource(const CYolString& jid) { return FindUnit(jid, u'/') >= 0; }

namespace {

// The most UTF-8 bytes a part of an address may take.
constexpr size_t kMaxJidPart = 1023;

bool FitsJidPart(const CYolString& jid, int from, int to) {
    // Requiring to > from rejects empty parts; for example, "@host" fails on its name.
    return to > from && jid.Substring(from, to - from).Utf8Length() <= kMaxJidPart;
}

bool IsBlankOrControl(char16_t unit) {
    // ASCII controls and space, DEL, the C1 controls, the no-break space, the Unicode line and
    // paragraph separators, the ideographic space and the general-punctuation spaces all count as
    // blanks.
    return unit <= u' ' || unit == 0x7F || (unit >= 0x80 && unit <= 0x9F) || unit == 0xA0 || unit == 0x2028 ||
           unit == 0x2029 || unit == 0x3000 || (unit >= 0x2000 && unit <= 0x200B);
}

bool IsAsciiAlnum(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
}

// A domain name's labels, apart by dots, each of letters, digits, "-" and
// "_", or of characters past ASCII (a name in another script); or an
// address in brackets.
bool IsJidDomain(const CYolString& jid, int from, int to) {
    if (jid.At(from) == u'[') {
        // A bracketed address needs at least one unit inside and may hold only ASCII letters,
        // digits, ':' and '.'; for example, "[::1]" passes.
        if (jid.At(to - 1) != u']' || to - from < 3)
            return false;
        for (int i = from + 1; i < to - 1; ++i) {
            const char16_t unit = jid.At(i);
            if (!IsAsciiAlnum(unit) && unit != u':' && unit != u'.')
                return false;
        }
        return true;
    }
    int labelStart = from;
    // The loop runs up to and including `to` and treats the end like a dot, so the last label is
    // checked too. Any empty label fails, whether it comes from a leading, trailing or doubled
    // dot, as in "a..b".
    for (int i = from; i <= to; ++i) {
        if (i == to || jid.At(i) == u'.') {
            if (i == labelStart)
                return false;
            labelStart = i + 1;
            continue;
        }
        const char16_t unit = jid.At(i);
        // Units at 0x80 and above pass unless they are blanks or controls, which lets names in
        // other scripts through.
        if (IsBlankOrControl(unit) || (unit < 0x80 && !IsAsciiAlnum(unit) && unit != u'-' && unit != u'_'))
            return false;
    }
    return true;
}

}  // namespace

bool IsUserJid(const CYolString& jid) {
    const int slash = FindUnit(jid, u'/');
    const int bare = slash < 0 ? jid.Length() : slash;
    // The resource is checked first. For "me@host/Yol PDA" the 7-unit resource is measured and
    // scanned for controls only.
    if (slash >= 0 && !FitsJidPart(jid, slash + 1, jid.Length()))
        return false;
    // A resource may hold blanks ("Yol PDA"), but no control characters.
    for (int i = slash + 1; slash >= 0 && i < jid.Length(); ++i)
        if (jid.At(i) < u' ' || jid.At(i) == 0x7F)
            return false;
    const int at = FindUnit(jid, u'@');
    // at >= bare means the only '@' lies in the resource, so "host/a@b" is refused.
    if (at < 0 || at >= bare || !FitsJidPart(jid, 0, at) || !FitsJidPart(jid, at + 1, bare))
        return false;
    for (int i = 0; i < at; ++i) {
        const char16_t unit = jid.At(i);
        if (IsBlankOrControl(unit) || std::u16string_view(u"\"&'/:<>@").find(unit) != std::u16string_view::npos)
            return false;
    }
    return IsJidDomain(jid, at + 1, bare);
}

bool SameJid(const CYolString& a, const CYolString& b) {
    return EqualIgnoringCase(a.c_str(), a.Length(), b.c_str(), b.Length());
}

bool SameBareJid(const CYolString& a, const CYolString& b) {
    return EqualIgnoringCase(a.c_str(), BareLength(a), b.c_str(), BareLength(b));
}

Protocols::Status MergeStatus(Protocols::Status a, Protocols::Status b) {
    using namespace Protocols;
    static constexpr std::array<Status, 12> order = {FreeForChat, Online,   Evil, Depression, AtHome,       AtWork,
                                                     DoNotDisturb, Occupied, Away, Lunch,      NotAvailable, Invisible};
    // The first status of the order that either argument holds wins; Away and Online give Online.
    for (Status candidate : order)
        if (candidate == a || candidate == b)
            return candidate;
    // Neither is in the order: a is returned when neither is Offline; otherwise the answer is
    // Offline.
    return (a != Offline && b != Offline) ? a : Offline;
}

// --- the map --------------------------------------------------------------------

namespace {

// Equal hashes only make candidates: each is checked with the comparison
// the lookup rules name, and the earliest one that passes wins.
template <typename Index, typename Matches, typename Posting = typename Index::mapped_type>
Posting Earliest(const Index& index, uint64_t hash, Matches matches) {
    // A null record means nothing matched. Order 0 is never given to a slot, because nextOrder
    // starts at 1.
    Posting best{0, nullptr};
    auto [from, to] = index.equal_range(hash);
    for (auto it = from; it != to; ++it)
        if ((best.record == nullptr || it->second.order < best.order) && matches(*it->second.record))
            best = it->second;
    return best;
}

template <typename Index>
void RemovePosting(Index& index, uint64_t hash, uint64_t order) {
    auto [from, to] = index.equal_range(hash);
    // Orders are unique per slot, so exactly the posting of that slot goes, even among colliding
    // hashes.
    for (auto it = from; it != to; ++it)
        if (it->second.order == order) {
            index.erase(it);
            return;
        }
}

}  // namespace

// Every entry is found by its whole JID; all but those of kinds 7 and 8 and
// those marked full-JID key also by their bare JID.
void CJabberContactMap::Index(const Slot& slot, bool add) {
    const ContactRecord& entry = *slot.record;
    // This must give the same answer on removal as on adding, which holds because kind, JID and
    // fullJidKey never change after FindOrAddContact.
    const bool bare = !ComparesFullJid(entry.kind) && !entry.fullJidKey;
    const uint64_t fullHash = KeyHash(entry.kind, entry.jid, entry.jid.Length());
    const uint64_t bareHash = KeyHash(entry.kind, entry.jid, BareLength(entry.jid));
    if (add) {
        byFullJid.emplace(fullHash, Posting{slot.order, slot.record.get()});
        if (bare)
            byBareJid.emplace(bareHash, Posting{slot.order, slot.record.get()});
    } else {
        RemovePosting(byFullJid, fullHash, slot.order);
        if (bare)
            RemovePosting(byBareJid, bareHash, slot.order);
    }
}

bool CJabberContactMap::HasRoom(const CYolString& jid) const {
    return Earliest(byBareJid, KeyHash(ContactKindRoom, jid, BareLength(jid)), [&](const ContactRecord& entry) {
               return entry.kind == ContactKindRoom && SameBareJid(entry.jid, jid);
           }).record != nullptr;
}

// Kinds 7 and 8 and, while a room of that bare JID exists, kind 0 compare
// whole JIDs. Otherwise an entry compares as a bare JID, except a kind-0
// entry marked full-JID key, which compares whole; of the two candidates the
// earlier one wins.
CJabberContactMap::Posting CJabberContactMap::Lookup(int kind, const CYolString& jid) const {
    const uint64_t fullHash = KeyHash(kind, jid, jid.Length());
    auto sameWhole = [&](const ContactRecord& entry) { return entry.kind == kind && SameJid(entry.jid, jid); };
    // A roster JID whose bare part names a room is compared whole, so "room@conf/nick" and
    // "room@conf/other" stay two entries.
    if (ComparesFullJid(kind) || (kind == ContactKindRoster && HasRoom(jid)))
        return Earliest(byFullJid, fullHash, sameWhole);
    Posting bare = Earliest(byBareJid, KeyHash(kind, jid, BareLength(jid)), [&](const ContactRecord& entry) {
        return entry.kind == kind && SameBareJid(entry.jid, jid);
    });
    if (kind != ContactKindRoster)
        return bare;
    // Roster entries marked fullJidKey are never posted in byBareJid, so only this whole-JID
    // search can find them.
    Posting keyed = Earliest(byFullJid, fullHash,
                             [&](const ContactRecord& entry) { return entry.fullJidKey && sameWhole(entry); });
    // If the keyed entry has order 5 and the bare match order 3, the bare match wins, as the
    // earliest entry must.
    return keyed.record != nullptr && (bare.record == nullptr || keyed.order < bare.order) ? keyed : bare;
}

int CJabberContactMap::PositionOf(uint64_t order) const {
    // Slots are appended with rising orders, and erasing keeps them sorted, so a binary search
    // finds the slot.
    auto found = std::lower_bound(entries.begin(), entries.end(), order,
                                  [](const Slot& slot, uint64_t wanted) { return slot.order < wanted; });
    return found != entries.end() && found->order == order ? static_cast<int>(found - entries.begin()) : -1;
}

ContactRecord* CJabberContactMap::FindContact(int kind, const CYolString& jid) {
    CYolCriticalSection::Guard hold(section);
    return At(kind, jid);
}

int CJabberContactMap::FindContactIndex(int kind, const CYolString& jid) {
    CYolCriticalSection::Guard hold(section);
    Posting found = Lookup(kind, jid);
    return found.record == nullptr ? 0 : PositionOf(found.order) + 1;
}

ContactRecord* CJabberContactMap::GetContactAt(int index) {
    CYolCriticalSection::Guard hold(section);
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return nullptr;
    return entries[static_cast<size_t>(index)].record.get();
}

int CJabberContactMap::Count() {
    CYolCriticalSection::Guard hold(section);
    return static_cast<int>(entries.size());
}

int CJabberContactMap::FindContactByKind(int kind, int start) {
    CYolCriticalSection::Guard hold(section);
    // A negative start is clamped to 0; a start past the end gives -1.
    for (size_t i = static_cast<size_t>(std::max(start, 0)); i < entries.size(); ++i)
        if (entries[i].record->kind == kind)
            return static_cast<int>(i);
    return -1;
}

ContactRecord* CJabberContactMap::FindOrAddContact(int kind, const CYolString& jid) {
    CYolCriticalSection::Guard hold(section);
    if (ContactRecord* existing = At(kind, jid))
        return existing;

    auto entry = std::make_unique<ContactRecord>();
    entry->kind = kind;
    // A roster JID is kept whole (and keyed by full JID) while a room of its bare JID exists.
    bool room = kind == ContactKindRoster && HasRoom(jid);
    // Strangers, room-shadowed roster JIDs and non-user JIDs keep their resource; otherwise
    // "a@b/r" is stored as "a@b".
    bool keepResource = kind == ContactKindStranger || room || !HasUserResource(jid);
    entry->jid = keepResource ? jid : BareJidCopy(jid);
    entry->fullJidKey = room;
    if (kind == ContactKindRoster)
        entry->flags = ContactFlagChatStates;

    // The slot must be in the vector before Index runs, because the postings point at the record
    // it owns.
    entries.push_back(Slot{std::move(entry), nextOrder++});
    Index(entries.back(), true);
    return entries.back().record.get();
}

void CJabberContactMap::RemoveContact(int kind, const CYolString& jid) {
    CYolCriticalSection::Guard hold(section);
    // When nothing matches, Lookup gives order 0, which no slot has, so PositionOf answers -1.
    int index = PositionOf(Lookup(kind, jid).order);
    if (index < 0)
        return;
    // The postings are removed first: erasing the slot destroys the record, whose kind and JID
    // Index reads to find the postings.
    Index(entries[static_cast<size_t>(index)], false);
    entries.erase(entries.begin() + index);
}

void CJabberContactMap::ClearContacts() {
    CYolCriticalSection::Guard hold(section);
    // Destroys every record, so pointers handed out earlier stop being valid.
    entries.clear();
    byBareJid.clear();
    byFullJid.clear();
}

bool CJabberContactMap::UpdateResource(int kind, const CYolString& jid, Protocols::Status status,
                                       const CYolString& text, int8_t priority) {
    CYolCriticalSection::Guard hold(section);
    ContactRecord* found = At(kind, jid);
    if (found == nullptr)
        return false;
    ContactRecord& entry = *found;

    // A presence without a resource updates only the summary and reports that no resource was
    // added.
    if (!JidHasResource(jid)) {
        entry.summary.status = status;
        entry.summary.SetStatusText(text);
        entry.summary.ClearXStatus();
        return false;
    }
    CYolString resourceName = JidResource(jid);
    // "a@b/" names an empty resource and is ignored.
    if (resourceName.IsEmpty())
        return false;

    // The exact-case search here means that differently cased names become separate resources.
    int at = entry.FindResource(resourceName);
    if (at >= 0) {
        ResourceRecord& resource = entry.resources[static_cast<size_t>(at)];
        resource.status = status;
        resource.SetStatusText(text);
        resource.priority = priority;
        resource.ClearXStatus();
        return false;
    }
    // A new resource starts with its text marked changed, and its extended status stays at the
    // defaults.
    ResourceRecord& added = entry.resources.emplace_back();
    added.name = resourceName;
    added.status = status;
    added.statusText = text;
    added.statusTextChanged = true;
    added.priority = priority;
    return true;
}

void CJabberContactMap::RemoveResource(int kind, const CYolString& jid) {
    CYolCriticalSection::Guard hold(section);
    ContactRecord* found = At(kind, jid);
    if (found == nullptr)
        return;
    ContactRecord& entry = *found;
    int at = entry.FindResourceIgnoringCase(JidResource(jid));
    if (at < 0)
        return;

    // Indices into the array follow the resources that move down, so they
    // never name a resource other than the one they were set for.
    if (entry.lastMessageResource == at)
        entry.lastMessageResource = -1;
    else if (entry.lastMessageResource > at)
        --entry.lastMessageResource;
    // The chosen index is handled like the last-message index, and Chosen mode falls back when its
    // resource goes.
    if (entry.chosenResource == at) {
        entry.chosenResource = -1;
        if (entry.resourceMode == ResourceModeChosen)
            entry.resourceMode = ResourceModeLastMessage;
    } else if (entry.chosenResource > at) {
        --entry.chosenResource;
    }
    entry.resources.erase(entry.resources.begin() + at);
}

CYolString CJabberContactMap::BestResource(const CYolString& jid) {
    CYolCriticalSection::Guard hold(section);
    // Only roster entries are searched; other kinds give an empty answer.
    const ContactRecord* found = At(ContactKindRoster, jid);
    if (found == nullptr)
        return CYolString();
    const ContactRecord& entry = *found;
    const auto& resources = entry.resources;
    int count = static_cast<int>(resources.size());
    if (count == 0)
        return CYolString();
    if (count == 1)
        return resources[0].name;

    // Both stored indices are range-checked, because a mode may name an index that was never set
    // (-1).
    auto valid = [count](int at) { return at >= 0 && at < count; };
    int pick = -1;
    if (entry.resourceMode == ResourceModeLastMessage && valid(entry.lastMessageResource)) {
        pick = entry.lastMessageResource;
    } else if (entry.resourceMode == ResourceModeChosen && valid(entry.chosenResource)) {
        pick = entry.chosenResource;
    } else {
        // -200 lies below any int8_t priority, so the first resource is always taken. Only a
        // strictly higher priority replaces it, so with priorities 5, 10, 10 the pick is index 1.
        int best = -200;
        for (int i = 0; i < count; ++i)
            if (resources[static_cast<size_t>(i)].priority > best) {
                best = resources[static_cast<size_t>(i)].priority;
                pick = i;
            }
    }
    // An unnamed pick falls back to the first resource.
    if (pick < 0 || resources[static_cast<size_t>(pick)].name.IsEmpty())
        return resources[0].name;
    return resources[static_cast<size_t>(pick)].name;
}

CYolString CJabberContactMap::FullJidForSend(const CYolString& jid) {
    // A JID that already names a resource is sent to as it is; otherwise, for example, "a@b" with
    // best resource "Home" becomes "a@b/Home".
    if (JidHasResource(jid))
        return jid;
    CYolString resource = BestResource(jid);
    if (resource.IsEmpty())
        return jid;
    return jid + u"/" + resource;
}
