// Meta groups and meta contacts: creation, the indexes over them, merged
// status, filing contacts into meta contacts and taking them out again.

#include "CContactListImpl.h"

#include "CContactListImplShared.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace CL {

using namespace Detail;

namespace {

// Two icon sets match only when they have the same number of inner lists and each pair of inner
// lists has the same length and the same ids in the same order; the four-iterator std::equal also
// checks the lengths, so an inner list that is a prefix of the other does not match.
bool SameIcons(const CYolArray<CYolArray<unsigned int>>& a, const CYolArray<CYolArray<unsigned int>>& b) {
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!std::equal(a[i].begin(), a[i].end(), b[i].begin(), b[i].end()))
            return false;
    return true;
}


}  // namespace

// ------------------------------------------------------------- look-ups

void CContactListImpl::SubHolders::Add(unsigned int metaId) {
    // Counts how many entries of each meta contact sit under one (account, login) key. The first
    // holder is kept inline and any further ones go in `more`. An empty first place takes any id.
    // Example: Add(5), Add(5), Add(7) leaves first {5, 2} and more [{7, 1}].
    if (first.count == 0 || first.metaId == metaId) {
        first.metaId = metaId;
        ++first.count;
        return;
    }
    for (Held& held : more) {
        if (held.metaId == metaId) {
            ++held.count;
            return;
        }
    }
    more.push_back(Held{metaId, 1});
}

// An id that is not held changes nothing. Example: first {5, 1} and more [{7, 1}, {9, 2}];
// Remove(5) moves the last holder up, giving first {9, 2} and more [{7, 1}].
void CContactListImpl::SubHolders::Remove(unsigned int metaId) {
    if (first.count > 0 && first.metaId == metaId) {
        if (--first.count > 0)
            return;
        // The first place is never left empty while others are held.
        if (!more.empty()) {
            first = more.back();
            more.pop_back();
        }
        return;
    }
    for (auto held = more.begin(); held != more.end(); ++held) {
        if (held->metaId == metaId) {
            // The erase invalidates `held`, which is why the function returns at once.
            if (--held->count <= 0)
                more.erase(held);
            return;
        }
    }
}

// Numbers below kDense are counted in the vector and all others in the map. The vector grows at
// least to the number and otherwise doubles, capped at kDense. Example, assuming kDense is above
// 11: size 4 and number 10 give min(kDense, max(11, 8)) = 11; size 4 and number 5 give max(6, 8) =
// 8.
void CContactListImpl::NumberUse::UseOutside(unsigned int number) {
    if (number >= kDense) {
        ++sparse[number];
        return;
    }
    if (number >= dense.size())
        dense.resize(std::min<size_t>(kDense, std::max<size_t>(number + 1, dense.size() * 2)), 0);
    ++dense[number];
}

// Only grows the vector, never beyond kDense, so that numbers below `below` are later counted
// without a resize; it never shrinks it.
void CContactListImpl::NumberUse::Reserve(unsigned int below) {
    if (below > dense.size())
        dense.resize(std::min<size_t>(kDense, below));
}

// Returns true only when this call drops the number's count to zero, meaning its last user has
// gone. An unknown number, or one whose count is already zero, returns false and changes nothing.
// DestroyMetaContact relies on the true result to lower lowestFreeNumber.
bool CContactListImpl::NumberUse::Release(unsigned int number) {
    if (number >= kDense) {
        auto use = sparse.find(number);
        if (use == sparse.end() || --use->second > 0)
            return false;
        sparse.erase(use);
        return true;
    }
    if (number >= dense.size() || dense[number] <= 0)
        return false;
    return --dense[number] == 0;
}

void CContactListImpl::NumberUse::Clear() {
    dense.clear();
    sparse.clear();
}

// Turns an account key into a small index that serves as the first half of the subIndex key. The
// shared-buffer test is a quick match tried before the string compare. With add false, an unknown
// key gives -1. Keys are only appended here, so an index stays valid once handed out.
int CContactListImpl::SubAccountOf(const CYolString& accountKey, bool add) {
    for (size_t i = 0; i < subAccounts.size(); ++i)
        if (subAccounts[i].SharesBufferWith(accountKey) || subAccounts[i] == accountKey)
            return static_cast<int>(i);
    if (!add)
        return -1;
    subAccounts.push_back(accountKey);
    return static_cast<int>(subAccounts.size() - 1);
}

CContactListImpl::MGroup* CContactListImpl::FindMetaGroup(unsigned int id) {
    // Id 0 is the default meta group and passes even though it is outside the meta-group id range;
    // any other id outside that range is refused without a look-up.
    if (id != 0 && !IsMetaGroupId(id))
        return nullptr;
    std::unique_ptr<MGroup>* group = metaGroups.Find(id);
    return group != nullptr ? group->get() : nullptr;
}

