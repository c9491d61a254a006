/*
 * Passes one account's contact-list requests (accountId) to the program's contact list.
 * ReadAccountItems and FindGroup look the list up directly and answer false or 0 when it is
 * absent. Every other request goes through Run with a lambda, whose results land in locals preset
 * to 0, false, empty or NotKept; those preset values are the answer whenever the lambda does not
 * fill them. Each group or contact name is written twice: SrvLogName as the key the plug-in knows
 * it by, and Alias as what is shown.
 */
#include "CPluginListAdapter.h"

#include "ValueNames.h"

// Each row pairs a parent (group) with an item (contact). The key is read from the contact, or
// from the group when the row has no contact (itemId 0), so a group row carries the group's name.
// Rows are appended after anything already in `items`; a key that cannot be read stays empty.
bool CPluginListAdapter::ReadAccountItems(std::vector<PluginListedItem>& items) {
    CL::CContactList* list = lookup();
    CYolArray<CL::CLItemInfo> rows;
    if (list == nullptr || !list->GetAccountItems(accountId, rows))
        return false;
    for (int i = 0; i < rows.Count(); ++i) {
        PluginListedItem item{rows[i].parentId, rows[i].itemId, {}};
        list->GetItemString(item.contact != 0 ? item.contact : item.group, CYolString(ValueName::SrvLogName),
                            item.key);
        items.push_back(item);
    }
    return true;
}

void CPluginListAdapter::BeginUpdate() {
    Run([](CL::CContactList& list) { list.BeginUpdate(); });
}

void CPluginListAdapter::EndUpdate() {
    Run([](CL::CContactList& list) { list.EndUpdate(); });
}

// Both names are set before NotifyGroupAdded, so anything notified finds the group already named.
// A zero id from AddGroup means no group was made, and the answer is 0.
unsigned int CPluginListAdapter::CreateGroup(const CYolString& name) {
    unsigned int group = 0;
    Run([&](CL::CContactList& list) {
        group = list.AddGroup(accountId);
        if (group == 0)
            return;
        list.SetItemString(group, CYolString(ValueName::SrvLogName), name);
        list.SetItemString(group, CYolString(ValueName::Alias), name);
        list.NotifyGroupAdded(group);
    });
    return group;
}

// Same two names and order as CreateGroup, with a change notice instead; the group id is not
// checked here.
void CPluginListAdapter::RenameGroup(unsigned int group, const CYolString& name) {
    Run([&](CL::CContactList& list) {
        list.SetItemString(group, CYolString(ValueName::SrvLogName), name);
        list.SetItemString(group, CYolString(ValueName::Alias), name);
        list.NotifyGroupChanged(group);
    });
}

void CPluginListAdapter::RemoveGroup(unsigned int group) {
    Run([&](CL::CContactList& list) { list.RemoveGroup(group); });
}

// Only rows that stand for a bare group (itemId 0, parentId nonzero) are compared. The first whose
// SrvLogName equals `name` wins, so among groups of the same name the earliest row answers. The
// answer is 0 when none match or there is no list.
unsigned int CPluginListAdapter::FindGroup(const CYolString& name) {
    CL::CContactList* list = lookup();
    CYolArray<CL::CLItemInfo> rows;
    if (list == nullptr || !list->GetAccountItems(accountId, rows))
        return 0;
    const CYolString key(ValueName::SrvLogName);
    for (int i = 0; i < rows.Count(); ++i) {
        CYolString groupName;
        if (rows[i].itemId == 0 && rows[i].parentId != 0 && list->GetItemString(rows[i].parentId, key, groupName) &&
            groupName == name)
            return rows[i].parentId;
    }
    return 0;
}

// 0 when the account has no groups or GetGroupIds fails.
unsigned int CPluginListAdapter::FirstGroup() {
    unsigned int group = 0;
    Run([&](CL::CContactList& list) {
        CYolArray<unsigned int> groups;
        if (list.GetGroupIds(accountId, groups) && groups.Count() > 0)
            group = groups[0];
    });
    return group;
}

