#pragma once
// CTransferSlots: an account's answers to the program's file-transfer
// commands (send, accept, refuse or cancel), the transfer reports it posts
// to the program, and the plain TCP connections its transfers open
// (CTransferSockets), the same for every network. What a network does with
// a file lives behind MTransferList; the sessions reach their connections
// and the program through MTransferLinks, which the slots implement. The
// slots hand themselves to their account (CAccount::ServeTransfers), whose
// file commands and send results then come here; the account routes the
// other events of its sockets through Route before its own connection's.
//
// Every transfer the user starts ends with a report the program shows: an
// offer that cannot go out is reported failed at once (or, when the same
// file is already on its way to the contact, that transfer is brought
// forward), and a transfer under way that stays silent for
// CTransferWatch::kSilenceMs (a peer that never answers an offer, a stream
// that stalled) is stopped at its network as the user's cancel would stop
// it and reported failed.
//
// No connection holds its transfer either: one whose connect takes
// CTransferHandshakes::kTimeoutMs, or whose far end, once connected, stays
// silent that long before the handshake is over, is closed, and its
// transfer hears of it as of a connection refused (a failed connect, or a
// close, with CTransferHandshakes::kTimedOut), so that it tries its next
// address, stream host or proxy.
//
// A transfer that fails because a connection could not be made (the user's
// proxy refused it, the host was not there, nothing answered) says why: its
// failure report carries the connection's host and port and what went wrong
// there in its text, after those of the connections it tried before in
// their place ("A: why; B: why"), also those tried before a wait (for the
// peer to name a proxy) that the network hands back with its next connect.
// One that fails while its account is not connected (its session ended)
// says so. Every other failure carries its network's own words for it (a
// handshake not understood, a file that cannot be written or read, a peer
// that stopped before the end: TransferReason in CTransferFile.h), which
// the slots leave as they are.
//
// Runs on the account's queue thread, like everything it calls into: see
// CTransferSockets.h for why every entry point of a transfer list arrives
// there and none of them needs a lock. The silences are timed by account
// timers, whose call-backs come there too.

#include "CTransferHandshakes.h"
#include "CTransferSockets.h"
#include "CTransferWatch.h"
#include "CYolString.h"
#include "ProtocolRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

namespace Protocols {
class CAccount;
}

// What the transfer sessions of any network use of their account: the
// reports towards the program's transfers window and their connections,
// named by a number (0: none could be made).
class MTransferLinks {
public:
    virtual void ReportProgress(const Protocols::FTProgress& progress) = 0;
    virtual int ConnectTransfer(const CYolString& host, uint32_t port) = 0;
    // While the transfers hear that a connection failed: where it went and
    // why, after the connections tried in its place before; else empty. A
    // network that waits before its next try (for the peer to name a
    // proxy) keeps it and hands it to that try, so that a failure at the
    // end names every address tried. Links that keep no such account of
    // failures (a network's test double) leave both to these.
    virtual CYolString FailedSoFar() const { return CYolString(); }
    virtual int ConnectTransferAfter(const CYolString& host, uint32_t port, const CYolString&) {
        return ConnectTransfer(host, port);
    }
    // The far end of the connection answered its handshake (the peer's
    // greeting, or the stream host or proxy that joined the two): the
    // connection is no longer given up for its silence.
    virtual void HandshakeDone(int socket) = 0;
    virtual bool SendTransfer(int socket, std::string_view bytes) = 0;
    // Every byte went: the far end reads the end of the stream after them,
    // and the connection stays open until it closes.
    virtual void EndSending(int socket) = 0;
    // Closes the socket; no event reaches the transfers for it any more.
    virtual void CloseTransfer(int socket) = 0;

protected:
    ~MTransferLinks() = default;
};

// A network's file transfers as the slots drive them: the user's commands
// and the events of the connections they opened.
class MTransferList : public MTransferSocketEvents {
public:
    // 0 when the offer went out; -1 when it could not.
    virtual int SendFile(unsigned int contact, const CYolString& path) = 0;
    virtual void AcceptFile(unsigned int contact, const CYolString& fileName, const CYolString& targetPath) = 0;
    // Refuses an offer or cancels a transfer under way, in either direction.
    virtual void RefuseFile(unsigned int contact, const CYolString& fileName) = 0;

protected:
    ~MTransferList() = default;
};

