// The roster and the contact list kept in step: the roster of the session,
// the server's pushes, the user's edits sent as roster sets and removes, and
// the account's own map entries behind them.

#include "XmppRoster.h"

#include "JabberNamespaces.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kDefaultGroup = u"General";

// The roster's subscription attribute as the byte the contact list keeps;
// kept: whether the item stays on the roster (anything but "remove").
struct SubscriptionRow {
    const char16_t* text;
    uint8_t value;
};
constexpr SubscriptionRow kSubscriptions[] = {{u"none", 0}, {u"to", 1}, {u"from", 2}, {u"both", 3}};

uint8_t SubscriptionValue(const CYolString* attribute) {
    for (const SubscriptionRow& row : kSubscriptions)
        if (attribute != nullptr && *attribute == row.text)
            return row.value;
    return 0;
}

bool IsKeptSubscription(const CYolString& attribute) {
    for (const SubscriptionRow& row : kSubscriptions)
        if (attribute == row.text)
            return true;
    return false;
}

// The attribute a roster set carries for a subscription value; null: none.
const char* SubscriptionText(int subscription) {
    switch (subscription) {
    case 1:
        return "to";
    case 2:
        return "from";
    case 3:
        return "both";
    case 4:
        return nullptr;
    default:
        return "none";
    }
}

CYolString ItemName(const XmlNode& item, const CYolString& jid) {
    const CYolString* name = item.GetAttr("name");
    return name != nullptr ? *name : JidNode(jid);
}

// The item's group as the server holds it; empty when it names none.
CYolString NamedGroup(const XmlNode& item) {
    const XmlNode* group = item.GetChild("group");
    return group != nullptr ? group->Text() : CYolString();
}

// The group the list shows the item in.
CYolString ItemGroup(const CYolString& named) { return named.IsEmpty() ? CYolString(kDefaultGroup) : named; }

// The item's JID when it is a roster item at all.
const CYolString* ItemJid(const XmlNode& item) {
    const CYolString* jid = item.GetAttr("jid");
    return item.Name() == "item" && jid != nullptr && !jid->IsEmpty() ? jid : nullptr;
}

// Whether name `a` comes before `b` as a user reads names: letters alike in
// either case, and a run of digits by the number it writes ("Group 9"
// before "Group 10").
bool ReadsBefore(const CYolString& a, const CYolString& b) {
    const char16_t* x = a.c_str();
    const char16_t* y = b.c_str();
    const size_t xEnd = static_cast<size_t>(a.Length());
    const size_t yEnd = static_cast<size_t>(b.Length());
    size_t i = 0, j = 0;
    while (i < xEnd && j < yEnd) {
        if (CYolString::IsDigit(x[i]) && CYolString::IsDigit(y[j])) {
            while (i < xEnd && x[i] == u'0')
                ++i;
            while (j < yEnd && y[j] == u'0')
                ++j;
            size_t xDigits = 0, yDigits = 0;
            while (i + xDigits < xEnd && CYolString::IsDigit(x[i + xDigits]))
                ++xDigits;
            while (j + yDigits < yEnd && CYolString::IsDigit(y[j + yDigits]))
                ++yDigits;
            if (xDigits != yDigits)
                return xDigits < yDigits;
            if (const int order = CYolString::Compare(x + i, y + j, static_cast<int>(xDigits)); order != 0)
                return order < 0;
            i += xDigits;
            j += yDigits;
            continue;
        }
        if (const int order = CYolString::Comparei(x + i, y + j, 1); order != 0)
            return order < 0;
        ++i;
        ++j;
    }
    return xEnd - i < yEnd - j;
}

// A roster gives its groups no order. Its items are taken group by group,
// the groups by name as a user reads names, so that the groups new to the
// list, each placed after the last, and the meta groups made for their
// contacts come in that order; within a group the roster's order stays.
std::vector<const XmlNode*> ItemsByGroup(const XmlNode& query) {
    std::vector<std::pair<CYolString, const XmlNode*>> items;
    items.reserve(static_cast<size_t>(query.ChildCount()));
    for (int i = 0; i < query.ChildCount(); ++i)
        items.emplace_back(ItemGroup(NamedGroup(query.ChildAt(i))), &query.ChildAt(i));
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return ReadsBefore(a.first, b.first); });
    std::vector<const XmlNode*> ordered;
    ordered.reserve(items.size());
    for (const auto& item : items)
        ordered.push_back(item.second);
    return ordered;
}

