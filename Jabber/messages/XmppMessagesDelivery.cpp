// Outgoing chat messages, the one way messages reach the contact list, and
// the delivery events that acknowledge what the user sent. A message of the
// user either goes out on the session or is reported as not sent.

#include "CYolClock.h"
#include "CYolTime.h"
#include "JabberCaps.h"
#include "JabberNamespaces.h"
#include "XmppCapabilities.h"
#include "XmppMessages.h"

XmppMessages::XmppMessages(XmppStanzaSink& sink, CJabberContactMap& contacts, XmppListModel& list,
                           XmppStatusBuilder statusOf, XmppCapabilities& caps, SessionCheck sessionOpen,
                           ServerPing pingServer)
    : sink(sink),
      contacts(contacts),
      list(list),
      statusOf(std::move(statusOf)),
      caps(caps),
      sessionOpen(std::move(sessionOpen)),
      pingServer(std::move(pingServer)) {}

unsigned int XmppMessages::ContactIdOf(const CYolString& jid) {
    const ContactRecord* entry = contacts.FindContact(ContactKindRoster, jid);
    return entry != nullptr ? entry->contactId : 0;
}

// The window checked that the account was online, but the connection may
// have dropped since: what did not go is handed back, never lost.
bool XmppMessages::Send(const Protocols::MessageInfo& message) {
    CYolString jid = list.Key(message.contactId);
    const bool entered =
        !jid.IsEmpty() && (contacts.FindContact(ContactKindRoster, jid) || contacts.FindContact(ContactKindRoom, jid));
    if (!entered)
        jid = BareJidCopy(OutgoingReceiver(list, *this, admitted, message.contactId));
    if (jid.IsEmpty() || !SendChat(jid, message.text, message.messageId, false))
        return false;
    sent.Wrote(message);
    unpinged.push_back(message.messageId);
    PingBehindMessages();
    return true;
}

// A ping unanswered for as long as the account waits for any answer is
// given up (its answer would be dropped): the next one stands behind its
// messages as well.
void XmppMessages::PingBehindMessages() {
    const uint64_t now = CYolClock::Current().TickCount64();
    if (!pingServer || (pinging && now - pingedAt < kPendingIqLifetimeMs))
        return;
    pinged.insert(pinged.end(), unpinged.begin(), unpinged.end());
    unpinged.clear();
    if (pinged.empty())
        return;
    pinging = true;
    pingedAt = now;
    const unsigned int ping = ++pings;
    pingServer([this, ping](const XmlNode&) {
        if (ping == pings)
            PingAnswered();
    });
}

// The server answers in the order it reads: whatever answer the ping got,
// it read every message written before it.
void XmppMessages::PingAnswered() {
    pinging = false;
    std::vector<unsigned int> taken;
    taken.swap(pinged);
    for (unsigned int messageId : taken)
        sent.Took(messageId);
    // A receipt can tell nothing more of a message the server took: its
    // entry goes now, not after the lifetime (a contact that never sends
    // receipts would otherwise leave one per message for an hour).
    const std::set<unsigned int> done(taken.begin(), taken.end());
    std::erase_if(pendingReceipts, [&](const auto& entry) { return done.count(entry.second.messageId) != 0; });
    PingBehindMessages();
}

void XmppMessages::SessionEnded() {
    pendingReceipts.clear();
    pinging = false;
    ++pings;
    pinged.clear();
    unpinged.clear();
    composingTo.clear();
    sent.ConnectionEnded();
    delayedNames.Restart();
}

bool XmppMessages::SendChat(const CYolString& jid, const CYolString& text, unsigned int messageId, bool special) {
    // Until the session is established the server refuses messages, and
    // between a drop and the reconnection there is nothing to write to.
    if (text.IsEmpty() || jid.IsEmpty() || !sessionOpen())
        return false;
    const bool room = !JidHasResource(jid) && contacts.FindContact(ContactKindRoom, jid) != nullptr;
    const CYolString to = contacts.FullJidForSend(jid);
    ContactRecord* entry = contacts.FindContact(ContactKindRoster, jid);
    unsigned int contactId = entry ? entry->contactId : 0;
    bool chatStates = false;
    if (entry) {
        CYolCriticalSection::Guard guard(contacts.Lock());
        const int index = entry->FindResource(JidResource(to));
        if (index >= 0) {
            entry->resources[static_cast<size_t>(index)].conversation = true;
            chatStates = (caps.ResourceFeatures(to, false) & FeatureFlag(FeatureChatStates)) != 0;
        }
    }

    const int number = sink.NextStanzaNumber();
    XmlNode stanza("message");
    stanza.SetAttrNarrow("type", room ? "groupchat" : "chat");
    stanza.SetAttr("to", to);
    stanza.SetId(number);
    if (special) {
        stanza.AddTextChild("body", "[This is not a human readable message]");
        XmlNode& x = stanza.AddChild("x");
        x.SetAttrNarrow("xmlns", JabberNs::YolSpecMsg);
        x.SetText(text);
    } else {
        stanza.AddWideTextChild("body", text);
    }
    if (chatStates)
        stanza.AddChild("active").SetAttrNarrow("xmlns", JabberNs::ChatStates);
    XmlNode& event = stanza.AddChild("x");
    event.SetAttrNarrow("xmlns", JabberNs::Event);
    event.AddChild("composing");
    event.AddChild("delivered");
    event.AddChild("offline");

    if (!sink.SendStanza(stanza))
        return false;
    composingTo.erase(contactId);
    // Only a contact of the roster can answer with a delivery event.
    if (contactId != 0) {
        ExpirePendingReceipts();
        pendingReceipts[static_cast<unsigned int>(number)] =
            PendingReceipt{messageId, contactId, CYolClock::Current().TickCount64()};
        while (pendingReceipts.size() > kMaxPendingReceipts)
            pendingReceipts.erase(pendingReceipts.begin());
    }
    return true;
}

