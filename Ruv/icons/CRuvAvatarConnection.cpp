/*
 * Runs the icon link's life. Connect opens the socket to the address SetAddress parsed. OnFrame
 * answers the server's hello with the cookie, answers the server families with the versions, and
 * answers the versions with a rate request. OnRates then acknowledges the rates, sends
 * client-ready, marks the link ready and starts draining the queue. Icons are asked for one at a
 * time, and every reply or error lets the next go. A reply counts only if its hash is among the
 * asked hashes and equals the MD5 of its bytes. Close keeps the queue, and Forget also empties the
 * queue and the asked hashes.
 */
#include "CRuvAvatarConnection.h"

#include "CMD5.h"
#include "PluginRoutes.h"
#include "RuvFrame.h"
#include "RuvIconPackets.h"
#include "RuvPackets.h"
#include "RuvRecords.h"
#include "RuvText.h"

#include <algorithm>
#include <charconv>

namespace {

// The service family and the icon family, each with its version, and the
// tool they are used with.
constexpr uint16_t kTool = 0x0010;
constexpr uint16_t kToolVersion = 0x066A;

std::string ClientReadyPayload() {
    OscarWriter out;
    // Each entry is family, version, tool, tool version: service family at version 3 and icon
    // family at version 1, the same versions OnFrame announces.
    out.U16(RuvFamily::Service).U16(3).U16(kTool).U16(kToolVersion);
    out.U16(RuvFamily::Icons).U16(1).U16(kTool).U16(kToolVersion);
    return out.Take();
}

}  // namespace

void CRuvAvatarConnection::SetAddress(std::string_view address) {
    // Without a colon, find gives npos and substr(0, npos) takes the whole text as the host.
    const size_t colon = address.find(':');
    host = CYolString::FromUtf8(address.substr(0, colon));
    if (colon == std::string_view::npos) {
        port = kDefaultPort;
        return;
    }
    const std::string_view digits = address.substr(colon + 1);
    unsigned int value = 0;
    // Every character must be a digit of the number. "5190x" and an empty port fail the end check,
    // and "70000" fails the range, so each leaves port 0.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    port = error == std::errc() && end == digits.data() + digits.size() && value >= 1 && value <= 65535 ? value : 0;
}

int CRuvAvatarConnection::Connect() {
    // Closing first drops any old socket and reports lost readiness before the new open.
    Close();
    // A new connection answers only what it is asked.
    asked.clear();
    // -5 is answered here without trying to open anything.
    if (host.IsEmpty() || port == 0)
        return -5;
    return connection.Open(clientId, host, port);
}

void CRuvAvatarConnection::Close() {
    connection.Drop();
    Lost();
}

void CRuvAvatarConnection::Forget() {
    Close();
    queue.clear();
    asked.clear();
}

void CRuvAvatarConnection::Lost() {
    // Only a change from ready to not ready reaches the owner, so repeated closes report it once.
    if (!ready)
        return;
    ready = false;
    owner.IconLinkReady(false);
}

bool CRuvAvatarConnection::Send(const CFlapPacket& packet) {
    const std::string bytes = packet.Serialize();
    // A packet that serialises to nothing counts as not sent.
    return !bytes.empty() && connection.Send(bytes);
}

void CRuvAvatarConnection::AddRequest(std::string hash, const CYolString& screenName) {
    if (hash.empty() || screenName.IsEmpty())
        return;
    // The same hash for another user is queued separately. A hash already asked and no longer
    // queued can be queued again.
    for (const Request& queued : queue)
        if (queued.hash == hash && RuvText::SameName(queued.screenName, screenName))
            return;
    // When the queue is full, a new request is dropped without notice.
    if (queue.size() >= kMaxQueued)
        return;
    queue.push_back({std::move(hash), screenName});
    if (ready)
        SendNextRequest();
}

void CRuvAvatarConnection::SendNextRequest() {
    if (queue.empty())
        return;
    // The request leaves the queue and joins asked before the send, whatever Send answers.
    const Request request = std::move(queue.front());
    queue.pop_front();
    // The oldest asked hash is pushed out at the cap, and a late reply for it is then ignored.
    if (asked.size() >= kMaxQueued)
        asked.pop_front();
    asked.push_back(request.hash);
    Send(CIconRequestPacket(Next(), request.screenName, request.hash));
}

