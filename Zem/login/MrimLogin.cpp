/*
 * Drives an MRIM sign-on as a state machine: redirect, connect, greeting, credentials,
 * established, with any failure returning to idle. Each handler acts only in the state it expects
 * and ignores the event otherwise, so replies arriving out of order or twice do nothing. The owner
 * supplies the login name, password and status and receives each outcome, while the sink sends the
 * hello and login packets. A ping period from the hello acknowledgement or from later connection
 * parameters starts the owner's keep-alive.
 */
#include "MrimLogin.h"

#include "CYolSystemInfo.h"
#include "ZemStatuses.h"

#include <string>

namespace {

// Converts text to Windows-1251 bytes through To1251Bytes.
std::string AnsiText(const CYolString& text) { return To1251Bytes(text); }

std::string OsName() { return AnsiText(CYolString(CYolSystemInfo::OSName())); }

}  // namespace

std::string MrimLogin::UserAgent() {
    return "client=\"Yol Mobile " + OsName() + "\" version=\"2.0\" build=\"" +
           std::to_string(CYolSystemInfo::YolVersion()) + "\"";
}

std::string MrimLogin::ClientDescription() {
    return "Yol Mobile " + OsName() + " (build " + std::to_string(CYolSystemInfo::YolVersion()) + ");";
}

std::string MrimLogin::LoginBody() const {
    CYolString uri;
    // StatusToWire answers the wire status and fills `uri` with the status URI sent after it.
    const uint32_t wire = StatusToWire(owner.LoginStatus(), uri);
    return MrimBodyWriter()
        .LpsUtf8(owner.LoginName())
        .LpsUtf8(owner.LoginPassword())
        .UL(wire)
        .LpsUtf8(uri)
        .LPS({})
        .LPS({})
        .UL(ZemStatus::kFeatures)
        .LPS(UserAgent())
        .LPS("ru")
        .LPS(ClientDescription())
        .Take();
}

void MrimLogin::OnRedirect(bool valid, const CYolString& host, unsigned int port) {
    if (state != LoginState::Redirect)
        return;
    if (!valid) {
        state = LoginState::Idle;
        owner.RedirectFailed(false);
        return;
    }
    state = LoginState::Connecting;
    // A failed session opening is told to the owner with true, an invalid redirect with false.
    if (!owner.OpenSession(host, port)) {
        state = LoginState::Idle;
        owner.RedirectFailed(true);
    }
}

void MrimLogin::OnConnected() {
    if (state != LoginState::Connecting)
        return;
    state = LoginState::Greeting;
    sink.SendPacket(MrimPacketType::Hello, {});
}

void MrimLogin::OnHelloAck(const MrimHelloAckView& view) {
    if (state != LoginState::Greeting)
        return;
    // A period of 0 leaves the keep-alive as it was.
    if (view.pingPeriod != 0) {
        pingPeriod = view.pingPeriod;
        owner.StartKeepAlive(view.pingPeriod);
    }
    state = LoginState::Credentials;
    // The status sent is kept so that LoginAccepted reports it, even if the owner's status changes
    // while the login waits for its answer.
    sentStatus = owner.LoginStatus();
    sink.SendPacket(MrimPacketType::Login, LoginBody());
}

void MrimLogin::OnLoginAck() {
    if (state != LoginState::Credentials)
        return;
    state = LoginState::Established;
    owner.LoginAccepted(sentStatus);
}

void MrimLogin::OnLoginReject(const MrimLoginRejectView& view) {
    if (state != LoginState::Credentials)
        return;
    state = LoginState::Idle;
    owner.LoginRefused(view.reason);
}

void MrimLogin::OnLogout(const MrimLogoutView& view) {
    if (state != LoginState::Established)
        return;
    state = LoginState::Idle;
    owner.LoggedOut(view.otherComputer);
}

void MrimLogin::OnConnectionParams(const MrimConnectionParamsView& view) {
    if (state != LoginState::Established || view.pingPeriod == 0)
        return;
    pingPeriod = view.pingPeriod;
    owner.StartKeepAlive(view.pingPeriod);
}
