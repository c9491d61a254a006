/*
 * Builds the requests of HTTP CONNECT, SOCKS4 and SOCKS5 proxy handshakes and judges the proxy's
 * replies, doing no I/O itself. SetSend queues bytes, and the caller sends them and calls Sent,
 * which switches to receiving the reply length given with them. Feed passes received bytes to Take
 * until that many have arrived, and then OnReply decides. OnReply may raise expected to read more
 * of the same reply, queue the next request, Succeed, or Fail, which drops unsent bytes. No byte
 * past the reply is consumed, so tunnel data stays with the caller.
 */
#include "ProxyHandshake.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace Sockets {

namespace {

// Big-endian, low 16 bits only: 1080 goes out as 04 38.
void PutPort(std::vector<uint8_t>& out, unsigned port) {
    out.push_back(static_cast<uint8_t>(port >> 8));
    out.push_back(static_cast<uint8_t>(port));
}

// Most significant byte first: 0x7F000001 goes out as 7F 00 00 01.
void PutAddress(std::vector<uint8_t>& out, uint32_t address) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(address >> shift));
}

// A host that would end the request line or add a header of its own.
bool IsSafeHost(const std::string& host) {
    if (host.empty())
        return false;
    // Rejects space, every control byte and DEL; bytes above 0x7F pass.
    return std::none_of(host.begin(), host.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

}  // namespace

// --- common ------------------------------------------------------------

void CProxyHandshake::Sent() {
    // Does nothing outside Send, so a repeat call or a call after Fail changes nothing. Each
    // exchange starts with an empty reply.
    if (state != State::Send)
        return;
    pending.clear();
    reply.clear();
    expected = replyBytes;
    state = State::Receive;
}

size_t CProxyHandshake::Wanted() const {
    if (state != State::Receive)
        return 0;
    // While receiving, at least one byte is asked for even when Room gives 0.
    return std::max<size_t>(Room(), 1);
}

// Returns the bytes used. Example: a SOCKS4 refusal fed 8 bytes uses 2, because Fail ends the
// loop.
size_t CProxyHandshake::Feed(const uint8_t* data, size_t length) {
    size_t used = 0;
    while (state == State::Receive && used < length) {
        size_t n = Take(data + used, length - used);
        if (n == 0)
            break;
        used += n;
    }
    return used;
}

size_t CProxyHandshake::Take(const uint8_t* data, size_t length) {
    // Takes no more than the reply still lacks, so OnReply runs exactly when expected is reached.
    // A raised expected is filled by the next pass of the loop in Feed.
    size_t n = std::min(length, expected - reply.size());
    reply.insert(reply.end(), data, data + n);
    if (reply.size() == expected)
        OnReply();
    return n;
}

void CProxyHandshake::IoFailed(int code) {
    // Does nothing once the handshake is finished. Otherwise the failure text depends on the
    // handshake type and, for SOCKS5, on its step.
    if (!Finished())
        Fail(IoFailureText(), code);
}

void CProxyHandshake::PeerClosed() {
    // The proxy hung up inside the handshake: the step fails like an I/O
    // failure, with no socket error to report.
    IoFailed(-1);
}

// replyStart is how many reply bytes Sent will wait for before OnReply.
void CProxyHandshake::SetSend(std::vector<uint8_t> bytes, size_t replyStart) {
    pending = std::move(bytes);
    replyBytes = replyStart;
    state = State::Send;
}

void CProxyHandshake::Fail(std::string text, int code) {
    failureText = std::move(text);
    failureCode = code;
    // Unsent bytes are dropped so nothing more goes to the proxy.
    pending.clear();
    state = State::Failed;
}

// --- HTTP CONNECT --------------------------------------------------------

CHttpConnectHandshake::CHttpConnectHandshake(const std::string& host, unsigned port,
                                             const std::string& authorization)
    : withLogin(!authorization.empty()) {
    // A bad host or port fails at construction, leaving nothing to send.
    if (!IsSafeHost(host) || port > 0xFFFF) {
        Fail(ProxyText::InitFailed, -1);
        return;
    }
    // An IPv6 literal needs brackets, or its colons would run into the port.
    bool v6 = host.find(':') != std::string::npos && host.front() != '[';
    // Example: host "example.com" and port 443 give "CONNECT example.com:443 HTTP/1.0". A host
    // already bracketed, such as "[::1]", is kept as it is.
    std::string text = "CONNECT " + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) +
                       " HTTP/1.0\r\nConnection: Keep-Alive\r\nUser-agent: Mozilla/4.0\r\n";
    if (!authorization.empty())
        text += "Proxy-Authorization: basic " + authorization + "\r\n";
    text += "\r\n";
    // MaxHeaderBytes is a cap here, not a fixed length: the blank line ends the reply.
    SetSend(std::vector<uint8_t>(text.begin(), text.end()), MaxHeaderBytes);
}

