#pragma once
// CLinkWatch: tells a session whose connection died without a close (a
// network that holds every byte, a NAT or Wi-Fi change that forgot the
// connection while this side's socket stays open) from one that is only
// quiet. Any byte from the server is a sign of life, so a busy session
// costs nothing. After kProbeAfterMs without one the account asks its
// server something cheap that the server answers (`probe`); once kDeadAfterMs
// have passed without a byte, and the probe had its time to be answered,
// the connection is taken as dropped (`dead`), and the account ends it as
// it ends any connection it lost. The account's own backlog is no silence:
// bytes it has not yet taken from its connection count as heard (see
// CAccount::SilentForMs).
//
// Silence is the account's own measure (CAccount::SilentForMs, which every
// byte on the account's connection resets through HeardFromServer), on
// CYolClock::Current(); the watch wakes on one timer of its account
// (CAccount::StartTimer), so a test moves both by hand.
//
// Threads: the account's queue thread only. The socket events that tell
// the account it heard its server, the timer's call-back and the account's
// Start and Stop all run there.

#include "CAccount.h"

#include <cstdint>
#include <functional>

class CLinkWatch {
public:
    struct Ports {
        // Writes a request the server answers; its answer is heard as any
        // other byte.
        std::function<void()> probe;
        // Nothing came for kDeadAfterMs: the account drops the connection.
        std::function<void()> dead;
    };

    static constexpr uint64_t kProbeAfterMs = 30000;
    static constexpr uint64_t kDeadAfterMs = 60000;

    CLinkWatch(Protocols::CAccount& account, Ports ports) : account(account), ports(std::move(ports)) {}
    CLinkWatch(const CLinkWatch&) = delete;
    CLinkWatch& operator=(const CLinkWatch&) = delete;

    // The session is established: silence counts from now.
    void Start();
    // The session ended; nothing is watched until the next Start.
    void Stop();
    bool IsWatching() const { return watching; }

    // The timer's call-back: probes or ends a silent connection, and answers
    // the delay until the next look (0 once the watch stopped).
    static unsigned int Look(void* watch);

private:
    unsigned int LookNow();

    Protocols::CAccount& account;
    Ports ports;
    bool watching = false;
    // The probe of this silence went, at probedAt; a byte heard since then
    // ends this silence, and the next one is probed again.
    bool probed = false;
    uint64_t probedAt = 0;
};
