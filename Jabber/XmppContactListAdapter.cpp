// The narrow contact-list interfaces of the XMPP features, answered by the
// program's contact-list service.

#include "XmppContactListAdapter.h"

#include "CContactList.h"
#include "CPluginStatic.h"
#include "JabberContacts.h"
#include "ValueNames.h"

namespace {

// The value names are built once, on the first call of each function, and then shared. Login,
// alias, subscription and birthday values below are read and written under these names, so a value
// one method writes is the one another reads.
const CYolString& LoginName() {
    static const CPluginStatic<CYolString> name(ValueName::SrvLogName);
    return *name;
}
const CYolString& AliasName() {
    static const CPluginStatic<CYolString> name(ValueName::Alias);
    return *name;
}
const CYolString& SubscriptionName() {
    static const CPluginStatic<CYolString> name(XmppValueName::Subscription);
    return *name;
}
const CYolString& BirthMonthName() {
    static const CPluginStatic<CYolString> name(u"Jabber: birth month");
    return *name;
}
const CYolString& BirthDayName() {
    static const CPluginStatic<CYolString> name(u"Jabber: birth day");
    return *name;
}

}  // namespace

// The lookups are kept, not called here: each method calls list() anew, so a service that appears
// or goes away between calls is seen at the next one.
XmppContactListAdapter::XmppContactListAdapter(unsigned int accountId, ListLookup list, StatusBuilder buildStatus)
    : accountId(accountId), list(std::move(list)), buildStatus(std::move(buildStatus)) {}

// Called after stored values change, so the status the builder makes reflects them before the list
// shows it.
void XmppContactListAdapter::ShowStatus(CL::CContactList& service, unsigned int contact) {
    Protocols::ContactStatusInfo info;
    buildStatus(contact, info);
    service.SetContactStatus(contact, info);
}

// Groups keep their name under the login value too (CreateGroup, RenameGroup), so this answers a
// group's name as well as a contact's JID.
bool XmppContactListAdapter::ItemLogin(unsigned int item, CYolString& out) {
    CL::CContactList* service = list();
    return service != nullptr && service->GetItemString(item, LoginName(), out);
}

// With no service, or when the list refuses the add, 0 comes back and nothing is stored. The
// login, alias and subscription are all stored before the status is built and NotifyContactAdded
// is called, so the builder and the list's listeners see a complete contact.
unsigned int XmppContactListAdapter::AddContact(unsigned int group, const CYolString& jid, const CYolString& name,
                                                uint8_t subscription) {
    CL::CContactList* service = list();
    const unsigned int id = service != nullptr ? service->AddContact(accountId, group) : 0;
    if (id == 0)
        return 0;
    service->SetItemString(id, LoginName(), jid);
    service->SetItemString(id, AliasName(), name);
    // The subscription goes in as one byte, with the meanings given beside XmppValueName.
    service->SetItemByte(id, SubscriptionName(), &subscription);
    Protocols::ContactStatusInfo info;
    buildStatus(id, info);
    service->NotifyContactAdded(id, info);
    return id;
}

bool XmppContactListAdapter::StoredSubscription(unsigned int contact, uint8_t& out) {
    CL::CContactList* service = list();
    return service != nullptr && service->GetItemByte(contact, SubscriptionName(), &out);
}

// Contact 0 is skipped: it is the id the add methods answer when the list refused an item.
void XmppContactListAdapter::SetSubscription(unsigned int contact, uint8_t subscription) {
    if (CL::CContactList* service = list(); service != nullptr && contact != 0) {
        service->SetItemByte(contact, SubscriptionName(), &subscription);
        ShowStatus(*service, contact);
    }
}

// Results are appended; entries already in the vectors stay. Rows with an itemId are contacts,
// their parentId being the group (0 outside groups); rows with itemId 0 and a parentId are groups.
// Items without a login are left out.
bool XmppContactListAdapter::ReadAccountItems(std::vector<ListedContact>& contacts, std::vector<ListedGroup>& groups) {
    CL::CContactList* service = list();
    if (service == nullptr)
        return false;
    CYolArray<CL::CLItemInfo> items;
    service->GetAccountItems(accountId, items);
    // For example, a row {parentId 5, itemId 0} whose login is "Friends" becomes the group {5,
    // "Friends"}, and a row {5, 9} whose login is a JID becomes the contact {5, 9, JID}.
    for (int i = 0; i < items.Count(); ++i) {
        const CL::CLItemInfo& row = items[i];
        CYolString login;
        if (row.itemId != 0) {
            if (service->GetItemString(row.itemId, LoginName(), login))
                contacts.push_back({row.parentId, row.itemId, login});
        } else if (row.parentId != 0 && service->GetItemString(row.parentId, LoginName(), login)) {
            groups.push_back({row.parentId, login});
        }
    }
    return true;
}