class CTransferSlots final : public MTransferLinks, private MTransferSocketEvents {
public:
    // What SendFile answers: 0 whatever came of the command, or 0 when the
    // offer went out and -1 when it did not.
    enum class SendAnswer : uint8_t { AlwaysZero, OfferSent };
    // The list is looked up when a slot needs it, so it may be a member of
    // the account declared after the slots (whose sessions close their
    // sockets through the slots as they go).
    using ListLookup = std::function<MTransferList&()>;
    // Whether the account is signed in: offers travel on its session.
    using Online = std::function<bool()>;

    CTransferSlots(Protocols::CAccount& account, CTransferSockets::SocketsLookup sockets, ListLookup list,
                   Online online, SendAnswer answer);
    ~CTransferSlots();
    CTransferSlots(const CTransferSlots&) = delete;
    CTransferSlots& operator=(const CTransferSlots&) = delete;

    // ---- the program's commands ----
    // Without a session nothing is offered, and the user is told.
    int SendFile(unsigned int contact, const CYolString& path);
    // Both answer 0.
    int AcceptFile(unsigned int contact, const CYolString& fileName, const CYolString& targetPath);
    int RefuseFile(unsigned int contact, const CYolString& fileName);

    // ---- the account's socket events ----
    // Hands the event to the transfers when the socket is one of theirs;
    // true when it was (a closed one's late events are swallowed).
    bool Route(Sockets::CYolSocket* socket, int event, int value);
    // The result of a send on the socket, routed as above.
    bool SendResult(Sockets::CYolSocket* socket, int code);
    // The words of a connect step that failed, routed as above.
    bool ConnectFailure(Sockets::CYolSocket* socket, const CYolString& text);
    // Every socket the transfers still hold is closed.
    void CloseAll();

    // ---- MTransferLinks ----
    void ReportProgress(const Protocols::FTProgress& progress) override;
    int ConnectTransfer(const CYolString& host, uint32_t port) override;
    CYolString FailedSoFar() const override { return failedConnection; }
    int ConnectTransferAfter(const CYolString& host, uint32_t port, const CYolString& failedBefore) override;
    void HandshakeDone(int socket) override;
    bool SendTransfer(int socket, std::string_view bytes) override;
    void EndSending(int socket) override { sockets.EndSending(socket); }
    void CloseTransfer(int socket) override;

private:
    // ---- MTransferSocketEvents: on their way to the list, the events
    // move the handshakes on ----
    void OnSocketConnected(int socket, int code) override;
    void OnSocketData(int socket, const uint8_t* data, size_t size) override;
    void OnSocketSendResult(int socket, int result) override;
    void OnSocketClosed(int socket, int code) override;

    static unsigned int OnWatchTimer(void* context);
    static unsigned int OnHandshakeTimer(void* context);
    unsigned int EndSilentTransfers();
    unsigned int GiveUpSilentHandshakes();
    // `why`: what kept the offer back, when the slots know it.
    void NotOffered(unsigned int contact, const CYolString& path, const CYolString& why);
    // Tells the list that the connection failed (not connected, or closed
    // with `code`), a failure it reports meanwhile carrying `why`.
    void TellFailed(int socket, bool connected, int code, const CYolString& why);
    void Post(const Protocols::FTProgress& progress);
    // Starts the timer unless it runs already; `due` 0: nothing to time.
    void Arm(Protocols::TimerCallback callback, uint32_t due);

    Protocols::CAccount& account;
    CTransferSockets sockets;
    ListLookup list;
    Online online;
    SendAnswer answer;
    CTransferWatch watch;
    CTransferHandshakes handshakes;
    // The transfer being stopped for its silence: the network's own report
    // of that stop gives way to the failure the user is told of.
    const Protocols::FTProgress* ending = nullptr;
    // Why the connection the list is being told of failed: a transfer that
    // fails of it meanwhile says so.
    CYolString failedConnection;
    // Connections made in place of one that failed, by socket, with what
    // failed before them.
    std::map<int, CYolString> triedBefore;
};
