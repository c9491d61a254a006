// The list packet, reconciliation with the program's list, status packets
// and look-ups of CZemContactList.

#include "CZemContactList.h"

#include "MrimViews.h"
#include "PluginListFiler.h"
#include "ZemStatuses.h"

#include <map>
#include <string>
#include <utility>

namespace {

// The program's items of the account by their "SrvLogName", one index for
// contacts and one for groups; matched items leave their index.
using ItemIndex = std::multimap<std::u16string, unsigned int>;

unsigned int TakeItemFrom(ItemIndex& index, const CYolString& key);

// At a first login the index is empty: no key is built to find nothing, and
// no call is made for each contact of the list.
inline unsigned int TakeItem(ItemIndex& index, const CYolString& key) {
    return index.empty() ? 0 : TakeItemFrom(index, key);
}

unsigned int TakeItemFrom(ItemIndex& index, const CYolString& key) {
    auto it = index.find(key.ToU16());
    if (it == index.end())
        return 0;
    unsigned int id = it->second;
    index.erase(it);
    return id;
}

// Whether a contact just added, with no flags yet, has flags or a status
// to write after it: most of a list just delivered are offline and on no
// list, and WriteFlagsAndStatus would find nothing to do for them.
bool FreshHasMore(const ZemContact& contact) {
    return (contact.serverFlags & ZemFlags::kAuthPending) != 0 ||
           (contact.flags & (ZemFlags::kVisibleList | ZemFlags::kInvisibleList | ZemFlags::kIgnoreList)) != 0 ||
           WireToStatus(contact.status, contact.statusUri) > Protocols::Connecting;
}

}  // namespace

uint32_t CZemContactList::Load(MrimContactListView&& view) {
    if (view.result != 0)
        return view.result;
    groups = std::move(view.groups);
    contacts = std::move(view.contacts);
    loaded = true;
    return 0;
}

void CZemContactList::Forget() {
    groups.clear();
    contacts.clear();
    loaded = false;
    groupAdditions.clear();
    groupChanges.clear();
    contactChanges.clear();
}

void CZemContactList::Reconcile() {
    std::vector<ZemListedItem> items;
    if (!loaded || !model.Available() || !model.ReadAccountItems(items))
        return;
    ItemIndex contactIndex;
    ItemIndex groupIndex;
    for (const ZemListedItem& item : items) {
        if (item.contact != 0)
            contactIndex.emplace(item.key.ToU16(), item.contact);
        else
            groupIndex.emplace(item.key.ToU16(), item.group);
    }
    model.BeginUpdate();
    for (ZemGroup& group : groups) {
        if (group.flags & ZemFlags::kRemoved)
            continue;
        group.clGroupId = TakeItem(groupIndex, group.name);
        if (group.clGroupId == 0)
            group.clGroupId = model.CreateGroup(group.name);
    }
    std::vector<ZemListedItem> unmatched;
    // Contacts new to the contact list go to it in runs, filed while the
    // walk composes the next ones (a list of one run in one call at the end
    // of the walk), then have their flags and status written as the others
    // do.
    PluginListFiler added(model);
    std::vector<ZemContact*> addedContacts;
    // At least the contacts the model does not hold yet are new: all of
    // them at a first login, none at most later ones.
    const size_t fresh = contacts.size() > contactIndex.size() ? contacts.size() - contactIndex.size() : 0;
    addedContacts.reserve(fresh);
    added.Expect(fresh);
    // Most contacts of a list just delivered are offline: their record is
    // the offline icon alone, whose image is looked up once for the list.
    const unsigned int offlineImage = imageIds(ZemStatus::kImageOffline);
    for (ZemContact& contact : contacts) {
        if (contact.flags & (ZemFlags::kRemoved | ZemFlags::kHidden))
            continue;
        const ZemGroup* home = HomeOf(contact);
        if (home == nullptr || home->clGroupId == 0) {
            contact.clItemId = 0;
            continue;
        }
        contact.clItemId = TakeItem(contactIndex, contact.address);
        if (contact.clItemId != 0) {
            if (model.ParentOf(contact.clItemId) != home->clGroupId)
                model.MoveContact(contact.clItemId, home->clGroupId);
            if (model.Alias(contact.clItemId) != contact.nick)
                model.SetAlias(contact.clItemId, contact.nick);
        } else {
            CL::NewContact& entry = added.Add();
            entry.groupId = home->clGroupId;
            entry.login = contact.address;
            entry.alias = contact.nick;
            // Shown in a group, with no flags yet.
            if (WireToStatus(contact.status, contact.statusUri) == Protocols::Offline)
                OneIcon(offlineImage, entry.status);
            else
                ComposeStatus(&contact, true, nullptr, entry.status);
            addedContacts.push_back(&contact);
            continue;
        }
        WriteFlagsAndStatus(contact, false);
    }
    // The ids go back to their contacts run by run, while the contact list
    // files the runs after them.
    added.Finish([&](size_t first, size_t end) {
        for (size_t i = first; i < end; ++i) {
            ZemContact& contact = *addedContacts[i];
            contact.clItemId = added.ContactId(i);
            if (contact.clItemId != 0 && FreshHasMore(contact))
                WriteFlagsAndStatus(contact, true);
        }
    });
    for (const auto& [key, id] : contactIndex)
        model.RemoveContact(id);
    for (const auto& [key, id] : groupIndex)
        model.RemoveGroup(id);
    model.EndUpdate();
}

