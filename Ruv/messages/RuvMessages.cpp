/*
 * Sends the user's texts and typing notices and handles what the messaging family delivers. Each
 * outgoing text is cut into pieces, and each piece goes out under a cookie made of the message id
 * and a random word, as a relay or a plain packet depending on the contact's capabilities. Once
 * every piece has gone, the pieces are recorded in `sent`, and OnServerAck or a delivery answer in
 * OnClientResponse marks them taken. Incoming texts are read, stored ones get their sent time, and
 * then they are delivered through DeliverIncomingMessage and acknowledged. The three overrides let
 * that delivery look up, admit and keep contacts in the server list.
 */
#include "RuvMessages.h"

#include "CYolClock.h"
#include "CYolRand.h"
#include "CYolTimeZone.h"
#include "RuvMessagePackets.h"
#include "RuvMessageRecords.h"
#include "RuvContactCommands.h"
#include "RuvPackets.h"
#include "RuvStrings.h"
#include "RuvText.h"

#include <ctime>

namespace {

// Fixed request id that every message piece carries.
constexpr uint32_t kMessageRequestId = 6;
// Fixed request id for what goes back to a sender: message acknowledgements and extended-status
// answers.
constexpr uint32_t kAckRequestId = 11;
// Relayed messages need a client of this protocol version or later.
constexpr uint16_t kRelayVersion = 8;

}  // namespace

// The server takes no message before the session is signed on, and a text
// cut short is not the text the user wrote: either every piece goes or the
// whole message is handed back. One written whole waits for the server's
// acknowledgement of each piece.
bool RuvMessages::SendMessage(const Protocols::MessageInfo& message) {
    // Non-text kinds and empty texts are not sent here, and they answer true so the caller takes
    // them as handled.
    if (message.kind != Protocols::MessageKind::Text || message.text.IsEmpty())
        return true;
    // A status of 1 or below counts as not signed on, so the whole message is handed back.
    if (ports.status() <= 1)
        return false;
    const CRuvListItem* item = list.FindByContact(message.contactId);
    // A stranger the anti-spam check talks to has no item of the list
    // until it lets the stranger through: a plain item of its name carries
    // the message.
    CRuvListItem stranger;
    // With no item for the contact id, OutgoingReceiver supplies a name. A buddy of that name is
    // used with its presence; otherwise the bare `stranger` item carries the message with default
    // presence.
    if (item == nullptr) {
        stranger.name = OutgoingReceiver(model, *this, admitted, message.contactId);
        if (!stranger.name.IsEmpty()) {
            const CRuvListItem* listed = list.FindBuddy(stranger.name);
            item = listed != nullptr ? listed : &stranger;
        }
    }
    // Only buddy items are sent to; any other item type refuses the message.
    if (item == nullptr || item->type != RuvItemType::Buddy)
        return false;
    // Holds each piece's random word so acknowledgements can be matched. `sent.Wrote` is reached
    // only after every piece went out.
    std::vector<uint32_t> pieces;
    for (const CYolString& chunk : RuvText::Chunks(message.text, kChunk)) {
        // All pieces share the message id as first word. For example, a 4500-unit text needs at
        // least three pieces of at most 2000 units each.
        const RuvCookie cookie{message.messageId, CYolRand::Rand()};
        if (!SendChunk(*item, cookie, chunk))
            return false;
        pieces.push_back(cookie.second);
    }
    sent.Wrote(message, std::move(pieces));
    return true;
}

// The relay channel needs the relay capability and protocol version 8 or later. A contact with
// status 0, or with an AIM name, always gets a plain packet with unicode on. For example, a
// contact that is online with version 7, the relay capability and no UTF-8 support gets a plain
// packet with unicode off.
bool RuvMessages::SendChunk(const CRuvListItem& item, RuvCookie cookie, const CYolString& text) {
    const RuvContactPresence& presence = item.presence;
    const bool relay = presence.Has(RuvCapabilities::Relay()) && presence.protocolVersion >= kRelayVersion;
    bool unicode = true;
    if (presence.status != 0 && !CRuvServerList::IsAimName(item.name)) {
        const bool utf8 = presence.Has(RuvCapabilities::Utf8Support());
        if (relay)
            return sink.Send(CRelayMessagePacket(sink.NextSequence(), kMessageRequestId, cookie, item.name, text, utf8));
        unicode = utf8 || presence.protocolVersion == 0;
    }
    return sink.Send(CPlainMessagePacket(sink.NextSequence(), kMessageRequestId, cookie, item.name, text, unicode));
}

// Nothing goes out unless the account is signed on and the contact's status is 2 or above.
void RuvMessages::SendTyping(unsigned int contact, bool typing) {
    CRuvListItem* item = list.FindByContact(contact);
    if (ports.status() <= 1 || item == nullptr || item->presence.status < 2)
        return;
    const int64_t now = CYolClock::Current().Now();
    // A stop notice within 3 seconds of the last one is skipped. For example, after a stop at 100,
    // a stop at 102 is dropped (100 >= 99) and one at 104 is sent. A start resets the time to 0,
    // so the first stop after it always passes.
    if (!typing && item->typingStopTime >= now - kTypingStopGap)
        return;
    // The time is recorded even when the contact lacks the typing capability, so the gap applies
    // either way.
    item->typingStopTime = typing ? 0 : now;
    if (item->presence.Has(RuvCapabilities::Typing()))
        sink.Send(CTypingPacket(sink.NextSequence(), sink.RandomRequestId(), item->name,
                                typing ? CRuvTypingNotification::kBegun : CRuvTypingNotification::kFinished));
}

