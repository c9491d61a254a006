#include "RuvServerList.h"

#include "CByteReader.h"
#include "RuvPlugin.h"
#include "RuvText.h"

#include <map>
#include <utility>

namespace {

// Indices into the plug-in's image list.
enum Image : int {
    kOffline = 0,
    kAimOffline = 1,
    kOnline = 3,
    kAimOnline = 5,
    kNotInList = 18,
    kInVisibleList = 62,
    kInInvisibleList = 63,
    kInIgnoreList = 64,
    kAwaitingAuthorization = 65,
};

constexpr uint16_t kFirstItemId = 1024;

}  // namespace

unsigned int CRuvServerList::Images::Id(int image) const {
    if (!held)
        return RuvPlugin::ImageId(image);
    return image >= 0 && image < ids.Count() ? ids[image] : 0;
}

namespace {

// Appends an icon of those images to a record's list: the list grows by
// its step as Add grows it, and the icon is made in its slot with room for
// exactly its images, not made apart and moved in.
void AddIcon(CYolArray<CYolArray<unsigned int>>& to, const CRuvServerList::Images& ids,
             std::initializer_list<int> images) {
    CYolArray<unsigned int>& icon = to[to.Add(CYolArray<unsigned int>())];
    icon.Reserve(static_cast<int>(images.size()));
    for (int image : images)
        icon.buffer[icon.count++] = ids.Id(image);
}

// RuvText::NormalName's form, made in one buffer: a big list takes a key
// for every contact and buddy.
std::u16string Key(const CYolString& name) {
    std::u16string key;
    key.reserve(static_cast<size_t>(name.Length()));
    const char16_t* units = name.c_str();
    for (int i = 0; i < name.Length(); ++i)
        if (units[i] != u' ')
            key.push_back(units[i]);
    CYolString::ToLow(key.data(), static_cast<int>(key.size()));
    return key;
}

CYolString AliasOf(const CSsiItem& item) {
    const OscarTlvValue alias = item.tlvs.Find(RuvItemTlv::Alias);
    return alias ? CYolString::FromUtf8(*alias) : CYolString();
}

}  // namespace

const RuvListIndex& CRuvServerList::Indexed() const {
    if (indexStale || index.Count() > items.size()) {
        index.Clear();
        indexStale = false;
    }
    if (index.Count() == 0)
        index.Reserve(items.size());
    for (size_t position = index.Count(); position < items.size(); ++position)
        index.Add(items[position], position);
    return index;
}

CRuvListItem* CRuvServerList::FindByContact(unsigned int contactId) {
    return contactId == 0 ? nullptr : At(Indexed().OfContact(contactId));
}

CRuvListItem* CRuvServerList::FindBuddy(const CYolString& name) { return FindNamed(RuvItemType::Buddy, name); }

CRuvListItem* CRuvServerList::FindGroup(uint16_t groupId) { return At(Indexed().Group(groupId)); }

CRuvListItem* CRuvServerList::Find(uint16_t type, uint16_t groupId, uint16_t itemId) {
    return At(Indexed().WithIds(type, groupId, itemId));
}

CRuvListItem* CRuvServerList::FindNamed(uint16_t type, const CYolString& name) {
    return At(Indexed().Named(type, name));
}

bool CRuvServerList::IsItemIdUsed(uint16_t id) const { return Indexed().IdUsed(id); }

uint16_t CRuvServerList::NextFreeItemId() const {
    uint16_t id = kFirstItemId;
    // The table can never hold all 65536 ids, so the walk ends.
    while (IsItemIdUsed(id))
        ++id;
    return id;
}

namespace {

// The privacy lists a name may be on: visible, invisible, ignored.
constexpr uint16_t kLists[] = {RuvItemType::Permit, RuvItemType::Deny, RuvItemType::Ignore};

}  // namespace

