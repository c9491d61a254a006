#pragma once
// XmppRoster: the roster and the contact list kept in step. It takes the
// session's roster (contacts and groups the list holds are matched to it,
// stale ones dropped), answers the server's roster pushes through its push
// responder, and sends the user's edits as roster sets and removes. It owns
// the groups the user added before the roster came and its push responder;
// it writes through its stanza sink and keeps the roster entries of the
// shared contact map. Everything runs on the account's queue thread.

#include "JabberContacts.h"
#include "JabberIq.h"
#include "XmppContactListPorts.h"
#include "XmppStanzaSink.h"
#include "XmppStanzas.h"

#include <functional>
#include <set>

class XmppRoster {
public:
    // Whether a JID is the account's own bare JID: only that (or no "from")
    // speaks for the roster.
    using OwnBareJidCheck = std::function<bool(const CYolString& jid)>;

    XmppRoster(XmppStanzaSink& sink, CJabberContactMap& contacts, XmppListModel& list, XmppStatusBuilder statusOf,
               OwnBareJidCheck isOwnBareJid);

    // The answer to the session's roster request; true when it was a roster
    // and the list now follows it.
    bool OnResult(const IqStanza& iq);
    // Answers the server's roster pushes; registered with the account's
    // responders.
    XmppIqResponder& PushResponder() { return pushResponder; }

    // The user's edits. A contact the user adds appears when the server
    // pushes it back; true when its roster set went out. The set only
    // files the contact: its presence is asked for apart (servers take no
    // subscription from a roster set).
    bool AddContact(const CYolString& login, const CYolString& name, unsigned int group);
    // A contact the account keeps outside the roster (a stranger let
    // through) filed on the server's roster as adding files one, in the
    // account's first group; false when the contact is on the roster
    // already, or none of the account's. Its presence is asked for apart.
    bool FileStranger(unsigned int contact);
    // Whether the roster has that JID (as JIDs compare) in a group of the
    // list; a contact outside groups is a stranger the user may still add.
    bool Holds(const CYolString& login);
    void DeleteContact(unsigned int contact);
    void RenameContact(unsigned int contact, const CYolString& name);
    void MoveContact(unsigned int contact, unsigned int group);
    void RenameGroup(unsigned int group, const CYolString& name);
    // Group 0: the contacts outside groups, which live only in the list.
    void DeleteGroup(unsigned int group);
    // A group of the account in the contact list, named `name`: its id.
    unsigned int CreateGroup(const CYolString& name);
    // A group the user added while a session was on its way: the roster of
    // that session knows nothing of it yet, so its synchronisation keeps it.
    void KeepGroupBeforeRoster(unsigned int group) { groupsBeforeRoster.insert(group); }
    void ForgetGroupsBeforeRoster() { groupsBeforeRoster.clear(); }
    // Puts a roster contact into the contact list and links the entry to it.
    void AddContactItem(ContactRecord& entry, unsigned int group);

private:
    class Pushes final : public XmppIqResponder {
    public:
        explicit Pushes(XmppRoster& roster) : roster(roster) {}
        void OnRequest(const XmlNode& stanza, IqRequest& request) override;

    private:
        XmppRoster& roster;
    };
    struct Sync;

    void OnPush(const IqRequest& request);
    void ApplyPushedItem(const XmlNode& item);
    // The list's contact outside groups for `jid`, 0 when there is none.
    unsigned int OutsideGroups(const CYolString& jid);
    // Roster set (with an id; the answer is not awaited) and roster remove.
    void SetItem(const ContactRecord& entry);
    void SendItem(const CYolString& jid, const CYolString& name, const CYolString& group, int subscription);
    void RemoveItem(const CYolString& jid);
    // The entry's subscription, its list value and its shown status.
    void SetSubscription(ContactRecord& entry, uint8_t subscription);

    void SyncItem(const XmlNode& item, Sync& sync);
    unsigned int SyncGroup(const CYolString& name, bool named, Sync& sync);
    void DropUnnamed(Sync& sync);
    // A group an item is shown in: `named` when the item names it, `fresh`
    // when it came into use for this item.
    void NoteGroupUse(unsigned int group, bool named, bool fresh);
    // A contact left the group: a group of the program's own making goes
    // with its last contact.
    void DropMadeGroupIfEmpty(unsigned int group);

    XmppStanzaSink& sink;
    CJabberContactMap& contacts;
    XmppListModel& list;
    XmppStatusBuilder statusOf;
    OwnBareJidCheck isOwnBareJid;
    Pushes pushResponder{*this};
    std::set<unsigned int> groupsBeforeRoster;
    // The groups the list shows items in that name no group (the default
    // group) while no item names them: the server holds no such group.
    std::set<unsigned int> madeGroups;
};
