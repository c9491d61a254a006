/*
 * Keeps the plug-in's live accounts in a map from events-client key to account, guarded by one
 * mutex. Create builds an account through the caller's factory and enters it under its client key.
 * Destroy and DestroyAll take accounts out under the lock but call CAccount::Destroy only after
 * releasing it, because that call may wait for a running handler. PostStatus turns a status chosen
 * in a menu into a SetStatus event posted to the account's own queue.
 */
#include "CAccountRegistry.h"

#include "CYolMenuInfo.h"
#include "CaughtExceptions.h"
#include "YolGuids.h"

#include <new>

namespace Protocols {

unsigned int CAccountRegistry::Create(const YOL_GUID& protocol, Services::CServicesManager* manager,
                                      unsigned int accountId, unsigned int managerClientId,
                                      AccountFactory factory) {
    if (factory == nullptr)
        return 0;
    CAccount* account = nullptr;
    try {
        account = factory(protocol, manager, accountId, managerClientId);
    } catch (const std::bad_alloc&) {
        YolCaught::Report("creating the plug-in account", CYolString(), accountId);
        return 0;
    }
    if (account == nullptr)
        return 0;
    account->SetProtocolId(protocol);

    // A key of 0 means the account never registered as an events client, so it is never entered.
    const unsigned int key = account->GetClientId();
    bool entered = false;
    if (key != 0) {
        std::lock_guard<std::mutex> hold(lock);
        try {
            entered = accounts.Insert(key, account).second;
        } catch (const std::bad_alloc&) {
            YolCaught::Report("entering the plug-in account in the registry", CYolString(), accountId);
            entered = false;
        }
    }
    // A duplicate key (Insert answers false) or an allocation failure destroys the new account, so
    // the caller only ever sees 0 for failure.
    if (!entered) {
        account->Destroy();
        return 0;
    }
    return key;
}

void CAccountRegistry::Destroy(unsigned int clientKey) {
    CAccount* account = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        CAccount** found = accounts.Find(clientKey);
        if (found == nullptr)
            return;
        account = *found;
        accounts.Erase(clientKey);
    }
    // Runs after the lock is released: Destroy can wait for a running handler of the account, and
    // the registry stays usable meanwhile.
    if (account != nullptr)
        account->Destroy();
}

void CAccountRegistry::DestroyAll() {
    // Takes the first entry on each round instead of iterating, since the map changes between
    // rounds; the loop ends when the map is empty.
    for (;;) {
        CAccount* account = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock);
            CYolMap<unsigned int, CAccount*>::Cursor first(accounts);
            if (!first.IsValid())
                return;
            const unsigned int key = first.Key();
            account = first.Value();
            accounts.Erase(key);
        }
        if (account != nullptr)
            account->Destroy();
    }
}

unsigned int CAccountRegistry::Count() const {
    std::lock_guard<std::mutex> hold(lock);
    return accounts.Count();
}

bool CAccountRegistry::Contains(unsigned int clientKey) const {
    std::lock_guard<std::mutex> hold(lock);
    return accounts.Contains(clientKey);
}

bool CAccountRegistry::PostStatus(unsigned int accountId, unsigned int status) const {
    // The argument is made and the post sent under the lock: Destroy cannot
    // take the account away in between, and a post never waits for a handler.
    std::lock_guard<std::mutex> hold(lock);
    // Searches by the account id, not the client key; the first account with that id gets the
    // post.
    for (auto [key, account] : accounts) {
        if (account == nullptr || account->GetAccountId() != accountId)
            continue;
        Services::CEventArg* arg = account->NewStatusEventArg(static_cast<Status>(status));
        if (arg == nullptr)
            return false;
        // True only when the services manager queued the event (1).
        return account->PostToSelf(ProtocolsManagerGuid, AccountCommand::SetStatus, arg) == 1;
    }
    return false;
}

CAccountRegistry& AccountRegistry() {
    // Built on first use and shared by every caller.
    static CAccountRegistry registry;
    return registry;
}

int StatusMenuCallback(unsigned int accountId, void* status) {
    // The post's result is dropped; the menu always gets 0.
    AccountRegistry().PostStatus(accountId, YolMenuContextValue(status));
    return 0;
}

}  // namespace Protocols
