#pragma once
// What the XMPP account's features ask of the program's contact list: the
// framework's list port, the values an XMPP contact keeps in the list
// besides the shared ones, and the two steps that show a roster contact's
// subscription. Every call comes from the account's queue thread.

#include "PluginListPorts.h"
#include "ValueNames.h"

#include <cstdint>
#include <functional>

namespace XmppValueName {
using namespace ValueName;
// The roster subscription: 0 none, 1 to, 2 from, 3 both.
inline constexpr char16_t Subscription[] = u"Subscription";
}  // namespace XmppValueName

using XmppListedItem = PluginListedItem;
using XmppListModel = PluginListModel;

// Fills the status record the list shows for a contact; the status
// depends on the subscription the list keeps, so it is built after that.
using XmppStatusBuilder = std::function<void(unsigned int contact, Protocols::ContactStatusInfo& out)>;

// Puts a roster contact into the list with its JID, name and subscription,
// shown with its status; its id, 0 when the list refused it.
inline unsigned int ListRosterContact(XmppListModel& list, const XmppStatusBuilder& statusOf, unsigned int group,
                                      const CYolString& jid, const CYolString& name, uint8_t subscription) {
    const unsigned int id = list.AddContact(group, jid, name);
    if (id == 0)
        return 0;
    list.SetFlag(id, XmppValueName::Subscription, subscription);
    Protocols::ContactStatusInfo status;
    statusOf(id, status);
    list.ShowContact(id, status);
    return id;
}

// Stores the contact's subscription and shows its status anew.
inline void StoreSubscription(XmppListModel& list, const XmppStatusBuilder& statusOf, unsigned int contact,
                              uint8_t subscription) {
    if (contact == 0)
        return;
    list.SetFlag(contact, XmppValueName::Subscription, subscription);
    Protocols::ContactStatusInfo status;
    statusOf(contact, status);
    list.SetContactStatus(contact, status);
}
