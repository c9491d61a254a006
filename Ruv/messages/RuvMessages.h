#pragma once
// RuvMessages: the account's messages and typing notices both ways.
// Outgoing texts are cut into pieces the server takes (never inside a
// character) and sent on the channel and in the encoding the contact's
// client reads; incoming ones (live and stored) are delivered to the
// contact list, strangers becoming contacts when the list admits them, and
// acknowledged to senders allowed to see the account once kept. Every piece of a text
// asks the server for its acknowledgement: the text is on the server once
// each piece was acknowledged (by the server, or by the contact's client
// through it), matched on the cookie, whose first word holds the message
// id; one the connection ended under goes back as not sent. A peer's
// request for the user's extended status is answered with it,
// and a peer's answer is kept with the contact and shown to the user.
// Typing codes follow the wire: 0 finished, 1 typed, 2 begun.
// Runs on the account's queue thread.

#include "PluginMessageDelivery.h"
#include "PluginSentMessages.h"
#include "RuvMessagePackets.h"
#include "RuvFrame.h"
#include "RuvPacketSink.h"
#include "RuvServerList.h"

#include <functional>

class CSnacIncomingMessage;

// The user's own extended status as a request is answered with it.
struct RuvOwnXStatus {
    int id = 0;
    CYolString login;
    CYolString title;
    CYolString description;
};

class RuvMessages final : private PluginMessageSenders {
public:
    struct Ports {
        std::function<int()> status;
        // Whether typing notices are shown and sent.
        std::function<bool()> typingNotices;
        // Whether a contact may see the account (privacy).
        std::function<bool(const CRuvListItem*)> visibleTo;
        std::function<CYolString(int)> uiString;
        // Without it, extended-status requests go unanswered.
        std::function<RuvOwnXStatus()> ownXStatus;
    };
    RuvMessages(RuvPacketSink& sink, CRuvServerList& list, RuvListModel& model, Ports ports)
        : sink(sink), list(list), model(model), ports(std::move(ports)) {}

    // UTF-16 units of text in one message.
    static constexpr int kChunk = 2000;
    // Between two stopped-typing notices to one contact, in seconds.
    static constexpr int64_t kTypingStopGap = 3;

    // A text of the user (kind 0); false when it did not go whole: not
    // signed on, a contact that is no buddy of the list, or a piece the
    // connection did not take. Other kinds and empty texts are not ours to
    // send and answer true.
    bool SendMessage(const Protocols::MessageInfo& message);
    void SendTyping(unsigned int contact, bool typing);
    // A message to the user from `sender`; `image` -1 for none, `redelivery`
    // the name the server would deliver it again by. A stranger becomes an
    // item of the list only once the anti-spam check lets the message
    // through.
    PluginDelivered Deliver(const CYolString& sender, Protocols::MessageKind kind, int image, const CYolString& text,
                            const CYolString& extra = {}, const CYolString& redelivery = {});

    // --- what the server sends ---
    void OnMessage(const RuvFrame& frame);
    void OnServerAck(const RuvFrame& frame);
    void OnClientResponse(const RuvFrame& frame);
    void OnTyping(const RuvFrame& frame);

    // The connection ended: the texts the server had not acknowledged go
    // back as not sent.
    void ConnectionEnded() { sent.ConnectionEnded(); }
    size_t UnconfirmedCount() const { return sent.Count(); }

private:
    void AnswerXStatusRequest(const CSnacIncomingMessage& request);
    bool SendChunk(const CRuvListItem& item, RuvCookie cookie, const CYolString& text);
    unsigned int ContactOf(const CYolString& sender) override;
    unsigned int AdmitStranger(const CYolString& sender) override;
    void KeepListedContact(const CYolString& name, unsigned int contact) override;

    RuvPacketSink& sink;
    CRuvServerList& list;
    RuvListModel& model;
    Ports ports;
    // Texts written whole, by message id, each piece by its cookie's second
    // word.
    PluginSentMessages sent{model};
    PluginAdmittedStrangers admitted;
};
