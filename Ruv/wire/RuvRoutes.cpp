/*
 * Routes each raw OSCAR frame to the handler of the part that takes it. A frame is parsed once and
 * keyed by its channel and, on the SNAC channel, its SNAC id. The key is matched against one
 * constant table whose entries also name the phase they apply in: login, session or either. Each
 * entry's handler is a template instance that checks its target part for null, so a part left out
 * of RuvFrameTargets takes nothing.
 */
#include "RuvRoutes.h"

#include "PluginRoutes.h"
#include "RuvBuddyIcons.h"
#include "RuvFileTransfer.h"
#include "RuvLogin.h"
#include "RuvMetaService.h"
#include "RuvSession.h"

namespace {

using Route = PluginRoute<const RuvFrameTargets, RuvRouteKey, RuvFrame>;

// The key of a SNAC-channel frame with this SNAC id.
constexpr RuvRouteKey Snac(RuvSnacId id) { return {RuvChannel::Snac, id}; }

// The handler that hands the view to one member of one part, when the part
// is there.
template <auto Part, auto Handler>
void To(const RuvFrameTargets& targets, const RuvFrame& frame) {
    // `Part` is a pointer to one of the target fields; when that target is null, the handler is
    // not called.
    if (auto* part = targets.*Part)
        (part->*Handler)(frame);
}

// Login<H> and Session<H> are the addresses of To instances, usable directly as table handlers.
template <auto Handler>
constexpr auto Login = &To<&RuvFrameTargets::login, Handler>;
template <auto Handler>
constexpr auto Session = &To<&RuvFrameTargets::session, Handler>;

// The session mirrors a list first; while logging in, the login then sees
// whether it was the last part, which activates the session.
template <auto Handler>
void ListDuringLogin(const RuvFrameTargets& targets, const RuvFrame& frame) {
    Session<Handler>(targets, frame);
    // Named in full: clang 14 never emits the function a non-dependent use
    // of the variable template points to, and the link fails.
    To<&RuvFrameTargets::login, &RuvLogin::OnListPart>(targets, frame);
}

// A channel-2 message or a client's error answer is a transfer's when the
// transfers take it, else the messages'.
template <auto TransferHandler, auto MessageHandler>
void TransferOrMessage(const RuvFrameTargets& targets, const RuvFrame& frame) {
    // The transfer handler answers whether it took the frame. With no transfers part, or when it
    // declines, the session's messages part gets the frame instead.
    if (targets.transfers != nullptr && (targets.transfers->*TransferHandler)(frame))
        return;
    if (targets.session != nullptr)
        (targets.session->messages.*MessageHandler)(frame);
}

template <auto Handler>
void Messages(const RuvFrameTargets& targets, const RuvFrame& frame) {
    if (targets.session != nullptr)
        (targets.session->messages.*Handler)(frame);
}

template <auto Member, auto Handler>
void SessionPart(const RuvFrameTargets& targets, const RuvFrame& frame) {
    if (targets.session != nullptr)
        ((targets.session->*Member).*Handler)(frame);
}

template <auto Handler>
void Meta(const RuvFrameTargets& targets, const RuvFrame& frame) {
    if (targets.meta != nullptr)
        (targets.meta->*Handler)(frame);
}

void IconRedirect(const RuvFrameTargets& targets, const RuvFrame& frame) {
    if (targets.icons != nullptr)
        targets.icons->OnRedirect(frame);
}

// Hello and Close are keyed with an empty SNAC id, which matches the key RouteRuvFrame builds for
// non-SNAC channels. ListReply and ListUnchanged appear twice: during login they also reach the
// login's list check, and afterwards they reach only the session.
constexpr Route kRoutes[] = {
    // The login's own frames.
    {{RuvChannel::Hello, {}}, RoutePhase::Login, Login<&RuvLogin::OnHello>},
    {Snac(RuvSnac::KeyReply), RoutePhase::Login, Login<&RuvLogin::OnKey>},
    {Snac(RuvSnac::LoginReply), RoutePhase::Login, Login<&RuvLogin::OnLoginReply>},
    {Snac(RuvSnac::ServerFamilies), RoutePhase::Login, Login<&RuvLogin::OnFamilies>},
    {Snac(RuvSnac::ServerVersions), RoutePhase::Login, Login<&RuvLogin::OnVersions>},
    {Snac(RuvSnac::RateInfo), RoutePhase::Login, Login<&RuvLogin::OnRates>},
    {Snac(RuvSnac::ListReply), RoutePhase::Login, ListDuringLogin<&RuvSession::OnListPart>},
    {Snac(RuvSnac::ListUnchanged), RoutePhase::Login, ListDuringLogin<&RuvSession::OnListUnchanged>},
    // Either side of the activation.
    {{RuvChannel::Close, {}}, RoutePhase::Any, Login<&RuvLogin::OnClose>},
    {Snac(RuvSnac::ServerPause), RoutePhase::Any, Login<&RuvLogin::OnPause>},
    {Snac(RuvSnac::OwnInfo), RoutePhase::Any, Login<&RuvLogin::OnOwnInfo>},
    {Snac(RuvSnac::LocationRights), RoutePhase::Any, Session<&RuvSession::OnLocationRights>},
    {Snac(RuvSnac::ServiceRedirect), RoutePhase::Any, IconRedirect},
    // The session's.
    {Snac(RuvSnac::ListReply), RoutePhase::Session, Session<&RuvSession::OnListPart>},
    {Snac(RuvSnac::ListUnchanged), RoutePhase::Session, Session<&RuvSession::OnListUnchanged>},
    {Snac(RuvSnac::ListAck), RoutePhase::Session, SessionPart<&RuvSession::edits, &RuvListEdits::OnAck>},
    {Snac(RuvSnac::AuthRequest), RoutePhase::Session, SessionPart<&RuvSession::edits, &RuvListEdits::OnAuthRequest>},
    {Snac(RuvSnac::AuthReply), RoutePhase::Session, SessionPart<&RuvSession::edits, &RuvListEdits::OnAuthReply>},
    {Snac(RuvSnac::UserInfo), RoutePhase::Session, SessionPart<&RuvSession::commands, &RuvContactCommands::OnUserInfo>},
    {Snac(RuvSnac::Arrived), RoutePhase::Session, SessionPart<&RuvSession::presence, &RuvPresence::OnArrived>},
    {Snac(RuvSnac::Departed), RoutePhase::Session, SessionPart<&RuvSession::presence, &RuvPresence::OnDeparted>},
    {Snac(RuvSnac::Message), RoutePhase::Session,
     TransferOrMessage<&RuvFileTransfer::OnRendezvous, &RuvMessages::OnMessage>},
    {Snac(RuvSnac::ClientResponse), RoutePhase::Session,
     TransferOrMessage<&RuvFileTransfer::OnCancel, &RuvMessages::OnClientResponse>},
    {Snac(RuvSnac::ServerAck), RoutePhase::Session, Messages<&RuvMessages::OnServerAck>},
    {Snac(RuvSnac::Typing), RoutePhase::Session, Messages<&RuvMessages::OnTyping>},
    {Snac(RuvSnac::MetaError), RoutePhase::Session, Meta<&RuvMetaService::OnError>},
    {Snac(RuvSnac::MetaReply), RoutePhase::Session, Meta<&RuvMetaService::OnReply>},
};

}  // namespace

bool RouteRuvFrame(const RuvFrameTargets& targets, bool sessionEstablished, std::string_view bytes) {
    const std::optional<RuvFrame> frame = RuvFrame::Parse(bytes);
    // Frames that do not parse, and SNAC-channel frames without a SNAC header, are dropped before
    // any lookup.
    if (!frame || (frame->channel == RuvChannel::Snac && !frame->isSnac))
        return false;
    // Only SNAC-channel frames carry their id into the key; others get an empty id, so one entry
    // per channel matches them.
    const RuvRouteKey key{frame->channel, frame->channel == RuvChannel::Snac ? frame->snac : RuvSnacId{}};
    // sessionEstablished selects which phase's entries apply, and the Any entries are taken either
    // way.
    return RouteFrame(kRoutes, sessionEstablished, key, targets, *frame);
}
