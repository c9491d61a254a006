#pragma once
// One account of a protocol plug-in over a recording sockets service, driven
// by events on its own queue thread as the program drives it: commands, the
// socket events of its connections and bytes arriving on them, with a
// protocols-manager double of the suite's choosing that takes its events.
// A suite names the account and manager classes and may store the
// account's settings before the account is made (BeforeAccount).

#include "AccountEvents.h"
#include "CEventArgFactoryImpl.h"
#include "CProtocolsManager.h"
#include "CServicesManagerImpl.h"
#include "ProtocolRecords.h"
#include "CSocketsManager.h"
#include "RecordingSockets.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace YolTest {

template <typename Account, typename Manager>
class AccountOverSockets : public ::testing::Test {
protected:
    explicit AccountOverSockets(unsigned int accountId) : accountId(accountId) {}

    void SetUp() override {
        services.RegisterService(Protocols::EventArgFactoryGuid, static_cast<Protocols::CEventArgFactory*>(&factory));
        services.RegisterService(ProtocolsManagerGuid, static_cast<Protocols::CProtocolsManager*>(&manager));
        services.RegisterService(SocketsManagerGuid, static_cast<Sockets::CSocketsManager*>(&sockets));
        managerKey = services.RegisterEventsClient(&manager, CYolString(u"Protocols manager"));
        services.BroadcastStarted();
        BeforeAccount();
        account = new Account(&services, accountId, managerKey);
        Command(Protocols::AccountCommand::Init);
    }
    void TearDown() override {
        Command(Protocols::AccountCommand::Shutdown);
        account->Destroy();
        services.StopAllQueues();
    }
    // What the manager holds before the account reads it at its Init.
    virtual void BeforeAccount() {}

    int Command(int event, Services::CEventArg* first = nullptr) {
        return services.SendEvent(account->GetClientId(), ProtocolsManagerGuid, event, first, nullptr, true);
    }
    void SetStatus(Protocols::Status status) {
        Command(Protocols::AccountCommand::SetStatus, new Services::CEventArg_Data<Protocols::Status>(status));
    }
    size_t Connects() {
        std::lock_guard guard(sockets.lock);
        return sockets.connects.size();
    }
    Sockets::CYolSocket* Socket(size_t index) {
        std::lock_guard guard(sockets.lock);
        return sockets.connects.at(index).socket;
    }
    int SocketEvent(Sockets::CYolSocket* socket, int event, int value) {
        return services.SendEvent(account->GetClientId(), SocketsManagerGuid, event,
                                  new Services::CEventArg_Data<Sockets::CYolSocket*>(socket),
                                  new Services::CEventArg_Data<int>(value), true);
    }
    void Receive(Sockets::CYolSocket* socket, const std::string& bytes) {
        sockets.Queue(bytes);
        SocketEvent(socket, Sockets::SocketEvent::DataAvailable, static_cast<int>(bytes.size()));
    }
    // Bytes that came for a socket the account does not read stay queued;
    // they go, so that the next socket's bytes come first.
    void DropUnread() {
        std::lock_guard guard(sockets.lock);
        sockets.chunks.clear();
    }
    // Every event the account posted itself has been handled.
    void Settle() { services.SendEvent(account->GetClientId(), ServicesManagerGuid, 0, nullptr, nullptr, true); }
    // Every event the account posted to the manager has reached it: its
    // queue takes them in order, before this one.
    void SettleManager() { services.SendEvent(managerKey, ServicesManagerGuid, 0, nullptr, nullptr, true); }

    const unsigned int accountId;
    Services::CServicesManagerImpl services;
    Protocols::CEventArgFactoryImpl factory;
    Manager manager;
    RecordingSockets sockets;
    unsigned int managerKey = 0;
    Account* account = nullptr;
};

}  // namespace YolTest
