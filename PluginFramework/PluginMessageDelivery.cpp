/*
 * Routes an incoming message to a contact and finds the login an outgoing message goes to. A
 * sender the account lists answers its own contact. A stranger first gets a temporary contact,
 * which must pass the antispam check. After that, the temporary contact is removed and remembered
 * with the sender, so that answers written to it still reach that login.
 */
#include "PluginMessageDelivery.h"

#include "CYolRand.h"

namespace {

unsigned int Receiver(PluginMessageList& list, PluginMessageSenders& senders, PluginAdmittedStrangers& admitted,
                      const CYolString& sender, Protocols::MessageInfo& message) {
    // A temporary contact held for the sender does not count as listed; such a sender takes the
    // stranger's path below.
    if (const unsigned int listed = senders.ContactOf(sender); listed != 0 && !list.IsTemporary(listed))
        return listed;
    if (!list.AcceptsStrangers())
        return 0;
    const PluginStrangerListing listing = senders.ListingOf(sender);
    const unsigned int temporary = list.TemporaryContact(listing.login, listing.name);
    if (temporary == 0)
        return 0;
    // The list holds the login already (a contact the account does not
    // keep in its own tables): that contact hears it, and the account's
    // answers go to it.
    if (!list.IsTemporary(temporary)) {
        senders.KeepListedContact(listing.login, temporary);
        return temporary;
    }
    message.contactId = temporary;
    if (!list.PassesAntispam(temporary, message)) {
        // A right answer, never shown itself, may release the sender's
        // authorization request that the question stopped.
        Protocols::MessageInfo request;
        if (!list.TakeHeldRequest(temporary, request))
            return 0;
        message = request;
    }
    list.RemoveTemporary(temporary);
    admitted.Remember(temporary, sender);
    return senders.AdmitStranger(sender);
}

}  // namespace

void PluginAdmittedStrangers::Remember(unsigned int temporary, const CYolString& sender) {
    kept.emplace_back(temporary, sender);
    // Only the last kKept admissions are kept, and the oldest drops out first.
    if (kept.size() > kKept)
        kept.pop_front();
}

CYolString PluginAdmittedStrangers::SenderOf(unsigned int contact) const {
    // The contact != 0 test keeps a zero id from ever matching an entry.
    for (const auto& [temporary, sender] : kept)
        if (temporary == contact && contact != 0)
            return sender;
    return {};
}

PluginDelivered DeliverIncomingMessage(PluginMessageList& list, PluginMessageSenders& senders,
                                       PluginAdmittedStrangers& admitted, const PluginIncomingMessage& incoming) {
    // A message with neither text nor extra is dropped unless it is an authorization request, and
    // nothing is delivered while the list is unavailable.
    if ((incoming.text.IsEmpty() && incoming.extra.IsEmpty() &&
         incoming.kind != Protocols::MessageKind::Authorization) ||
        !list.Available())
        return {};
    Protocols::MessageInfo message;
    message.messageId = CYolRand::Rand();
    message.kind = incoming.kind;
    message.flags = incoming.image;
    message.time = incoming.time;
    message.text = incoming.text;
    message.extra = incoming.extra;
    message.redelivery = incoming.redelivery;
    const unsigned int contact = Receiver(list, senders, admitted, incoming.sender, message);
    if (contact == 0)
        return {};
    message.contactId = contact;
    return {contact, list.ReceiveMessage(contact, message)};
}

CYolString OutgoingReceiver(PluginMessageList& list, PluginMessageSenders& senders,
                            const PluginAdmittedStrangers& admitted, unsigned int contact) {
    CYolString login = list.Key(contact);
    // When the list has no login for the contact, such as a temporary contact already removed, the
    // remembered sender answers, or an empty string if there is none.
    if (login.IsEmpty())
        return admitted.SenderOf(contact);
    if (!list.IsTemporary(contact))
        senders.KeepListedContact(login, contact);
    return login;
}
