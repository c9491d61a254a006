/*
 * Declares the adapter that answers all four feature interfaces of one account from the program's
 * contact-list service. Each call looks the service up again and then forwards to it, writes the
 * account's values under fixed value names, or answers false or 0 when the service is missing. The
 * status of a shown contact comes from the builder the account supplies, called after a contact is
 * added or its subscription changes.
 */
#pragma once
// XmppContactListAdapter: the features' narrow contact-list interfaces over
// the program's contact-list service, for one account. It owns nothing but
// the way to the service, which may be missing (then every call does
// nothing and every question answers no). It runs on the account's queue
// thread.

#include "XmppContactListPorts.h"

#include <functional>

namespace CL {
class CContactList;
}

// The four interfaces inherit XmppListItems virtually, so the adapter holds one shared base whose
// ItemLogin, AddContact and subscription methods serve every feature.
class XmppContactListAdapter final : public XmppRosterList,
                                     public XmppPresenceList,
                                     public XmppMessageList,
                                     public XmppDetailsList {
public:
    using ListLookup = std::function<CL::CContactList*()>;
    // Fills the status record the list shows for a contact.
    using StatusBuilder = std::function<void(unsigned int contact, Protocols::ContactStatusInfo& out)>;

    // The account id scopes each contact, group and temporary contact this adapter adds, and each
    // item list it reads.
    XmppContactListAdapter(unsigned int accountId, ListLookup list, StatusBuilder buildStatus);

    bool ItemLogin(unsigned int item, CYolString& out) override;
    unsigned int AddContact(unsigned int group, const CYolString& jid, const CYolString& name,
                            uint8_t subscription) override;
    bool StoredSubscription(unsigned int contact, uint8_t& out) override;
    void SetSubscription(unsigned int contact, uint8_t subscription) override;

    bool ReadAccountItems(std::vector<ListedContact>& contacts, std::vector<ListedGroup>& groups) override;
    unsigned int FindGroup(const CYolString& name) override;
    unsigned int CreateGroup(const CYolString& name) override;
    void RenameGroup(unsigned int group, const CYolString& name) override;
    void RemoveGroup(unsigned int group) override;
    void SetContactName(unsigned int contact, const CYolString& name) override;
    void NotifyContactChanged(unsigned int contact) override;
    void MoveContact(unsigned int contact, unsigned int group) override;
    void RemoveContact(unsigned int contact) override;
    void BeginUpdate() override;
    void EndUpdate() override;

    bool IsGrouped(unsigned int contact) override;
    bool BirthdayShown(unsigned int contact, int& month, int& day) override;
    void SetContactStatus(unsigned int contact, const Protocols::ContactStatusInfo& status) override;

    // Reports only whether the service is there now; it may still vanish before the next call,
    // which checks again.
    bool Available() override { return list() != nullptr; }
    bool AcceptsStrangers() override;
    unsigned int TemporaryContact(const CYolString& jid) override;
    bool IsTemporary(unsigned int contact) override;
    void RemoveTemporary(unsigned int contact) override;
    bool PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) override;
    void ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) override;
    void MessageAcknowledged(unsigned int contact, unsigned int messageId) override;
    void SetTyping(unsigned int contact, bool stopped) override;

    void SetDetailText(unsigned int item, const char16_t* key, const CYolString& value) override;
    void SetDetailNumber(unsigned int item, const char16_t* key, DetailType type, unsigned int value) override;
    bool GetDetailNumber(unsigned int item, const char16_t* key, DetailType type, unsigned int& out) override;
    unsigned int TempContact(const CYolString& jid) override;
    void SetAlias(unsigned int item, const CYolString& name) override;
    bool ShowsBirthdays() override;

private:
    // Takes the service the caller already looked up, so building and setting the status use the
    // same service within one call.
    void ShowStatus(CL::CContactList& list, unsigned int contact);

    // Passed to the service when adding contacts, groups and temporary contacts and when reading
    // the account's items.
    unsigned int accountId;
    // Called on every method; may answer null.
    ListLookup list;
    // Called with the id of a contact whose status is to be shown; it must fill the record it is
    // given.
    StatusBuilder buildStatus;
};
