#pragma once
// CL::CContactList: the contact-list model as the protocol plug-ins, the
// window and the message windows see it, found as the service
// ContactListGuid. Plug-ins feed it groups, contacts, statuses and messages;
// the windows read it and act on it. Changes are announced as
// ContactListEvent broadcasts on ContactListGuid (ContactListEvents.h).
//
// Item ids are unsigned 32-bit numbers whose top two bits give the kind (see
// ItemKind); 0 means none. Unknown ids give 0, false, an empty string or no
// action. Every operation may be called on any thread. Removals, moves and
// message deliveries are queued to the model's own thread and return before
// their effect and their events.
//
// Plug-ins are built against this exact table of operations: keep the order.
// Header only, so that plug-ins can include it without linking the core.

#include "CYolArray.h"
#include "CYolString.h"
#include "ProtocolRecords.h"

#include <functional>
#include <vector>

namespace CL {

// The kind of an item, from the top two bits of its id.
enum class ItemKind : unsigned int {
    Group = 0,     // 0x00000001-0x3FFFFFFF
    MGroup = 1,    // 0x40000000-0x7FFFFFFF
    Contact = 2,   // 0x80000000-0xBFFFFFFF, listed or temporary
    MContact = 3,  // 0xC0000000-0xFFFFFFFF
};

inline constexpr unsigned int kKindShift = 30;
inline constexpr unsigned int FirstIdOf(ItemKind kind) { return (static_cast<unsigned int>(kind) << kKindShift) | 1u; }
inline constexpr ItemKind KindOf(unsigned int id) { return static_cast<ItemKind>(id >> kKindShift); }
inline constexpr bool IsGroupId(unsigned int id) { return id != 0 && KindOf(id) == ItemKind::Group; }
inline constexpr bool IsMetaGroupId(unsigned int id) { return KindOf(id) == ItemKind::MGroup; }
inline constexpr bool IsContactId(unsigned int id) { return KindOf(id) == ItemKind::Contact; }
inline constexpr bool IsMetaContactId(unsigned int id) { return KindOf(id) == ItemKind::MContact; }

// One row of the enumerations: a parent (group or meta group, 0 = none) and
// an item under it (0 = the parent's own row).
struct CLItemInfo {
    unsigned int parentId = 0;
    unsigned int itemId = 0;
};

// One contact of a list an account adds whole (CContactList::AddContacts).
struct NewContact {
    unsigned int groupId = 0;  // 0: outside groups
    CYolString login;          // "SrvLogName"
    CYolString alias;          // "CL Alias"
    Protocols::ContactStatusInfo status;
    unsigned int contactId = 0;  // answered: the new contact, 0 when it was not added
};

class CContactList {
public:
    // --- update brackets ---------------------------------------------------------
    // They nest; the outermost pair raises UpdateBegin and UpdateEnd.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    // --- groups --------------------------------------------------------------------
    // A new group of a known account, or 0; no event until NotifyGroupAdded.
    virtual unsigned int AddGroup(unsigned int accountId) = 0;
    virtual void NotifyGroupAdded(unsigned int groupId) = 0;
    virtual void RemoveGroup(unsigned int groupId) = 0;  // queued
    virtual void NotifyGroupChanged(unsigned int groupId) = 0;

    // --- meta groups ---------------------------------------------------------------
    // 0 when a meta group of that name exists. setOrder places it next to the
    // neighbour in the window's order and tells the server store.
    virtual unsigned int AddMetaGroup(const CYolString& name, unsigned int neighbourMetaGroupId, bool setOrder) = 0;
    virtual void NotifyMetaGroupChanged(unsigned int metaGroupId) = 0;
    virtual void RenameMetaGroup(unsigned int metaGroupId, const CYolString& name) = 0;
    virtual void RemoveMetaGroup(unsigned int metaGroupId) = 0;  // queued
    virtual bool IsMetaGroup(unsigned int id) = 0;

    // --- meta contacts -------------------------------------------------------------
    // A meta contact with one sub-contact that resolves when the plug-in
    // reports a contact of that login on the account whose "SrvFileName" is
    // accountKey. No event.
    virtual unsigned int AddMetaContact(unsigned int metaGroupId, unsigned int number, const CYolString& name,
                                        const CYolString& login, const CYolString& accountKey) = 0;
    virtual bool AddMetaSubContact(unsigned int metaContactId, const CYolString& login,
                                   const CYolString& accountKey) = 0;
    // Appends the ids of its resolved sub-contacts, in order.
    virtual void GetMetaSubContacts(unsigned int metaContactId, CYolArray<unsigned int>& out) = 0;
    // How many sub-contacts it joins, resolved or still waiting for theirs.
    virtual int CountMetaSubEntries(unsigned int metaContactId) = 0;
    virtual void RenameMetaContact(unsigned int metaContactId, const CYolString& name) = 0;
    virtual void MoveMetaContact(unsigned int metaContactId, unsigned int metaGroupId) = 0;  // queued
    // target: a meta contact, a meta group for a new meta contact of its
    // own there, or 0 for a new meta contact where the contact would be
    // filed when added (the meta group of its group's name). Queued.
    virtual void MoveContactToMetaContact(unsigned int contactId, unsigned int targetId) = 0;
    virtual void RemoveMetaContact(unsigned int metaContactId) = 0;  // queued
    virtual bool IsMetaContact(unsigned int id) = 0;