// Unlike ReadAccountItems, a failed GetAccountItems also answers 0. The first group row whose
// login equals the name exactly wins; 0 means none, and cannot be a group's id because group rows
// need a nonzero parentId.
unsigned int XmppContactListAdapter::FindGroup(const CYolString& name) {
    CL::CContactList* service = list();
    CYolArray<CL::CLItemInfo> items;
    if (service == nullptr || !service->GetAccountItems(accountId, items))
        return 0;
    // Only the group rows: a push must not read every contact's login.
    for (int i = 0; i < items.Count(); ++i) {
        CYolString groupName;
        if (items[i].itemId == 0 && items[i].parentId != 0 &&
            service->GetItemString(items[i].parentId, LoginName(), groupName) && groupName == name)
            return items[i].parentId;
    }
    return 0;
}

// The name goes into both the login, where FindGroup and ReadAccountItems look for it, and the
// alias the user sees; the list is told of the group only after both are set.
unsigned int XmppContactListAdapter::CreateGroup(const CYolString& name) {
    CL::CContactList* service = list();
    const unsigned int group = service != nullptr ? service->AddGroup(accountId) : 0;
    if (group == 0)
        return 0;
    service->SetItemString(group, LoginName(), name);
    service->SetItemString(group, AliasName(), name);
    service->NotifyGroupAdded(group);
    return group;
}

// Login and alias are changed together, as in CreateGroup, so FindGroup finds the group under its
// new name.
void XmppContactListAdapter::RenameGroup(unsigned int group, const CYolString& name) {
    if (CL::CContactList* service = list()) {
        service->SetItemString(group, LoginName(), name);
        service->SetItemString(group, AliasName(), name);
        service->NotifyGroupChanged(group);
    }
}

void XmppContactListAdapter::RemoveGroup(unsigned int group) {
    if (CL::CContactList* service = list())
        service->RemoveGroup(group);
}

// Only the alias changes; the login holding the JID is untouched, and no notification is sent
// here, as the interface leaves that to NotifyContactChanged.
void XmppContactListAdapter::SetContactName(unsigned int contact, const CYolString& name) {
    if (CL::CContactList* service = list())
        service->SetItemString(contact, AliasName(), name);
}

void XmppContactListAdapter::NotifyContactChanged(unsigned int contact) {
    if (CL::CContactList* service = list())
        service->NotifyContactChanged(contact);
}

void XmppContactListAdapter::MoveContact(unsigned int contact, unsigned int group) {
    if (CL::CContactList* service = list())
        service->MoveContact(contact, group);
}

void XmppContactListAdapter::RemoveContact(unsigned int contact) {
    if (CL::CContactList* service = list())
        service->RemoveContact(contact);
}

// Passed straight through; whenever the service is missing at the time of a call, that call is
// skipped.
void XmppContactListAdapter::BeginUpdate() {
    if (CL::CContactList* service = list())
        service->BeginUpdate();
}

void XmppContactListAdapter::EndUpdate() {
    if (CL::CContactList* service = list())
        service->EndUpdate();
}

// A parent id of 0 means the contact sits outside any group, as in ReadAccountItems; without a
// service the answer is false.
bool XmppContactListAdapter::IsGrouped(unsigned int contact) {
    CL::CContactList* service = list();
    return service != nullptr && service->GetParentId(contact) != 0;
}

// False when there is no service, balloons are off, either byte is missing, or either is stored as
// 0; for example month 3 with day 0 answers false. Month and day are written only on success.
bool XmppContactListAdapter::BirthdayShown(unsigned int contact, int& month, int& day) {
    CL::CContactList* service = list();
    unsigned char storedMonth = 0;
    unsigned char storedDay = 0;
    if (service == nullptr || !service->GetShowBirthdayBalloon() ||
        !service->GetItemByte(contact, BirthMonthName(), &storedMonth) ||
        !service->GetItemByte(contact, BirthDayName(), &storedDay) || storedMonth == 0 || storedDay == 0)
        return false;
    month = storedMonth;
    day = storedDay;
    return true;
}