CContactListImpl::MGroup* CContactListImpl::FindMetaGroupByName(const CYolString& name) {
    // Meta groups are few; the walk keeps the first in id order, and a meta
    // group without an alias (the default one) answers to the empty name.
    for (auto [id, group] : metaGroups) {
        (void)id;
        if (ValueString(*group, kAliasName).Compare(name) == 0)
            return group.get();
    }
    return nullptr;
}

CContactListImpl::MContact* CContactListImpl::FindMetaContact(unsigned int id) {
    // The flat index avoids walking every meta group; it points at the object owned by its group's
    // `contacts`, so both must be changed together.
    if (!IsMetaContactId(id))
        return nullptr;
    MContact** meta = metaContactIndex.Find(id);
    return meta != nullptr ? *meta : nullptr;
}

CContactListImpl::MContact* CContactListImpl::FindMetaContactOfContact(unsigned int contactId) {
    // contactMeta holds at most one meta id per contact; a meta id that no longer resolves gives
    // null.
    unsigned int* metaId = contactMeta.Find(contactId);
    return metaId != nullptr ? FindMetaContact(*metaId) : nullptr;
}

CContactListImpl::MContact* CContactListImpl::FindMetaContactBySub(const CYolString& accountKey,
                                                                   const CYolString& login) {
    // No entry waits at all: nothing to look up (a list signed on afresh).
    if (waitingSubs == 0)
        return nullptr;
    const int account = SubAccountOf(accountKey, false);
    // Every key that has ever been indexed was registered by IndexSubEntry, so an unknown account
    // means no entry for it exists.
    if (account < 0)
        return nullptr;
    // The holders include meta contacts whose entry for these strings is already resolved, so each
    // one is checked for an entry that is still waiting.
    const SubHolders* holders = subIndex.Find(static_cast<unsigned int>(account), login);
    if (holders == nullptr)
        return nullptr;
    // The first in the walk order of the meta tree: meta groups by id, then
    // their meta contacts by id.
    MContact* best = nullptr;
    holders->ForEach([&](unsigned int metaId) {
        MContact* meta = FindMetaContact(metaId);
        if (meta == nullptr)
            return;
        bool waiting = false;
        for (const MContactSubContact& sub : meta->subContacts)
            waiting = waiting || (sub.contact == nullptr && sub.accountKey == accountKey && sub.login == login);
        if (!waiting)
            return;
        // Orders by meta group id first and then by meta contact id, so (3, 40) is chosen over (5,
        // 12).
        if (best == nullptr || std::tie(meta->metaGroupId, meta->id) < std::tie(best->metaGroupId, best->id))
            best = meta;
    });
    return best;
}

CContactListImpl::MContact* CContactListImpl::FindMetaContactByNumber(unsigned int number) {
    // The usage count rules out an unused number without walking every meta group. A number in use
    // is found by a full walk, and the first match in id order wins.
    if (!numberUse.InUse(number))
        return nullptr;
    for (auto [groupId, group] : metaGroups) {
        (void)groupId;
        for (auto [metaId, meta] : group->contacts) {
            (void)metaId;
            if (meta->number == number)
                return meta.get();
        }
    }
    return nullptr;
}

// Only searches; the caller must mark the number used, or the same number would be handed out
// again. lowestFreeNumber only moves up here and down in DestroyMetaContact. Example: with 1, 2
// and 4 in use and lowestFreeNumber 1, this returns 3.
unsigned int CContactListImpl::NextMetaNumber() {
    while (numberUse.InUse(lowestFreeNumber))
        ++lowestFreeNumber;
    return lowestFreeNumber;
}

bool CContactListImpl::SameStatus(const Protocols::ContactStatusInfo& a, const Protocols::ContactStatusInfo& b) {
    return a.status == b.status && a.text == b.text && SameIcons(a.icons, b.icons) &&
           SameIcons(a.extraIcons, b.extraIcons);
}

// Waiting entries (no contact) are not counted. A contact held by two entries counts twice.
int CContactListImpl::CountResolved(const MContact& meta) {
    int resolved = 0;
    for (const MContactSubContact& sub : meta.subContacts)
        resolved += sub.contact != nullptr ? 1 : 0;
    return resolved;
}

// ------------------------------------------------------- sub-contacts

void CContactListImpl::AddSubEntry(MContact& meta, const MContactSubContact& entry) {
    // Copies the entry and hands it to the moving overload, so that every insertion is indexed in
    // one place.
    AddSubEntry(meta, MContactSubContact(entry));
}