    // --- contacts ------------------------------------------------------------------
    // A new contact of the account, in the group or (0) outside groups; no
    // event until NotifyContactAdded, which also files it into a meta contact.
    virtual unsigned int AddContact(unsigned int accountId, unsigned int groupId) = 0;
    virtual void NotifyContactAdded(unsigned int contactId, const Protocols::ContactStatusInfo& status) = 0;
    virtual void RemoveContact(unsigned int contactId) = 0;               // queued
    virtual bool MoveContact(unsigned int contactId, unsigned int groupId) = 0;  // queued; always true
    virtual void SetContactStatus(unsigned int contactId, const Protocols::ContactStatusInfo& status) = 0;
    virtual void NotifyContactChanged(unsigned int contactId) = 0;

    // --- messages ------------------------------------------------------------------
    // 1 deliver, 0 drop (the anti-spam question and answer).
    virtual int CheckAntispam(unsigned int contactId, const Protocols::MessageInfo& message) = 0;
    // Keeps the message in its history at once, then queues it to be shown
    // (not one the history holds already, delivered again). The account
    // tells its network the message arrived only unless NotKept.
    virtual Protocols::Delivery ReceiveMessage(unsigned int contactId, const Protocols::MessageInfo& message) = 0;
    virtual void NotifyMessageAck(unsigned int contactId, unsigned int messageId) = 0;              // queued
    virtual void SetContactTyping(unsigned int contactId, bool typing) = 0;                         // queued

    // --- keys and lookups ----------------------------------------------------------
    // Account text + "|" + login for a contact, "|" + number for a meta
    // contact, empty otherwise; FindItemByKey is the inverse.
    virtual CYolString GetItemKey(unsigned int id) = 0;
    virtual unsigned int FindItemByKey(const CYolString& key) = 0;
    virtual unsigned int FindOrAddTempContact(unsigned int accountId, const CYolString& login) = 0;
    virtual void RemoveTempContact(unsigned int contactId) = 0;
    virtual void RemoveAccountTempContacts(unsigned int accountId) = 0;
    virtual bool IsTempContact(unsigned int contactId) = 0;
    virtual unsigned int GetParentId(unsigned int id) = 0;
    virtual unsigned int GetMetaContactOf(unsigned int contactId) = 0;
    // True while the removal of the item raised now is the first half of its
    // move to another group or meta group: it is added there at once.
    virtual bool IsMoving(unsigned int id) = 0;
    // A contact's status, a meta contact's merged status, else empty.
    virtual Protocols::ContactStatusInfo& GetItemStatus(Protocols::ContactStatusInfo& out, unsigned int id) = 0;

    // --- actions through the protocols manager ---------------------------------------
    // On a meta contact these act through its chosen sub-contact. A message
    // goes only while the account that carries it is connected: false, and
    // nothing sent, otherwise.
    virtual bool SendMessage(unsigned int id, Protocols::MessageInfo* message, bool silent) = 0;
    virtual bool SendTypingNotification(unsigned int id, bool typing) = 0;
    virtual bool RequestContactDetails(unsigned int id) = 0;
    virtual bool SendFile(unsigned int id, const CYolString& path) = 0;
    // The contact these act through: a contact itself, a meta contact's
    // chosen sub-contact (its first one online, else its first); 0 when
    // none does.
    virtual unsigned int GetActingContact(unsigned int id) = 0;

    // --- item values -------------------------------------------------------------------
    virtual void SetGroupOpened(unsigned int id, bool opened) = 0;
    virtual bool IsGroupOpened(unsigned int id) = 0;
    virtual unsigned int GetItemAccount(unsigned int id) = 0;
    // Typed reads succeed only when the value has exactly the type's size (a
    // blob: when *size is at least its length; *size is left unchanged).
    virtual bool GetItemBlob(unsigned int id, const CYolString& name, void* buffer, unsigned int* size) = 0;
    virtual bool GetItemString(unsigned int id, const CYolString& name, CYolString& out) = 0;
    virtual bool GetItemDword(unsigned int id, const CYolString& name, unsigned int* out) = 0;
    virtual bool GetItemWord(unsigned int id, const CYolString& name, short* out) = 0;
    virtual bool GetItemByte(unsigned int id, const CYolString& name, unsigned char* out) = 0;
    virtual void SetItemBlob(unsigned int id, const CYolString& name, const void* data, const unsigned int* size) = 0;
    virtual void SetItemString(unsigned int id, const CYolString& name, const CYolString& value) = 0;
    virtual void SetItemDword(unsigned int id, const CYolString& name, const unsigned int* value) = 0;
    virtual void SetItemWord(unsigned int id, const CYolString& name, const short* value) = 0;
    virtual void SetItemByte(unsigned int id, const CYolString& name, const unsigned char* value) = 0;

