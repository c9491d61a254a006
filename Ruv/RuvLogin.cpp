/*
 * Drives an OSCAR login through its states. On the login server, the server's hello is answered
 * with a key request, and the key is answered with a login built from it and the password digest.
 * The reply's host and cookie then open the session. On the session server, the cookie is shown,
 * families, versions and rate classes are exchanged and the services are requested, and the list's
 * last part activates the session. Each SNAC is taken only in the states its route allows.
 */
#include "RuvLogin.h"

#include "RuvPackets.h"
#include "RuvStatuses.h"
#include "RuvStrings.h"

namespace {


// The rate-limit codes: the server asks to come back later.
bool Retries(uint16_t code) { return code == 0x18 || code == 0x1D; }

// Builds the payload of one TLV with a 16-bit value, which is what two of OnRates' service
// requests carry.
std::string Tlv16Payload(uint16_t type, uint16_t value) { return OscarWriter().Tlv16(type, value).Take(); }

}  // namespace

// Idle takes no server hello, and the session host, port and cookie kept in reply are dropped.
void RuvLogin::Stop() {
    state = LoginState::Idle;
    reply.ClearSession();
}

// Each SNAC goes out in a plain frame with the next sequence number of the current connection.
void RuvLogin::SendSnac(uint16_t family, uint16_t subtype, uint32_t requestId, std::string payload) {
    sink.Send(CPlainSnacPacket(sink.NextSequence(), family, subtype, requestId, std::move(payload)));
}

// Dispatches by FLAP channel: 1 is the server's hello, 2 a SNAC and 4 a close. A frame whose
// header does not unpack is ignored.
void RuvLogin::OnFrame(std::string_view frame) {
    auto* bytes = reinterpret_cast<Bytes>(frame.data());
    CFlapPacket header;
    if (header.Unpack(bytes, frame.size()) == 0)
        return;
    switch (header.channel) {
    case 1:
        OnHello(bytes, frame.size());
        break;
    case 2:
        OnSnac(bytes, frame.size());
        break;
    case 4:
        OnClose(bytes, frame.size());
        break;
    default:
        break;  // keep-alive and error frames carry nothing for us
    }
}

// The same hello opens both connections, and the state tells whether it came from the login server
// or the session server.
void RuvLogin::OnHello(Bytes frame, size_t size) {
    if (!IsServerHello(frame, size) || (state != LoginState::LoginHello && state != LoginState::SessionHello))
        return;
    // Each connection numbers its frames afresh, so the sequence restarts before the first frame
    // sent to it.
    sink.RestartSequence();
    if (state == LoginState::LoginHello) {
        sink.Send(CLoginHelloPacket(sink.NextSequence()));
        sink.Send(CKeyRequestPacket(sink.NextSequence(), 0, owner.LoginSettings().login));
        state = LoginState::Key;
    } else {
        // The session server is shown the cookie from the login reply, which is not needed again
        // once sent.
        sink.Send(CFlapCookiePacket(sink.NextSequence(), reply.cookie));
        reply.ClearSession();
        state = LoginState::Families;
    }
}

// Routes a SNAC to the first entry with its family and subtype whose state range holds the current
// state; an unmatched one is dropped. For example, 0x17/0x07 arriving in Reply is dropped, since
// that route's range is Key alone.
void RuvLogin::OnSnac(Bytes frame, size_t size) {
    CSnacPacket header;
    if (header.Unpack(frame, size) == 0)
        return;
    using Handler = void (RuvLogin::*)(Bytes, size_t);
    // Which frame each state takes; the own information and the pause come
    // at any time of a session.
    static constexpr struct {
        uint16_t family;
        uint16_t subtype;
        RuvLogin::LoginState first;
        RuvLogin::LoginState last;
        Handler handler;
    } kRoutes[] = {
        {0x17, 0x07, LoginState::Key, LoginState::Key, &RuvLogin::OnKey},
        {0x17, 0x03, LoginState::Reply, LoginState::Reply, &RuvLogin::OnLoginReply},
        {0x01, 0x03, LoginState::Families, LoginState::Families, &RuvLogin::OnFamilies},
        {0x01, 0x18, LoginState::Versions, LoginState::Versions, &RuvLogin::OnVersions},
        {0x01, 0x07, LoginState::Rates, LoginState::Rates, &RuvLogin::OnRates},
        {0x13, 0x06, LoginState::List, LoginState::List, &RuvLogin::OnListPart},
        {0x13, 0x0F, LoginState::List, LoginState::List, &RuvLogin::OnListPart},
        {0x01, 0x0F, LoginState::List, LoginState::Established, &RuvLogin::OnOwnInfo},
        {0x01, 0x0B, LoginState::Families, LoginState::Established, &RuvLogin::OnPause},
    };
    // The ranges rely on the order of LoginState's values: a state is in range when it lies
    // between first and last.
    for (const auto& route : kRoutes) {
        if (route.family == header.family && route.subtype == header.subtype && state >= route.first &&
            state <= route.last) {
            (this->*route.handler)(frame, size);
            return;
        }
    }
}

void RuvLogin::OnKey(Bytes frame, size_t size) {
    CSnacAuthKeyReply key;
    if (key.Unpack(frame, size) == 0)
        return;
    const CRuvSettings& settings = owner.LoginSettings();
    // The next frame taken is the login reply, since the state moves to Reply.
    sink.Send(CMd5LoginPacket(sink.NextSequence(), 0, settings.login, key.key, settings.passwordDigest));
    state = LoginState::Reply;
}

