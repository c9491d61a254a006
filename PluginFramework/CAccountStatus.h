#pragma once
// Protocols::CAccountStatus: an account's own status, the same on every
// network. It keeps what the account shows (offline, connecting, or the
// status in force), what the user asked for (until the connection goes),
// what a reconnection restores (kept over a lost connection), and the
// target of the reconnection waiting, with the wait itself.
//
// Threads: the account's queue thread only, but for the wait's call-back,
// which runs on the thread that moved the clock or on the wait's own and
// only reads the target: the target cannot change while the wait is armed,
// as every status request stops the wait first.

#include "CReconnectWait.h"
#include "ProtocolRecords.h"

#include <cstdint>
#include <functional>

namespace Protocols {

class CAccountStatus {
public:
    // `reconnect` is called with the target when a wait comes due; it may
    // only post (see CReconnectWait).
    explicit CAccountStatus(std::function<void(Status)> reconnect);

    Status Shown() const { return shown; }
    Status Asked() const { return asked; }
    // Connected and let in by the server.
    bool SignedIn() const { return shown > Connecting; }
    // The status a status menu marks, on every network: the one shown, or
    // while a login is under way, the one it will sign in with. So the menu
    // never disagrees with the status bar's cell, which shows the status
    // the account reported.
    Status Marked() const { return shown == Connecting ? asked : shown; }

    // The status to set again at the next start: the status in force; else
    // the one a reconnection will ask for (while its wait runs or its
    // request is on the way to the account's queue); else, while a login is
    // under way, the status it was asked for. A refused login or the user's
    // offline leave none of these, and answer offline.
    int Intended() const;

    // A login starts for `wanted`.
    void BeginLogin(Status wanted);
    // The user asks for `wanted` on a login under way or a session: it is
    // also what a reconnection restores.
    void Ask(Status wanted) { asked = restore = wanted; }
    // The server let the account in, or confirmed or imposed a status.
    void Show(Status value) { shown = value; }
    // The connection is going (the user's offline, a lost connection, a
    // refusal): nothing is asked of it any more. What a reconnection
    // restores stays.
    void Drop() { asked = Offline; }
    // The account shows offline now; false when it already did.
    bool ShowOffline();
    // The server refused the login or ended the session for good: a
    // reconnection would meet the same answer, so none restores anything.
    void Refused() { restore = Offline; }

    // Arms the wait to reconnect at `tick` (of CYolClock::Current()) with
    // the status to restore; false, and nothing armed, when there is none.
    bool WaitToReconnect(uint64_t tick);
    // Stops a wait; the reconnection target is gone with it.
    void StopWaiting();
    bool IsWaiting() const { return wait.IsPending(); }

private:
    Status shown = Offline;
    Status asked = Offline;
    Status restore = Offline;
    // Kept from the wait's start until the wait is stopped: by the next
    // status request, the one the wait posts included.
    Status reconnectTarget = Offline;
    std::function<void(Status)> reconnect;
    CReconnectWait wait{[this] { reconnect(reconnectTarget); }};
};

}  // namespace Protocols