RuvListMembership CRuvServerList::Membership(const CYolString& name) const {
    size_t found[3];
    Indexed().NamedAs(name, kLists, found, 3);
    RuvListMembership out;
    out.visible = found[0] != RuvListIndex::kNone;
    out.invisible = found[1] != RuvListIndex::kNone;
    out.ignore = found[2] != RuvListIndex::kNone;
    return out;
}

bool CRuvServerList::IsAimName(const CYolString& name) {
    const char16_t first = name.At(0);
    return !(first >= u'0' && first <= u'9');
}

bool CRuvServerList::IsAwaitingAuthorization(const CSsiItem& item) {
    return item.tlvs.Find(RuvItemTlv::AwaitingAuthorization) != nullptr;
}

CRuvListItem& CRuvServerList::Add(CSsiItem item, unsigned int contactId) {
    return items.emplace_back(std::move(item), contactId);
}

void CRuvServerList::Remove(const CRuvListItem* item) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (&*it == item) {
            items.erase(it);
            indexStale = true;
            return;
        }
    }
}

size_t CRuvServerList::IndexedPosition(const CRuvListItem& item) const {
    for (size_t position : {index.WithIds(item.type, item.groupId, item.itemId), index.Named(item.type, item.name),
                            index.OfContact(item.contactId)})
        if (position < index.Count() && &items[position] == &item)
            return position;
    return RuvListIndex::kNone;
}

void CRuvServerList::SetContact(CRuvListItem& item, unsigned int contactId) {
    if (!indexStale) {
        // An item the index cannot point out (another one has its keys
        // first) has the whole table indexed anew at the next look-up.
        const size_t position = IndexedPosition(item);
        if (position != RuvListIndex::kNone)
            index.ContactChanged(position, item.contactId, contactId);
        else
            indexStale = true;
    }
    item.contactId = contactId;
}

void CRuvServerList::SetContactAt(size_t position, unsigned int contactId) {
    CRuvListItem& item = items[position];
    // The index keeps every position of a contact, so the place alone
    // keeps it as a rebuild would make it; a place it has not reached yet
    // is read with its contact when it gets there.
    if (!indexStale && position < index.Count())
        index.ContactChanged(position, item.contactId, contactId);
    item.contactId = contactId;
}

void CRuvServerList::Rename(CRuvListItem& item, const CYolString& name) {
    item.name = name;
    indexStale = true;
}

void CRuvServerList::Replace(CRuvListItem& item, const CSsiItem& with) {
    static_cast<CSsiItem&>(item) = with;
    indexStale = true;
}

void CRuvServerList::Relocate(CRuvListItem& item, uint16_t groupId, uint16_t itemId) {
    item.groupId = groupId;
    item.itemId = itemId;
    indexStale = true;
}

bool CRuvServerList::TakePart(const RuvFrame& frame) {
    // The parts gather beside the list in use, which stays (and is what the
    // cache keeps) until the server delivered the new one whole. Each item
    // is read straight into its place there.
    CSnacRoster part;
    part.list.place = [this]() -> CSsiItem& { return incoming.emplace_back(); };
    const bool read = part.Read(frame) != 0;
    // Indexed as each part comes, while the next is on its way: a list of
    // thousands is then indexed by the time it is whole, and the sync
    // starts at once.
    for (size_t position = incomingIndex.Count(); position < incoming.size(); ++position)
        incomingIndex.Add(incoming[position], position);
    if (!read || !part.LastPart())
        return false;
    items = std::move(incoming);
    incoming.clear();
    // The items keep their positions, so the index of the parts is theirs.
    index = std::move(incomingIndex);
    incomingIndex.Clear();
    indexStale = false;
    changeTime = part.list.changeTime;
    Sync();
    return true;
}

