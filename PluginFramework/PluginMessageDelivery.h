#pragma once
// The one path by which a message from a peer reaches the program's contact
// list, the same for every network: a sender the account lists is handed
// the message at once; a stranger is heard only when the list takes
// messages from outside it and the anti-spam check lets the message
// through, and only then does the account make the sender a contact
// outside groups. Until then the stranger is a temporary contact of the
// list: it keeps the anti-spam check's memory of the sender (the question
// asked, the answer given, an authorization request held back) and names
// the sender the question goes to, and the account's own tables stay as
// they were. The right answer itself is never shown: when the check held
// back an authorization request of the sender, that request is what the
// stranger is let through with.
//
// The list may hold a contact of the account that the account's own tables
// lack: the program makes one outside groups for a user found by a search
// whom the user writes to. Whoever the user writes to, and whoever writes,
// through such a contact is the account's contact from then on, so that
// the chat with it goes both ways. Runs on the account's queue thread.

#include "CYolString.h"
#include "CYolTime.h"
#include "ProtocolRecords.h"

#include <cstddef>
#include <deque>
#include <utility>

// What a delivery needs of the program's contact list.
class PluginMessageList {
public:
    virtual ~PluginMessageList() = default;
    // False when there is no list.
    virtual bool Available() = 0;
    // Messages from outside the list: whether the list takes them at all,
    // the temporary contact that holds a stranger (the listed contact when
    // the list already holds that login; 0 when it admits none), and the
    // anti-spam check. A temporary contact is shown as `name`, or as its
    // login when that is empty.
    virtual bool AcceptsStrangers() = 0;
    virtual unsigned int TemporaryContact(const CYolString& login, const CYolString& name) = 0;
    virtual bool IsTemporary(unsigned int contact) = 0;
    virtual void RemoveTemporary(unsigned int contact) = 0;
    virtual bool PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) = 0;
    // The authorization request the anti-spam check held back from the
    // temporary contact's sender, once the sender answered its question
    // right; false otherwise.
    virtual bool TakeHeldRequest(unsigned int contact, Protocols::MessageInfo& request) = 0;
    // Keeps the message and has it shown (CL::CContactList::ReceiveMessage).
    virtual Protocols::Delivery ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) = 0;
    // The network will not deliver the message of that name again.
    virtual void ForgetRedelivery(unsigned int contact, const CYolString& redelivery) = 0;
    // The contact's "SrvLogName" (listed or temporary); empty for an item
    // the list does not hold.
    virtual CYolString Key(unsigned int item) = 0;
};

// How a stranger is listed while the anti-spam check talks to it.
struct PluginStrangerListing {
    CYolString login;  // one temporary contact a login
    CYolString name;   // empty: shown as the login
};

// What a delivery needs of the account: its own table of contacts.
class PluginMessageSenders {
public:
    virtual ~PluginMessageSenders() = default;
    // A network whose senders write from several places at once lists them
    // by the one login they share; by default the sender as it stands.
    virtual PluginStrangerListing ListingOf(const CYolString& sender) { return {sender, {}}; }
    // The list's contact the account keeps for the sender; 0 when it keeps
    // none (a temporary contact counts as none).
    virtual unsigned int ContactOf(const CYolString& sender) = 0;
    // The anti-spam check let a stranger through: the sender becomes a
    // contact of the account outside groups. Its id; 0 drops the message.
    virtual unsigned int AdmitStranger(const CYolString& sender) = 0;
    // The list's contact `contact` of that login, which the account's
    // tables lack, becomes the account's own, outside groups. A network
    // whose account reaches every contact of the list by its login alone
    // keeps no table of them.
    virtual void KeepListedContact(const CYolString& login, unsigned int contact) {
        (void)login;
        (void)contact;
    }
};

struct PluginIncomingMessage {
    CYolString sender;  // in the network's own form, as the account's tables key it
    Protocols::MessageKind kind = Protocols::MessageKind::Text;
    int image = -1;  // the image id shown with the message; -1 for none
    CYolString text;
    CYolString extra;
    CYolTime time;  // default: now
    // The network's name for it should it deliver it again (MessageInfo).
    CYolString redelivery;
};

// What became of a message delivered.
struct PluginDelivered {
    unsigned int contact = 0;  // 0: dropped, shown to nobody
    Protocols::Delivery delivery = Protocols::Delivery::Kept;
    // Whether the network may be told the message arrived: a contact took
    // it and it is kept, now or from before.
    bool Kept() const { return contact != 0 && delivery != Protocols::Delivery::NotKept; }
};

// The strangers an account let through lately, by the temporary contact
// each had. The anti-spam check's replies (the question, the confirmation)
// are queued to the account addressed to that temporary contact, while the
// stranger's next message may already be waiting to be read before them:
// read first, it lets the stranger through and removes the temporary
// contact, and the reply still has to find the stranger. Only replies
// already queued can name a removed temporary contact, so a few are kept.
class PluginAdmittedStrangers {
public:
    static constexpr size_t kKept = 32;

    void Remember(unsigned int temporary, const CYolString& sender);
    // The sender whose temporary contact `contact` was; empty for any other.
    CYolString SenderOf(unsigned int contact) const;

private:
    std::deque<std::pair<unsigned int, CYolString>> kept;  // oldest first
};

// The contact the message went to, and what became of it there; contact 0
// when it was dropped (nothing to show, no list, a stranger the list does
// not take or the anti-spam check stopped). A stranger let through is
// remembered in `admitted`; a contact of the list the account lacked is
// kept by the account.
PluginDelivered DeliverIncomingMessage(PluginMessageList& list, PluginMessageSenders& senders,
                                       PluginAdmittedStrangers& admitted, const PluginIncomingMessage& incoming);

// Whom a message of the user to `contact` goes to when the account's own
// tables lack the contact: the login of the list's contact (a stranger the
// anti-spam check talks to, or a contact the account keeps from now on),
// else the stranger let through since a reply to its temporary contact was
// queued. Empty when the contact names nobody.
CYolString OutgoingReceiver(PluginMessageList& list, PluginMessageSenders& senders,
                            const PluginAdmittedStrangers& admitted, unsigned int contact);