// Both names are set, but nothing is notified: ShowContact sends the added notice, with a status,
// as a separate step.
unsigned int CPluginListAdapter::AddContact(unsigned int group, const CYolString& name, const CYolString& alias) {
    unsigned int contact = 0;
    Run([&](CL::CContactList& list) {
        contact = list.AddContact(accountId, group);
        if (contact == 0)
            return;
        list.SetItemString(contact, CYolString(ValueName::SrvLogName), name);
        list.SetItemString(contact, CYolString(ValueName::Alias), alias);
    });
    return contact;
}

void CPluginListAdapter::ShowContact(unsigned int contact, const Protocols::ContactStatusInfo& status) {
    Run([&](CL::CContactList& list) { list.NotifyContactAdded(contact, status); });
}

void CPluginListAdapter::AddContacts(std::vector<CL::NewContact>& contacts) {
    Run([&](CL::CContactList& list) { list.AddContacts(accountId, contacts); });
}

void CPluginListAdapter::ExpectContacts(size_t count) {
    Run([&](CL::CContactList& list) { list.ExpectContacts(accountId, count); });
}

void CPluginListAdapter::RemoveContact(unsigned int contact) {
    Run([&](CL::CContactList& list) { list.RemoveContact(contact); });
}

void CPluginListAdapter::MoveContact(unsigned int contact, unsigned int group) {
    Run([&](CL::CContactList& list) { list.MoveContact(contact, group); });
}

// 0 when the list gives no parent or the lambda does not run.
unsigned int CPluginListAdapter::ParentOf(unsigned int item) {
    unsigned int parent = 0;
    Run([&](CL::CContactList& list) { parent = list.GetParentId(item); });
    return parent;
}

CYolString CPluginListAdapter::Value(unsigned int item, const char16_t* name) {
    CYolString value;
    Run([&](CL::CContactList& list) { list.GetItemString(item, CYolString(name), value); });
    return value;
}

// A meta-contact that holds this contact alone and bears the name it took
// from it when it was made (the address, or a found user's nickname) is
// renamed with it: the user who added someone under a name typed sees that
// name on the meta-contact's row and tab. One the user named otherwise, or
// one that joins several contacts (also one whose others have not come
// yet), keeps its own.
void CPluginListAdapter::SetAlias(unsigned int contact, const CYolString& alias) {
    Run([&](CL::CContactList& list) {
        const CYolString aliasName(ValueName::Alias);
        CYolString before;
        list.GetItemString(contact, aliasName, before);
        list.SetItemString(contact, aliasName, alias);
        list.NotifyContactChanged(contact);
        const unsigned int meta = list.GetMetaContactOf(contact);
        // An empty or unchanged earlier alias leaves the meta-contact alone, since there is no old
        // name to match. Example: the alias goes from "bob@x" to "Bob". A meta-contact named
        // "bob@x" with one sub-entry is renamed "Bob"; with two sub-entries it keeps "bob@x".
        if (meta == 0 || before.IsEmpty() || before == alias)
            return;
        CYolString metaName;
        list.GetItemString(meta, aliasName, metaName);
        if (list.CountMetaSubEntries(meta) == 1 && metaName == before)
            list.RenameMetaContact(meta, alias);
    });
}

// A stored 0 and a missing value both answer 0 here; ReadFlag tells the two apart.
unsigned char CPluginListAdapter::Flag(unsigned int item, const char16_t* name) {
    unsigned char value = 0;
    return ReadFlag(item, name, value) ? value : 0;
}

bool CPluginListAdapter::ReadFlag(unsigned int item, const char16_t* name, unsigned char& value) {
    return ReadKept(item, name, value, &CL::CContactList::GetItemByte);
}

void CPluginListAdapter::SetFlag(unsigned int item, const char16_t* name, unsigned char value) {
    Run([&](CL::CContactList& list) { list.SetItemByte(item, CYolString(name), &value); });
}

void CPluginListAdapter::SetValue(unsigned int item, const char16_t* name, const CYolString& value) {
    Run([&](CL::CContactList& list) { list.SetItemString(item, CYolString(name), value); });
}

void CPluginListAdapter::SetWord(unsigned int item, const char16_t* name, unsigned short value) {
    // The list keeps words signed; the bits are what is stored.
    const short word = static_cast<short>(value);
    // Example: 65535 is stored as -1, the same 16 bits.
    Run([&](CL::CContactList& list) { list.SetItemWord(item, CYolString(name), &word); });
}