void CRuvServerList::Sync() {
    std::vector<RuvListedItem> listed;
    if (!model.Available() || !model.ReadAccountItems(listed))
        return;
    std::vector<RuvListedItem> groups;
    ListedContacts contacts;
    for (RuvListedItem& entry : listed) {
        if (entry.contact == 0)
            groups.push_back(std::move(entry));
        else
            contacts.emplace(Key(entry.key), std::move(entry));
    }
    model.BeginUpdate();
    // Groups first, then buddies: a buddy may come before its group.
    for (CRuvListItem& item : items)
        if (item.type == RuvItemType::Group && item.groupId != 0)
            SyncGroup(item, groups);
    const size_t serverItems = items.size();
    // Buddies the contact list does not have yet go to it in runs, filed
    // while the walk composes the next ones (a list of one run in one call
    // at the end of the walk).
    NewBuddies added(model);
    // Sized once: a list of thousands would otherwise be moved at every
    // growth of the vector.
    added.positions.reserve(serverItems);
    // Every buddy the contact list does not hold yet may be new.
    added.contacts.Expect(serverItems > contacts.size() ? serverItems - contacts.size() : 0);
    // The new contacts' status records take their images from one copy of
    // the plug-in's ids, not from a locked look-up for every icon.
    added.images.ids = RuvPlugin::ImageIds();
    added.images.held = true;
    for (size_t i = 0; i < serverItems; ++i)
        if (items[i].type == RuvItemType::Buddy && items[i].groupId != 0)
            SyncBuddy(items[i], i, contacts, added);
    // A list without privacy items (a big list mostly) gives a new contact
    // no flags to write.
    const RuvListIndex& indexed = Indexed();
    const bool privacyListed =
        indexed.HasType(kLists[0]) || indexed.HasType(kLists[1]) || indexed.HasType(kLists[2]);
    // The ids go back to their items run by run, while the contact list
    // files the runs after them; the index has room for all of them.
    index.Reserve(items.size());
    added.contacts.Finish([&](size_t first, size_t end) {
        for (size_t k = first; k < end; ++k) {
            CRuvListItem& buddy = items[added.positions[k]];
            SetContactAt(added.positions[k], added.contacts.ContactId(k));
            // A new contact has no list flags yet: any the server's lists
            // give it are written, and its status shown again with them.
            if (privacyListed && buddy.contactId != 0 && WriteListFlags(buddy, true))
                ShowStatus(buddy);
        }
    });
    for (const auto& [key, left] : contacts) {
        if (left.group != 0) {
            model.RemoveContact(left.contact);
            continue;
        }
        // Kept outside groups by the user: found again from now on.
        KeepOutsideGroups(left.key, left.contact);
    }
    for (const RuvListedItem& left : groups)
        model.RemoveGroup(left.group);
    model.EndUpdate();
}

void CRuvServerList::SyncGroup(CRuvListItem& group, std::vector<RuvListedItem>& groups) {
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (it->key == group.name) {
            SetContact(group, it->group);
            groups.erase(it);
            return;
        }
    }
    SetContact(group, model.CreateGroup(group.name));
}

const CRuvListItem* CRuvServerList::NewBuddies::GroupOf(CRuvServerList& list, uint16_t groupId) {
    GroupSeen& seen = groups[groupId % std::size(groups)];
    if (!seen.known || seen.groupId != groupId)
        seen = {groupId, true, list.FindGroup(groupId)};
    return seen.group;
}