std::string CHttpConnectHandshake::IoFailureText() const { return ProxyText::InitFailed; }

size_t CHttpConnectHandshake::Take(const uint8_t* data, size_t length) {
    // A fresh reply restarts line tracking.
    if (reply.empty())
        lineStart = 0;
    size_t used = 0;
    while (used < length && GetState() == State::Receive) {
        // Bytes are taken one at a time, so reading stops right after the LF of the blank line.
        uint8_t byte = data[used++];
        reply.push_back(byte);
        if (byte == '\n') {
            size_t begin = lineStart;
            lineStart = reply.size();
            if (!OnLine(begin, reply.size() - 1))
                break;
        }
        // A header that reaches MaxHeaderBytes without ending fails the handshake.
        if (GetState() == State::Receive && reply.size() >= MaxHeaderBytes)
            Fail(ProxyText::InitFailed, -1);
    }
    return used;
}

// One header line [begin, end) without its LF. False once the reply is
// decided.
bool CHttpConnectHandshake::OnLine(size_t begin, size_t end) {
    // A CR before the LF is dropped, so both CRLF and bare LF endings work.
    if (end > begin && reply[end - 1] == '\r')
        --end;
    std::string line(reply.begin() + static_cast<std::ptrdiff_t>(begin), reply.begin() + static_cast<std::ptrdiff_t>(end));
    // After the status line, header lines are skipped, and the first empty line ends the reply
    // with success.
    if (begin != 0) {
        if (!line.empty())
            return true;
        Succeed();
        return false;
    }
    // Status line: "HTTP/x.y" SP three digits (SP reason)
    size_t space = line.find(' ');
    // Trace "HTTP/1.0 200 OK": space is at 8, characters 9 to 11 are "200" and character 12 is a
    // space, so the line is well formed. "HTTP/1.0 20" is too short and fails.
    bool wellFormed = line.compare(0, 5, "HTTP/") == 0 && space != std::string::npos &&
                      line.size() >= space + 4 && (line.size() == space + 4 || line[space + 4] == ' ');
    for (size_t i = space + 1; wellFormed && i < space + 4; ++i)
        wellFormed = line[i] >= '0' && line[i] <= '9';
    // A status below 100 is no status; as a code it would even read as
    // success.
    if (!wellFormed || line[space + 1] == '0') {
        Fail(ProxyText::InitFailed, -1);
        return false;
    }
    // Exactly three digits were checked, so stoi gets a plain number from 100 to 999.
    status = std::stoi(line.substr(space + 1, 3));
    if (status / 100 != 2) {
        std::string text = ProxyText::HttpError + std::to_string(status);
        // 401 and 407 add a hint that depends on whether credentials were sent. The status is the
        // failure code.
        if (status == 401 || status == 407)
            text += withLogin ? ProxyText::HttpLoginRefused : ProxyText::HttpLoginWanted;
        Fail(std::move(text), status);
        return false;
    }
    return true;
}

// --- SOCKS4 ----------------------------------------------------------------

CSocks4Handshake::CSocks4Handshake(uint32_t address, unsigned port, bool withUserId, const std::string& userId) {
    // The request is version 4, command 1, port, address, an optional user id, then NUL. Only the
    // reply's first two bytes are awaited at first.
    std::vector<uint8_t> request{0x04, 0x01};
    PutPort(request, port);
    PutAddress(request, address);
    if (withUserId)
        request.insert(request.end(), userId.begin(), userId.end());
    request.push_back(0x00);
    SetSend(std::move(request), 2);
}

std::string CSocks4Handshake::IoFailureText() const { return ProxyText::InitFailed; }

void CSocks4Handshake::OnReply() {
    // The verdict is the second byte; a refusal needs no more of the reply.
    if (reply[1] != 0x5A) {
        Fail(ProxyText::Socks4Error, -1);
        return;
    }
    // At two bytes, expected rises to ReplyBytes. When the whole reply is in, the second pass
    // succeeds.
    if (expected < ReplyBytes)
        expected = ReplyBytes;
    else
        Succeed();
}

// --- SOCKS5 ----------------------------------------------------------------