void CPluginListAdapter::SetNumber(unsigned int item, const char16_t* name, unsigned int value) {
    Run([&](CL::CContactList& list) { list.SetItemDword(item, CYolString(name), &value); });
}

bool CPluginListAdapter::ReadNumber(unsigned int item, const char16_t* name, unsigned int& value) {
    return ReadKept(item, name, value, &CL::CContactList::GetItemDword);
}

void CPluginListAdapter::SetContactStatus(unsigned int contact, const Protocols::ContactStatusInfo& status) {
    Run([&](CL::CContactList& list) { list.SetContactStatus(contact, status); });
}

void CPluginListAdapter::SetTyping(unsigned int contact, bool typing) {
    // The list's flag says whether typing is over: 0 while the contact types.
    if (contact != 0)
        Run([&](CL::CContactList& list) { list.SetContactTyping(contact, !typing); });
}

bool CPluginListAdapter::ShowsBirthdays() {
    bool shows = false;
    Run([&](CL::CContactList& list) { shows = list.GetShowBirthdayBalloon(); });
    return shows;
}

bool CPluginListAdapter::AcceptsStrangers() {
    bool accepts = false;
    Run([&](CL::CContactList& list) { accepts = list.GetAntispamMsgsFromNIL(); });
    return accepts;
}

// An empty `name` leaves whatever alias the list gave a new temporary contact.
unsigned int CPluginListAdapter::TemporaryContact(const CYolString& login, const CYolString& name) {
    unsigned int contact = 0;
    Run([&](CL::CContactList& list) {
        contact = list.FindOrAddTempContact(accountId, login);
        // A listed contact found by the login keeps its own name.
        if (contact != 0 && !name.IsEmpty() && list.IsTempContact(contact))
            list.SetItemString(contact, CYolString(ValueName::Alias), name);
    });
    return contact;
}

bool CPluginListAdapter::IsTemporary(unsigned int contact) {
    bool temporary = false;
    Run([&](CL::CContactList& list) { temporary = list.IsTempContact(contact); });
    return temporary;
}

void CPluginListAdapter::RemoveTemporary(unsigned int contact) {
    Run([&](CL::CContactList& list) { list.RemoveTempContact(contact); });
}

// CheckAntispam answers a number; any nonzero value counts as passing.
bool CPluginListAdapter::PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) {
    bool passes = false;
    Run([&](CL::CContactList& list) { passes = list.CheckAntispam(contact, message) != 0; });
    return passes;
}

bool CPluginListAdapter::TakeHeldRequest(unsigned int contact, Protocols::MessageInfo& request) {
    bool taken = false;
    Run([&](CL::CContactList& list) { taken = list.TakeAntispamRequest(contact, request); });
    return taken;
}

// NotKept is also the answer when the lambda does not run. For any other delivery, and only when a
// fence is set, the fence is raised with a step that hands its `then` to the list's
// WhenKeptOnDisk.
Protocols::Delivery CPluginListAdapter::ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) {
    Protocols::Delivery delivery = Protocols::Delivery::NotKept;
    Run([&](CL::CContactList& list) {
        delivery = list.ReceiveMessage(contact, message);
        // Kept before may be a record of this run still on its way.
        if (fence != nullptr && delivery != Protocols::Delivery::NotKept)
            fence->Raise([&](std::function<void(bool)> then) { return list.WhenKeptOnDisk(std::move(then)); });
    });
    return delivery;
}

void CPluginListAdapter::ForgetRedelivery(unsigned int contact, const CYolString& redelivery) {
    Run([&](CL::CContactList& list) { list.ForgetRedelivery(contact, redelivery); });
}

void CPluginListAdapter::MessageAcknowledged(unsigned int contact, unsigned int messageId) {
    Run([&](CL::CContactList& list) { list.NotifyMessageAck(contact, messageId); });
}

// A message with no contact id (0) is dropped without any notice.
void CPluginListAdapter::MessageNotSent(const Protocols::MessageInfo& message) {
    if (message.contactId != 0)
        Run([&](CL::CContactList& list) { list.NotifyMessageNotSent(message.contactId, message); });
}
