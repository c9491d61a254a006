#pragma once
// CRuvServerList: the account's copy of its server-side list (groups,
// buddies, the visible, invisible and ignore lists, the visibility item)
// and its mirror in the program's contact list. It takes the list as the
// server sends it (in any number of parts, groups and buddies in any
// order), reconciles the contact list with it, builds the status records
// the contact list shows, and keeps the cached copy ("CL data") in the
// list's own layout.
//
// Screen names are compared in one form (lower case, spaces removed), as
// servers and clients spell them differently. The look-ups go through an
// index of the table (RuvListIndex), so an item's name, type, ids and
// contact change only through the methods here. Runs on the account's queue
// thread.

#include "PluginListFiler.h"
#include "RuvContactListPorts.h"
#include "RuvContactPresence.h"
#include "RuvItemTable.h"
#include "RuvListIndex.h"
#include "RuvListRecords.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace RuvItemType {
inline constexpr uint16_t Buddy = 0;
inline constexpr uint16_t Group = 1;
inline constexpr uint16_t Permit = 2;
inline constexpr uint16_t Deny = 3;
inline constexpr uint16_t Visibility = 4;
inline constexpr uint16_t Ignore = 14;
}  // namespace RuvItemType

namespace RuvItemTlv {
inline constexpr uint16_t Alias = 0x0131;
inline constexpr uint16_t AwaitingAuthorization = 0x0066;
}  // namespace RuvItemTlv

struct CRuvListItem : CSsiItem {
    CRuvListItem() = default;
    explicit CRuvListItem(CSsiItem item, unsigned int contactId = 0)
        : CSsiItem(std::move(item)), contactId(contactId) {}
    // The contact or group in the contact list; 0 for none.
    unsigned int contactId = 0;
    RuvContactPresence presence;
    // When the last stopped-typing notice went to the contact (Unix
    // seconds; 0 while the user types).
    int64_t typingStopTime = 0;
};


struct RuvListMembership {
    bool visible = false;
    bool invisible = false;
    bool ignore = false;
};

class CRuvServerList {
public:
    // An extended status's image lies this many places after its number.
    static constexpr int kXStatusImageBase = 21;

    explicit CRuvServerList(RuvListModel& model) : model(model) {}

    // The table as it stands. Whoever changes it through the writable one
    // may change anything: the index is made anew at the next look-up.
    // Items stay where they are while the table grows: a look-up's answer
    // outlives the items added after it.
    using Table = RuvItemTable<CRuvListItem>;
    Table& Items() {
        indexStale = true;
        return items;
    }
    const Table& Items() const { return items; }

    // --- look-ups (first match in table order) ---
    CRuvListItem* FindByContact(unsigned int contactId);
    CRuvListItem* FindBuddy(const CYolString& name);
    CRuvListItem* FindGroup(uint16_t groupId);
    CRuvListItem* Find(uint16_t type, uint16_t groupId, uint16_t itemId);
    CRuvListItem* FindNamed(uint16_t type, const CYolString& name);
    CRuvListItem* FindVisibility() { return FindNamed(RuvItemType::Visibility, {}); }
    bool IsItemIdUsed(uint16_t id) const;
    // From 1024 up, the first id no item and no group uses.
    uint16_t NextFreeItemId() const;
    RuvListMembership Membership(const CYolString& name) const;
    static bool IsAimName(const CYolString& name);
    static bool IsAwaitingAuthorization(const CSsiItem& item);

    // --- changes of the table (an item reference lasts until an item is
    // removed or the server's list replaces the table) ---
    // A new item at the table's end.
    CRuvListItem& Add(CSsiItem item, unsigned int contactId = 0);
    void Remove(const CRuvListItem* item);
    void SetContact(CRuvListItem& item, unsigned int contactId);
    // The same for the item at that place in the table.
    void SetContactAt(size_t position, unsigned int contactId);
    void Rename(CRuvListItem& item, const CYolString& name);
    // The server's item in place of the item's own fields.
    void Replace(CRuvListItem& item, const CSsiItem& with);
    void Relocate(CRuvListItem& item, uint16_t groupId, uint16_t itemId);

    // --- the server's list ---
    // One part of the list as the server's frame brings it; true when it was
    // the last (the list is whole, replaces the old one and is mirrored).
    // The old list stays until then.
    bool TakePart(const RuvFrame& frame);
    void Sync();
    uint32_t ChangeTime() const { return changeTime; }