void CContactListImpl::AddSubEntry(MContact& meta, MContactSubContact&& entry) {
    // Add returns the new entry's position; the entry is indexed from the array slot it now
    // occupies.
    IndexSubEntry(meta, meta.subContacts[meta.subContacts.Add(std::move(entry))]);
}

void CContactListImpl::AddSubEntry(MContact& meta, Contact* contact, const CYolString& accountKey,
                                   const CYolString& login) {
    IndexSubEntry(meta, meta.subContacts.Emplace(contact, accountKey, login));
}

// Keeps three indexes in step with the entry array. waitingSubs counts unresolved entries.
// subIndex counts this meta contact under (account, login), so duplicate entries are counted.
// contactMeta maps a resolved contact to this meta contact.
void CContactListImpl::IndexSubEntry(MContact& meta, const MContactSubContact& added) {
    if (added.contact == nullptr)
        ++waitingSubs;
    subIndex(static_cast<unsigned int>(SubAccountOf(added.accountKey, true)), added.login).Add(meta.id);
    if (added.contact != nullptr)
        HoldContact(added.contact->id, meta.id);
}

void CContactListImpl::RemoveSubEntry(MContact& meta, int index) {
    // Copied, because RemoveAt leaves no entry to read the strings and contact from.
    MContactSubContact entry = meta.subContacts[index];
    meta.subContacts.RemoveAt(index);
    // The check against zero keeps the unsigned counter from wrapping.
    if (entry.contact == nullptr && waitingSubs > 0)
        --waitingSubs;
    const int account = SubAccountOf(entry.accountKey, false);
    SubHolders* holders = account < 0 ? nullptr : subIndex.Find(static_cast<unsigned int>(account), entry.login);
    if (holders != nullptr) {
        holders->Remove(meta.id);
        // Empty holder records are erased so that later look-ups miss at once.
        if (holders->IsEmpty())
            subIndex.Erase(static_cast<unsigned int>(account), entry.login);
    }
    if (entry.contact == nullptr)
        return;
    // The contact keeps its mapping while another entry of the same meta contact still holds it.
    for (const MContactSubContact& other : meta.subContacts)
        if (other.contact == entry.contact)
            return;
    contactMeta.Erase(entry.contact->id);
}

// The contact must not be null, since its id is read at the end. Only a waiting entry that becomes
// resolved lowers waitingSubs. The previous contact loses its mapping only if no other entry still
// holds it. The scan runs after the assignment, so this entry no longer counts as holding it.
void CContactListImpl::Resolve(MContact& meta, int index, Contact* contact) {
    Contact* previous = meta.subContacts[index].contact;
    meta.subContacts[index].contact = contact;
    if (previous == nullptr && contact != nullptr && waitingSubs > 0)
        --waitingSubs;
    if (previous != nullptr && previous != contact) {
        bool stillHeld = false;
        for (const MContactSubContact& other : meta.subContacts)
            stillHeld = stillHeld || other.contact == previous;
        if (!stillHeld)
            contactMeta.Erase(previous->id);
    }
    HoldContact(contact->id, meta.id);
}

void CContactListImpl::Unresolve(MContact& meta, int index) {
    // The entry stays in subIndex under its unchanged strings, so FindMetaContactBySub can find it
    // again when a matching contact is filed.
    Contact* previous = std::exchange(meta.subContacts[index].contact, nullptr);
    if (previous == nullptr)
        return;
    ++waitingSubs;
    for (const MContactSubContact& other : meta.subContacts)
        if (other.contact == previous)
            return;
    contactMeta.Erase(previous->id);
}

void CContactListImpl::HoldContact(unsigned int contactId, unsigned int metaId) {
    // Set in place: an erase of a contact not held yet (the usual case)
    // would walk the tree for nothing.
    const auto [held, added] = contactMeta.Insert(contactId, metaId);
    // An existing mapping is overwritten, so the contact answers to the meta contact that took it
    // last.
    if (!added)
        *held = metaId;
}

// --------------------------------------------------------- merged status

