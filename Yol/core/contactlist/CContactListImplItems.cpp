// Groups, contacts and temporary contacts; the items' named values; the
// enumerations and the item keys.

#include "CContactListImpl.h"

#include "CContactListImplShared.h"
#include "CProtocolsManager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace CL {

using namespace Detail;


// --------------------------------------------------------------- look-ups

CContactListImpl::ItemEntry* CContactListImpl::FindGroupOrContact(unsigned int id) {
    // A group id is looked up among listed items only. A contact id is looked up among listed
    // contacts first and then among temporary contacts, so a listed entry wins if both tables held
    // the id. Any other id gives null.
    if (IsGroupId(id))
        return items.Find(id);
    if (!IsContactId(id))
        return nullptr;
    if (ItemEntry* entry = items.Find(id))
        return entry;
    return tempContacts.Find(id);
}

CContactListImpl::CLItem* CContactListImpl::FindItem(unsigned int id) {
    // Id 0 and meta group ids go to the meta group table, and meta contact ids to the meta contact
    // table. Everything else goes through FindGroupOrContact, so one call reaches every kind of
    // item, temporary contacts included.
    if (id == 0 || IsMetaGroupId(id))
        return FindMetaGroup(id);
    if (IsMetaContactId(id))
        return FindMetaContact(id);
    ItemEntry* entry = FindGroupOrContact(id);
    return entry != nullptr ? entry->item.get() : nullptr;
}

CContactListImpl::Contact* CContactListImpl::FindListedContact(unsigned int id) {
    // Temporary contacts are not searched here, so a stranger's id gives null even though FindItem
    // would find it.
    if (!IsContactId(id))
        return nullptr;
    ItemEntry* entry = items.Find(id);
    return entry != nullptr ? static_cast<Contact*>(entry->item.get()) : nullptr;
}

CContactListImpl::Group* CContactListImpl::FindGroup(unsigned int id, unsigned int* accountId) {
    // When accountId is given, it receives the group's owning account; it is left untouched when
    // no group is found.
    if (!IsGroupId(id))
        return nullptr;
    ItemEntry* entry = items.Find(id);
    if (entry == nullptr)
        return nullptr;
    if (accountId != nullptr)
        *accountId = entry->accountId;
    return static_cast<Group*>(entry->item.get());
}

CContactListImpl::ItemEntry* CContactListImpl::FindContactByLogin(unsigned int accountId, const CYolString& login,
                                                                  bool withTemporary) {
    // A contact whose entry is retired is skipped even when its login matches. In the group walk,
    // the login is read through the group's own contact pointer, while retirement is checked on
    // the entry in items.
    ItemEntry* found = nullptr;
    if (AccountEntry* account = accounts.Find(accountId)) {
        // Contacts outside groups first, then group by group; the last match
        // of the walk wins.
        for (auto [id, unused] : account->topLevel) {
            (void)unused;
            ItemEntry* entry = IsContactId(id) ? items.Find(id) : nullptr;
            if (entry != nullptr && !IsRetired(*entry) && ValueString(*entry->item, kLoginName) == login)
                found = entry;
        }
        for (auto [id, unused] : account->topLevel) {
            (void)unused;
            Group* group = FindGroup(id);
            // A retired group is skipped with all its contacts, whatever their own generation.
            if (group == nullptr || IsRetiredItem(id))
                continue;
            for (auto [contactId, contact] : group->contacts) {
                ItemEntry* entry = items.Find(contactId);
                if (entry != nullptr && !IsRetired(*entry) && ValueString(*contact, kLoginName) == login)
                    found = entry;
            }
        }
    }
    // Strangers are searched only when no listed contact matched and withTemporary is set, so a
    // listed contact always shadows a stranger with the same login.
    if (found != nullptr || !withTemporary)
        return found;
    // Only the account's own strangers: a stranger of another account with
    // the same login is another person, and a reply must leave through the
    // account the message came in on.
    for (auto [id, entry] : tempContacts) {
        (void)id;
        if (entry.accountId == accountId && ValueString(*entry.item, kLoginName) == login)
            found = &entry;
    }
    return found;
}

// The account is looked up by the entry's own account id.
bool CContactListImpl::IsRetired(const ItemEntry& entry) { return IsRetired(entry, accounts.Find(entry.accountId)); }

bool CContactListImpl::IsRetired(const ItemEntry& entry, const AccountEntry* account) {
    // An entry is retired when its generation is below its account's current one. For example, an
    // entry made at generation 2 is retired once the account reaches 3. Without an account entry,
    // nothing counts as retired.
    return account != nullptr && entry.generation < account->generation;
}

bool CContactListImpl::IsRetiredItem(unsigned int id) {
    // An id missing from items, a temporary contact's for one, counts as not retired.
    const ItemEntry* entry = items.Find(id);
    return entry != nullptr && IsRetired(*entry);
}

// ------------------------------------------------------------- creation

unsigned int CContactListImpl::AddGroup(unsigned int accountId) {
    // EnterAccount runs before the lock is taken because it asks the protocols manager without it.
    // It may make the account entry that AddGroupLocked then finds.
    EnterAccount(accountId);
    Locked held(*this);
    return AddGroupLocked(accountId);
}