// JIDs compare ignoring case; the maps of the synchronisation key them so.
std::u16string JidKey(const CYolString& jid) {
    CYolString key = BareJidCopy(jid);
    key.ToLower();
    return key.ToU16();
}

}  // namespace

// What the list held before the roster came, taken off as the roster's
// items claim it: what is left at the end is stale.
struct XmppRoster::Sync {
    struct Copy {
        unsigned int group = 0;
        unsigned int contact = 0;
    };
    std::map<std::u16string, std::vector<Copy>> listedContacts;
    std::map<std::u16string, std::vector<unsigned int>> listedGroups;
    // Groups the roster named, by name.
    std::map<std::u16string, unsigned int> usedGroups;
    std::set<std::u16string> rosterJids;
};

XmppRoster::XmppRoster(XmppStanzaSink& sink, CJabberContactMap& contacts, XmppListModel& list,
                       XmppStatusBuilder statusOf, OwnBareJidCheck isOwnBareJid)
    : sink(sink),
      contacts(contacts),
      list(list),
      statusOf(std::move(statusOf)),
      isOwnBareJid(std::move(isOwnBareJid)) {}

// --- roster item requests -------------------------------------------------------------

void XmppRoster::SendItem(const CYolString& jid, const CYolString& name, const CYolString& group, int subscription) {
    // Servers refuse a roster set without an id, so it gets one, though
    // nothing waits for the answer.
    XmlNode iq = MakeIq("set", -1, CYolString());
    XmlNode& item = iq.AddQuery(JabberNs::Roster).AddChild("item");
    item.SetAttr("jid", jid);
    if (!name.IsEmpty())
        item.SetAttr("name", name);
    if (const char* text = SubscriptionText(subscription))
        item.SetAttrNarrow("subscription", text);
    if (!group.IsEmpty())
        item.AddWideTextChild("group", group);
    sink.SendIq(iq, nullptr);
}

void XmppRoster::SetItem(const ContactRecord& entry) { SendItem(entry.jid, entry.name, entry.group, entry.subscription); }

void XmppRoster::RemoveItem(const CYolString& jid) {
    if (contacts.FindContact(ContactKindRoster, jid) == nullptr)
        return;
    XmlNode iq = MakeIq("set", -1, CYolString());
    XmlNode& item = iq.AddQuery(JabberNs::Roster).AddChild("item");
    item.SetAttr("jid", jid);
    item.SetAttrNarrow("subscription", "remove");
    sink.SendIq(iq, nullptr);
    contacts.RemoveContact(ContactKindRoster, jid);
}

void XmppRoster::SetSubscription(ContactRecord& entry, uint8_t subscription) {
    entry.subscription = subscription;
    StoreSubscription(list, statusOf, entry.contactId, subscription);
}

unsigned int XmppRoster::CreateGroup(const CYolString& name) { return list.CreateGroup(name); }

void XmppRoster::AddContactItem(ContactRecord& entry, unsigned int group) {
    if (const unsigned int id = ListRosterContact(list, statusOf, group, entry.jid, entry.name, entry.subscription))
        entry.contactId = id;
}

// --- the session's roster -------------------------------------------------------------

bool XmppRoster::OnResult(const IqStanza& iq) {
    const XmlNode* query = iq.PayloadIn("query", JabberNs::Roster);
    Sync sync;
    std::vector<XmppListedItem> listed;
    if (!iq.Head().TypeIs(u"result") || query == nullptr || !list.ReadAccountItems(listed))
        return false;
    // Items without a login are none of the roster's.
    for (const XmppListedItem& item : listed) {
        if (item.key.IsEmpty())
            continue;
        if (item.contact != 0)
            sync.listedContacts[JidKey(item.key)].push_back({item.group, item.contact});
        else if (item.group != 0)
            sync.listedGroups[item.key.ToU16()].push_back(item.group);
    }

    list.BeginUpdate();
    madeGroups.clear();
    for (const XmlNode* item : ItemsByGroup(*query))
        SyncItem(*item, sync);
    DropUnnamed(sync);
    groupsBeforeRoster.clear();
    list.EndUpdate();
    return true;
}

