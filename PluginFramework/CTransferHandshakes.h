#pragma once
// CTransferHandshakes: the transfer connections whose far end has not
// answered yet, each with the moment its current step began: the connect,
// then, once connected, the handshake up to the first answer of the peer (or
// of the stream host or proxy that carries the transfer). A step that lasts
// kTimeoutMs is handed out to be given up as a refused connection is: a peer
// that takes the connection and never says a word no longer holds its
// transfer, which goes on to its next address, stream host or proxy.
// Connections are named by the numbers CTransferSockets gives them.
//
// Plain bookkeeping on the clock's tick counts; the transfer slots keep it
// on the account's queue thread.

#include <cstdint>
#include <vector>

class CTransferHandshakes {
public:
    // Fifteen seconds a step: a peer or a proxy answers well within it even
    // over a slow mobile link, and a user who accepted a file does not wait
    // long for the next address to be tried.
    static constexpr uint32_t kTimeoutMs = 15000;
    // The code a connection given up reports, as a connect that timed out
    // reports it (WSAETIMEDOUT).
    static constexpr int kTimedOut = 10060;

    struct Silent {
        int socket = 0;
        bool connected = false;
    };

    // The connect was asked for.
    void Connecting(int socket, uint32_t now);
    // The connection stands: the far end's answer is waited for from now.
    void Connected(int socket, uint32_t now);
    // The far end answered, or the connection ended: nothing more is timed.
    void End(int socket);
    void Clear() { entries.clear(); }
    // The connections whose step has lasted kTimeoutMs at `now`, taken out.
    std::vector<Silent> TakeSilent(uint32_t now);
    // Milliseconds until the next step may time out; 0 when none is timed.
    uint32_t NextDue(uint32_t now) const;
    bool Empty() const { return entries.empty(); }

private:
    struct Entry {
        Silent connection;
        uint32_t since = 0;
    };
    std::vector<Entry> entries;
};
