/*
 * Takes one session's incoming frames, picks those on channel 2, and routes each by its family and
 * subtype to the part that handles it: list, privacy, edits, presence, messages or commands. The
 * constructor wires these parts together through callbacks: edits hand their text to messages, and
 * messages ask privacy whether an item may see the own status. When the list is complete, the
 * privacy mode may be sent again; when the session activates, the mode is settled and sent.
 */
#include "RuvSession.h"

#include "RuvPackets.h"
#include "RuvPlugin.h"

#include <utility>

// The lambdas capture this and reach messages and privacy only when they are called, not while the
// members are being built.
RuvSession::RuvSession(RuvPacketSink& sink, RuvListModel& model, Ports ports)
    : list(model),
      privacy(sink, list, {ports.status, ports.changeStatus, ports.showPrivacyMode}),
      edits(sink, list, model,
            {ports.showText,
             [this](const CYolString& sender, Protocols::MessageKind kind, int image, const CYolString& text) {
                 messages.Deliver(sender, kind, image, text);
             }}),
      presence(list, model),
      messages(sink, list, model,
               {ports.status, ports.typingNotices,
                [this](const CRuvListItem* item) { return privacy.IsVisibleTo(item); },
                 [](int id) { return RuvPlugin::UiString(id); }, ports.ownXStatus}),
      commands(sink, list, model, ports.showText), ports(std::move(ports)), sink(sink) {}

void RuvSession::OnFrame(std::string_view frame) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
    CSnacPacket header;
    // Unpack returning 0 means no readable header; a frame on any other channel is dropped unread.
    if (header.Unpack(bytes, frame.size()) == 0 || header.channel != 2)
        return;
    using Handler = void (*)(RuvSession&, const uint8_t*, size_t);
    // The lambdas capture nothing, so they convert to plain function pointers. Each one gets the
    // whole frame, header included, and parses it again itself.
    static constexpr struct {
        uint16_t family;
        uint16_t subtype;
        Handler handler;
    } kRoutes[] = {
        {0x02, 0x03, [](RuvSession& s, const uint8_t*, size_t) { s.OnLocationRights(); }},
        {0x02, 0x06, [](RuvSession& s, const uint8_t* f, size_t n) { s.commands.OnUserInfo(f, n); }},
        {0x03, 0x0B, [](RuvSession& s, const uint8_t* f, size_t n) { s.presence.OnArrived(f, n); }},
        {0x03, 0x0C, [](RuvSession& s, const uint8_t* f, size_t n) { s.presence.OnDeparted(f, n); }},
        {0x04, 0x07, [](RuvSession& s, const uint8_t* f, size_t n) { s.messages.OnMessage(f, n); }},
        {0x04, 0x0B, [](RuvSession& s, const uint8_t* f, size_t n) { s.messages.OnClientResponse(f, n); }},
        {0x04, 0x14, [](RuvSession& s, const uint8_t* f, size_t n) { s.messages.OnTyping(f, n); }},
        {0x15, 0x01, [](RuvSession& s, const uint8_t* f, size_t n) { s.OnMeta(0x01, f, n); }},
        {0x15, 0x03, [](RuvSession& s, const uint8_t* f, size_t n) { s.OnMeta(0x03, f, n); }},
        {0x13, 0x06, [](RuvSession& s, const uint8_t* f, size_t n) { s.OnListPart(f, n); }},
        {0x13, 0x0F, [](RuvSession& s, const uint8_t* f, size_t n) { s.OnListUnchanged(f, n); }},
        {0x13, 0x0E, [](RuvSession& s, const uint8_t* f, size_t n) { s.edits.OnAck(f, n); }},
        {0x13, 0x19, [](RuvSession& s, const uint8_t* f, size_t n) { s.edits.OnAuthRequest(f, n); }},
        {0x13, 0x1B, [](RuvSession& s, const uint8_t* f, size_t n) { s.edits.OnAuthReply(f, n); }},
    };
    // The scan stops at the first match; a pair not in the table, such as 0x13/0x07, is dropped
    // without a word.
    for (const auto& route : kRoutes) {
        if (route.family == header.family && route.subtype == header.subtype) {
            route.handler(*this, bytes, frame.size());
            return;
        }
    }
}

void RuvSession::OnListPart(const uint8_t* frame, size_t size) {
    CSnacRoster part;
    // TakePart is true only for the part that completes the list. An unreadable part is dropped,
    // so the list goes on waiting.
    if (part.Unpack(frame, size) != 0 && list.TakePart(std::move(part)))
        ListComplete();
}

void RuvSession::OnListUnchanged(const uint8_t*, size_t) {
    // The copy the account kept is the server's list.
    list.Sync();
    ListComplete();
}

void RuvSession::ListComplete() {
    // The first list of a connection activates the session, which sends
    // the mode itself; a later one only brings the server up to date.
    if (ports.established())
        privacy.SetMode(privacy.Mode(), true);
}

void RuvSession::OnLocationRights() { sink.Send(CSetCapsPacket::FullList(sink.NextSequence(), 4)); }

void RuvSession::Activated() {
    // The stored mode is used only when none is known. If it is still Unknown after that,
    // AllButInvisibleList is sent; any other mode is sent again as it is.
    if (privacy.Mode() == RuvPrivacyMode::Unknown)
        privacy.TakeStoredMode();
    privacy.SetMode(privacy.Mode() == RuvPrivacyMode::Unknown ? RuvPrivacyMode::AllButInvisibleList : privacy.Mode(),
                    true);
}