void XmppRoster::SyncItem(const XmlNode& item, Sync& sync) {
    const CYolString* jid = ItemJid(item);
    if (jid == nullptr)
        return;
    const uint8_t subscription = SubscriptionValue(item.GetAttr("subscription"));
    sync.rosterJids.insert(JidKey(*jid));

    ContactRecord* entry = contacts.FindOrAddContact(ContactKindRoster, *jid);
    entry->subscription = subscription;
    entry->name = ItemName(item, *jid);
    const CYolString named = NamedGroup(item);
    entry->group = ItemGroup(named);
    const unsigned int group = SyncGroup(entry->group, !named.IsEmpty(), sync);

    auto listed = sync.listedContacts.find(JidKey(*jid));
    if (listed == sync.listedContacts.end()) {
        AddContactItem(*entry, group);
        return;
    }
    // Of several copies in the list, the one already in the right group.
    auto& copies = listed->second;
    auto copy = copies.begin();
    for (auto it = copies.begin(); it != copies.end(); ++it)
        if (it->group == group) {
            copy = it;
            break;
        }
    entry->contactId = copy->contact;
    if (copy->group != group)
        list.MoveContact(copy->contact, group);
    uint8_t stored = 0;
    if (!list.ReadFlag(copy->contact, XmppValueName::Subscription, stored) || stored != subscription)
        SetSubscription(*entry, subscription);
    copies.erase(copy);
    if (copies.empty())
        sync.listedContacts.erase(listed);
}

// The group the roster names: one it named before, else one the list
// holds by that name (each taken once), else a new one.
unsigned int XmppRoster::SyncGroup(const CYolString& name, bool named, Sync& sync) {
    const std::u16string key = name.ToU16();
    if (auto used = sync.usedGroups.find(key); used != sync.usedGroups.end()) {
        NoteGroupUse(used->second, named, false);
        return used->second;
    }
    unsigned int group = 0;
    if (auto listed = sync.listedGroups.find(key); listed != sync.listedGroups.end()) {
        group = listed->second.front();
        listed->second.erase(listed->second.begin());
        if (listed->second.empty())
            sync.listedGroups.erase(listed);
    } else {
        group = list.CreateGroup(name);
    }
    sync.usedGroups[key] = group;
    NoteGroupUse(group, named, true);
    return group;
}

// Only the items' names make a group the server's: one the list shows
// items in that name none is the program's own, and goes once it holds no
// contact. An item that names it makes it the server's, whichever came
// first.
void XmppRoster::NoteGroupUse(unsigned int group, bool named, bool fresh) {
    if (named)
        madeGroups.erase(group);
    else if (fresh && group != 0)
        madeGroups.insert(group);
}

void XmppRoster::DropMadeGroupIfEmpty(unsigned int group) {
    if (madeGroups.count(group) == 0)
        return;
    const CYolString name = list.Key(group);
    for (int i = 0, n = contacts.Count(); i < n && !name.IsEmpty(); ++i) {
        const ContactRecord* entry = contacts.GetContactAt(i);
        if (entry != nullptr && entry->kind == ContactKindRoster && entry->contactId != 0 && entry->group == name)
            return;
    }
    madeGroups.erase(group);
    if (!name.IsEmpty())
        list.RemoveGroup(group);
}

