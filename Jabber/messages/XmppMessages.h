#pragma once
// XmppMessages: chat messages both ways. It reads incoming message stanzas
// (text, redirections, receipts and delivery events asked and given, chat
// states learned), hands what the user should see to the contact list,
// writes the user's messages to the session and owns the tables of sent
// messages waiting for the server and for their receipt. A message is on
// the server once the server answered a ping written behind it (XMPP
// answers nothing else for a message): one ping at a time stands behind
// the messages written before it, the next behind those written while it
// was on its way. A receipt or a delivered event goes only for a message
// kept. A message a server kept for the user (one with a delay stamp) may
// come again after a crash, by its sender, id, stamp and text: one the
// history holds already is not shown again. It writes through its stanza
// sink and reads the shared contact map; everything runs on the account's
// queue thread.

#include "JabberContacts.h"
#include "JabberIq.h"
#include "PluginRedeliveryNames.h"
#include "PluginSentMessages.h"
#include "ProtocolRecords.h"
#include "XmppContactListPorts.h"
#include "XmppStanzaSink.h"
#include "XmppStanzas.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

class XmppCapabilities;

class XmppMessages final : private PluginMessageSenders {
public:
    // Whether the session takes messages now (it is established).
    using SessionCheck = std::function<bool()>;
    // Writes a ping to the own server, whose answer (a result or an error)
    // goes to `answered`.
    using ServerPing = std::function<void(IqAnswer answered)>;

    XmppMessages(XmppStanzaSink& sink, CJabberContactMap& contacts, XmppListModel& list, XmppStatusBuilder statusOf,
                 XmppCapabilities& caps, SessionCheck sessionOpen, ServerPing pingServer);

    void OnMessage(const MessageStanza& stanza);
    // Writes a chat message to the session; true once it went. Only a
    // message that went waits for its delivery event.
    bool SendChat(const CYolString& jid, const CYolString& text, unsigned int messageId, bool special);
    // A message of the user from the contact list; false when it did not go
    // (the caller reports it as not sent).
    bool Send(const Protocols::MessageInfo& message);
    // Hands a message of `kind` from `jid` to the contact list; a sender
    // outside the list is first let through the list's gate. Contact 0 when
    // no contact took it (nothing to show, no list, or the gate stopped it).
    PluginDelivered Deliver(const CYolString& jid, Protocols::MessageKind kind, int flags, const CYolString& text,
                            const CYolString& extra, const CYolString& redelivery = {});
    void Acknowledge(unsigned int contact, unsigned int stanzaNumber);
    // A chat-state notice for a contact of the roster: composing while the
    // user types, paused afterwards. Only to a contact known to read them,
    // and only for a change of state: the window tells typing again while
    // it goes on, but a standalone notice is never followed by the same one,
    // and a pause follows only composing (a message the user sent says
    // active). True once it went.
    bool SendChatState(unsigned int contact, bool typing);

    size_t PendingReceiptCount() const { return pendingReceipts.size(); }
    // Messages written that the server has not yet answered for.
    size_t UnconfirmedCount() const { return sent.Count(); }
    // The session ended: no delivery event can name its messages any more,
    // those the server had not answered for go back as not sent, the
    // contacts' clients forget what the user's state was, and the next
    // session delivers what the server kept from the first.
    void SessionEnded();

    // Sent messages wait for their delivery event until it comes, the
    // server's answer to the ping behind them says it took them, the
    // session ends or they are older than the lifetime: a receipt can come
    // long after its message (a burst, a peer reading from offline storage,
    // a server that froze for minutes). The cap only guards memory and lies
    // far beyond what a user sends within the lifetime; when it is reached
    // the oldest entry goes.
    static constexpr size_t kMaxPendingReceipts = 100000;
    static constexpr uint64_t kPendingReceiptLifetimeMs = 60 * 60 * 1000;

private:
    // The steps of reading one message, in order.
    bool AnswerAccountNotice(const MessageStanza& stanza, const CYolString& from);
    static std::optional<CYolString> BodyText(const MessageStanza& stanza);
    static CYolString RedirectedSender(const MessageStanza& stanza, const CYolString& from,
                                       std::optional<CYolString>& text);
    void LearnFeatures(const MessageStanza& stanza, ContactRecord* entry, const CYolString& resourceName);
    void AnswerReceiptRequest(const MessageStanza& stanza, const CYolString& sender);
    void TakeReceipt(const MessageStanza& stanza, const CYolString& sender);
    // The sender's chat state: composing shows it typing, any other state
    // or a text ends that.
    void TakeChatState(const MessageStanza& stanza, const ContactRecord* entry);
    // The message's "x" children, in order: its text, whether it is an
    // invitation, the message events. False drops the message.
    struct Reading;
    bool ReadExtensions(Reading& reading);
    void HandleEvent(const XmlNode& x, Reading& reading);
    void AnswerDeliveredEvent(const Reading& reading);
    // Whether the message was kept (see Deliver), by the name `redelivery`.
    bool Show(const CYolString& sender, ContactRecord* entry, const CYolString& text, const CYolString& redelivery);
    // The name a message the server kept is delivered again by; empty for
    // one that came straight from its sender.
    CYolString RedeliveryName(const MessageStanza& stanza, const CYolString& text);

    unsigned int ContactOf(const CYolString& jid) override;
    unsigned int AdmitStranger(const CYolString& jid) override;
    void KeepListedContact(const CYolString& jid, unsigned int contact) override;
    // The roster entry of a contact the account keeps outside the roster
    // (subscription none, named by the JID's node); null when the map has
    // no room.
    ContactRecord* OutsideRoster(const CYolString& jid);
    // A stranger writing from several resources is one temporary contact,
    // its bare JID, shown as the JID's node.
    PluginStrangerListing ListingOf(const CYolString& jid) override;
    unsigned int ContactIdOf(const CYolString& jid);
    // Drops the entries past their lifetime.
    void ExpirePendingReceipts();
    // Writes a ping behind the messages no ping stands behind yet, unless
    // one is on its way.
    void PingBehindMessages();
    void PingAnswered();

    XmppStanzaSink& sink;
    CJabberContactMap& contacts;
    XmppListModel& list;
    XmppStatusBuilder statusOf;
    XmppCapabilities& caps;
    SessionCheck sessionOpen;
    ServerPing pingServer;

    // A sent message: its id in the core, the contact it went to, which
    // alone may acknowledge it, and the tick it was written at.
    struct PendingReceipt {
        unsigned int messageId;
        unsigned int contact;
        uint64_t sentAt;
    };
    // Stanza number (the N of "yol_N") to the message it carried. Numbers
    // grow with time (the counter wraps only after two billion stanzas), so
    // the first entry is the oldest.
    std::map<unsigned int, PendingReceipt> pendingReceipts;
    // The user's messages the server has not answered for, by message id.
    PluginSentMessages sent{list};
    // Message ids written since the last ping went, and those behind the
    // ping on its way, which went at `pingedAt` as number `pings`.
    std::vector<unsigned int> unpinged;
    std::vector<unsigned int> pinged;
    bool pinging = false;
    uint64_t pingedAt = 0;
    unsigned int pings = 0;
    // The contacts whose last notice from the user was composing.
    std::set<unsigned int> composingTo;
    PluginAdmittedStrangers admitted;
    PluginRedeliveryNames delayedNames;
};
