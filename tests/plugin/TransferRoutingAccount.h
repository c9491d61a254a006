#pragma once
// An account of the transfer suites whose sockets' events go to its
// transfer slots, as the plug-ins' accounts hand them over before their own
// connection's; the file commands and the send results reach the slots
// through the base class.

#include "CAccount.h"
#include "CSocketsManager.h"
#include "CTransferSlots.h"

class TransferRoutingAccount : public Protocols::CAccount {
public:
    using CAccount::CAccount;

protected:
    virtual CTransferSlots& Slots() = 0;

    int OnSocketConnected(Sockets::CYolSocket* socket, int code) override {
        return Routed(socket, Sockets::SocketEvent::ConnectResult, code);
    }
    int OnSocketData(Sockets::CYolSocket* socket, int count) override {
        return Routed(socket, Sockets::SocketEvent::DataAvailable, count);
    }
    int OnSocketClosed(Sockets::CYolSocket* socket, int code) override {
        return Routed(socket, Sockets::SocketEvent::Closed, code);
    }

private:
    int Routed(Sockets::CYolSocket* socket, int event, int value) { return Slots().Route(socket, event, value) ? 0 : 1; }
};
