/*
 * Keeps the plain TCP connections of file transfers in a map from a small number, handed out by
 * Connect, to the socket handle, host, port and any failure text. Send, EndSending, Close and
 * Describe look a number up in that map. Route and NoteFailure work the other way, from a socket
 * the service reports to its number. Close moves the handle into the closed set, whose check makes
 * Route swallow that socket's later events until its Closed event releases it. CloseAll destroys
 * whatever is still held there.
 */
#include "CTransferSockets.h"

#include "CSocketsManager.h"

#include <algorithm>
#include <vector>

Sockets::CYolSocket* CTransferSockets::Handle(int socket) const {
    auto found = live.find(socket);
    return found == live.end() ? nullptr : found->second.handle;
}

int CTransferSockets::IdOf(const Sockets::CYolSocket* socket) const {
    auto found = std::find_if(live.begin(), live.end(),
                              [socket](const auto& entry) { return entry.second.handle == socket; });
    // Connect pre-increments last from 0, so 0 is never a live number and can mean "not ours".
    return socket == nullptr || found == live.end() ? 0 : found->first;
}

int CTransferSockets::Connect(unsigned int owner, const CYolString& host, uint32_t port) {
    Sockets::CSocketsManager* service = sockets();
    Sockets::CYolSocket* socket = service ? service->CreateSocket(owner) : nullptr;
    if (socket == nullptr)
        return 0;
    // The user's proxy settings stay: a peer or a transfer proxy reached
    // around the proxy would leave by a way the user closed, and a
    // connection the proxy cannot carry fails with its words.
    Sockets::ConnectionSettings connection;
    service->GetSettings(connection);
    connection.host = host;
    connection.port = port;
    connection.secure = 0;
    // A connect that does not start destroys its socket and spends no number.
    if (service->Connect(socket, connection) != 0) {
        service->DestroySocket(socket);
        return 0;
    }
    // Numbers start at 1 and only grow, so a closed socket's number is not handed out again.
    live[++last] = Link{socket, host, port, CYolString()};
    return last;
}

bool CTransferSockets::Send(int socket, std::string_view bytes) {
    Sockets::CSocketsManager* service = sockets();
    Sockets::CYolSocket* handle = Handle(socket);
    // False for an unknown number, a missing service, empty bytes or a negative result; any
    // non-negative result counts as sent.
    return service != nullptr && handle != nullptr && !bytes.empty() &&
           service->Send(handle, bytes.data(), static_cast<int>(bytes.size()), 0) >= 0;
}

void CTransferSockets::EndSending(int socket) {
    Sockets::CSocketsManager* service = sockets();
    if (Sockets::CYolSocket* handle = Handle(socket); service != nullptr && handle != nullptr)
        service->EndSending(handle);
}

void CTransferSockets::Close(int socket) {
    Sockets::CYolSocket* handle = Handle(socket);
    // Erasing first means IdOf no longer finds the handle, so its later events meet the closed
    // check in Route instead.
    live.erase(socket);
    closed.Close(handle);
}

void CTransferSockets::CloseAll() {
    // Each pass erases the first entry, so the loop ends once every live socket has gone to the
    // closed set.
    while (!live.empty())
        Close(live.begin()->first);
    closed.DestroyAll();
}

bool CTransferSockets::Route(Sockets::CYolSocket* socket, int event, int value, MTransferSocketEvents& events) {
    if (closed.Holds(socket)) {
        // What a socket we closed still reports is stale; its close frees it.
        if (event == Sockets::SocketEvent::Closed)
            closed.Release(socket);
        return true;
    }
    const int id = IdOf(socket);
    // A socket that is neither live nor closed is not a transfer socket: false lets the caller
    // route the event elsewhere.
    if (id == 0)
        return false;
    switch (event) {
    case Sockets::SocketEvent::ConnectResult: events.OnSocketConnected(id, value); break;
    case Sockets::SocketEvent::Closed:
        events.OnSocketClosed(id, value);
        // Its close is told: nothing more can come of it.
        Close(id);
        closed.Release(socket);
        break;
    case Sockets::SocketEvent::DataAvailable: {
        Sockets::CSocketsManager* service = sockets();
        // The block is value clamped to 0..kMaxRead. For example, 600000 announced bytes are read
        // as 262144, 262144 and 75712. A value of zero or less gives an empty block and no reads.
        std::vector<uint8_t> block(static_cast<size_t>(std::clamp(value, 0, kMaxRead)));
        // The transfer may end (and its socket go) on any block.
        for (int left = value; service != nullptr && left > 0 && Handle(id) == socket;) {
            const int got = service->Receive(socket, block.data(), std::min(left, static_cast<int>(block.size())), 0);
            // A read that yields nothing ends the loop, leaving the rest unread.
            if (got <= 0)
                break;
            left -= got;
            events.OnSocketData(id, block.data(), static_cast<size_t>(got));
        }
        break;
    }
    case Sockets::SocketEvent::SendError: events.OnSocketSendResult(id, value); break;
    default: break;
    }
    return true;
}

bool CTransferSockets::NoteFailure(Sockets::CYolSocket* socket, const CYolString& text) {
    if (closed.Holds(socket))
        return true;
    const int id = IdOf(socket);
    if (id == 0)
        return false;
    // A later failure text replaces an earlier one.
    live[id].failure = text;
    return true;
}

CYolString CTransferSockets::Describe(int socket) const {
    auto found = live.find(socket);
    if (found == live.end())
        return {};
    const Link& link = found->second;
    // For host "h", port 5222 and failure "x", the result is "h:5222: x". An unknown number gives
    // an empty string.
    CYolString where = link.host + u":" + CYolString(static_cast<unsigned int>(link.port), false);
    return link.failure.IsEmpty() ? where : where + u": " + link.failure;
}