void CRuvAvatarConnection::OnIconReply(const RuvFrame& frame) {
    CSnacIconReply reply;
    if (reply.Read(frame) == 0)
        return;
    const auto question = std::find(asked.begin(), asked.end(), reply.hash);
    if (question == asked.end())
        return;
    unsigned char digest[CMD5::DigestLength];
    // The digest is compared as raw bytes with the reply's hash, not as hex text.
    CMD5::Hash(reply.icon.data(), static_cast<unsigned int>(reply.icon.size()), digest);
    if (reply.hash != std::string_view(reinterpret_cast<const char*>(digest), sizeof digest))
        return;
    // The hash leaves asked only after the check passes, so a reply with wrong bytes leaves it
    // waiting.
    asked.erase(question);
    owner.IconReceived(reply.screenName, reply.hash, reply.icon);
}

bool CRuvAvatarConnection::SendKeepAlive() { return ready && Send(CFlapPacket(5, Next())); }

// Even a successful connect calls Lost, because the new socket has not signed on yet; a failed one
// is also dropped.
bool CRuvAvatarConnection::OnSocketConnected(Sockets::CYolSocket* socket, int code) {
    if (connection.Owns(socket)) {
        Lost();
        if (code != 0)
            connection.Drop();
        return true;
    }
    return false;
}

bool CRuvAvatarConnection::OnSocketData(Sockets::CYolSocket* socket, int byteCount) {
    if (!connection.Owns(socket))
        return false;
    // A read that failed or a frame without its marker: the link is of no
    // more use until a new redirect.
    if (connection.OnData(byteCount) != RuvConnection::ReadResult::Ok)
        Close();
    return true;
}

bool CRuvAvatarConnection::OnSocketClosed(Sockets::CYolSocket* socket) {
    // A socket dropped earlier is answered as the link's own even though it is no longer current.
    if (connection.ReleaseDropped(socket))
        return true;
    if (!connection.Owns(socket))
        return false;
    connection.Drop();
    Lost();
    return true;
}

void CRuvAvatarConnection::OnFrame(std::string_view bytes) {
    const std::optional<RuvFrame> frame = RuvFrame::Parse(bytes);
    if (!frame)
        return;
    if (IsServerHello(*frame)) {
        // The sign-on frame carries 256.
        sequence = 255;
        Send(CFlapCookiePacket(Next(), cookie));
        return;
    }
    if (!frame->isSnac)
        return;
    // The link's short sign-on ends with its rates; the icon answers may
    // come at any time.
    using Route = PluginRoute<CRuvAvatarConnection, RuvSnacId, RuvFrame>;
    static constexpr Route kRoutes[] = {
        {RuvSnac::ServerFamilies, RoutePhase::Any,
         [](CRuvAvatarConnection& link, const RuvFrame&) {
             link.Send(CFamilyVersionsPacket(link.Next(), 0x17, {{RuvFamily::Service, 3}, {RuvFamily::Icons, 1}}));
         }},
        {RuvSnac::ServerVersions, RoutePhase::Any,
         [](CRuvAvatarConnection& link, const RuvFrame&) { link.Send(CRateRequestPacket(link.Next(), 6)); }},
        {RuvSnac::RateInfo, RoutePhase::Login, [](CRuvAvatarConnection& link, const RuvFrame&) { link.OnRates(); }},
        {RuvSnac::IconReply, RoutePhase::Any,
         [](CRuvAvatarConnection& link, const RuvFrame& reply) {
             link.OnIconReply(reply);
             // Each answer lets the next queued icon go, so the queue
             // drains even when no new request comes.
             link.SendNextRequest();
         }},
        // The service could not give that icon: on to the next.
        {RuvSnac::IconError, RoutePhase::Any,
         [](CRuvAvatarConnection& link, const RuvFrame&) { link.SendNextRequest(); }},
    };
    // ready is the phase RouteFrame gets, and the rates route is marked Login.
    RouteFrame(kRoutes, ready, frame->snac, *this, *frame);
}

void CRuvAvatarConnection::OnRates() {
    Send(CRateAckPacket(Next(), {1, 2, 3, 4, 5}));
    Send(CPlainSnacPacket(Next(), RuvFamily::Service, 0x02, 0x02, ClientReadyPayload()));
    // ready is set after the acknowledgement and client-ready frames. The queue drains from the
    // owner's notice onward, and AddRequest sends at once from then on.
    ready = true;
    owner.IconLinkReady(true);
    SendNextRequest();
}