    // --- the contact list ---
    void BuildContactStatus(unsigned int contactId, Protocols::ContactStatusInfo& out);
    // The item's status record sent to the contact list.
    void ShowStatus(const CRuvListItem& item);
    // A contact in `group` (0: outside groups) with its status shown.
    unsigned int AddToContactList(unsigned int group, const CYolString& name, const CYolString& alias);
    // The contact list's contact of that name outside groups, which the
    // server's list does not hold, is found by its name from now on: a
    // buddy item of the name with no contact takes it, else a plain item
    // of the account's own is added for it.
    void KeepOutsideGroups(const CYolString& name, unsigned int contact);
    // Writes the three list flags of the item's contact; true when any
    // changed. A fresh contact is known to have none yet.
    bool WriteListFlags(const CRuvListItem& item, bool fresh = false);
    // The connection ended: every contact is offline, a list cut off in
    // the middle is dropped, not continued by the next connection's, and
    // no buddy is awaited any more.
    void ConnectionEnded();
    // The account signs on under another login: the table, the cached copy
    // it came from and any list on its way are the old login's.
    void Forget();

    // --- buddies whose add is on its way ---
    // The server may tell a buddy's presence before it acknowledges the
    // add that lists it: what it tells meanwhile is kept aside, on an item
    // of that name with no contact, and handed to the buddy's item once
    // the add is applied.
    void Await(const CYolString& name);
    // The item kept aside for the name; null when none is awaited.
    CRuvListItem* Awaited(const CYolString& name);
    // The name is awaited no more: what was kept for it (nothing came:
    // offline).
    RuvContactPresence StopAwaiting(const CYolString& name);

    // The plug-in's image ids the status records show: `ids` when held (a
    // copy taken once for a whole list), otherwise asked of the plug-in.
    struct Images {
        CYolArray<unsigned int> ids;
        bool held = false;
        unsigned int Id(int image) const;
    };

    // --- the cached copy ---
    std::string CacheBytes() const;
    // Replaces the table with the cached items; a copy cut short keeps the
    // items read in full.
    void LoadCache(std::string_view bytes);

private:
    // The account's contacts in the contact list by their names' one form.
    using ListedContacts = std::map<std::u16string, RuvListedItem>;
    void SyncGroup(CRuvListItem& group, std::vector<RuvListedItem>& groups);
    // Buddies of a delivered list new to the contact list: what it is given
    // for each, and the buddy's place in the table.
    struct NewBuddies {
        explicit NewBuddies(RuvListModel& model) : contacts(model) {}
        // Filed in runs while the next ones are composed; the k-th answers
        // the buddy at positions[k].
        PluginListFiler contacts;
        std::vector<size_t> positions;
        Images images;
        // The group of that id (FindGroup's answer), each id looked up once
        // while the groups stay as they are: a list's buddies fill a few
        // groups.
        const CRuvListItem* GroupOf(CRuvServerList& list, uint16_t groupId);
        struct GroupSeen {
            uint16_t groupId = 0;
            bool known = false;
            const CRuvListItem* group = nullptr;
        };
        GroupSeen groups[64];
    };
    void SyncBuddy(CRuvListItem& buddy, size_t position, ListedContacts& contacts, NewBuddies& added);
    void AddBaseIcon(const CRuvListItem& item, const Images& images, Protocols::ContactStatusInfo& out);
    // The status record of the contact whose key (its screen name) is `key`.
    void BuildContactStatus(unsigned int contactId, const CYolString& key, Protocols::ContactStatusInfo& out);
    // The status record of a buddy (null: none listed under the name) whose
    // contact is in a group or not; `flagged` tells the contact's list flags
    // (none without it).
    void ComposeStatus(const CRuvListItem* item, bool grouped, const std::function<bool(const char16_t*)>& flagged,
                       const Images& images, Protocols::ContactStatusInfo& out);

    // The index of the whole table, caught up with the items added since.
    const RuvListIndex& Indexed() const;
    // The item's position as the index holds it; kNone when it can't tell.
    size_t IndexedPosition(const CRuvListItem& item) const;
    CRuvListItem* At(size_t position) { return position < items.size() ? &items[position] : nullptr; }

    RuvListModel& model;
    Table items;
    // The parts of a list still coming, and their index.
    Table incoming;
    RuvListIndex incomingIndex;
    mutable RuvListIndex index;
    mutable bool indexStale = false;
    uint32_t changeTime = 0;
    // By the names' one form.
    std::map<std::u16string, CRuvListItem> awaited;
};