CSocks5Handshake::CSocks5Handshake(const std::string& host, unsigned port, bool withAuth, const std::string& login,
                                   const std::string& password)
    : withAuth(withAuth), login(login), password(password), port(port) {
    // Brackets are stripped only for the literal checks; a host that is no literal is sent as a
    // name, as given.
    const std::string bare =
        host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    in_addr v4{};
    in6_addr v6{};
    // The destination is type 1 with four bytes, type 4 with sixteen, or type 3 with a length byte
    // and the name. A name over 255 bytes fits none of these and fails below.
    if (::inet_pton(AF_INET, bare.c_str(), &v4) == 1) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v4);
        destination = {0x01};
        destination.insert(destination.end(), bytes, bytes + sizeof v4);
    } else if (::inet_pton(AF_INET6, bare.c_str(), &v6) == 1) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v6);
        destination = {0x04};
        destination.insert(destination.end(), bytes, bytes + sizeof v6);
    } else if (!host.empty() && host.size() <= 255 && port <= 0xFFFF) {
        destination = {0x03, static_cast<uint8_t>(host.size())};
        destination.insert(destination.end(), host.begin(), host.end());
    }
    if (destination.empty() || port > 0xFFFF) {
        Fail(ProxyText::InitFailed, -1);
        return;
    }
    // The greeting offers one method: 0x02 when credentials are to be used, else 0x00. The reply
    // is the version and the chosen method.
    SetSend({0x05, 0x01, static_cast<uint8_t>(withAuth ? 0x02 : 0x00)}, 2);
}

std::string CSocks5Handshake::IoFailureText() const {
    // The text for an I/O failure names the step that was under way.
    switch (step) {
    case Step::Method:
        return ProxyText::InitFailed;
    case Step::Auth:
        return ProxyText::Socks5Auth;
    case Step::Connect:
        break;
    }
    return ProxyText::Socks5Connect;
}

void CSocks5Handshake::OnReply() {
    switch (step) {
    case Step::Method:
        OnMethod();
        break;
    case Step::Auth:
        OnAuth();
        break;
    case Step::Connect:
        OnConnectReply();
        break;
    }
}

void CSocks5Handshake::OnMethod() {
    if (reply[0] != 0x05) {
        Fail(ProxyText::InitFailed, -1);
        return;
    }
    // Method 0 needs no login, so the connect request goes out even when credentials were offered.
    if (reply[1] == 0x00) {
        SendConnect();
        return;
    }
    // Offered no login, a proxy that takes none of what we offered wants
    // one.
    if (!withAuth && (reply[1] == 0x02 || reply[1] == 0xFF)) {
        Fail(ProxyText::Socks5LoginWanted, -1);
        return;
    }
    if (reply[1] != 0x02 || !withAuth) {
        Fail(ProxyText::Socks5AuthType, -1);
        return;
    }
    // Each length travels in one byte.
    if (login.size() > 255 || password.size() > 255) {
        Fail(ProxyText::Socks5LoginTooLong, -1);
        return;
    }
    // Example: login "bob" and password "pw" send 01 03 'b' 'o' 'b' 02 'p' 'w'.
    std::vector<uint8_t> request{0x01, static_cast<uint8_t>(login.size())};
    request.insert(request.end(), login.begin(), login.end());
    request.push_back(static_cast<uint8_t>(password.size()));
    request.insert(request.end(), password.begin(), password.end());
    step = Step::Auth;
    SetSend(std::move(request), 2);
}

void CSocks5Handshake::OnAuth() {
    // A zero status in the second byte is the only success.
    if (reply[0] != 0x01 || reply[1] != 0x00) {
        Fail(ProxyText::Socks5Auth, -1);
        return;
    }
    SendConnect();
}

void CSocks5Handshake::SendConnect() {
    // The request is version 5, command 1, reserved 0, then the destination and the port; port 443
    // ends it with 01 BB.
    std::vector<uint8_t> request{0x05, 0x01, 0x00};
    request.insert(request.end(), destination.begin(), destination.end());
    PutPort(request, port);
    step = Step::Connect;
    SetSend(std::move(request), 2);
}

// The reply is VER REP RSV ATYP, the bound address by its type, the port: it
// is read in stages so that not one byte past it is taken.
void CSocks5Handshake::OnConnectReply() {
    // Stage one: version and reply code. Only code 0 goes on, and five bytes are then awaited,
    // reaching the address type and the first address byte.
    if (reply.size() == 2) {
        if (reply[0] != 0x05 || reply[1] != 0x00)
            Fail(ProxyText::Socks5Connect, -1);
        else
            expected = 5;
        return;
    }
    // Stage two sets the full length from the address type: IPv4 gives 10 bytes, IPv6 22, and an
    // 11-byte name 4 + 1 + 11 + 2 = 18.
    if (reply.size() == 5) {
        switch (reply[3]) {
        case 0x01:
            expected = 4 + 4 + 2;
            return;
        case 0x03:
            expected = 4 + 1 + reply[4] + 2;
            return;
        case 0x04:
            expected = 4 + 16 + 2;
            return;
        default:
            Fail(ProxyText::Socks5Connect, -1);
            return;
        }
    }
    // Stage three: the whole reply is in, and the bound address and port are not looked at.
    Succeed();
}

}  // namespace Sockets