// What the roster did not name: grouped copies go, contacts outside groups
// stay as they are, and so do the groups the user added meanwhile.
void XmppRoster::DropUnnamed(Sync& sync) {
    for (auto& [key, copies] : sync.listedContacts) {
        for (const Sync::Copy& copy : copies) {
            const CYolString jid = list.Key(copy.contact);
            if (copy.group != 0) {
                list.RemoveContact(copy.contact);
                if (sync.rosterJids.count(key) == 0)
                    contacts.RemoveContact(ContactKindRoster, jid);
            } else if (ContactRecord* entry = contacts.FindOrAddContact(ContactKindRoster, jid);
                       entry->contactId == 0) {
                entry->contactId = copy.contact;
            }
        }
    }
    for (auto& [name, groups] : sync.listedGroups)
        for (unsigned int group : groups)
            if (groupsBeforeRoster.count(group) == 0)
                list.RemoveGroup(group);
}

// --- pushes ------------------------------------------------------------------------------

void XmppRoster::Pushes::OnRequest(const XmlNode&, IqRequest& request) { roster.OnPush(request); }

void XmppRoster::OnPush(const IqRequest& request) {
    // Only the own server speaks for the roster: a push from anyone else
    // would let a stranger rewrite the contact list.
    if (request.from != nullptr && !request.from->IsEmpty() && !isOwnBareJid(*request.from))
        return;
    if (const XmlNode* query = request.query)
        for (int i = 0; i < query->ChildCount(); ++i)
            ApplyPushedItem(query->ChildAt(i));
    // The server waits for the push to be acknowledged.
    sink.SendStanza(MakeIqAnswer("result", request));
}

void XmppRoster::ApplyPushedItem(const XmlNode& item) {
    const CYolString* jid = ItemJid(item);
    const CYolString* subscriptionText = item.GetAttr("subscription");
    if (jid == nullptr || subscriptionText == nullptr)
        return;
    const uint8_t subscription = SubscriptionValue(subscriptionText);
    if (IsKeptSubscription(*subscriptionText)) {
        ContactRecord* entry = contacts.FindOrAddContact(ContactKindRoster, *jid);
        const CYolString name = ItemName(item, *jid);
        const CYolString named = NamedGroup(item);
        const CYolString groupName = ItemGroup(named);
        unsigned int group = list.FindGroup(groupName);
        const bool fresh = group == 0;
        if (fresh)
            group = list.CreateGroup(groupName);
        NoteGroupUse(group, !named.IsEmpty(), fresh);
        // The list's contact outside groups for the JID that the account
        // has not met yet (the one the program made for a user found by a
        // search, whose chat may be open) is the one the roster now files,
        // rather than a second one beside it.
        if (entry->contactId == 0)
            entry->contactId = OutsideGroups(*jid);
        if (entry->contactId == 0) {
            entry->name = name;
            entry->group = groupName;
            entry->subscription = subscription;
            AddContactItem(*entry, group);
        } else {
            // A contact that comes from outside groups is drawn by whatever
            // the list knew it by (its JID, or the node the account gave
            // it): it takes the roster's name, which the user typed.
            const bool renamed =
                entry->name != name || (entry->group.IsEmpty() && list.Alias(entry->contactId) != name);
            entry->name = name;
            // Announced, so that its chat's tab shows the name as well.
            if (renamed)
                list.SetAlias(entry->contactId, name);
            if (entry->group != groupName) {
                entry->group = groupName;
                const unsigned int left = list.ParentOf(entry->contactId);
                list.MoveContact(entry->contactId, group);
                DropMadeGroupIfEmpty(left);
            }
        }
    }
    // A removed contact keeps its list item; only its subscription goes.
    if (ContactRecord* entry = contacts.FindContact(ContactKindRoster, *jid);
        entry != nullptr && entry->subscription != subscription)
        SetSubscription(*entry, subscription);
}

unsigned int XmppRoster::OutsideGroups(const CYolString& jid) {
    const std::u16string key = JidKey(jid);
    return list.ContactOutsideGroups(
        [&](const XmppListedItem& item) { return !item.key.IsEmpty() && JidKey(item.key) == key; });
}

// --- the user's edits ---------------------------------------------------------------------