void CZemContactList::WriteFlagsAndStatus(const ZemContact& contact, bool fresh) {
    const unsigned char auth = (contact.serverFlags & ZemFlags::kAuthPending) ? 1 : 0;
    bool changed = WireToStatus(contact.status, contact.statusUri) > Protocols::Connecting;
    if ((fresh ? 0 : model.Flag(contact.clItemId, ZemValueName::AuthRequired)) != auth) {
        model.SetFlag(contact.clItemId, ZemValueName::AuthRequired, auth);
        changed = true;
    }
    WriteListFlags(contact, changed, fresh);
    if (changed)
        ShowStatus(contact);
}

void CZemContactList::WriteListFlags(const ZemContact& contact, bool& changed, bool fresh) {
    static constexpr struct {
        const char16_t* name;
        uint32_t bit;
    } kLists[] = {{ZemValueName::InVisibleList, ZemFlags::kVisibleList},
                  {ZemValueName::InInvisibleList, ZemFlags::kInvisibleList},
                  {ZemValueName::InIgnoreList, ZemFlags::kIgnoreList}};
    for (const auto& list : kLists) {
        const unsigned char value = (contact.flags & list.bit) ? 1 : 0;
        if ((fresh ? 0 : model.Flag(contact.clItemId, list.name)) != value) {
            model.SetFlag(contact.clItemId, list.name, value);
            changed = true;
        }
    }
}

unsigned int CZemContactList::ShowNewContact(unsigned int group, const ZemContact& contact, bool authPending) {
    // A stranger who wrote is kept outside groups: now that the server lists
    // the address, that contact (its chat and history with it) joins the
    // group rather than stay beside a second one.
    unsigned int item = StrangerItem(contact.address);
    if (item != 0) {
        model.MoveContact(item, group);
        model.SetAlias(item, contact.nick);
    } else {
        item = model.AddContact(group, contact.address, contact.nick);
    }
    if (item == 0)
        return 0;
    if (authPending)
        model.SetFlag(item, ZemValueName::AuthRequired, 1);
    Protocols::ContactStatusInfo status;
    BuildStatus(&contact, item, status);
    model.ShowContact(item, status);
    return item;
}

void CZemContactList::ShowStatus(const ZemContact& contact) {
    Protocols::ContactStatusInfo status;
    BuildContactStatus(contact.clItemId, status);
    model.SetContactStatus(contact.clItemId, status);
}

void CZemContactList::AllOffline() {
    if (!model.Available())
        return;
    model.BeginUpdate();
    for (ZemContact& contact : contacts) {
        if (contact.clItemId == 0 || contact.status == 0)
            continue;
        contact.status = 0;
        ShowStatus(contact);
    }
    model.EndUpdate();
}

void CZemContactList::ApplyUserStatus(const MrimUserStatusView& view) {
    ZemContact* contact = const_cast<ZemContact*>(FindByAddress(view.address));
    if (contact == nullptr) {
        // A contact whose addition the server has not acknowledged yet: its
        // status waits on the addition, which shows it as it comes in.
        for (PendingContact& pending : contactChanges) {
            if (pending.op == Op::Add && pending.contact.address == view.address) {
                contact = &pending.contact;
                break;
            }
        }
        if (contact == nullptr)
            return;
    }
    contact->status = view.status;
    contact->statusUri = view.uri;
    contact->statusTitle = view.title;
    contact->statusDescription = view.description;
    contact->features = ZemStatus::kFeatures;
    contact->userAgent = view.userAgent;
    if (contact->clItemId != 0 && model.Available())
        ShowStatus(*contact);
}

const ZemContact* CZemContactList::FindByAddress(const CYolString& address) const {
    for (const ZemContact& contact : contacts)
        if (!(contact.flags & (ZemFlags::kRemoved | ZemFlags::kHidden)) && contact.address == address)
            return &contact;
    return nullptr;
}

unsigned int CZemContactList::StrangerItem(const CYolString& address) {
    return model.ContactOutsideGroups([&](const ZemListedItem& item) {
        return SameAddress(item.key, address) && RecordByItem(item.contact) == nullptr;
    });
}

bool CZemContactList::Holds(const CYolString& address) const {
    for (const ZemContact& contact : contacts)
        if (!(contact.flags & (ZemFlags::kRemoved | ZemFlags::kHidden)) && SameAddress(contact.address, address))
            return true;
    for (const PendingContact& change : contactChanges)
        if (change.op == Op::Add && SameAddress(change.contact.address, address))
            return true;
    return false;
}

const ZemContact* CZemContactList::FindByItem(unsigned int item) const {
    if (item == 0)
        return nullptr;
    for (const ZemContact& contact : contacts)
        if (!(contact.flags & (ZemFlags::kRemoved | ZemFlags::kHidden)) && contact.clItemId == item)
            return &contact;
    return nullptr;
}