    // --- enumerations ----------------------------------------------------------------
    virtual bool GetAccountItems(unsigned int accountId, CYolArray<CLItemInfo>& out) = 0;
    // Account 0: every meta group but the default one.
    virtual bool GetGroupIds(unsigned int accountId, CYolArray<unsigned int>& out) = 0;
    virtual void GetMetaItems(CYolArray<CLItemInfo>& out) = 0;

    // --- settings ------------------------------------------------------------------------
    virtual bool GetAntispamMsgsFromNIL() = 0;
    virtual bool GetShowBirthdayBalloon() = 0;
    virtual void SetShowBirthdayBalloon(bool show) = 0;

    // --- messages, continued -----------------------------------------------------------
    // A message handed to a plug-in that never reached the network (the
    // connection dropped, or the contact cannot be written to): raised again
    // as MessageNotSent with the whole record, so the text is not lost.
    // Queued. Kept last so that older plug-ins still find every slot where
    // they expect it.
    virtual void NotifyMessageNotSent(unsigned int contactId, const Protocols::MessageInfo& message) = 0;

    // --- an account's list cleared -------------------------------------------------------
    // Every group and contact the account has at this moment is retired at
    // once: the account's enumerations and look-ups no longer show them, no
    // contact may be added or moved into a retired group, and they are
    // removed, with their events, when the ClearContacts notification that
    // carries the answer reaches the model. What the account adds after this
    // call is kept, whatever order that notification arrives in. Answers the
    // clear's generation (1 or more), or 0 when the model does not know the
    // account; a ClearContacts without a generation removes everything. An
    // account calls it through CAccount::RaiseClearContacts. Kept last, as
    // the slot above.
    virtual unsigned int RetireAccountItems(unsigned int accountId) = 0;

    // --- a list delivered whole -------------------------------------------------------------
    // Adds the contacts in order, each as AddContact, its login and alias
    // set with SetItemString, then NotifyContactAdded would, with the same
    // events, and answers each one's id. One call for a list of thousands:
    // the model asks for the account's key once and files the contacts
    // into meta contacts in runs rather than one round trip per value.
    // The status may be moved from. Kept last, as the slots above.
    virtual void AddContacts(unsigned int accountId, std::vector<NewContact>& contacts) = 0;
    // Room for about `count` more contacts of the account, asked for before
    // a list of thousands comes in several AddContacts calls: the model's
    // tables are sized once instead of growing through every doubling
    // (each one a new table in fresh memory). Only a hint: nothing changes
    // that anybody can see. Kept last, as the slots above.
    virtual void ExpectContacts(unsigned int accountId, size_t count) = 0;

    // --- the anti-spam question, continued ---------------------------------------------
    // An authorization request that CheckAntispam held back from the sender
    // of the temporary contact until the question was answered: true, with
    // the request, once the sender answered right. The plug-in delivers it as
    // it would the message that answer lets through (which it stands for),
    // so the user hears of the request at once. Handed out once; false while
    // the sender has not answered right, or when nothing is held. Kept last,
    // as the slots above.
    virtual bool TakeAntispamRequest(unsigned int contactId, Protocols::MessageInfo& request) = 0;

    // --- messages delivered again ------------------------------------------------------------
    // The contact's network was told that the message it names `redelivery`
    // (MessageInfo::redelivery) arrived and will not deliver it again: a
    // message of that name is a new one from now on. Kept last, as the
    // slots above.
    virtual void ForgetRedelivery(unsigned int contactId, const CYolString& redelivery) = 0;

    // --- messages on disk ----------------------------------------------------------------------
    // ReceiveMessage's Kept may leave the message's record on its way to the
    // disk: `then` hears, on another thread, whether everything the list
    // kept so far reached it, and the network is told of the message only
    // then. False, and `then` is dropped, when all of it is there already.
    // Kept last, as the slots above.
    virtual bool WhenKeptOnDisk(std::function<void(bool onDisk)> then) = 0;

protected:
    // The model is destroyed by the core, never through this interface; the
    // interface holds its 67 slots and nothing else.
    ~CContactList() = default;
};

}  // namespace CL