void CRuvServerList::SyncBuddy(CRuvListItem& buddy, size_t position, ListedContacts& contacts, NewBuddies& added) {
    const CRuvListItem* group = added.GroupOf(*this, buddy.groupId);
    if (group == nullptr || group->contactId == 0)
        return;
    CYolString alias = AliasOf(buddy);
    // A contact list that holds none of the account's contacts yet (its
    // first sign-on) needs no key made for each buddy.
    auto found = contacts.empty() ? contacts.end() : contacts.find(Key(buddy.name));
    if (found != contacts.end()) {
        if (found->second.group != group->contactId)
            model.MoveContact(found->second.contact, group->contactId);
        SetContactAt(position, found->second.contact);
        if (!alias.IsEmpty() && alias != model.Alias(buddy.contactId))
            model.SetAlias(buddy.contactId, alias);
        contacts.erase(found);
    } else {
        CL::NewContact& contact = added.contacts.Add();
        contact.groupId = group->contactId;
        contact.login = buddy.name;
        contact.alias = alias.IsEmpty() ? buddy.name : std::move(alias);
        // Shown as a new contact in a group: no list flags yet. The buddy
        // itself is the first of its name, but for a name listed twice.
        const CRuvListItem* shown = Indexed().FirstNamed(position) ? &buddy : FindBuddy(buddy.name);
        ComposeStatus(shown, true, nullptr, added.images, contact.status);
        added.positions.push_back(position);
        return;
    }
    if (buddy.contactId != 0 && WriteListFlags(buddy))
        ShowStatus(buddy);
}

void CRuvServerList::KeepOutsideGroups(const CYolString& name, unsigned int contact) {
    if (CRuvListItem* item = FindBuddy(name)) {
        if (item->contactId == 0)
            SetContact(*item, contact);
        return;
    }
    CSsiItem local;
    local.name = name;
    Add(std::move(local), contact);
}

unsigned int CRuvServerList::AddToContactList(unsigned int group, const CYolString& name, const CYolString& alias) {
    const unsigned int contact = model.AddContact(group, name, alias);
    if (contact == 0)
        return 0;
    Protocols::ContactStatusInfo status;
    // The contact's key is the name it was just given: not asked back.
    BuildContactStatus(contact, name, status);
    model.ShowContact(contact, status);
    return contact;
}

bool CRuvServerList::WriteListFlags(const CRuvListItem& item, bool fresh) {
    const RuvListMembership in = Membership(item.name);
    const unsigned char wanted[] = {in.visible, in.invisible, in.ignore};
    static constexpr const char16_t* kNames[] = {RuvValueName::InVisibleList, RuvValueName::InInvisibleList,
                                                 RuvValueName::InIgnoreList};
    bool changed = false;
    for (int i = 0; i < 3; ++i)
        changed = changed || (fresh ? 0 : model.Flag(item.contactId, kNames[i])) != wanted[i];
    if (changed)
        for (int i = 0; i < 3; ++i)
            model.SetFlag(item.contactId, kNames[i], wanted[i]);
    return changed;
}

void CRuvServerList::ShowStatus(const CRuvListItem& item) {
    if (item.contactId == 0)
        return;
    Protocols::ContactStatusInfo status;
    BuildContactStatus(item.contactId, status);
    model.SetContactStatus(item.contactId, status);
}

void CRuvServerList::ConnectionEnded() {
    incoming.clear();
    incomingIndex.Clear();
    awaited.clear();
    for (CRuvListItem& item : items) {
        const bool shown = item.presence.status != 0;
        item.presence = RuvContactPresence();
        if (shown)
            ShowStatus(item);
    }
}

void CRuvServerList::Forget() {
    items.clear();
    indexStale = true;
    incoming.clear();
    incomingIndex.Clear();
    awaited.clear();
    changeTime = 0;
}

void CRuvServerList::Await(const CYolString& name) {
    CRuvListItem& item = awaited[Key(name)];
    item.name = name;
    item.type = RuvItemType::Buddy;
}

CRuvListItem* CRuvServerList::Awaited(const CYolString& name) {
    const auto found = awaited.find(Key(name));
    return found == awaited.end() ? nullptr : &found->second;
}

RuvContactPresence CRuvServerList::StopAwaiting(const CYolString& name) {
    const auto found = awaited.find(Key(name));
    if (found == awaited.end())
        return {};
    RuvContactPresence presence = std::move(found->second.presence);
    awaited.erase(found);
    return presence;
}

