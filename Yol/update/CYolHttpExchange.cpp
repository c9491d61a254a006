/*
 * Runs one request and reply over a socket from the sockets service, driven by that service's
 * events. Connect registers this object as an events client, creates the socket with the resulting
 * key and starts the connection. OnEvent passes on only events for that socket. OnConnected sends
 * the request, and OnData drains the socket: bytes go into the head buffer until TakeHead finds
 * the head's end, then straight to the subclass. The flag `ended` makes End run OnEnd at most once
 * and mutes every later event. The outcome is atomic and the report text is guarded by a mutex, so
 * other threads can read both.
 */
#include "CYolHttpExchange.h"

#include "CSocketsManager.h"
#include "YolGuids.h"

namespace UI {

CYolHttpExchange::CYolHttpExchange(Services::CServicesManager* services, unsigned int requester)
    : services(services), requester(requester) {}

CYolHttpExchange::~CYolHttpExchange() { Shutdown(); }

Sockets::CSocketsManager* CYolHttpExchange::Sockets() const {
    // The service is looked up again on each call; this is null when there is no services manager.
    return services != nullptr ? static_cast<Sockets::CSocketsManager*>(services->GetService(SocketsManagerGuid))
                               : nullptr;
}

// With host "a.b", port 80, a SOCKS5 proxy at "p":1080, auth on and login "u", this gives "a.b:80
// through SOCKS5 proxy u:******@p:1080". With a proxy type outside the table's range, it gives
// only "a.b:80".
std::string CYolHttpExchange::DescribeRoute(const Sockets::ConnectionSettings& settings) {
    std::string out = settings.host.ToUtf8() + ":" + std::to_string(settings.port);
    static const char* const kProxyNames[] = {"", "HTTP proxy", "SOCKS4 proxy", "SOCKS5 proxy"};
    if (settings.proxyType == Sockets::ProxyType::None || settings.proxyType > Sockets::ProxyType::Socks5)
        return out;
    out.append(" through ").append(kProxyNames[settings.proxyType]).append(" ");
    if (settings.proxyAuth != 0 && !settings.proxyLogin.IsEmpty())
        out.append(settings.proxyLogin.ToUtf8()).append(":******@");
    return out.append(settings.proxyHost.ToUtf8()).append(":").append(std::to_string(settings.proxyPort));
}

bool CYolHttpExchange::Connect(const std::string& host, unsigned int port) {
    Sockets::CSocketsManager* sockets = Sockets();
    // Set before any check, so every failure report can name the target.
    route = host + ":" + std::to_string(port);
    // No server set: nothing goes on the network, not even a name look-up.
    if (host.empty()) {
        SetOutcome(TUpdateOutcome::ConnectFailed, "no server is set");
        // With `ended` set, OnEvent ignores everything and End does nothing, so OnEnd does not run
        // for this failure; the caller learns of it only from the false return.
        ended = true;
        return false;
    }
    if (sockets == nullptr) {
        SetOutcome(TUpdateOutcome::ConnectFailed, "no network service to reach " + route);
        return false;
    }
    // The socket is created with this key, so its events reach this object's OnEvent; a key of 0
    // means registration failed and no socket is made.
    clientKey = services->RegisterEventsClient(this, CYolString());
    socket = clientKey != 0 ? sockets->CreateSocket(clientKey) : nullptr;
    Sockets::ConnectionSettings settings;
    // The service's own settings, such as the proxy, are kept; only the target host and port and
    // the plain-connection flag are overridden.
    sockets->GetSettings(settings);
    settings.host = CYolString::FromUtf8(host);
    settings.port = port;
    settings.secure = 0;
    // The route now shows the proxy too, with its password masked, for later reports.
    route = DescribeRoute(settings);
    if (socket == nullptr || sockets->Connect(socket, settings) != 0) {
        SetOutcome(TUpdateOutcome::ConnectFailed, "could not connect to " + route);
        ended = true;
        return false;
    }
    return true;
}

// Unregistering first means no handler runs while the socket is being closed; a second call does
// nothing because both the key and the socket are reset.
void CYolHttpExchange::Shutdown() {
    if (clientKey != 0 && services != nullptr)
        services->UnregisterEventsClient(clientKey);
    clientKey = 0;
    if (socket != nullptr) {
        if (Sockets::CSocketsManager* sockets = Sockets()) {
            sockets->Close(socket);
            sockets->DestroySocket(socket);
        }
        socket = nullptr;
    }
}

int CYolHttpExchange::OnEvent(const YOL_GUID& channel, int event, Services::CEventArg* arg,
                              Services::CEventArg* extra) {
    auto* from = dynamic_cast<Services::CEventArg_Data<Sockets::CYolSocket*>*>(arg);
    // Other sockets of the same service raise events on the same channel, so the socket pointer
    // has to match.
    if (channel != SocketsManagerGuid || from == nullptr || from->Get() != socket || ended)
        return 0;
    auto* code = dynamic_cast<Services::CEventArg_Data<int>*>(extra);
    switch (event) {
    case Sockets::SocketEvent::ConnectResult:
        // A missing result code counts as a failure.
        OnConnected(code != nullptr ? code->Get() : -1);
        break;
    case Sockets::SocketEvent::DataAvailable:
        OnData();
        break;
    case Sockets::SocketEvent::Closed:
        // Data still buffered is read before the end is reported; the flag says whether the
        // connection had been made.
        OnData();
        End(connectedOnce);
        break;
    default:
        break;
    }
    return 0;
}

void CYolHttpExchange::OnConnected(int code) {
    Sockets::CSocketsManager* sockets = Sockets();
    if (code != 0 || sockets == nullptr) {
        SetOutcome(TUpdateOutcome::ConnectFailed, "could not connect to " + route);
        End(false);
        return;
    }
    // Set before sending, so a later close or abort reports the exchange as connected.
    connectedOnce = true;
    const std::string request = BuildRequest();
    if (sockets->Send(socket, request.data(), static_cast<int>(request.size()), 0) < 0) {
        SetOutcome(TUpdateOutcome::ConnectFailed, "could not send the request to " + route);
        End(false);
    }
}

void CYolHttpExchange::OnData() {
    Sockets::CSocketsManager* sockets = Sockets();
    char chunk[16 * 1024];
    int n;
    // The loop stops when Receive returns 0 or less, or when OnBody or TakeHead has ended the
    // exchange through Abort.
    while (!ended && sockets != nullptr && (n = sockets->Receive(socket, chunk, sizeof chunk, 0)) > 0) {
        const std::string_view data(chunk, size_t(n));
        if (headDone) {
            OnBody(data);
            continue;
        }
        // The head can arrive over several chunks; once it is complete, later chunks bypass this
        // buffer and go to OnBody.
        head.append(data);
        TakeHead();
    }
}

void CYolHttpExchange::TakeHead() {
    const UpdateWire::ReplyHead parsed = UpdateWire::ParseReplyHead(head);
    if (!parsed.complete) {
        // An unfinished head is kept only up to the cap; beyond that the reply is given up.
        if (head.size() > UpdateWire::kHeadCap)
            Abort(TUpdateOutcome::BrokenReply, "the reply of " + route + " has no end of its head");
        return;
    }
    if (parsed.bodyOffset > UpdateWire::kHeadCap) {
        Abort(TUpdateOutcome::BrokenReply, "the reply head of " + route + " is too long");
        return;
    }
    if (!parsed.valid) {
        Abort(TUpdateOutcome::BrokenReply, "the reply of " + route + " is not a valid HTTP reply");
        return;
    }
    headDone = true;
    // Bytes that arrived in the same chunk as the end of the head are the start of the body. The
    // buffer is then released because it is no longer used.
    std::string body = head.substr(parsed.bodyOffset);
    head.clear();
    head.shrink_to_fit();
    OnHead(parsed, body);
}

void CYolHttpExchange::Abort(TUpdateOutcome why, const std::string& text) {
    // Only the first failure sets the outcome and report; later calls are ignored.
    if (ended)
        return;
    SetOutcome(why, text);
    if (Sockets::CSocketsManager* sockets = Sockets())
        sockets->Close(socket);
    End(connectedOnce);
}

void CYolHttpExchange::End(bool connected) {
    if (ended)
        return;
    ended = true;
    OnEnd(connected);
}

void CYolHttpExchange::SetOutcome(TUpdateOutcome why, const std::string& text) {
    {
        // The text is written under the lock before the outcome is stored, because Report may run
        // on another thread.
        std::lock_guard<std::mutex> hold(reportLock);
        report = text;
    }
    outcome.store(why);
}

CYolString CYolHttpExchange::Report() const {
    std::lock_guard<std::mutex> hold(reportLock);
    return CYolString::FromUtf8(report);
}

void CYolHttpExchange::SendToRequester(int event, Services::CEventArg* arg) {
    // The manager owns the argument from here on, delivered or not.
    if (services != nullptr)
        services->SendEvent(requester, PreferencesGuid, event, arg, nullptr, false);
    else if (arg != nullptr)
        arg->AddRef(0);
}

}  // namespace UI
