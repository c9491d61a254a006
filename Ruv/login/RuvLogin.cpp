/*
 * Moves the login through its states. Each handler first checks that the current state is the one
 * waiting for its frame, and that the frame parses. It then sends the next request and advances
 * the state, so the steps can only happen in the header's order. Every failure path calls Stop
 * before EndConnection, so later frames find the state Idle. OnClose alone reads its frame
 * whatever the state.
 */
#include "RuvLogin.h"

#include "RuvPackets.h"
#include "RuvStatuses.h"
#include "RuvStrings.h"

namespace {


// The rate-limit codes: the server asks to come back later.
bool Retries(uint16_t code) { return code == 0x18 || code == 0x1D; }

// The payload of a single TLV holding one 16-bit value, as two of the service requests need.
std::string Tlv16Payload(uint16_t type, uint16_t value) { return OscarWriter().Tlv16(type, value).Take(); }

}  // namespace

// Idle lies below every range the handlers test, so after this every handler except OnClose drops
// what arrives.
void RuvLogin::Stop() {
    state = LoginState::Idle;
    reply.ClearSession();
}

// Each packet takes the sink's next sequence number at the moment it is built, so packets go out
// numbered in the order these calls are made.
void RuvLogin::SendSnac(uint16_t family, uint16_t subtype, uint32_t requestId, std::string payload) {
    sink.Send(CPlainSnacPacket(sink.NextSequence(), family, subtype, requestId, std::move(payload)));
}

void RuvLogin::OnHello(const RuvFrame& frame) {
    if (!IsServerHello(frame) || (state != LoginState::LoginHello && state != LoginState::SessionHello))
        return;
    // Each connection numbers its packets afresh, so the restart comes before the first packet
    // sent on it.
    sink.RestartSequence();
    if (state == LoginState::LoginHello) {
        sink.Send(CLoginHelloPacket(sink.NextSequence()));
        sink.Send(CKeyRequestPacket(sink.NextSequence(), 0, owner.LoginSettings().login));
        state = LoginState::Key;
    } else {
        // The cookie from the login reply is only needed once: it is sent, then the session part
        // of the reply is cleared.
        sink.Send(CFlapCookiePacket(sink.NextSequence(), reply.cookie));
        reply.ClearSession();
        state = LoginState::Families;
    }
}

void RuvLogin::OnKey(const RuvFrame& frame) {
    CSnacAuthKeyReply key;
    // A Read result of 0 means the frame did not parse; the state stays at Key and a later key
    // reply can still be taken.
    if (!In(LoginState::Key, LoginState::Key) || key.Read(frame) == 0)
        return;
    const CRuvSettings& settings = owner.LoginSettings();
    sink.Send(CMd5LoginPacket(sink.NextSequence(), 0, settings.login, key.key, settings.passwordDigest));
    state = LoginState::Reply;
}

void RuvLogin::OnLoginReply(const RuvFrame& frame) {
    if (!In(LoginState::Reply, LoginState::Reply) || reply.Read(frame) == 0)
        return;
    if (reply.errorCode != 0) {
        const uint16_t code = reply.errorCode;
        Stop();
        // The server's error picks the text; only the rate-limit codes ask for a retry.
        owner.EndConnection(LoginErrorStringId(code), Retries(code));
        return;
    }
    if (!reply.HasSession()) {
        // Accepted, but with nowhere to go: a failure, not a silent stall.
        Stop();
        owner.EndConnection(RuvStrUnknownError, false);
        return;
    }
    // The state moves before the session connection starts, so the greeting on that connection
    // finds SessionHello and OnHello takes it.
    state = LoginState::SessionHello;
    if (!owner.OpenSession(reply.host, reply.port)) {
        Stop();
        // No text is shown, and the account tries again after its delay.
        owner.EndConnection(0, true);
    }
}

