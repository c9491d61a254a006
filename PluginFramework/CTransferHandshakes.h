#pragma once
// CTransferHandshakes: the transfer connections whose handshake is not over
// yet, each with the moment since which it has been silent: the connect,
// then, once connected, the handshake up to the answer that joins the two
// ends (the peer's, or that of the stream host or proxy that carries the
// transfer), every byte the far end sends on the way starting the wait
// anew. A connection silent for kTimeoutMs is handed out to be given up as
// a refused connection is: a peer that takes the connection and never says
// a word no longer holds its transfer, which goes on to its next address,
// stream host or proxy, while a slow one that keeps answering is waited
// for.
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
    // The far end sent something: its next word is waited for from now.
    void Heard(int socket, uint32_t now);
    // The far end answered, or the connection ended: nothing more is timed.
    void End(int socket);
    void Clear() { entries.clear(); }
    // The connections silent for kTimeoutMs at `now`, taken out.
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