bool XmppMessages::SendChatState(unsigned int contact, bool typing) {
    if (!sessionOpen())
        return false;
    const CYolString jid = list.Key(contact);
    if (jid.IsEmpty())
        return false;
    ContactRecord* entry = contacts.FindContact(ContactKindRoster, jid);
    if (entry == nullptr)
        return false;
    const CYolString to = contacts.FullJidForSend(jid);
    bool reads = false;
    {
        CYolCriticalSection::Guard guard(contacts.Lock());
        reads = (entry->flags & ContactFlagChatStates) != 0 ||
                (caps.ResourceFeatures(to, false) & FeatureFlag(FeatureChatStates)) != 0;
    }
    if (!reads || composingTo.count(entry->contactId) == (typing ? 1u : 0u))
        return false;
    XmlNode stanza("message");
    stanza.SetAttrNarrow("type", "chat");
    stanza.SetAttr("to", to);
    stanza.AddChild(typing ? "composing" : "paused").SetAttrNarrow("xmlns", JabberNs::ChatStates);
    if (!sink.SendStanza(stanza))
        return false;
    if (typing)
        composingTo.insert(entry->contactId);
    else
        composingTo.erase(entry->contactId);
    return true;
}

void XmppMessages::ExpirePendingReceipts() {
    const uint64_t now = CYolClock::Current().TickCount64();
    while (!pendingReceipts.empty() && now - pendingReceipts.begin()->second.sentAt >= kPendingReceiptLifetimeMs)
        pendingReceipts.erase(pendingReceipts.begin());
}

void XmppMessages::Acknowledge(unsigned int contact, unsigned int stanzaNumber) {
    ExpirePendingReceipts();
    auto found = pendingReceipts.find(stanzaNumber);
    if (found == pendingReceipts.end() || found->second.contact != contact || contact == 0)
        return;
    const unsigned int messageId = found->second.messageId;
    pendingReceipts.erase(found);
    // The receipt passed the server: the message is acknowledged now,
    // unless the answer to its ping already did.
    sent.Took(messageId);
}

unsigned int XmppMessages::ContactOf(const CYolString& jid) { return ContactIdOf(jid); }

// A refused sender leaves no trace in the account's map: only a sender let
// through gets an entry.
unsigned int XmppMessages::AdmitStranger(const CYolString& jid) {
    ContactRecord* entry = OutsideRoster(jid);
    if (!entry)
        return 0;
    if (const unsigned int id = ListRosterContact(list, statusOf, 0, entry->jid, entry->name, 0))
        entry->contactId = id;
    return entry->contactId;
}

void XmppMessages::KeepListedContact(const CYolString& jid, unsigned int contact) {
    ContactRecord* entry = OutsideRoster(jid);
    if (entry != nullptr && entry->contactId == 0)
        entry->contactId = contact;
}

// An entry already linked to the list keeps what the roster gave it.
ContactRecord* XmppMessages::OutsideRoster(const CYolString& jid) {
    const CYolString bare = BareJidCopy(jid);
    ContactRecord* entry = contacts.FindOrAddContact(ContactKindRoster, bare);
    if (entry != nullptr && entry->contactId == 0) {
        entry->name = JidNode(bare);
        entry->subscription = 0;
    }
    return entry;
}

PluginStrangerListing XmppMessages::ListingOf(const CYolString& jid) {
    CYolString bare = BareJidCopy(jid);
    CYolString name = JidNode(bare);
    return {std::move(bare), std::move(name)};
}

PluginDelivered XmppMessages::Deliver(const CYolString& jid, Protocols::MessageKind kind, int flags,
                                      const CYolString& text, const CYolString& extra, const CYolString& redelivery) {
    // A notice here is its text: a description alone is nothing to show.
    if (text.IsEmpty() && kind != Protocols::MessageKind::Authorization)
        return {};
    return DeliverIncomingMessage(list, *this, admitted, {jid, kind, flags, text, extra, CYolTime(), redelivery});
}
