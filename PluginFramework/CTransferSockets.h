#pragma once
// CTransferSockets: the plain TCP connections an account opens for its file
// transfers, through the sockets service and so through the proxy the user
// set, as every other connection of the program. Each gets a small number
// the transfers name it by; a closed one is kept until its close is reported
// (CClosedSockets), so its late events are known as stale. The data of an
// event is read whole, a bounded block at a time, and handed on block by
// block. Where a connection could not be made (the proxy refused it, the
// host did not take it) is kept with the words the sockets service said, for
// the report of the transfer it fails.
//
// Threads, for the file transfers of every network: everything a transfer
// list and its sessions do runs on the account's queue thread, one handler
// at a time. These sockets are made with the account's events-client key,
// so the sockets service posts each of their events (connect result, data,
// close, and the result of every send, which is posted as well and never
// delivered inside the Send that caused it) to the account's queue. The
// program's commands come as account commands on that queue; the session's
// frames or stanzas are read there from the account's own socket; the
// answers to the transfers' requests and the timers' call-backs arrive
// there too. So a transfer list holds no lock, and its handlers may call
// out (the sink, the reports, the sockets) freely. A thread of a plug-in
// that wants a transfer to act posts to the account (CAccount::PostToSelf)
// instead of calling in.

#include "CClosedSockets.h"
#include "CYolString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

// Where the events of transfer sockets go, by the number Connect gave.
class MTransferSocketEvents {
public:
    virtual void OnSocketConnected(int socket, int code) = 0;
    virtual void OnSocketData(int socket, const uint8_t* data, size_t size) = 0;
    virtual void OnSocketSendResult(int socket, int result) = 0;
    virtual void OnSocketClosed(int socket, int code) = 0;

protected:
    ~MTransferSocketEvents() = default;
};

class CTransferSockets {
public:
    using SocketsLookup = std::function<Sockets::CSocketsManager*()>;
    static constexpr int kMaxRead = 256 * 1024;

    explicit CTransferSockets(SocketsLookup sockets) : sockets(sockets), closed(std::move(sockets), 8) {}
    CTransferSockets(const CTransferSockets&) = delete;
    CTransferSockets& operator=(const CTransferSockets&) = delete;
    ~CTransferSockets() { CloseAll(); }

    // A socket of the events client `owner` connecting to host:port in plain
    // TCP; 0 when none could be made.
    int Connect(unsigned int owner, const CYolString& host, uint32_t port);
    bool Send(int socket, std::string_view bytes);
    void EndSending(int socket);
    // Closes the socket; no event reaches the transfers for it any more.
    void Close(int socket);
    void CloseAll();
    // The socket is open (not closed, its close not yet told).
    bool Holds(int socket) const { return Handle(socket) != nullptr; }
    // Hands a socket event on when the socket is one of the transfers'; true
    // when it was (a closed one's events are swallowed).
    bool Route(Sockets::CYolSocket* socket, int event, int value, MTransferSocketEvents& events);
    // Keeps what the sockets service said of a connect step that failed;
    // true when the socket is one of the transfers' (as Route).
    bool NoteFailure(Sockets::CYolSocket* socket, const CYolString& text);
    // "host:port", and what failed there when the service said it.
    CYolString Describe(int socket) const;

private:
    struct Link {
        Sockets::CYolSocket* handle = nullptr;
        CYolString host;
        uint32_t port = 0;
        CYolString failure;
    };

    Sockets::CYolSocket* Handle(int socket) const;
    // The live socket's number; 0 for any other.
    int IdOf(const Sockets::CYolSocket* socket) const;

    SocketsLookup sockets;
    std::map<int, Link> live;
    int last = 0;
    CClosedSockets closed;
};