void RuvLogin::OnFamilies(const RuvFrame& frame) {
    CSnacServerFamilies families;
    if (!In(LoginState::Families, LoginState::Families) || families.Read(frame) == 0)
        return;
    sink.Send(CFamilyVersionsPacket(sink.NextSequence(), 0x17, RuvFamilyVersions()));
    state = LoginState::Versions;
}

void RuvLogin::OnVersions(const RuvFrame& frame) {
    CSnacServiceVersions versions;
    if (!In(LoginState::Versions, LoginState::Versions) || versions.Read(frame) == 0)
        return;
    sink.Send(CRateRequestPacket(sink.NextSequence(), 6));
    state = LoginState::Rates;
}

void RuvLogin::OnRates(const RuvFrame& frame) {
    CSnacRateInfo rates;
    if (!In(LoginState::Rates, LoginState::Rates) || rates.Read(frame) == 0)
        return;
    std::vector<uint16_t> groups;
    // One acknowledged group per rate class, in the order the server listed them.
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
        {RuvFamily::Service, 0x0E, 0x0E, 0, 0},         // own information
        {RuvFamily::List, 0x02, 2, 0x000B, 0x000F},     // list rights
        {RuvFamily::List, 0x04, 0x10004, 0, 0},         // the list itself
        {RuvFamily::Location, 0x02, 2, 0, 0},           // location rights
        {RuvFamily::Buddy, 0x02, 2, 0x0005, 0x0003},    // buddy rights
        {RuvFamily::Messaging, 0x04, 4, 0, 0},          // messaging parameters
        {RuvFamily::Privacy, 0x02, 2, 0, 0},            // privacy rights
    };
    // Each request goes out as a SNAC with its own request id, with a TLV payload only where
    // tlvType is non-zero.
    for (const auto& request : kServiceRequests)
        SendSnac(request.family, request.subtype, request.requestId,
                 request.tlvType != 0 ? Tlv16Payload(request.tlvType, request.tlvValue) : std::string());
    state = LoginState::List;
}

void RuvLogin::OnListPart(const RuvFrame& frame) {
    if (!In(LoginState::List, LoginState::List))
        return;
    // A list in several parts marks every part but the last with flag bit 0.
    if (frame.snac == RuvSnac::ListReply && (frame.flags & 0x0001) != 0)
        return;
    Activate();
}

void RuvLogin::Activate() {
    // The state changes first, so own information and pauses are taken from here on.
    state = LoginState::Established;
    ownStatus.SendCapabilities();
    sink.Send(CIcbmParamsPacket(sink.NextSequence(), 2, {0, 0x070B, 8000, 999, 999, 0}));
    // The wanted online status is set before the client-ready packet goes out.
    ownStatus.SetOnlineStatus(ownStatus.Wanted(), true);
    sink.Send(CClientReadyPacket(sink.NextSequence(), 2));
    owner.SessionActivated();
    SendSnac(RuvFamily::List, 0x07, 7);
    SendSnac(RuvFamily::Service, 0x11, sink.RandomRequestId(), OscarWriter().U32(0).Take());
    SendSnac(RuvFamily::Messaging, 0x10, sink.RandomRequestId());
}

void RuvLogin::OnOwnInfo(const RuvFrame& frame) {
    CSnacOwnInfo info;
    // Own information is taken from the list wait through the running session.
    if (!In(LoginState::List, LoginState::Established) || info.Read(frame) == 0)
        return;
    if (std::optional<uint16_t> word = info.StatusWord())
        owner.OwnStatusReported(RuvStatus::FromWord(*word));
}

void RuvLogin::OnPause(const RuvFrame&) {
    // A pause ends the connection from the cookie step onward, with a retry.
    if (!In(LoginState::Families, LoginState::Established))
        return;
    Stop();
    owner.EndConnection(RuvStrServerPause, true);
}

void RuvLogin::OnClose(const RuvFrame& frame) {
    CRuvClosePacket close;
    // No state check: close frames end the login connection and the session connection alike.
    if (close.Read(frame) == 0)
        return;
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