// Answers 0 for a sender that is no buddy of the list.
unsigned int RuvMessages::ContactOf(const CYolString& sender) {
    const CRuvListItem* item = list.FindBuddy(sender);
    return item != nullptr ? item->contactId : 0;
}

// A contact of 0 means the add failed, and then nothing is kept outside groups.
unsigned int RuvMessages::AdmitStranger(const CYolString& sender) {
    const unsigned int contact = list.AddToContactList(0, sender, sender);
    if (contact != 0)
        list.KeepOutsideGroups(sender, contact);
    return contact;
}

void RuvMessages::KeepListedContact(const CYolString& name, unsigned int contact) {
    list.KeepOutsideGroups(name, contact);
}

PluginDelivered RuvMessages::Deliver(const CYolString& sender, Protocols::MessageKind kind, int image,
                                     const CYolString& text, const CYolString& extra, const CYolString& redelivery) {
    return DeliverIncomingMessage(model, *this, admitted, {sender, kind, image, text, extra, CYolTime(), redelivery});
}

// A frame that reads as empty (Read returns 0) is dropped.
void RuvMessages::OnMessage(const RuvFrame& frame) {
    CSnacIncomingMessage message;
    if (message.Read(frame) == 0)
        return;
    CYolString text = message.GetMessageText();
    // A message with no text may be an extended-status request. IsXStatusRequest also fills
    // `sequence`, which the answer echoes.
    if (text.IsEmpty()) {
        if (message.IsXStatusRequest())
            AnswerXStatusRequest(message);
        return;
    }
    // A stored message is prefixed with a localized notice and its local sent time, or with no
    // time when the conversion fails.
    const bool stored = message.IsOfflineMessage();
    if (stored) {
        std::tm sent{};
        const bool known = CYolTimeZone::LocalFields(message.GetSentTime(), sent);
        text = RuvText::OfflineMessage(ports.uiString(RuvStrOfflineMessage), known ? &sent : nullptr, text);
    }
    const PluginDelivered delivered =
        Deliver(message.sender, stored ? Protocols::MessageKind::Offline : Protocols::MessageKind::Text, -1, text);
    // The sender hears that it arrived only of a message kept: one the
    // history could not take was shown, but is kept nowhere.
    if (delivered.delivery != Protocols::Delivery::NotKept && ports.visibleTo(list.FindBuddy(message.sender)))
        sink.Send(CMessageAckPacket(sink.NextSequence(), kAckRequestId, {message.cookieFirst, message.cookieSecond},
                                    message.channel, message.sender, message.sequence));
}

// With no `ownXStatus` port, or an id of 0 or below, nothing is answered. Contacts that may not
// see the account get nothing either.
void RuvMessages::AnswerXStatusRequest(const CSnacIncomingMessage& request) {
    const RuvOwnXStatus own = ports.ownXStatus ? ports.ownXStatus() : RuvOwnXStatus{};
    const CRuvListItem* item = list.FindBuddy(request.sender);
    if (own.id <= 0 || item == nullptr || !ports.visibleTo(item))
        return;
    sink.Send(CXtrazResponsePacket(sink.NextSequence(), kAckRequestId, {request.cookieFirst, request.cookieSecond},
                                   request.channel, own.login, request.sender, own.id, own.title, own.description,
                                   request.sequence));
}

// The cookie's two words pick the piece in `sent` that the server took.
void RuvMessages::OnServerAck(const RuvFrame& frame) {
    CSnacServerAck ack;
    if (ack.Read(frame) != 0)
        sent.Took(ack.cookieFirst, ack.cookieSecond);
}

// Answers from senders that are no buddies are ignored, and so are the kinds None and
// PluginAnswer.
void RuvMessages::OnClientResponse(const RuvFrame& frame) {
    CSnacClientResponse response;
    if (response.Read(frame) == 0)
        return;
    CRuvListItem* item = list.FindBuddy(response.sender);
    if (item == nullptr)
        return;
    if (response.kind == ClientResponseKind::Delivered) {
        // The contact's client had it, so the server did too.
        sent.Took(response.cookieFirst, response.cookieSecond);
    } else if (response.kind == ClientResponseKind::XStatus) {
        // Shown with the picture of the status the contact announces.
        const int number = RuvContactCommands::XStatusOf(*item);
        // A contact that announces no extended status gets neither its title stored nor a notice
        // shown.
        if (number == 0)
            return;
        item->presence.xStatusTitle = response.xStatusTitle;
        item->presence.xStatusDescription = response.xStatusDescription;
        // The picture is the base image id plus the status number, so status 3 shows
        // `kXStatusImageBase + 3`.
        Deliver(response.sender, Protocols::MessageKind::Notice, CRuvServerList::kXStatusImageBase + number,
                response.xStatusTitle, response.xStatusDescription);
    }
}

// Notices are dropped when typing notices are off, and so are those for items without a contact
// id.
void RuvMessages::OnTyping(const RuvFrame& frame) {
    CRuvTypingNotification notice;
    if (notice.Read(frame) == 0 || !ports.typingNotices())
        return;
    CRuvListItem* item = list.FindBuddy(notice.sender);
    if (item == nullptr || item->contactId == 0)
        return;
    // Both typed (1) and begun (2) count as typing; only finished (0) clears it.
    item->presence.typing = notice.code != CRuvTypingNotification::kFinished;
    model.SetTyping(item->contactId, item->presence.typing);
}