bool XmppRoster::AddContact(const CYolString& login, const CYolString& name, unsigned int group) {
    const CYolString groupName = list.Key(group);
    if (login.IsEmpty() || name.IsEmpty() || groupName.IsEmpty())
        return false;
    SendItem(login, name, groupName, 3);
    return true;
}

bool XmppRoster::FileStranger(unsigned int contact) {
    const CYolString jid = list.Key(contact);
    const ContactRecord* entry = jid.IsEmpty() ? nullptr : contacts.FindContact(ContactKindRoster, jid);
    if (entry == nullptr || !entry->group.IsEmpty())
        return false;
    // The group adding offers first. An account without groups gets the one
    // the list shows ungrouped items in, named so that the server holds it
    // too.
    CYolString groupName = list.Key(list.FirstGroup());
    if (groupName.IsEmpty())
        groupName = kDefaultGroup;
    SendItem(jid, list.DrawnName(contact), groupName, 3);
    return true;
}

bool XmppRoster::Holds(const CYolString& login) {
    const ContactRecord* entry = contacts.FindContact(ContactKindRoster, BareJidCopy(login));
    return entry != nullptr && entry->contactId != 0 && list.ParentOf(entry->contactId) != 0;
}

void XmppRoster::DeleteContact(unsigned int contact) {
    const CYolString jid = list.Key(contact);
    if (jid.IsEmpty())
        return;
    const unsigned int group = list.ParentOf(contact);
    RemoveItem(jid);
    list.RemoveContact(contact);
    DropMadeGroupIfEmpty(group);
}

void XmppRoster::RenameContact(unsigned int contact, const CYolString& name) {
    const CYolString jid = list.Key(contact);
    ContactRecord* entry = jid.IsEmpty() ? nullptr : contacts.FindContact(ContactKindRoster, jid);
    if (entry == nullptr)
        return;
    entry->name = name;
    list.SetAlias(contact, name);
    SetItem(*entry);
}

void XmppRoster::MoveContact(unsigned int contact, unsigned int group) {
    const CYolString jid = list.Key(contact);
    const CYolString groupName = list.Key(group);
    if (jid.IsEmpty() || groupName.IsEmpty())
        return;
    ContactRecord* entry = contacts.FindContact(ContactKindRoster, jid);
    if (entry == nullptr)
        return;
    const unsigned int left = list.ParentOf(contact);
    entry->group = groupName;
    list.MoveContact(contact, group);
    SetItem(*entry);
    DropMadeGroupIfEmpty(left);
}

void XmppRoster::RenameGroup(unsigned int group, const CYolString& name) {
    const CYolString oldName = list.Key(group);
    if (oldName.IsEmpty())
        return;
    // Its contacts' roster sets name it from now on.
    madeGroups.erase(group);
    list.RenameGroup(group, name);
    for (int i = 0, n = contacts.Count(); i < n; ++i) {
        ContactRecord* entry = contacts.GetContactAt(i);
        if (entry == nullptr || entry->kind != ContactKindRoster || entry->contactId == 0 || entry->group != oldName)
            continue;
        entry->group = name;
        SetItem(*entry);
    }
}

void XmppRoster::DeleteGroup(unsigned int group) {
    if (group == 0) {
        // Contacts outside groups are only in the contact list, never on the
        // server's roster.
        for (int i = contacts.Count() - 1; i >= 0; --i) {
            ContactRecord* entry = contacts.GetContactAt(i);
            if (entry == nullptr || entry->kind != ContactKindRoster || entry->contactId == 0 || !entry->group.IsEmpty())
                continue;
            list.RemoveContact(entry->contactId);
            contacts.RemoveContact(ContactKindRoster, CYolString(entry->jid));
        }
        return;
    }
    const CYolString groupName = list.Key(group);
    if (groupName.IsEmpty())
        return;
    for (int i = contacts.Count() - 1; i >= 0; --i) {
        ContactRecord* entry = contacts.GetContactAt(i);
        if (entry != nullptr && entry->kind == ContactKindRoster && entry->group == groupName)
            RemoveItem(CYolString(entry->jid));
    }
    madeGroups.erase(group);
    list.RemoveGroup(group);
}