void CRuvServerList::AddBaseIcon(const CRuvListItem& item, const Images& images, Protocols::ContactStatusInfo& out) {
    const int status = item.presence.status;
    const bool aim = IsAimName(item.name);
    int base = kOffline;
    if (status == 0)
        base = aim ? kAimOffline : kOffline;
    else if (status > 1)
        base = aim ? kAimOnline : kOnline;
    // Invisible and the away kinds are drawn over the base; the status
    // image of each lies 3 places after its number.
    if (status == 3 || (status >= 5 && status <= 14))
        AddIcon(out.icons, images, {base, status + 3});
    else
        AddIcon(out.icons, images, {base});
}

void CRuvServerList::BuildContactStatus(unsigned int contactId, Protocols::ContactStatusInfo& out) {
    if (model.Available())
        BuildContactStatus(contactId, model.Key(contactId), out);
}

void CRuvServerList::BuildContactStatus(unsigned int contactId, const CYolString& key,
                                        Protocols::ContactStatusInfo& out) {
    if (!model.Available())
        return;
    const CRuvListItem* item = FindBuddy(key);
    ComposeStatus(item, model.ParentOf(contactId) != 0,
                  [&](const char16_t* flag) { return model.Flag(contactId, flag) != 0; }, Images(), out);
}

void CRuvServerList::ComposeStatus(const CRuvListItem* item, bool grouped,
                                   const std::function<bool(const char16_t*)>& flagged, const Images& images,
                                   Protocols::ContactStatusInfo& out) {
    // A fresh record (a new contact's) is clear already.
    if (out.icons.Capacity() != 0 || out.extraIcons.Capacity() != 0 || out.icons.GrowStep() != 1 ||
        out.extraIcons.GrowStep() != 1)
        out.ClearIcons();
    if (item == nullptr || !grouped) {
        out.status = Protocols::Offline;
        AddIcon(out.icons, images, {item == nullptr && grouped ? kOffline : kNotInList});
        return;
    }
    out.status = static_cast<unsigned int>(item->presence.status);
    AddBaseIcon(*item, images, out);
    if (item->presence.status > 1 && item->presence.xStatus != 0)
        AddIcon(out.icons, images, {kXStatusImageBase + item->presence.xStatus});
    // Pictures registered for this contact alone: its client's and its own
    // icon, while it is online.
    for (const int id : {item->presence.clientPicture, item->presence.iconPicture}) {
        if (item->presence.status <= 1 || id == -1)
            continue;
        CYolArray<unsigned int> picture;
        picture.Add(static_cast<unsigned int>(id));
        out.extraIcons.Add(std::move(picture));
    }
    static constexpr struct {
        const char16_t* flag;
        int image;
    } kListIcons[] = {{RuvValueName::InVisibleList, kInVisibleList},
                      {RuvValueName::InInvisibleList, kInInvisibleList},
                      {RuvValueName::InIgnoreList, kInIgnoreList}};
    for (const auto& listIcon : kListIcons)
        if (flagged && flagged(listIcon.flag))
            AddIcon(out.extraIcons, images, {listIcon.image});
    if (IsAwaitingAuthorization(*item))
        AddIcon(out.extraIcons, images, {kAwaitingAuthorization});
}

std::string CRuvServerList::CacheBytes() const {
    OscarWriter out;
    out.U8(0).U16(static_cast<uint16_t>(std::min<size_t>(items.size(), 0xFFFF)));
    size_t written = 0;
    for (const CRuvListItem& item : items) {
        if (written++ == 0xFFFF)
            break;
        out.WordString(OscarUtf8(item.name)).U16(item.groupId).U16(item.itemId).U16(item.type);
        out.WordString(item.tlvs.Bytes());
    }
    return out.Failed() ? std::string(3, '\0') : out.Take();
}

void CRuvServerList::LoadCache(std::string_view bytes) {
    if (bytes.empty())
        return;
    // The cache has no change time after its items.
    items.clear();
    indexStale = true;
    SsiListBody body;
    body.place = [this]() -> CSsiItem& { return items.emplace_back(); };
    body.Parse(bytes, false);
}