Protocols::ContactStatusInfo CContactListImpl::GetMergedStatus(const MContact& meta) const {
    // The first connected sub-contact's status, else the first resolved
    // one's; chosen first and copied once, as the icon lists are arrays.
    const StoredStatus* chosen = nullptr;
    int resolved = 0;
    bool connected = false;
    for (const MContactSubContact& sub : meta.subContacts) {
        if (sub.contact == nullptr)
            continue;
        if (++resolved == 1)
            chosen = &sub.contact->status;
        // Any status above Connecting counts as connected; only the first connected one replaces
        // the first resolved one. Example: offline A, online B and online C choose B; if all are
        // offline, A is chosen.
        if (!connected && sub.contact->status.status > Protocols::Connecting) {
            chosen = &sub.contact->status;
            connected = true;
        }
    }
    // A meta contact with no resolved entry gives a default-built status.
    Protocols::ContactStatusInfo merged = chosen != nullptr ? chosen->Info() : Protocols::ContactStatusInfo();
    // With more than one resolved sub-contact, the first icon is taken from the shared status
    // list, which is read under that list's own mutex.
    if (resolved > 1) {
        std::lock_guard<std::mutex> guard(statusList->mutex);
        const CYolArray<Protocols::StatusInfo>& list = statusList->list;
        if (list.Count() > 0) {
            int index;
            // In an ordinary meta group the icon index is the merged status clamped to the list,
            // so status 7 with four entries uses index 3. The default meta group uses index 1, or
            // index 0 when the list has one entry.
            if (meta.metaGroupId != 0)
                index = std::min<unsigned int>(merged.status, static_cast<unsigned int>(list.Count() - 1));
            else
                index = list.Count() > 1 ? 1 : 0;
            if (merged.icons.Count() == 0)
                merged.icons.Add(list[index].icon);
            else
                merged.icons[0] = list[index].icon;
        }
    }
    return merged;
}

// Uses the same preference as GetMergedStatus: the first connected resolved sub-contact, else the
// first resolved one. Returns 0 for an unknown meta contact or one with nothing resolved.
unsigned int CContactListImpl::ChooseSubContact(unsigned int metaContactId) {
    MContact* meta = FindMetaContact(metaContactId);
    if (meta == nullptr)
        return 0;
    const MContactSubContact* first = nullptr;
    for (const MContactSubContact& sub : meta->subContacts) {
        if (sub.contact == nullptr)
            continue;
        if (sub.contact->status.status > Protocols::Connecting)
            return sub.contact->id;
        if (first == nullptr)
            first = &sub;
    }
    return first != nullptr ? first->contact->id : 0;
}

// ---------------------------------------------------------- meta groups

unsigned int CContactListImpl::AddMetaGroup(const CYolString& name, unsigned int neighbourMetaGroupId, bool setOrder) {
    // The edit flag is set before the lock is taken; the work itself runs under the lock.
    userEdited = true;
    Locked held(*this);
    return AddMetaGroupLocked(name, neighbourMetaGroupId, setOrder);
}

