/*
 * Keeps the status bookkeeping for one account: the shown, asked, restore and reconnection-target
 * fields, read and set by each method. A reconnection wait is armed only when the status to
 * restore is above Connecting.
 */
#include "CAccountStatus.h"

namespace Protocols {

CAccountStatus::CAccountStatus(std::function<void(Status)> reconnect) : reconnect(std::move(reconnect)) {}

int CAccountStatus::Intended() const {
    if (shown > Connecting)
        return shown;
    if (reconnectTarget > Connecting)
        return reconnectTarget;
    if (shown == Connecting && asked > Connecting)
        return asked;
    return Offline;
}

void CAccountStatus::BeginLogin(Status wanted) {
    shown = Connecting;
    Ask(wanted);
}

bool CAccountStatus::ShowOffline() {
    if (shown == Offline)
        return false;
    shown = Offline;
    return true;
}

// Offline from Refused(), or a status never asked for, leaves restore at or below Connecting, so
// no wait is armed.
bool CAccountStatus::WaitToReconnect(uint64_t tick) {
    if (restore <= Connecting)
        return false;
    reconnectTarget = restore;
    wait.Start(tick);
    return true;
}

void CAccountStatus::StopWaiting() {
    wait.Cancel();
    reconnectTarget = Offline;
}

}  // namespace Protocols