unsigned int CContactListImpl::AddGroupLocked(unsigned int accountId) {
    AccountEntry* account = accounts.Find(accountId);
    // Returns 0 for an unknown account, or once nextGroupId has left the range IsGroupId accepts;
    // the counter is never wrapped back.
    if (account == nullptr || !IsGroupId(nextGroupId))
        return 0;
    try {
        auto group = std::make_unique<Group>();
        unsigned int id = group->id = nextGroupId;
        // The group takes the account's current generation, so it is not retired when made. The
        // counter advances only after the insert succeeds.
        if (!items.Insert(id, ItemEntry{accountId, std::move(group), account->generation}).second)
            return 0;
        ++nextGroupId;
        // Groups always sit in their account's top-level list; the stored bool is never read by
        // the walks here.
        account->topLevel.Insert(id, true);
        MarkChanged();
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

unsigned int CContactListImpl::AddContact(unsigned int accountId, unsigned int groupId) {
    EnterAccount(accountId);
    Locked held(*this);
    return AddContactLocked(accountId, groupId);
}

// made, when given, receives a raw pointer to the new contact. items owns that contact, so the
// pointer is only good while the lock is held and the contact is not destroyed.
unsigned int CContactListImpl::AddContactLocked(unsigned int accountId, unsigned int groupId, Contact** made) {
    AccountEntry* account = accounts.Find(accountId);
    Group* group = nullptr;
    if (groupId != 0) {
        // The group must be one of the same account: a contact filed under a
        // group of another account would be cached, removed and counted with
        // that account.
        ItemEntry* entry = IsGroupId(groupId) ? items.Find(groupId) : nullptr;
        // A group of account 0 is refused as well, even when accountId is 0.
        if (entry == nullptr || entry->accountId == 0 || entry->accountId != accountId)
            return 0;
        // A retired group is on its way out and would take the contact along.
        if (IsRetired(*entry, account))
            return 0;
        group = static_cast<Group*>(entry->item.get());
    }
    // Contact ids come from one counter that listed and temporary contacts share; once it leaves
    // the contact id range, every add fails with 0.
    if (!IsContactId(nextContactId))
        return 0;
    try {
        auto contact = std::make_unique<Contact>();
        Contact* raw = contact.get();
        unsigned int id = contact->id = nextContactId;
        contact->groupId = groupId;
        // Without an account entry, the contact takes generation 0, which IsRetired never counts
        // as retired.
        const unsigned int generation = account != nullptr ? account->generation : 0;
        if (!items.Insert(id, ItemEntry{accountId, std::move(contact), generation}).second)
            return 0;
        ++nextContactId;
        // A contact is filed under its group when it has one, and otherwise in the account's
        // top-level list. With neither a group nor an account entry, it is held in items alone.
        if (group != nullptr)
            group->contacts.Insert(id, raw);
        else if (account != nullptr)
            account->topLevel.Insert(id, true);
        MarkChanged();
        // made is set only on success, so callers must first check the returned id.
        if (made != nullptr)
            *made = raw;
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

unsigned int CContactListImpl::FindOrAddTempContact(unsigned int accountId, const CYolString& login) {
    // The lock covers both the lookup and the insert, so two calls for the same account and login
    // end with one temporary contact.
    Locked held(*this);
    // An existing listed contact, or an existing stranger of that account, is returned instead of
    // a new one.
    if (ItemEntry* entry = FindContactByLogin(accountId, login, true))
        return entry->item->id;
    if (!IsContactId(nextContactId))
        return 0;
    try {
        auto contact = std::make_unique<Contact>();
        unsigned int id = contact->id = nextContactId;
        SetValueString(*contact, kLoginName, login);
        // The entry takes no generation, and MarkChanged is not called: strangers are kept out of
        // what is marked changed.
        if (!tempContacts.Insert(id, ItemEntry{accountId, std::move(contact)}).second)
            return 0;
        ++nextContactId;
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void CContactListImpl::RemoveTempContact(unsigned int contactId) {
    Locked held(*this);
    // Along with the contact, any antispam request held for its id is forgotten; neither step
    // calls MarkChanged.
    tempContacts.Erase(contactId);
    antispam.ForgetHeldRequest(contactId);
}

void CContactListImpl::RemoveAccountTempContacts(unsigned int accountId) {
    Locked held(*this);
    // TempContactsOf gathers the ids first, so erasing does not run inside the walk over
    // tempContacts.
    for (unsigned int id : TempContactsOf(accountId)) {
        tempContacts.Erase(id);
        antispam.ForgetHeldRequest(id);
    }
}

void CContactListImpl::ForgetAccountHeldRequests(unsigned int accountId) {
    Locked held(*this);
    // Only the antispam records are forgotten; the account's temporary contacts themselves remain.
    for (unsigned int id : TempContactsOf(accountId))
        antispam.ForgetHeldRequest(id);
}

std::vector<unsigned int> CContactListImpl::TempContactsOf(unsigned int accountId) {
    // Takes no lock itself; every caller shown here already holds it.
    std::vector<unsigned int> ids;
    for (auto [id, entry] : tempContacts)
        if (entry.accountId == accountId)
            ids.push_back(id);
    return ids;
}

bool CContactListImpl::IsTempContact(unsigned int contactId) {
    Locked held(*this);
    // The id's kind is checked before the table is asked.
    return IsContactId(contactId) && tempContacts.Contains(contactId);
}

void CContactListImpl::DestroyContact(unsigned int contactId) {
    // A contact that was filed again while the lock was given up lets go of
    // its meta contact now: no meta contact may keep a freed contact.
    while (contactMeta.Contains(contactId))
        LeaveMetaContact(contactId);
    // Takes no lock; the caller must hold it.
    ItemEntry* entry = items.Find(contactId);
    if (entry == nullptr)
        return;
    auto* contact = static_cast<Contact*>(entry->item.get());
    // The contact is erased from its group and from the account's top-level list. It is filed in
    // only one of them, so at most one erase finds it.
    if (Group* group = FindGroup(contact->groupId))
        group->contacts.Erase(contactId);
    if (AccountEntry* account = accounts.Find(entry->accountId))
        account->topLevel.Erase(contactId);
    // The entry owns the contact, so it is erased last, after every raw pointer to it has been
    // dropped from the group's table.
    items.Erase(contactId);
    MarkChanged();
}

// --------------------------------------------------------- notifications

void CContactListImpl::NotifyGroupAdded(unsigned int groupId) {
    Locked held(*this);
    // The event is raised only for a group or contact that still exists. For a group id, only
    // listed items are checked.
    if (FindGroupOrContact(groupId) != nullptr)
        Raise(ContactListEvent::GroupAdded, NewArg(groupId));
}

void CContactListImpl::NotifyGroupChanged(unsigned int groupId) {
    Locked held(*this);
    if (FindGroupOrContact(groupId) != nullptr)
        Raise(ContactListEvent::GroupChanged, NewArg(groupId));
}

void CContactListImpl::NotifyContactChanged(unsigned int contactId) {
    Locked held(*this);
    // Checking the id's kind keeps a group id from raising ContactChanged.
    if (IsContactId(contactId) && FindGroupOrContact(contactId) != nullptr)
        Raise(ContactListEvent::ContactChanged, NewArg(contactId));
}

void CContactListImpl::NotifyContactAdded(unsigned int contactId, const Protocols::ContactStatusInfo& status) {
    // The first locked step reads only plain values. The entry pointer is not kept, because the
    // lock is given up before the second step.
    unsigned int accountId = 0;
    bool listed = false;
    {
        Locked held(*this);
        ItemEntry* entry = IsContactId(contactId) ? FindGroupOrContact(contactId) : nullptr;
        if (entry == nullptr)
            return;
        accountId = entry->accountId;
        listed = items.Contains(contactId);
    }
    // Asked of the protocols manager without the lock.
    CYolString accountKey = listed ? AccountKeyOf(accountId) : CYolString();

    Locked held(*this);
    // Looked up again: the contact may have been removed while the manager was asked.
    ItemEntry* entry = FindGroupOrContact(contactId);
    if (entry == nullptr)
        return;
    auto* contact = static_cast<Contact*>(entry->item.get());
    contact->status = status;
    // ContactAdded carries the contact's id plus a pair of its group id (0 outside groups) and the
    // new status.
    Raise(ContactListEvent::ContactAdded, NewArg(contactId),
          NewArg(CYolPair<unsigned int, Protocols::ContactStatusInfo>(contact->groupId, status)));
    // Strangers are not filed: their meta contacts would be kept and sent to
    // the server. A contact already filed (reported twice) stays where it is.
    if (items.Contains(contactId) && !contactMeta.Contains(contactId))
        FileContact(*contact, accountKey);
}

void CContactListImpl::ExpectContacts(unsigned int accountId, size_t count) {
    Locked held(*this);
    // Account 0 or a count of 0 does nothing, so no reservation is made and no thread is started.
    if (accountId == 0 || count == 0)
        return;
    ReserveContactsLocked(count);
    // Each contact takes a block, and most a meta contact too: their pages
    // are had on another thread while the first contacts are filed (a page
    // fault of a huge page takes as long as filing a hundred contacts).
    if (!preparing || preparing->Done()) {
        try {
            // The worker only gets pages ready in the block pools and touches no table of the
            // list, so it runs without the lock.
            preparing = CYolWorkers::Run([count] {
                CBlockPool<sizeof(Contact)>::Prepare(count);
                CBlockPool<sizeof(MContact)>::Prepare(count);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the pages come as the blocks are taken.
        }
    }
}

void CContactListImpl::ReserveContactsLocked(size_t count) {
    // subIndex is reserved for its current count plus the new contacts, while the tables below are
    // passed the new count alone.
    subIndex.Reserve(subIndex.Count() + count);
    // Each contact takes an id, and most a new meta contact holding it.
    items.Reserve(count);
    metaContactIndex.Reserve(count);
    contactMeta.Reserve(count);
    // The numbers their new meta contacts are likely to take.
    numberUse.Reserve(static_cast<unsigned int>(
        std::min<size_t>(lowestFreeNumber + count, std::numeric_limits<unsigned int>::max())));
}

void CContactListImpl::AddContacts(unsigned int accountId, std::vector<NewContact>& contacts) {
    // An empty list returns before EnterAccount, so no account entry is made for it.
    if (contacts.empty())
        return;
    EnterAccount(accountId);
    // Asked of the protocols manager once, without the lock.
    const CYolString accountKey = AccountKeyOf(accountId);
    // In runs, the lock given up between them, so that the window and the
    // other accounts are not held up for the whole of a list of thousands.
    constexpr size_t kRun = 512;
    FilingRun run;
    {
        Locked held(*this);
        ReserveContactsLocked(contacts.size());
        // Each group's members, and its meta group's once the filing finds
        // it, grow once rather than through doublings (the first groups met
        // only: a list of very many small groups gains nothing from counting
        // them all).
        constexpr size_t kCountedGroups = 64;
        // last caches the slot of the previous match, so a stretch of contacts in one group costs
        // one compare each. With groups A, A, B, A the counts end as A:3 and B:1, and only the
        // switches to B and back to A scan the list.
        std::vector<std::pair<unsigned int, size_t>>& perGroup = run.expected;
        size_t last = 0;
        for (const NewContact& added : contacts) {
            // Contacts outside groups are not counted; they go into the account's top-level list.
            if (added.groupId == 0)
                continue;
            if (last < perGroup.size() && perGroup[last].first == added.groupId) {
                ++perGroup[last].second;
                continue;
            }
            last = 0;
            while (last < perGroup.size() && perGroup[last].first != added.groupId)
                ++last;
            if (last < perGroup.size())
                ++perGroup[last].second;
            else if (perGroup.size() < kCountedGroups)
                perGroup.emplace_back(added.groupId, 1);
        }
        for (const auto& [groupId, count] : perGroup)
            if (Group* group = FindGroup(groupId))
                group->contacts.Reserve(count);
    }
    for (size_t first = 0; first < contacts.size(); first += kRun) {
        Locked held(*this);
        // run carries state from one run to the next. It is resumed with the current lockTakes and
        // stores lockTakes again as releasedAt when the run ends.
        run.Resume(lockTakes);
        const size_t end = std::min(contacts.size(), first + kRun);
        for (size_t i = first; i < end; ++i) {
            NewContact& added = contacts[i];
            Contact* contact = nullptr;
            // Between runs, the account or a group may have been retired or removed;
            // AddContactLocked checks this again for each contact.
            added.contactId = AddContactLocked(accountId, added.groupId, &contact);
            // A failed add leaves contactId at 0 in the caller's vector, and that contact is
            // skipped; the rest are still filed.
            if (added.contactId == 0)
                continue;
            // SetNames returns the alias record it made for a new item, or null when the item
            // already had values; FileContact is handed that record.
            const Database::CRecord* aliasValue = SetNames(*contact, added.login, added.alias);
            contact->status = added.status;
            // The meta contact the filing makes (or resolves first) for this
            // contact alone announces the contact's status as it is now: the
            // status in hand goes with it, or, when ContactAdded announces it
            // too, the two announcements share it. Without room to share it,
            // the meta contact's reads the kept status back, which reads the
            // same.
            StatusInHand inHand{&added.status, nullptr};
            // With no listener for ContactAdded, added.status stays with the meta contact through
            // inHand.own. Otherwise own is cleared first, because added.status is about to be
            // moved from or read back from the stored copy.
            if (Heard(ContactListEvent::ContactAdded)) {
                inHand.own = nullptr;
                Services::CEventArg* status = nullptr;
                if (Heard(ContactListEvent::MetaContactAdded)) {
                    // Shared only when both events are heard. When sharing fails, ContactAdded
                    // gets a status unpacked from the contact's stored copy, and the meta contact
                    // reads the stored copy too.
                    inHand.shared = ShareStatus(std::move(added.status));
                    if (inHand.shared)
                        status = NewSharedStatusArg(contact->groupId, inHand.shared);
                    else
                        status = NewArg(Paired(contact->groupId, contact->status.Info()));
                } else {
                    // With only ContactAdded heard, its argument takes added.status by move.
                    // Nothing else reads it afterwards, because inHand holds neither pointer.
                    status = NewArg(Paired(contact->groupId, std::move(added.status)));
                }
                Raise(ContactListEvent::ContactAdded, NewArg(added.contactId), status);
            }
            // The login and alias are passed as pointers into the caller's vector, which must
            // outlive the call.
            FileContact(*contact, accountKey, &run, &added.login, &added.alias, &inHand, aliasValue);
        }
        run.releasedAt = lockTakes;
    }
}

void CContactListImpl::SetContactStatus(unsigned int contactId, const Protocols::ContactStatusInfo& status) {
    Locked held(*this);
    ItemEntry* entry = IsContactId(contactId) ? FindGroupOrContact(contactId) : nullptr;
    if (entry == nullptr)
        return;
    // The status is stored on listed contacts and strangers alike.
    static_cast<Contact*>(entry->item.get())->status = status;
    // When this contact is the one in statusAsked, setMeanwhile records that its status was set by
    // this call.
    if (statusAsked.contact == contactId)
        statusAsked.setMeanwhile = true;
    Raise(ContactListEvent::ContactStatusChanged, NewArg(contactId), NewArg(status));
    // When the contact belongs to a meta contact, its merged status is announced as well, after
    // the contact's own event.
    if (MContact* meta = FindMetaContactOfContact(contactId))
        Raise(ContactListEvent::MetaContactStatusChanged, NewArg(meta->id), NewArg(GetMergedStatus(*meta)));
}

// ---------------------------------------------------------- relations

unsigned int CContactListImpl::GetParentId(unsigned int id) {
    Locked held(*this);
    // A listed contact gives its group id (0 outside groups) and a meta contact its meta group.
    // Groups, strangers and unknown ids give 0.
    if (Contact* contact = FindListedContact(id))
        return contact->groupId;
    if (MContact* meta = FindMetaContact(id))
        return meta->metaGroupId;
    return 0;
}

unsigned int CContactListImpl::GetMetaContactOf(unsigned int contactId) {
    Locked held(*this);
    MContact* meta = FindMetaContactOfContact(contactId);
    // 0 when the contact belongs to no meta contact or is unknown.
    return meta != nullptr ? meta->id : 0;
}

unsigned int CContactListImpl::GetItemAccount(unsigned int id) {
    Locked held(*this);
    // Strangers are included; meta items and unknown ids give 0.
    ItemEntry* entry = FindGroupOrContact(id);
    return entry != nullptr ? entry->accountId : 0;
}

Protocols::ContactStatusInfo& CContactListImpl::GetItemStatus(Protocols::ContactStatusInfo& out, unsigned int id) {
    Locked held(*this);
    // A listed or temporary contact gives its stored status unpacked, and a meta contact its
    // merged status. Anything else gets a default status, so out is always overwritten; out is
    // also returned for chaining.
    if (ItemEntry* entry = IsContactId(id) ? FindGroupOrContact(id) : nullptr)
        out = static_cast<Contact*>(entry->item.get())->status.Info();
    else if (MContact* meta = FindMetaContact(id))
        out = GetMergedStatus(*meta);
    else
        out = Protocols::ContactStatusInfo();
    return out;
}

// ------------------------------------------------------- stored status

CContactListImpl::StoredStatus& CContactListImpl::StoredStatus::operator=(const Protocols::ContactStatusInfo& info) {
    // packed holds icons, then extraIcons. Each list is a header of grow step, capacity and count,
    // followed by each icon's own grow step, capacity, count and images. For example, icons
    // holding one icon of two images take 3 + 3 + 2 = 8 entries, and an empty extraIcons takes 3,
    // for 11 in all.
    status = info.status;
    text = info.text;
    packed.Clear();
    // Sized first and written in one go.
    unsigned int* at = packed.Extend(PackedCount(info.icons) + PackedCount(info.extraIcons));
    // Pack returns the position past its last entry, so extraIcons follow icons with no gap.
    Pack(info.extraIcons, Pack(info.icons, at));
    return *this;
}

int CContactListImpl::StoredStatus::PackedCount(const IconLists& lists) {
    // Three entries for the list header, plus three for each icon's header and one for each of its
    // images.
    int count = 3;
    for (const CYolArray<unsigned int>& icon : lists)
        count += 3 + icon.Count();
    return count;
}

// Expects room for PackedCount(lists) entries from at, and returns the position just past them.
unsigned int* CContactListImpl::StoredStatus::Pack(const IconLists& lists, unsigned int* at) {
    *at++ = static_cast<unsigned int>(lists.GrowStep());
    *at++ = static_cast<unsigned int>(lists.Capacity());
    *at++ = static_cast<unsigned int>(lists.Count());
    for (const CYolArray<unsigned int>& icon : lists) {
        *at++ = static_cast<unsigned int>(icon.GrowStep());
        *at++ = static_cast<unsigned int>(icon.Capacity());
        *at++ = static_cast<unsigned int>(icon.Count());
        for (unsigned int image : icon)
            *at++ = image;
    }
    return at;
}

int CContactListImpl::StoredStatus::Unpack(int at, IconLists& out) const {
    // The grow step and capacity are restored along with the contents, so Info gives back arrays
    // shaped like the ones stored.
    out = IconLists();
    // at must point at a list header that Pack wrote; the return value is the position after the
    // list, where the next one starts.
    out.growStep = static_cast<int>(packed[at]);
    out.Reserve(static_cast<int>(packed[at + 1]));
    const int count = static_cast<int>(packed[at + 2]);
    at += 3;
    for (int i = 0; i < count; ++i) {
        CYolArray<unsigned int> icon;
        icon.growStep = static_cast<int>(packed[at]);
        icon.Reserve(static_cast<int>(packed[at + 1]));
        const int images = static_cast<int>(packed[at + 2]);
        at += 3;
        for (int j = 0; j < images; ++j)
            icon.Add(packed[at++]);
        out.Add(std::move(icon));
    }
    return at;
}

Protocols::ContactStatusInfo CContactListImpl::StoredStatus::Info() const {
    Protocols::ContactStatusInfo info;
    info.status = status;
    info.text = text;
    // A status that was never assigned has no packed entries and leaves both icon lists default.
    // Otherwise icons are read from 0, and extraIcons from where icons ended.
    if (packed.Count() != 0)
        Unpack(Unpack(0, info.icons), info.extraIcons);
    return info;
}

// ------------------------------------------------------------- values

CYolString CContactListImpl::ValueString(const CLItem& item, const char16_t* name) {
    CYolString out;
    const Database::CRecord* record = FindValue(item, name);
    // A missing value and an empty one both give an empty string.
    if (record != nullptr && record->GetSize() != 0)
        record->GetString(out);
    return out;
}

bool CContactListImpl::ValueByte(const CLItem& item, const char16_t* name, unsigned char& out) {
    const Database::CRecord* record = FindValue(item, name);
    // Only a record of exactly one byte counts; any other size fails and leaves out untouched.
    if (record == nullptr || record->GetSize() != 1)
        return false;
    out = record->GetByte();
    return true;
}

bool CContactListImpl::ValueDword(const CLItem& item, const char16_t* name, unsigned int& out) {
    const Database::CRecord* record = FindValue(item, name);
    // Only a four-byte record counts; out is left untouched otherwise.
    if (record == nullptr || record->GetSize() != 4)
        return false;
    out = static_cast<unsigned int>(record->GetDword());
    return true;
}

// The names the model sets on every item, made once: a record copies its
// name, and a copy of a made string shares its text. Null for another name.
struct SharedNames {
    CYolString login{kLoginName};
    CYolString alias{kAliasName};
};
static const SharedNames& Names() {
    // Never destroyed: items freed at exit may still share them.
    static const SharedNames& names = *new SharedNames;
    return names;
}
static const CYolString* SharedName(const char16_t* name) {
    // Matched by pointer identity with kLoginName and kAliasName, not by text. Another pointer
    // with the same text gets null and takes the ordinary lookup.
    if (name == kLoginName)
        return &Names().login;
    if (name == kAliasName)
        return &Names().alias;
    return nullptr;
}

const Database::CRecord* CContactListImpl::FindValue(const CLItem& item, const char16_t* name) {
    const CYolString* shared = SharedName(name);
    // Names other than the two shared ones go to the FindValue template for a plain lookup.
    if (shared == nullptr)
        return FindValue<const char16_t*>(item, name);
    for (const Database::CRecord& record : item.values)
        if (record.GetName().SharesBufferWith(*shared) || record.GetName() == *shared)
            return &record;
    return nullptr;
}

// A new empty value of that name; null when the name has no packed form.
static Database::CRecord* AddValue(CContactListImpl::CLItem& item, const CYolString& name) {
    // An invalid name adds nothing and gives null, so every setter that goes through here silently
    // does nothing for it.
    if (!Database::CRecord::IsValidName(name))
        return nullptr;
    // The record is reached by the index Add returns. The pointer holds only until values next
    // grows.
    return &item.values[item.values.Add(Database::CRecord(name, nullptr, 0))];
}

Database::CRecord* CContactListImpl::ValueRecord(CLItem& item, const char16_t* name) {
    // An existing record is handed out for writing through a const_cast, since FindValue only
    // returns const.
    if (const Database::CRecord* record = FindValue(item, name))
        return const_cast<Database::CRecord*>(record);
    // A new login or alias record is named with the shared string, so later lookups match it by
    // buffer.
    if (const CYolString* shared = SharedName(name))
        return AddValue(item, *shared);
    return AddValue(item, CYolString(name));
}

Database::CRecord* CContactListImpl::ValueRecord(CLItem& item, const CYolString& name) {
    if (const Database::CRecord* record = FindValue(item, name))
        return const_cast<Database::CRecord*>(record);
    return AddValue(item, name);
}

void CContactListImpl::SetValueString(CLItem& item, const char16_t* name, const CYolString& value) {
    // Does nothing when the name is invalid.
    if (Database::CRecord* record = ValueRecord(item, name))
        record->SetString(value);
}

const Database::CRecord* CContactListImpl::SetNames(CLItem& item, const CYolString& login,
                                                   const CYolString& alias) {
    // An item that already has values goes through the normal find-or-add path, and null is
    // returned.
    if (item.values.Count() != 0) {
        SetValueString(item, kLoginName, login);
        SetValueString(item, kAliasName, alias);
        return nullptr;
    }
    // A new item has neither value yet: nothing to look up, both records
    // are made in place (an item has room for two, so the first stays where
    // it is while the second is made), and one text given for both is
    // encoded once.
    const SharedNames& names = Names();
    // Made with the shared names, so later lookups for login and alias match without text
    // compares.
    Database::CRecord& loginRecord = item.values.Emplace(names.login, nullptr, 0);
    loginRecord.SetString(login);
    // Matching text is caught first by pointer and then by value. The alias record then copies the
    // login's encoded bytes instead of encoding the text again.
    if (alias.c_str() == login.c_str() || alias == login)
        return &item.values.Emplace(names.alias, loginRecord.GetData(), loginRecord.GetSize());
    Database::CRecord& aliasRecord = item.values.Emplace(names.alias, nullptr, 0);
    aliasRecord.SetString(alias);
    return &aliasRecord;
}

void CContactListImpl::SetNames(CLItem& item, const Database::CRecord& encoded) {
    // Expects an item with neither name yet: no lookup is made, so both records are always added.
    // The login and alias get the same encoded bytes.
    const SharedNames& names = Names();
    item.values.Emplace(names.login, encoded.GetData(), encoded.GetSize());
    item.values.Emplace(names.alias, encoded.GetData(), encoded.GetSize());
}

void CContactListImpl::SetValueDword(CLItem& item, const char16_t* name, unsigned int value) {
    // Does nothing when the name is invalid.
    if (Database::CRecord* record = ValueRecord(item, name))
        record->SetDword(value);
}

void CContactListImpl::SetValueByte(CLItem& item, const char16_t* name, unsigned char value) {
    // Does nothing when the name is invalid.
    if (Database::CRecord* record = ValueRecord(item, name))
        record->SetByte(value);
}

void CContactListImpl::SetValues(unsigned int id, const CYolArray<Database::CRecord>& values) {
    // Takes no lock, so the caller must hold it. Every value is replaced as a whole, and
    // MarkChanged is called for any item FindItem reaches, strangers included.
    CLItem* item = FindItem(id);
    if (item == nullptr)
        return;
    item->values.Assign(values);
    MarkChanged();
}

template <typename Write>
void CContactListImpl::WriteValue(unsigned int id, const CYolString& name, Write&& write) {
    // write runs under the lock on the record found or just made. An unknown item or an invalid
    // name leaves write uncalled and marks nothing.
    Locked held(*this);
    CLItem* item = FindItem(id);
    Database::CRecord* record = item != nullptr ? ValueRecord(*item, name) : nullptr;
    if (record == nullptr)
        return;
    write(*record);
    // Strangers' values are not cached.
    if (!(IsContactId(id) && tempContacts.Contains(id)))
        MarkChanged();
}

bool CContactListImpl::GetItemBlob(unsigned int id, const CYolString& name, void* buffer, unsigned int* size) {
    // *size is only read, never updated with the stored size. For example, a 10-byte record with
    // *size 8 gives false and copies nothing.
    if (size == nullptr)
        return false;
    Locked held(*this);
    CLItem* item = FindItem(id);
    const Database::CRecord* record = item != nullptr ? FindValue(*item, name) : nullptr;
    if (record == nullptr || *size < record->GetSize())
        return false;
    // An empty record succeeds without touching buffer, which may then be null.
    if (record->GetSize() != 0) {
        if (buffer == nullptr)
            return false;
        std::memcpy(buffer, record->GetData(), record->GetSize());
    }
    return true;
}

bool CContactListImpl::GetItemString(unsigned int id, const CYolString& name, CYolString& out) {
    Locked held(*this);
    CLItem* item = FindItem(id);
    const Database::CRecord* record = item != nullptr ? FindValue(*item, name) : nullptr;
    // An empty record counts as missing, and out is left untouched.
    if (record == nullptr || record->GetSize() == 0)
        return false;
    record->GetString(out);
    return true;
}

bool CContactListImpl::GetItemDword(unsigned int id, const CYolString& name, unsigned int* out) {
    Locked held(*this);
    CLItem* item = FindItem(id);
    const Database::CRecord* record = item != nullptr ? FindValue(*item, name) : nullptr;
    // Only four-byte records are read; out is left untouched on failure.
    if (out == nullptr || record == nullptr || record->GetSize() != 4)
        return false;
    *out = static_cast<unsigned int>(record->GetDword());
    return true;
}

bool CContactListImpl::GetItemWord(unsigned int id, const CYolString& name, short* out) {
    Locked held(*this);
    CLItem* item = FindItem(id);
    const Database::CRecord* record = item != nullptr ? FindValue(*item, name) : nullptr;
    // Only two-byte records are read; the word is returned as a short.
    if (out == nullptr || record == nullptr || record->GetSize() != 2)
        return false;
    *out = static_cast<short>(record->GetWord());
    return true;
}

bool CContactListImpl::GetItemByte(unsigned int id, const CYolString& name, unsigned char* out) {
    Locked held(*this);
    CLItem* item = FindItem(id);
    const Database::CRecord* record = item != nullptr ? FindValue(*item, name) : nullptr;
    // Only one-byte records are read; out is left untouched on failure.
    if (out == nullptr || record == nullptr || record->GetSize() != 1)
        return false;
    *out = record->GetByte();
    return true;
}

void CContactListImpl::SetItemBlob(unsigned int id, const CYolString& name, const void* data,
                                   const unsigned int* size) {
    // Null data is accepted only with a size of 0, which stores an empty value.
    if (size == nullptr || (data == nullptr && *size != 0))
        return;
    WriteValue(id, name, [&](Database::CRecord& record) { record.SetData(data, *size); });
}

void CContactListImpl::SetItemString(unsigned int id, const CYolString& name, const CYolString& value) {
    WriteValue(id, name, [&](Database::CRecord& record) { record.SetString(value); });
}

void CContactListImpl::SetItemDword(unsigned int id, const CYolString& name, const unsigned int* value) {
    if (value != nullptr)
        WriteValue(id, name, [&](Database::CRecord& record) { record.SetDword(*value); });
}

void CContactListImpl::SetItemWord(unsigned int id, const CYolString& name, const short* value) {
    if (value != nullptr)
        WriteValue(id, name,
                   [&](Database::CRecord& record) { record.SetWord(static_cast<unsigned short>(*value)); });
}

void CContactListImpl::SetItemByte(unsigned int id, const CYolString& name, const unsigned char* value) {
    if (value != nullptr)
        WriteValue(id, name, [&](Database::CRecord& record) { record.SetByte(*value); });
}

void CContactListImpl::SetGroupOpened(unsigned int id, bool opened) {
    // Stored as a one-byte 1 or 0 on any item FindItem reaches, not only on groups.
    unsigned char value = opened ? 1 : 0;
    SetItemByte(id, CYolString(kGroupOpenedName), &value);
}

bool CContactListImpl::IsGroupOpened(unsigned int id) {
    unsigned char value = 0;
    // A missing value, or one that is not one byte long, reads as closed.
    return GetItemByte(id, CYolString(kGroupOpenedName), &value) && value != 0;
}

// -------------------------------------------------------- enumerations

bool CContactListImpl::GetAccountItems(unsigned int accountId, CYolArray<CLItemInfo>& out) {
    // EnterAccount first, so an account the manager knows but the list has not yet seen gets an
    // entry and answers true with what it holds.
    EnterAccount(accountId);
    Locked held(*this);
    AccountEntry* account = accounts.Find(accountId);
    if (account == nullptr)
        return false;
    // The array grows by a fixed step: sized first, a list of thousands is
    // not copied over once per step.
    unsigned int wanted = static_cast<unsigned int>(out.Count());
    for (auto [id, unused] : account->topLevel) {
        (void)unused;
        // Contact ids skip the group lookup and count one row each.
        const Group* group = IsContactId(id) ? nullptr : FindGroup(id);
        wanted += 1 + (group != nullptr ? group->contacts.Count() : 0);
    }
    out.Reserve(static_cast<int>(wanted));
    // Retired items are gone as far as the account is concerned.
    for (auto [id, unused] : account->topLevel) {
        (void)unused;
        // A retired group is left out together with all its contacts.
        if (IsRetiredItem(id))
            continue;
        if (IsContactId(id)) {
            // A top-level contact is listed with group 0, and a group's own row with contact 0.
            out.Add(CLItemInfo{0, id});
            continue;
        }
        out.Add(CLItemInfo{id, 0});
        if (Group* group = FindGroup(id))
            for (auto [contactId, contact] : group->contacts) {
                (void)contact;
                if (!IsRetiredItem(contactId))
                    out.Add(CLItemInfo{id, contactId});
            }
    }
    return true;
}

bool CContactListImpl::GetGroupIds(unsigned int accountId, CYolArray<unsigned int>& out) {
    Locked held(*this);
    // Account 0 asks for the meta groups, leaving out meta group 0. Ids are appended to out, which
    // is not cleared.
    if (accountId == 0) {
        for (auto [id, group] : metaGroups) {
            (void)group;
            if (id != 0)
                out.Add(id);
        }
        return true;
    }
    AccountEntry* account = accounts.Find(accountId);
    if (account == nullptr)
        return false;
    for (auto [id, unused] : account->topLevel) {
        (void)unused;
        // Only live groups of the account are listed; contact ids in the top-level list are passed
        // over.
        if (IsGroupId(id) && !IsRetiredItem(id))
            out.Add(id);
    }
    return true;
}

void CContactListImpl::GetMetaItems(CYolArray<CLItemInfo>& out) {
    Locked held(*this);
    // Every meta group is listed, id 0 included. Its meta contacts are listed only when
    // CountResolved is above 0.
    for (auto [groupId, group] : metaGroups) {
        out.Add(CLItemInfo{groupId, 0});
        for (auto [metaId, meta] : group->contacts)
            if (CountResolved(*meta) > 0)
                out.Add(CLItemInfo{groupId, metaId});
    }
}

// ------------------------------------------------------------------ keys

CYolString CContactListImpl::AccountKeyOf(unsigned int accountId) {
    CYolString key;
    // Without a protocols manager the key stays empty.
    if (Protocols::CProtocolsManager* manager = ProtocolsManager())
        manager->GetAccountString(accountId, CYolString(u"SrvFileName"), key, false);
    return key;
}

void CContactListImpl::EnterAccount(unsigned int accountId) {
    {
        Locked held(*this);
        // Nothing to do for account 0, for an account the list already has, or for one that was
        // removed.
        if (accountId == 0 || accounts.Contains(accountId) || removedAccounts.count(accountId) != 0)
            return;
    }
    // The manager is asked with the lock given up.
    Protocols::CProtocolsManager* manager = ProtocolsManager();
    if (manager == nullptr)
        return;
    bool listed = false;
    // The account is entered only when the manager lists its id; the loop stops at the first
    // match.
    for (int i = 0, n = manager->GetAccountCount(); i < n && !listed; ++i)
        listed = manager->GetAccountId(static_cast<unsigned int>(i)) == accountId;
    if (!listed)
        return;
    Locked held(*this);
    // Checked again after the lock is retaken, because the account may have been removed while the
    // manager was asked.
    if (removedAccounts.count(accountId) != 0)
        return;  // removed while the manager was asked
    // Made here, the entry keeps the stored list from being loaded when the
    // announcement comes: what the account gives now is newer.
    accounts.Insert(accountId, AccountEntry{});
}

CYolString CContactListImpl::AccountTextOf(unsigned int accountId) {
    CYolString text;
    // Without a protocols manager the text stays empty.
    if (Protocols::CProtocolsManager* manager = ProtocolsManager())
        manager->GetAccountLogin(text, accountId, true);
    return text;
}

// A meta contact's key is "|" followed by its number, for example "|42". A contact's key is its
// account's text, then "|", then its login, for example "me|bob". Groups and unknown ids give an
// empty key.
CYolString CContactListImpl::GetItemKey(unsigned int id) {
    unsigned int accountId = 0;
    CYolString login;
    {
        Locked held(*this);
        // Meta contacts are checked first and need no account, so their keys are made under the
        // lock.
        if (MContact* meta = FindMetaContact(id))
            return CYolString(u"|") + CYolString(meta->number, false);
        ItemEntry* entry = IsContactId(id) ? FindGroupOrContact(id) : nullptr;
        if (entry == nullptr)
            return CYolString();
        accountId = entry->accountId;
        // Strangers get keys too, since FindGroupOrContact also searches temporary contacts.
        login = ValueString(*entry->item, kLoginName);
    }
    // The account answers for its login itself, so the lock is not held.
    CYolString text = AccountTextOf(accountId);
    // Without its account's text the key would read as a meta contact's.
    if (text.IsEmpty())
        return CYolString();
    // The login is used as it is, so it may hold "|" itself.
    return text + u"|" + login;
}

unsigned int CContactListImpl::FindItemByKey(const CYolString& key) {
    // A leading "|" marks a meta contact's key. "|" alone, or any character other than a digit
    // after it, gives 0; for example "|42" looks up number 42, while "|4a" gives 0.
    if (key.At(0) == u'|') {
        CYolString digits = key.Substring(1, key.Length() - 1);
        if (digits.IsEmpty())
            return 0;
        for (int i = 0; i < digits.Length(); ++i)
            if (digits.At(i) < u'0' || digits.At(i) > u'9')
                return 0;
        Locked held(*this);
        MContact* meta = FindMetaContactByNumber(digits.Uint(false));
        return meta != nullptr ? meta->id : 0;
    }
    // A key with no "|" anywhere cannot be a contact's and gives 0 without asking the manager.
    if (key.Find(0, CYolString(u"|")) < 0)
        return 0;
    Protocols::CProtocolsManager* manager = ProtocolsManager();
    if (manager == nullptr)
        return 0;
    int count = manager->GetAccountCount();
    // Accounts are tried in the manager's order, and the first whose prefix matches decides. When
    // its login is not found, 0 is returned without trying the accounts after it.
    for (int i = 0; i < count; ++i) {
        unsigned int accountId = manager->GetAccountId(static_cast<unsigned int>(i));
        CYolString prefix = AccountTextOf(accountId) + u"|";
        // Compared as a whole prefix, so a login that holds "|" still finds
        // its contact.
        if (prefix.Length() == 1 || key.Length() < prefix.Length() || key.Substring(0, prefix.Length()) != prefix)
            continue;
        CYolString login = key.Substring(prefix.Length(), key.Length() - prefix.Length());
        Locked held(*this);
        // Only listed contacts are searched, so a stranger's key does not lead back to it. The
        // lock is taken just for this lookup, after the manager calls.
        ItemEntry* entry = FindContactByLogin(accountId, login, false);
        return entry != nullptr ? entry->item->id : 0;
    }
    return 0;
}

}  // namespace CL
