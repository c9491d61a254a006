/*
 * Keeps each socket as a shared_ptr in a map keyed by its raw pointer, which plug-ins use as the
 * handle. Every operation looks the handle up through Find under `lock` and gets its own
 * reference, so a concurrent DestroySocket cannot delete a socket mid-call; an unknown handle
 * gives -2. The manager is the sockets' event sink: their events and texts go to the owning
 * client, while proxy failures and traffic changes are broadcast on two events registered at
 * construction. Connection settings live in `current` under settingsLock. They are loaded from the
 * database service at construction, and saved on SetSettings and at destruction.
 */
#include "CSocketsManagerImpl.h"

#include "CEventArg.h"
#include "CServicesManager.h"
#include "CYolDatabase.h"
#include "CYolDatabaseImpl.h"
#include "YolGuids.h"

#include <new>

namespace Sockets {

namespace {

Database::CYolDatabase* FindDatabase(Services::CServicesManager* manager) {
    return manager ? static_cast<Database::CYolDatabase*>(manager->GetService(DatabaseGuid)) : nullptr;
}

}  // namespace

CSocketsManagerImpl::CSocketsManagerImpl(Services::CServicesManager* manager)
    : CSocketsManagerImpl(manager, std::make_unique<CAlwaysConnected>(), SocketOptions()) {}

CSocketsManagerImpl::CSocketsManagerImpl(Services::CServicesManager* manager,
                                         std::unique_ptr<CConnectionManager> network, const SocketOptions& options)
    : manager(manager), network(std::move(network)), options(options), lookups(options.resolve) {
    if (manager) {
        serviceKey = manager->RegisterService(SocketsManagerGuid, static_cast<CSocketsManager*>(this));
        trafficEventKey = manager->RegisterEvent(SocketsManagerGuid, SocketsTrafficChanged);
        proxyEventKey = manager->RegisterEvent(SocketsManagerGuid, ProxyUnreachable);
    }
    // Runs after registration; with no manager or no database service, `current` keeps its default
    // values.
    LoadSettings();
}

CSocketsManagerImpl::~CSocketsManagerImpl() {
    // Saved first, while the manager and its database service can still be reached.
    SaveSettings();
    if (manager) {
        manager->UnregisterService(serviceKey);
        manager->UnregisterEvent(trafficEventKey);
        manager->UnregisterEvent(proxyEventKey);
    }
    {
        // The map's references are dropped here; a socket still held by a call in progress lives
        // until that call returns.
        std::lock_guard<std::mutex> hold(lock);
        for (auto& entry : sockets)
            entry.second->Close();
        sockets.clear();
    }
    // A look-up given up on may still be under way.
    lookups.Stop();
}

// --- sockets ---------------------------------------------------------------------

std::shared_ptr<CYolSocket> CSocketsManagerImpl::Find(CYolSocket* socket) {
    // Null for a pointer that is not in the map, including one already destroyed.
    std::lock_guard<std::mutex> hold(lock);
    auto found = sockets.find(socket);
    return found == sockets.end() ? nullptr : found->second;
}

size_t CSocketsManagerImpl::SocketCount() {
    std::lock_guard<std::mutex> hold(lock);
    return sockets.size();
}

CYolSocket* CSocketsManagerImpl::CreateSocket(unsigned int ownerClientKey) {
    try {
        // The manager is passed as the socket's event sink, so the socket's callbacks come back to
        // OnSocketEvent, OnSocketText and OnProxyUnreachable.
        auto socket = std::make_shared<CYolSocket>(ownerClientKey, static_cast<MSocketEvents&>(*this), *network, lookups,
                                                   options);
        // The local shared_ptr is the only owner here, so an unusable socket is deleted on return
        // and never enters the map.
        if (!socket->IsUsable())
            return nullptr;
        std::lock_guard<std::mutex> hold(lock);
        sockets.emplace(socket.get(), socket);
        return socket.get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool CSocketsManagerImpl::IsValidSocket(CYolSocket* socket) { return Find(socket) != nullptr; }

// -2 for an unknown socket, -1 when Close throws, 0 otherwise; in both the -1 and 0 cases the
// socket has already left the map, so later calls see -2.
int CSocketsManagerImpl::DestroySocket(CYolSocket* socket) {
    // Declared outside the locked block, so if this is the last reference, the socket is deleted
    // after the lock is released.
    std::shared_ptr<CYolSocket> doomed;
    {
        std::lock_guard<std::mutex> hold(lock);
        auto found = sockets.find(socket);
        if (found == sockets.end())
            return -2;
        doomed = std::move(found->second);
        sockets.erase(found);
        try {
            doomed->Close();
        } catch (const std::exception&) {
            return -1;
        }
    }
    // Deleted here, or by a Send still holding it once that returns.
    return 0;
}

int CSocketsManagerImpl::Connect(CYolSocket* socket, const ConnectionSettings& settings) {
    auto found = Find(socket);
    if (!found)
        return -2;
    return found->Connect(settings);
}

// Counts the length first and broadcasts a traffic change, then sends. A SendError event then goes
// to the owner on every call, carrying the error the socket left (0 if it set none).
int CSocketsManagerImpl::Send(CYolSocket* socket, const void* data, int length, int flags) {
    auto found = Find(socket);
    if (!found)
        return -2;
    // The bytes count as sent when asked for, whatever the send does.
    if (length > 0)
        bytesSent.fetch_add(static_cast<uint32_t>(length), std::memory_order_relaxed);
    TrafficChanged();
    int error = 0;
    int result = found->Send(data, length, flags, error);
    OnSocketEvent(socket, SocketEvent::SendError, error);
    return result;
}

// The flags are ignored. Only a positive count is added to bytesReceived and broadcast; zero or a
// negative result is returned unchanged.
int CSocketsManagerImpl::Receive(CYolSocket* socket, void* buffer, int size, int) {
    auto found = Find(socket);
    if (!found)
        return -2;
    int taken = found->Receive(buffer, size);
    if (taken > 0) {
        bytesReceived.fetch_add(static_cast<uint32_t>(taken), std::memory_order_relaxed);
        TrafficChanged();
    }
    return taken;
}

void CSocketsManagerImpl::Close(CYolSocket* socket) {
    if (auto found = Find(socket))
        found->Close();
}

// Closes the sockets but keeps them in the map, so their handles stay valid for DestroySocket.
void CSocketsManagerImpl::CloseAll() {
    std::lock_guard<std::mutex> hold(lock);
    for (auto& entry : sockets)
        entry.second->Close();
}

// The option is not applied; the result only tells whether the socket is known.
int CSocketsManagerImpl::SetSocketOption(CYolSocket* socket, int) { return Find(socket) ? 0 : -2; }

int CSocketsManagerImpl::EndSending(CYolSocket* socket) {
    auto found = Find(socket);
    return found ? found->EndSending() : -2;
}

int CSocketsManagerImpl::ReceiveBacklog(CYolSocket* socket, int) {
    auto found = Find(socket);
    // 1 when the socket has a backlog, 0 when it has none, -2 when it is unknown.
    return found ? (found->HasBacklog() ? 1 : 0) : -2;
}

// --- events ----------------------------------------------------------------------

void CSocketsManagerImpl::OnSocketEvent(CYolSocket* socket, int event, int code) {
    if (!manager)
        return;
    // Goes to the owner's client key only, without waiting. Either allocation may come out null
    // and is passed on as it is.
    auto* arg = new (std::nothrow) Services::CEventArg_Data<CYolSocket*>(socket);
    auto* extra = new (std::nothrow) Services::CEventArg_Data<int>(code);
    manager->SendEvent(socket->GetOwner(), SocketsManagerGuid, event, arg, extra, false);
}

void CSocketsManagerImpl::OnSocketText(CYolSocket* socket, int event, const CYolString& text) {
    if (!manager)
        return;
    auto* arg = new (std::nothrow) Services::CEventArg_Data<CYolSocket*>(socket);
    auto* extra = new (std::nothrow) Services::CEventArg_Data<CYolString>(text);
    manager->SendEvent(socket->GetOwner(), SocketsManagerGuid, event, arg, extra, false);
}

void CSocketsManagerImpl::OnProxyUnreachable(CYolSocket*, const ProxyFailure& failure) {
    // Broadcast to every subscriber of proxyEventKey with a copy of the failure; the socket itself
    // is not passed.
    if (manager)
        manager->BroadcastEvent(proxyEventKey, new (std::nothrow) Services::CEventArg_Data<ProxyFailure>(failure),
                                nullptr, false);
}

void CSocketsManagerImpl::TrafficChanged() {
    // The event carries no arguments; subscribers read the counts through GetBytesSent and
    // GetBytesReceived.
    if (manager)
        manager->BroadcastEvent(trafficEventKey, nullptr, nullptr, false);
}

// Relaxed loads: each count is read on its own, not as a pair with the other.
unsigned int CSocketsManagerImpl::GetBytesSent() { return bytesSent.load(std::memory_order_relaxed); }

unsigned int CSocketsManagerImpl::GetBytesReceived() { return bytesReceived.load(std::memory_order_relaxed); }

// --- connection settings -----------------------------------------------------------

void CSocketsManagerImpl::GetSettings(ConnectionSettings& settings) {
    std::lock_guard<std::mutex> hold(settingsLock);
    settings = current;
}

// The user's choice on Preferences -> Connection, in the settings file at
// once: a program that is killed keeps it too.
void CSocketsManagerImpl::SetSettings(const ConnectionSettings& settings) {
    {
        // The lock is released before saving, because SaveSettings takes it again through
        // GetSettings and std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> hold(settingsLock);
        current = settings;
    }
    SaveSettings();
    // Asks the database to write the user file, passing whatever FindDatabase returned, null
    // included.
    Database::CYolDatabaseImpl::SaveFileOf(FindDatabase(manager), Database::SaveFor::User);
}

// Host, port and secure are each caller's own and are not kept.
void CSocketsManagerImpl::LoadSettings() {
    Database::CYolDatabase* database = FindDatabase(manager);
    if (!database)
        return;
    const YOL_GUID& section = SocketsManagerGuid;
    // Starts from a default ConnectionSettings. Byte and dword values are copied only when their
    // read reports success; strings are read straight into the fields.
    ConnectionSettings loaded;
    unsigned char byte = 0;
    unsigned long dword = 0;
    database->GetString(section, u"Access point", loaded.accessPoint);
    if (database->GetByte(section, u"Proxy type", byte))
        loaded.proxyType = byte;
    database->GetString(section, u"Proxy hostname", loaded.proxyHost);
    if (database->GetDword(section, u"Proxy port", dword))
        loaded.proxyPort = static_cast<unsigned int>(dword);
    byte = 0;
    if (database->GetByte(section, u"Proxy auth", byte))
        loaded.proxyAuth = byte ? 1 : 0;
    database->GetString(section, u"Proxy login", loaded.proxyLogin);
    database->GetString(section, u"Proxy password", loaded.proxyPassword);
    // The whole loaded set replaces `current` at once.
    std::lock_guard<std::mutex> hold(settingsLock);
    current = loaded;
}

void CSocketsManagerImpl::SaveSettings() {
    Database::CYolDatabase* database = FindDatabase(manager);
    if (!database)
        return;
    ConnectionSettings saved;
    // Works on a copy, so settingsLock is not held while the database is written.
    GetSettings(saved);
    const YOL_GUID& section = SocketsManagerGuid;
    database->SetString(section, u"Access point", saved.accessPoint);
    database->SetByte(section, u"Proxy type", static_cast<unsigned char>(saved.proxyType));
    database->SetString(section, u"Proxy hostname", saved.proxyHost);
    // The types match what LoadSettings reads back: the port as a dword, and the proxy type and
    // auth as single bytes.
    database->SetDword(section, u"Proxy port", saved.proxyPort);
    database->SetByte(section, u"Proxy auth", static_cast<unsigned char>(saved.proxyAuth ? 1 : 0));
    database->SetString(section, u"Proxy login", saved.proxyLogin);
    database->SetString(section, u"Proxy password", saved.proxyPassword);
}

}  // namespace Sockets