ZemContact* CZemContactList::LiveByItem(unsigned int item) { return const_cast<ZemContact*>(FindByItem(item)); }

const ZemGroup* CZemContactList::FindGroupByItem(unsigned int item) const {
    for (const ZemGroup& group : groups)
        if (item != 0 && group.clGroupId == item)
            return &group;
    return nullptr;
}

std::vector<unsigned int> CZemContactList::ContactsOfGroup(unsigned int item) const {
    std::vector<unsigned int> items;
    const ZemGroup* group = FindGroupByItem(item);
    if (group == nullptr)
        return items;
    for (const ZemContact& contact : contacts)
        if (contact.clItemId != 0 && !(contact.flags & (ZemFlags::kRemoved | ZemFlags::kHidden)) &&
            HomeOf(contact) == group)
            items.push_back(contact.clItemId);
    return items;
}

const ZemGroup* CZemContactList::HomeOf(const ZemContact& contact) const {
    const ZemGroup* first = nullptr;
    for (const ZemGroup& group : groups) {
        if (group.flags & ZemFlags::kRemoved)
            continue;
        if (group.index == contact.groupIndex)
            return &group;
        if (first == nullptr)
            first = &group;
    }
    return first;
}

ZemGroup* CZemContactList::GroupByItem(unsigned int item) { return const_cast<ZemGroup*>(FindGroupByItem(item)); }

const ZemGroup* CZemContactList::GroupByIndex(uint32_t index) const {
    for (const ZemGroup& group : groups)
        if (!(group.flags & ZemFlags::kRemoved) && group.index == index)
            return &group;
    return nullptr;
}

void CZemContactList::BuildContactStatus(unsigned int item, Protocols::ContactStatusInfo& out) {
    BuildStatus(FindByItem(item), item, out);
}

void CZemContactList::BuildStatus(const ZemContact* contact, unsigned int item, Protocols::ContactStatusInfo& out) {
    if (!model.Available())
        return;
    ComposeStatus(contact, model.ParentOf(item) != 0,
                  [&](const char16_t* flag) { return model.Flag(item, flag) != 0; }, out);
}

void CZemContactList::ComposeStatus(const ZemContact* contact, bool listed,
                                    const std::function<bool(const char16_t*)>& flagged,
                                    Protocols::ContactStatusInfo& out) {
    out.ClearIcons();
    // The icon holds just its layers, not an array's default room: every
    // copy of the record (the model keeps one for each contact) takes the
    // room with it.
    CYolArray<unsigned int> icon;
    if (contact == nullptr || !listed) {
        if (contact == nullptr)
            out.status = Protocols::Offline;
        OneIcon(imageIds(listed ? ZemStatus::kImageOffline : ZemStatus::kImageNotInList), out);
    } else {
        const Protocols::Status status = WireToStatus(contact->status, contact->statusUri);
        out.status = status;
        unsigned int indexes[2];
        const int layers = ContactStatusImages(status, indexes);
        icon.Reserve(layers);
        for (int i = 0; i < layers; ++i)
            icon.Add(imageIds(static_cast<int>(indexes[i])));
        if (status > Protocols::Connecting && !contact->statusTitle.IsEmpty())
            out.text = contact->statusTitle;
        if (icon.Count() > 0)
            out.icons.Add(std::move(icon));
    }
    static constexpr struct {
        const char16_t* name;
        int image;
    } kExtras[] = {{ZemValueName::AuthRequired, ZemStatus::kImageAuthRequired},
                   {ZemValueName::InVisibleList, ZemStatus::kImageVisibleList},
                   {ZemValueName::InInvisibleList, ZemStatus::kImageInvisibleList},
                   {ZemValueName::InIgnoreList, ZemStatus::kImageIgnoreList}};
    for (const auto& extra : kExtras) {
        if (!flagged || !flagged(extra.name))
            continue;
        CYolArray<unsigned int> image;
        image.Add(imageIds(extra.image));
        out.extraIcons.Add(std::move(image));
    }
}

void CZemContactList::OneIcon(unsigned int image, Protocols::ContactStatusInfo& out) {
    CYolArray<unsigned int> icon;
    icon.Reserve(1);
    icon.Add(image);
    out.icons.Add(std::move(icon));
}

bool CZemContactList::AuthorizationGranted(const CYolString& address) {
    ZemContact* contact = const_cast<ZemContact*>(FindByAddress(address));
    if (contact == nullptr || !(contact->serverFlags & ZemFlags::kAuthPending))
        return false;
    contact->serverFlags &= ~ZemFlags::kAuthPending;
    if (contact->clItemId != 0 && model.Available()) {
        model.SetFlag(contact->clItemId, ZemValueName::AuthRequired, 0);
        ShowStatus(*contact);
    }
    return true;
}

uint32_t CZemContactList::RenumberGroups() {
    uint32_t counter = 0;
    for (ZemGroup& group : groups) {
        if (group.flags & ZemFlags::kRemoved)
            continue;
        group.flags = (group.flags & 0x00FFFFFF) | (counter << 24);
        ++counter;
    }
    return counter;
}