void XmppContactListAdapter::SetContactStatus(unsigned int contact, const Protocols::ContactStatusInfo& status) {
    if (CL::CContactList* service = list())
        service->SetContactStatus(contact, status);
}

// False whenever the service is missing.
bool XmppContactListAdapter::AcceptsStrangers() {
    CL::CContactList* service = list();
    return service != nullptr && service->GetAntispamMsgsFromNIL();
}

// The JID is reduced to its bare form before the lookup, so messages from different resources of
// one user land on the same temporary contact. Login and alias are written only when the service
// reports the item as temporary; any other item it answers keeps its values.
unsigned int XmppContactListAdapter::TemporaryContact(const CYolString& jid) {
    CL::CContactList* service = list();
    if (service == nullptr)
        return 0;
    const CYolString bare = BareJidCopy(jid);
    const unsigned int temp = service->FindOrAddTempContact(accountId, bare);
    if (temp != 0 && service->IsTempContact(temp)) {
        service->SetItemString(temp, LoginName(), bare);
        service->SetItemString(temp, AliasName(), JidNode(bare));
    }
    return temp;
}

bool XmppContactListAdapter::IsTemporary(unsigned int contact) {
    CL::CContactList* service = list();
    return service != nullptr && service->IsTempContact(contact);
}

void XmppContactListAdapter::RemoveTemporary(unsigned int contact) {
    if (CL::CContactList* service = list())
        service->RemoveTempContact(contact);
}

bool XmppContactListAdapter::PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) {
    CL::CContactList* service = list();
    return service != nullptr && service->CheckAntispam(contact, message) != 0;
}

void XmppContactListAdapter::ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) {
    if (CL::CContactList* service = list())
        service->ReceiveMessage(contact, message);
}

void XmppContactListAdapter::MessageAcknowledged(unsigned int contact, unsigned int messageId) {
    if (CL::CContactList* service = list())
        service->NotifyMessageAck(contact, messageId);
}

void XmppContactListAdapter::SetTyping(unsigned int contact, bool stopped) {
    if (CL::CContactList* service = list())
        service->SetContactTyping(contact, stopped);
}

void XmppContactListAdapter::SetDetailText(unsigned int item, const char16_t* key, const CYolString& value) {
    if (CL::CContactList* service = list())
        service->SetItemString(item, CYolString(key), value);
}

// Only the low bits are stored: a Word keeps 16, a Byte 8. For example 70000 (0x11170) as a Word
// is stored as 0x1170, which is 4464, and 300 as a Byte is stored as 44.
void XmppContactListAdapter::SetDetailNumber(unsigned int item, const char16_t* key, DetailType type,
                                             unsigned int value) {
    CL::CContactList* service = list();
    if (service == nullptr)
        return;
    if (type == DetailType::Word) {
        const short word = static_cast<short>(value & 0xFFFF);
        service->SetItemWord(item, CYolString(key), &word);
    } else {
        const unsigned char byte = static_cast<unsigned char>(value & 0xFF);
        service->SetItemByte(item, CYolString(key), &byte);
    }
}

// The word is read back through unsigned short, so stored values from 0x8000 to 0xFFFF come out as
// 32768 to 65535, not negative; a stored -1 gives 65535. On any failure out is left as it was.
bool XmppContactListAdapter::GetDetailNumber(unsigned int item, const char16_t* key, DetailType type,
                                             unsigned int& out) {
    CL::CContactList* service = list();
    if (service == nullptr)
        return false;
    if (type == DetailType::Word) {
        short word = 0;
        if (!service->GetItemWord(item, CYolString(key), &word))
            return false;
        out = static_cast<unsigned short>(word);
        return true;
    }
    unsigned char byte = 0;
    if (!service->GetItemByte(item, CYolString(key), &byte))
        return false;
    out = byte;
    return true;
}

// Unlike TemporaryContact, the JID is passed as given and no login or alias is written; the
// details set the shown name through SetAlias.
unsigned int XmppContactListAdapter::TempContact(const CYolString& jid) {
    CL::CContactList* service = list();
    return service != nullptr ? service->FindOrAddTempContact(accountId, jid) : 0;
}

void XmppContactListAdapter::SetAlias(unsigned int item, const CYolString& name) {
    if (CL::CContactList* service = list())
        service->SetItemString(item, AliasName(), name);
}

bool XmppContactListAdapter::ShowsBirthdays() {
    CL::CContactList* service = list();
    return service != nullptr && service->GetShowBirthdayBalloon();
}