// reply is a member: it keeps the session host, port and cookie until OnHello on the session
// connection uses them.
void RuvLogin::OnLoginReply(Bytes frame, size_t size) {
    if (reply.Unpack(frame, size) == 0)
        return;
    // A nonzero error ends the connection with that error's string, and the retry flag is set only
    // for codes Retries accepts.
    if (reply.errorCode != 0) {
        const uint16_t code = reply.errorCode;
        Stop();
        owner.EndConnection(LoginErrorStringId(code), Retries(code));
        return;
    }
    if (!reply.HasSession()) {
        // Accepted, but with nowhere to go: a failure, not a silent stall.
        Stop();
        owner.EndConnection(RuvStrUnknownError, false);
        return;
    }
    // The state is set before OpenSession so that the new connection's hello is taken as the
    // session's. If no session can be opened, the connection ends with string id 0 and a retry.
    state = LoginState::SessionHello;
    if (!owner.OpenSession(reply.host, reply.port)) {
        Stop();
        owner.EndConnection(0, true);
    }
}

// The families offered are not inspected: any reply that unpacks is answered with the versions.
void RuvLogin::OnFamilies(Bytes frame, size_t size) {
    CSnacServerFamilies families;
    if (families.Unpack(frame, size) == 0)
        return;
    sink.Send(CFamilyVersionsPacket(sink.NextSequence(), 0x17, RuvFamilyVersions()));
    state = LoginState::Versions;
}

void RuvLogin::OnVersions(Bytes frame, size_t size) {
    CSnacServiceVersions versions;
    if (versions.Unpack(frame, size) == 0)
        return;
    sink.Send(CRateRequestPacket(sink.NextSequence(), 6));
    state = LoginState::Rates;
}

void RuvLogin::OnRates(Bytes frame, size_t size) {
    CSnacRateInfo rates;
    if (rates.Unpack(frame, size) == 0)
        return;
    // Every rate class's group id is acknowledged, in the order the server listed them.
    std::vector<uint16_t> groups;
    for (const TRateClass& rate : rates.classes)
        groups.push_back(rate.groupId);
    sink.Send(CRateAckPacket(sink.NextSequence(), std::move(groups)));
    // The requests that open each service once the rates are known, in
    // order; two carry one TLV (type 0: none).
    static constexpr struct {
        uint16_t family;
        uint16_t subtype;
        uint32_t requestId;
        uint16_t tlvType;
        uint16_t tlvValue;
    } kServiceRequests[] = {
        {0x01, 0x0E, 0x0E, 0, 0},       // own information
        {0x13, 0x02, 2, 0x000B, 0x000F},  // list rights
        {0x13, 0x04, 0x10004, 0, 0},    // the list itself
        {0x02, 0x02, 2, 0, 0},          // location rights
        {0x03, 0x02, 2, 0x0005, 0x0003},  // buddy rights
        {0x04, 0x04, 4, 0, 0},          // messaging parameters
        {0x09, 0x02, 2, 0, 0},          // privacy rights
    };
    // A request carries its TLV only when the type is nonzero; buddy rights, for instance, carries
    // type 0x0005 with value 0x0003.
    for (const auto& request : kServiceRequests)
        SendSnac(request.family, request.subtype, request.requestId,
                 request.tlvType != 0 ? Tlv16Payload(request.tlvType, request.tlvValue) : std::string());
    // In List, the list's parts are awaited, and own information and a pause are taken from here
    // on.
    state = LoginState::List;
}

// Both subtypes 0x06 and 0x0F can end the wait for the list, and a 0x06 part with flag bit 0 is
// followed by more. So only the last part activates.
void RuvLogin::OnListPart(Bytes frame, size_t size) {
    CSnacPacket header;
    if (header.Unpack(frame, size) == 0)
        return;
    // A list in several parts marks every part but the last with flag bit 0.
    if (header.subtype == 0x06 && (header.flags & 0x0001) != 0)
        return;
    Activate();
}

// Capabilities, messaging parameters and the wanted online status go out before client ready. The
// owner learns of the session after that, and three further SNACs follow.
void RuvLogin::Activate() {
    state = LoginState::Established;
    ownStatus.SendCapabilities();
    sink.Send(CIcbmParamsPacket(sink.NextSequence(), 2, {0, 0x070B, 8000, 999, 999, 0}));
    ownStatus.SetOnlineStatus(ownStatus.Wanted(), true);
    sink.Send(CClientReadyPacket(sink.NextSequence(), 2));
    owner.SessionActivated();
    SendSnac(0x13, 0x07, 7);
    // These last two carry random request ids, and no reply is matched to them here.
    SendSnac(0x01, 0x11, sink.RandomRequestId(), OscarWriter().U32(0).Take());
    SendSnac(0x04, 0x10, sink.RandomRequestId());
}

// The owner's status is updated only when the report carries a status word.
void RuvLogin::OnOwnInfo(Bytes frame, size_t size) {
    CSnacOwnInfo info;
    if (info.Unpack(frame, size) == 0)
        return;
    if (std::optional<uint16_t> word = info.StatusWord())
        owner.OwnStatusReported(RuvStatus::FromWord(*word));
}

// A pause from the server ends the connection with a retry.
void RuvLogin::OnPause(Bytes, size_t) {
    Stop();
    owner.EndConnection(RuvStrServerPause, true);
}

void RuvLogin::OnClose(Bytes frame, size_t size) {
    CRuvClosePacket close;
    if (close.Unpack(frame, size) == 0)
        return;
    // An error code takes precedence over a reason code. Errors retry only for codes Retries
    // accepts, and a reason never does.
    if (close.ErrorCode() != 0) {
        const uint16_t code = close.ErrorCode();
        Stop();
        owner.EndConnection(close.ErrorStringId(), Retries(code));
    } else if (close.ReasonCode() != 0) {
        Stop();
        owner.EndConnection(close.ReasonStringId(), false);
    }
    // Neither: the login server's regular goodbye after its reply.
}