// Expects the lock to be held, which lets filing create meta groups in the middle of a run. A
// nextMetaGroupId that has left the meta-group id range also yields 0.
unsigned int CContactListImpl::AddMetaGroupLocked(const CYolString& name, unsigned int neighbourId, bool setOrder) {
    // An existing name creates nothing and announces nothing.
    if (FindMetaGroupByName(name) != nullptr || !IsMetaGroupId(nextMetaGroupId))
        return 0;
    try {
        auto group = std::make_unique<MGroup>();
        MGroup* added = group.get();
        unsigned int id = group->id = nextMetaGroupId;
        SetValueString(*group, kLoginName, name);
        SetValueString(*group, kAliasName, name);
        // A failed insert returns 0 without advancing nextMetaGroupId.
        if (!metaGroups.Insert(id, std::move(group)).second)
            return 0;
        ++nextMetaGroupId;
        // Only an ordered add takes a place in the window and tells the store which meta group it
        // now follows.
        if (setOrder) {
            CYolString after = PlaceMetaGroup(*added, neighbourId);
            if (MServerStoreLink* store = Store())
                store->GroupAdded(clientId, name, after);
        }
        Raise(ContactListEvent::MetaGroupAdded, NewArg(id));
        MarkChanged();
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

CYolString CContactListImpl::PlaceMetaGroup(MGroup& added, unsigned int neighbourId) {
    // The window orders meta groups by this index. A new meta group takes
    // the neighbour's place and everything from there moves down one, so
    // no two meta groups share a place; without a placed neighbour it goes
    // last. The store is given the meta group it now stands after.
    MGroup* neighbour = neighbourId != 0 ? FindMetaGroup(neighbourId) : nullptr;
    unsigned int place = 0;
    // The place is taken only from a neighbour that exists, is not the new meta group and holds an
    // index value.
    bool beforeNeighbour = neighbour != nullptr && neighbour != &added && ValueDword(*neighbour, kGroupIndexName, place);

    MGroup* after = nullptr;
    unsigned int afterIndex = 0;
    unsigned int last = 0;
    bool anyPlaced = false;
    for (auto [id, group] : metaGroups) {
        (void)id;
        unsigned int index = 0;
        if (group.get() == &added || !ValueDword(*group, kGroupIndexName, index))
            continue;
        // `last` ends as the largest index held by any placed meta group.
        last = anyPlaced ? std::max(last, index) : index;
        anyPlaced = true;
        // With a neighbour, `after` is the meta group with the highest index below the neighbour's
        // place; without one, it is the highest overall. Because of >=, a tie goes to the later
        // id. Example: A=1, B=2, C=3 with neighbour B: after is A, B becomes 3, C becomes 4 and
        // the new meta group takes 2.
        bool candidate = beforeNeighbour ? index < place : true;
        if (candidate && (after == nullptr || index >= afterIndex)) {
            after = group.get();
            afterIndex = index;
        }
    }
    if (beforeNeighbour) {
        for (auto [id, group] : metaGroups) {
            (void)id;
            unsigned int index = 0;
            if (group.get() != &added && ValueDword(*group, kGroupIndexName, index) && index >= place)
                SetValueDword(*group, kGroupIndexName, index + 1);
        }
        SetValueDword(added, kGroupIndexName, place);
    } else {
        // Without a placed neighbour the new meta group goes last; with none placed at all it
        // takes 1. For A=1, B=2, C=3 it gets 4 and follows C.
        SetValueDword(added, kGroupIndexName, anyPlaced ? last + 1 : 1);
    }
    return after != nullptr ? ValueString(*after, kLoginName) : CYolString();
}

void CContactListImpl::NotifyMetaGroupChanged(unsigned int metaGroupId) {
    Locked held(*this);
    // Id 0 also counts, since the default meta group exists.
    if (FindMetaGroup(metaGroupId) != nullptr)
        Raise(ContactListEvent::MetaGroupChanged, NewArg(metaGroupId));
}

void CContactListImpl::RenameMetaGroup(unsigned int metaGroupId, const CYolString& name) {
    userEdited = true;
    Locked held(*this);
    MGroup* group = FindMetaGroup(metaGroupId);
    // The default meta group keeps its empty name (contacts outside groups
    // are filed by it), and two meta groups never share a name.
    if (group == nullptr || metaGroupId == 0)
        return;
    MGroup* namesake = FindMetaGroupByName(name);
    if (namesake != nullptr && namesake != group)
        return;
    // The store is told the old and the new name before the local values change.
    if (MServerStoreLink* store = Store())
        store->GroupRenamed(clientId, ValueString(*group, kLoginName), name);
    group->madeBy = MadeBy::User;
    SetValueString(*group, kLoginName, name);
    SetValueString(*group, kAliasName, name);
    Raise(ContactListEvent::MetaGroupChanged, NewArg(metaGroupId));
    MarkChanged();
}

void CContactListImpl::RemoveMetaGroup(unsigned int metaGroupId) {
    userEdited = true;
    Locked held(*this);
    MGroup* group = FindMetaGroup(metaGroupId);
    if (group == nullptr || metaGroupId == 0)
        return;
    // The store learns of the deletion at once, but the meta group is only removed when the posted
    // request runs, so it can still be found when this returns.
    if (MServerStoreLink* store = Store())
        store->GroupDeleted(clientId, ValueString(*group, kLoginName));
    PostRequest(ContactListRequest::RemoveMetaGroup, NewArg(metaGroupId));
}

bool CContactListImpl::IsMetaGroup(unsigned int id) { return IsMetaGroupId(id); }
bool CContactListImpl::IsMetaContact(unsigned int id) { return IsMetaContactId(id); }

// -------------------------------------------------------- meta contacts

unsigned int CContactListImpl::AddMetaContact(unsigned int metaGroupId, unsigned int number, const CYolString& name,
                                              const CYolString& login, const CYolString& accountKey) {
    Locked held(*this);
    return AddMetaContactLocked(metaGroupId, number, name, login, accountKey);
}

// The number is used as given and is not checked against existing ones; numberUse simply counts
// duplicates. The new meta contact starts with one waiting entry, and no MetaContactAdded is
// raised here; that happens when filing resolves it.
unsigned int CContactListImpl::AddMetaContactLocked(unsigned int metaGroupId, unsigned int number,
                                                    const CYolString& name, const CYolString& login,
                                                    const CYolString& accountKey) {
    MGroup* group = FindMetaGroup(metaGroupId);
    if (group == nullptr || !IsMetaContactId(nextMetaContactId))
        return 0;
    try {
        auto meta = std::make_unique<MContact>();
        MContact* added = meta.get();
        unsigned int id = meta->id = nextMetaContactId;
        meta->metaGroupId = metaGroupId;
        meta->number = number;
        SetValueString(*meta, kLoginName, name);
        SetValueString(*meta, kAliasName, name);
        // On a failed insert nextMetaContactId is not advanced.
        if (!group->contacts.Insert(id, std::move(meta)).second)
            return 0;
        ++nextMetaContactId;
        metaContactIndex.Insert(id, added);
        numberUse.Use(number);
        AddSubEntry(*added, MContactSubContact{nullptr, accountKey, login});
        MarkChanged();
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Appends a waiting entry even if an equal one exists; SubHolders counts both.
bool CContactListImpl::AddMetaSubContact(unsigned int metaContactId, const CYolString& login,
                                         const CYolString& accountKey) {
    Locked held(*this);
    MContact* meta = FindMetaContact(metaContactId);
    if (meta == nullptr)
        return false;
    AddSubEntry(*meta, MContactSubContact{nullptr, accountKey, login});
    MarkChanged();
    return true;
}

// Only resolved entries are reported, and ids are appended without clearing `out`.
void CContactListImpl::GetMetaSubContacts(unsigned int metaContactId, CYolArray<unsigned int>& out) {
    Locked held(*this);
    if (MContact* meta = FindMetaContact(metaContactId))
        for (const MContactSubContact& sub : meta->subContacts)
            if (sub.contact != nullptr)
                out.Add(sub.contact->id);
}

int CContactListImpl::CountMetaSubEntries(unsigned int metaContactId) {
    Locked held(*this);
    const MContact* meta = FindMetaContact(metaContactId);
    // Counts waiting entries as well as resolved ones.
    return meta != nullptr ? meta->subContacts.Count() : 0;
}

void CContactListImpl::RenameMetaContact(unsigned int metaContactId, const CYolString& name) {
    userEdited = true;
    Locked held(*this);
    MContact* meta = FindMetaContact(metaContactId);
    if (meta == nullptr)
        return;
    SetValueString(*meta, kLoginName, name);
    SetValueString(*meta, kAliasName, name);
    Raise(ContactListEvent::MetaContactChanged, NewArg(metaContactId));
    // The server never holds the default meta group's meta contacts.
    if (MServerStoreLink* store = meta->metaGroupId != 0 ? Store() : nullptr)
        store->MetaRenamed(clientId, meta->number, name);
    MarkChanged();
}

void CContactListImpl::DestroyMetaContact(unsigned int metaContactId) {
    MContact* meta = FindMetaContact(metaContactId);
    if (meta == nullptr)
        return;
    // Entries are removed from the end so the remaining indexes do not shift; each removal undoes
    // its index entries.
    while (meta->subContacts.Count() > 0)
        RemoveSubEntry(*meta, meta->subContacts.Count() - 1);
    // Only the last release of a number can lower lowestFreeNumber, and number 0 never does.
    if (numberUse.Release(meta->number)) {
        if (meta->number != 0 && meta->number < lowestFreeNumber)
            lowestFreeNumber = meta->number;
    }
    metaContactIndex.Erase(metaContactId);
    // Erasing from the meta group frees the meta contact, so `meta` must not be used after this.
    if (MGroup* group = FindMetaGroup(meta->metaGroupId))
        group->contacts.Erase(metaContactId);
    MarkChanged();
}

// ------------------------------------------------------------------ filing

void CContactListImpl::FileContact(Contact& contact, const CYolString& accountKey, FilingRun* run,
                                   const CYolString* knownLogin, const CYolString* knownAlias,
                                   StatusInHand* status, const Database::CRecord* aliasValue) {
    CYolString read;
    // `read` is declared first so that the reference has a live string to bind to when no login is
    // passed.
    const CYolString& login = knownLogin != nullptr ? *knownLogin : (read = ValueString(contact, kLoginName));
    // A meta contact still waiting for a contact of these strings; a second
    // contact with the same login on the account (a buddy listed in two
    // groups) does not take the entries of the first.
    if (MContact* meta = FindMetaContactBySub(accountKey, login)) {
        unsigned int metaId = meta->id;
        // Every waiting entry of this meta contact with these strings is resolved with the same
        // contact, not just the first.
        for (int i = 0; i < meta->subContacts.Count(); ++i) {
            const MContactSubContact& sub = meta->subContacts[i];
            if (sub.contact != nullptr || sub.accountKey != accountKey || sub.login != login)
                continue;
            // The merged status before is compared only past the second
            // sub-contact.
            std::optional<Protocols::ContactStatusInfo> before;
            if (CountResolved(*meta) >= 2)
                before.emplace(GetMergedStatus(*meta));
            Resolve(*meta, i, &contact);
            int resolved = CountResolved(*meta);
            // The first resolved entry raises MetaContactAdded, and the caller's status is
            // consumed by MetaAddedArg. `status` is cleared so it cannot be handed on twice.
            if (resolved == 1) {
                // The contact is the one resolved: the merged status is its own.
                Raise(ContactListEvent::MetaContactAdded, NewArg(metaId),
                      MetaAddedArg(meta->metaGroupId, status, *meta));
                status = nullptr;
            } else if (resolved == 2) {
                Raise(ContactListEvent::MetaContactStatusChanged, NewArg(metaId), NewArg(GetMergedStatus(*meta)));
            } else {
                // Past the second sub-contact the merged status is announced
                // only when it changed, so the window never shows a stale one.
                Protocols::ContactStatusInfo after = GetMergedStatus(*meta);
                if (!before || !SameStatus(*before, after))
                    Raise(ContactListEvent::MetaContactStatusChanged, NewArg(metaId), NewArg(std::move(after)));
            }
        }
        MarkChanged();
        return;
    }

    // With no waiting entry, the contact gets a new meta contact in the meta group named after its
    // group. If no meta group can be found or made, the contact is left unfiled.
    if (MGroup* metaGroup = MetaGroupForGroup(contact.groupId, run)) {
        // A known alias is the one the contact holds: the meta contact's
        // names take its bytes. A decoded one is encoded again instead, so
        // that the meta contact holds what the contact's text reads as.
        if (knownAlias != nullptr) {
            const Database::CRecord* encodedAlias = aliasValue != nullptr ? aliasValue : FindValue(contact, kAliasName);
            FileIntoNewMetaContact(contact, *metaGroup, accountKey, login, *knownAlias, encodedAlias,
                                   run != nullptr ? run->NameOf(*metaGroup) : nullptr, status);
        } else {
            FileIntoNewMetaContact(contact, *metaGroup, accountKey, login, ValueString(contact, kAliasName), nullptr,
                                   nullptr, status);
        }
    }
}

Services::CEventArg* CContactListImpl::MetaAddedArg(unsigned int parentId, StatusInHand* status,
                                                   const MContact& meta) const {
    // The caller's status is preferred: a shared one is passed on and an owned one moved out, each
    // cleared by std::exchange so it is used once. Otherwise the merged status is computed.
    if (status != nullptr && status->shared)
        return NewSharedStatusArg(parentId, std::exchange(status->shared, nullptr));
    if (status != nullptr && status->own != nullptr)
        return NewArg(Paired(parentId, std::move(*std::exchange(status->own, nullptr))));
    return NewArg(Paired(parentId, GetMergedStatus(meta)));
}

CContactListImpl::MGroup* CContactListImpl::MetaGroupForGroup(unsigned int groupId, FilingRun* run) {
    // Within a run the lock is never given up and no meta group is renamed,
    // so the first answer for a group holds for the rest of the run (and
    // for the runs after it, while nobody else takes the lock).
    if (run != nullptr) {
        // A list comes group by group: the group of the contact before first.
        if (run->last < run->metaGroupOf.size() && run->metaGroupOf[run->last].groupId == groupId)
            return run->metaGroupOf[run->last].metaGroup;
        for (size_t i = 0; i < run->metaGroupOf.size(); ++i)
            if (run->metaGroupOf[i].groupId == groupId) {
                run->last = i;
                return run->metaGroupOf[i].metaGroup;
            }
    }
    // Group 0, or a group that cannot be found, gives the empty name and so leads to the default
    // meta group.
    CYolString groupName;
    if (groupId != 0)
        if (Group* group = FindGroup(groupId))
            groupName = ValueString(*group, kLoginName);
    MGroup* metaGroup = FindMetaGroupByName(groupName);
    if (metaGroup == nullptr) {
        // A meta group created here is placed last, the store is told of it, and it is marked as
        // made by filing.
        metaGroup = FindMetaGroup(AddMetaGroupLocked(groupName, 0, true));
        if (metaGroup != nullptr)
            metaGroup->madeBy = MadeBy::Filing;
    }
    if (run != nullptr && metaGroup != nullptr) {
        // The expected count for the group is reserved once and then zeroed, so a later look-up
        // does not reserve again.
        for (auto& [expectedGroup, count] : run->expected)
            if (expectedGroup == groupId) {
                metaGroup->contacts.Reserve(std::exchange(count, 0));
                break;
            }
        run->metaGroupOf.push_back({groupId, metaGroup, ValueString(*metaGroup, kLoginName)});
        run->last = run->metaGroupOf.size() - 1;
    }
    return metaGroup;
}

// `takes` is compared with the lock taking recorded at release. Example: releasedAt 10 with takes
// 11 keeps the cache; takes 12 clears it.
void CContactListImpl::FilingRun::Resume(unsigned int takes) {
    // Only this thread's own taking since the last run: the groups, the
    // meta groups and their names are as they were.
    if (takes == releasedAt + 1)
        return;
    metaGroupOf.clear();
    last = 0;
}

// Tries the last used slot first, as MetaGroupForGroup does. The pointer refers into metaGroupOf,
// so it only lasts while that vector is not changed.
const CYolString* CContactListImpl::FilingRun::NameOf(const MGroup& metaGroup) const {
    if (last < metaGroupOf.size() && metaGroupOf[last].metaGroup == &metaGroup)
        return &metaGroupOf[last].metaGroupName;
    for (const Found& found : metaGroupOf)
        if (found.metaGroup == &metaGroup)
            return &found.metaGroupName;
    return nullptr;
}

CContactListImpl::MContact* CContactListImpl::FileIntoNewMetaContact(Contact& contact, MGroup& group,
                                                                     const CYolString& accountKey,
                                                                     const CYolString& login,
                                                                     const CYolString& name,
                                                                     const Database::CRecord* encodedName,
                                                                     const CYolString* groupName,
                                                                     StatusInHand* status) {
    if (!IsMetaContactId(nextMetaContactId))
        return nullptr;
    MContact* added = nullptr;
    try {
        auto meta = std::make_unique<MContact>();
        added = meta.get();
        meta->id = nextMetaContactId;
        meta->metaGroupId = group.id;
        // Filing always takes the lowest free number, and it is marked used below, after the
        // insert succeeds.
        meta->number = NextMetaNumber();
        // A record supplies both names in its stored encoding; otherwise the text is written to
        // both.
        if (encodedName != nullptr)
            SetNames(*meta, *encodedName);
        else
            SetNames(*meta, name, name);
        if (!group.contacts.Insert(added->id, std::move(meta)).second)
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The counters advance only once the meta contact is owned by its meta group.
    ++nextMetaContactId;
    metaContactIndex.Insert(added->id, added);
    numberUse.Use(added->number);

    // The store is only told about meta contacts outside the default meta group. The group name
    // comes from the run's cache when given, else it is read.
    MServerStoreLink* store = group.id != 0 ? Store() : nullptr;
    const CYolString storedGroupName = store == nullptr    ? CYolString()
                                       : groupName != nullptr ? *groupName
                                                              : ValueString(group, kLoginName);
    if (store != nullptr)
        store->MetaAdded(clientId, added->number, storedGroupName, name);
    AddSubEntry(*added, &contact, accountKey, login);
    if (store != nullptr)
        store->SubAdded(clientId, added->number, storedGroupName,
                        static_cast<unsigned int>(added->subContacts.Count() - 1),
                        login, accountKey);
    // Made for this one contact, the meta contact's merged status is the
    // contact's own.
    if (Heard(ContactListEvent::MetaContactAdded))
        Raise(ContactListEvent::MetaContactAdded, NewArg(added->id), MetaAddedArg(group.id, status, *added));
    MarkChanged();
    return added;
}

void CContactListImpl::LeaveMetaContact(unsigned int contactId, Leaving why) {
    MContact* meta = FindMetaContactOfContact(contactId);
    // Without a meta contact, any stale mapping for the contact is still dropped.
    if (meta == nullptr) {
        contactMeta.Erase(contactId);
        return;
    }
    unsigned int metaId = meta->id;
    unsigned int metaGroupId = meta->metaGroupId;
    // Kept waiting, the entry keeps its place and is in the saved list, so
    // the contact rejoins after a restart too.
    const bool waits = why == Leaving::LoginChanged && meta->subContacts.Count() > 1;
    // A removal moves the next entry into place, so `i` only advances when an entry is kept or
    // unresolved.
    for (int i = 0; i < meta->subContacts.Count();) {
        const MContactSubContact& sub = meta->subContacts[i];
        if (sub.contact == nullptr || sub.contact->id != contactId)
            ++i;
        else if (waits)
            Unresolve(*meta, i++);
        else
            RemoveSubEntry(*meta, i);  // the next entry moved into this place
    }
    contactMeta.Erase(contactId);
    MarkChanged();
    // While other resolved entries remain, the meta contact stays and only its merged status is
    // announced.
    if (CountResolved(*meta) > 0) {
        Raise(ContactListEvent::MetaContactStatusChanged, NewArg(metaId), NewArg(GetMergedStatus(*meta)));
        return;
    }
    RaiseSync(ContactListEvent::MetaContactRemoved, NewArg(metaId), NewArg(metaGroupId));
    // Looked up again: the lock was given up for the broadcast.
    meta = FindMetaContact(metaId);
    // The meta contact is destroyed only if it still has no entries and is not in the default meta
    // group. Entries kept waiting after a login change keep it alive; a lone entry is removed even
    // then, so that meta contact goes.
    if (meta != nullptr && meta->subContacts.Count() == 0 && meta->metaGroupId != 0) {
        const unsigned int groupId = meta->metaGroupId;
        DestroyMetaContact(metaId);
        DropMadeMetaGroupIfEmpty(groupId);
    }
}

}  // namespace CL
