#pragma once
// What a protocol account's parts ask of the program's contact list, in
// their own terms. The account puts CPluginListAdapter behind it; tests put
// a small recording fake. Every call comes from the account's queue thread,
// but for AddContacts of a port that answers FilesFromAnyThread.

#include "CContactList.h"
#include "CYolString.h"
#include "PluginMessageDelivery.h"
#include "ProtocolRecords.h"

#include <vector>

// One item of the account as the list holds it: a group (contact 0) or a
// contact (group 0 when outside groups), with its "SrvLogName".
struct PluginListedItem {
    unsigned int group = 0;
    unsigned int contact = 0;
    CYolString key;
};

class PluginListModel : public PluginMessageList {
public:
    virtual bool ReadAccountItems(std::vector<PluginListedItem>& items) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    // A new group with "SrvLogName" and "CL Alias" set to the name, shown.
    virtual unsigned int CreateGroup(const CYolString& name) = 0;
    virtual void RenameGroup(unsigned int group, const CYolString& name) = 0;
    virtual void RemoveGroup(unsigned int group) = 0;
    // The account's group with that "SrvLogName"; 0 when there is none.
    // Reads the group rows only, so a single edit costs no walk over every
    // contact's values.
    virtual unsigned int FindGroup(const CYolString& name) = 0;
    // The account's first group, the one adding a contact offers first; 0
    // when it has none.
    virtual unsigned int FirstGroup() {
        std::vector<PluginListedItem> items;
        if (ReadAccountItems(items))
            for (const PluginListedItem& item : items)
                if (item.contact == 0 && item.group != 0)
                    return item.group;
        return 0;
    }

    // The account's first contact outside groups that `wanted` takes (it is
    // given the PluginListedItem): the one the program made for a user
    // found by a search and chatted with, say, which the server's list now
    // files; 0 when there is none.
    template <typename Wanted>
    unsigned int ContactOutsideGroups(Wanted&& wanted) {
        std::vector<PluginListedItem> items;
        if (ReadAccountItems(items))
            for (const PluginListedItem& item : items)
                if (item.contact != 0 && item.group == 0 && wanted(item))
                    return item.contact;
        return 0;
    }

    // A new contact with its login and alias, not yet shown.
    virtual unsigned int AddContact(unsigned int group, const CYolString& name, const CYolString& alias) = 0;
    virtual void ShowContact(unsigned int contact, const Protocols::ContactStatusInfo& status) = 0;
    // New contacts of a list the server delivered whole, each added and
    // shown in order as AddContact and ShowContact would; each answers its
    // contact (0: not added). The statuses may be moved from.
    virtual void AddContacts(std::vector<CL::NewContact>& contacts) {
        for (CL::NewContact& added : contacts) {
            added.contactId = AddContact(added.groupId, added.login, added.alias);
            if (added.contactId != 0)
                ShowContact(added.contactId, added.status);
        }
    }
    // Whether AddContacts may be called from a thread of its own while the
    // account's thread goes on with other calls (PluginListFiler's runs): a
    // list that locks each call. A port that does not has every call on the
    // account's thread.
    virtual bool FilesFromAnyThread() { return false; }
    // About how many new contacts a list of thousands brings, told before
    // its first AddContacts: the list may size its tables once for them.
    virtual void ExpectContacts(size_t) {}
    virtual void RemoveContact(unsigned int contact) = 0;
    virtual void MoveContact(unsigned int contact, unsigned int group) = 0;
    virtual unsigned int ParentOf(unsigned int item) = 0;
    virtual CYolString Alias(unsigned int contact) = 0;
    // Sets the alias and announces the change.
    virtual void SetAlias(unsigned int contact, const CYolString& alias) = 0;
    // The name the program draws for a contact of the account (as
    // CL::DrawnName does): its alias, else its login.
    CYolString DrawnName(unsigned int contact) {
        CYolString alias = Alias(contact);
        return alias.IsEmpty() ? Key(contact) : alias;
    }
    // A byte value of the item; 0 when it keeps none.
    virtual unsigned char Flag(unsigned int item, const char16_t* name) = 0;
    // The same, telling a value the item keeps from one it lacks: false
    // when it keeps none (`value` is then left alone).
    virtual bool ReadFlag(unsigned int item, const char16_t* name, unsigned char& value) = 0;
    virtual void SetFlag(unsigned int item, const char16_t* name, unsigned char value) = 0;
    // Other item values (details from a directory), stored without a notice.
    virtual void SetValue(unsigned int item, const char16_t* name, const CYolString& value) = 0;
    virtual void SetWord(unsigned int item, const char16_t* name, unsigned short value) = 0;
    virtual void SetNumber(unsigned int item, const char16_t* name, unsigned int value) = 0;
    // What SetValue and SetNumber stored: a text empty when the item keeps
    // none; a number false when it keeps none (`value` is then left alone).
    virtual CYolString Value(unsigned int item, const char16_t* name) = 0;
    virtual bool ReadNumber(unsigned int item, const char16_t* name, unsigned int& value) = 0;
    virtual void SetContactStatus(unsigned int contact, const Protocols::ContactStatusInfo& status) = 0;
    virtual void SetTyping(unsigned int contact, bool typing) = 0;
    // Whether the list shows birthday balloons (which need the contacts'
    // details fetched).
    virtual bool ShowsBirthdays() = 0;

    virtual void MessageAcknowledged(unsigned int contact, unsigned int messageId) = 0;
    // A message of the user that did not reach the server goes back whole,
    // so that its text can be sent again.
    virtual void MessageNotSent(const Protocols::MessageInfo& message) = 0;
};
