/*
 * Holds the store's setup and teardown, the queueing side used from any thread, and the dispatch
 * of events on the store's own thread. Requesters put an OpData on `queue` under `lock` and post a
 * work event to the store's events client. OnEvent then runs the next operation, hands watchdog
 * time-outs on, and passes events of the current socket to the exchange handlers. Every change
 * builder goes through QueueChange, which either adds to the open batch or queues one operation
 * per change; EndBatch turns the batch into a single OpSaveChanges.
 */
#include "CServerStore.h"

#include "CEventArg.h"
#include "CProtocolsManager.h"
#include "CSocketsManager.h"
#include "CYolDatabase.h"
#include "ServerStoreChanges.h"
#include "YolGuids.h"

#include <cstdlib>

namespace {

// Key in the ServerStoreGuid section that switches storage on; the constructor reads it and
// SetEnabled writes it as 0 or 1.
constexpr char16_t kEnabledKey[] = u"ServerStore";

}  // namespace

// The base account as the protocols manager service holds it, looked up on
// every call: the manager is made after the store and goes before it.
class CServerStore::ServiceAccounts final : public MServerStoreAccounts {
public:
    explicit ServiceAccounts(Services::CServicesManager* services) : services(services) {}
    ~ServiceAccounts() = default;

    // Answers 0 when the protocols manager service is not there.
    unsigned int GetBaseAccount() override {
        auto* m = Manager();
        return m != nullptr ? m->GetBaseAccount() : 0;
    }
    // False both when the manager is absent and when it reports failure; `value` is left untouched
    // when the manager is absent.
    bool GetAccountString(unsigned int account, const CYolString& key, CYolString& value, bool isProtected) override {
        auto* m = Manager();
        return m != nullptr && m->GetAccountString(account, key, value, isProtected);
    }
    bool GetAccountByte(unsigned int account, const CYolString& key, unsigned char& value) override {
        auto* m = Manager();
        return m != nullptr && m->GetAccountByte(account, key, value);
    }
    bool GetAccountBlob(unsigned int account, const CYolString& key, void* buffer, unsigned int& size) override {
        auto* m = Manager();
        return m != nullptr && m->GetAccountBlob(account, key, buffer, size);
    }
    // With no manager, `out` stays exactly as the caller passed it.
    void GetAccountProtocolInfo(Protocols::ProtocolRecord& out, unsigned int account) override {
        if (auto* m = Manager())
            m->GetAccountProtocolInfo(out, account);
    }

private:
    // Looked up on every call rather than kept, so a manager that has already gone is never called
    // through an old pointer.
    Protocols::CProtocolsManager* Manager() const {
        return services != nullptr
                   ? static_cast<Protocols::CProtocolsManager*>(services->GetService(ProtocolsManagerGuid))
                   : nullptr;
    }

    Services::CServicesManager* services;
};

CServerStore::CServerStore(Services::CServicesManager* services)
    : services(services), serviceAccounts(std::make_unique<ServiceAccounts>(services)) {
    // When the key is missing (GetByte fails), `enabled` keeps its default of true.
    if (Database::CYolDatabase* db = DatabaseService()) {
        unsigned char on = 1;
        if (db->GetByte(ServerStoreGuid, kEnabledKey, on))
            enabled = on != 0;
    }
    // The time-out comes back to the store's own thread as an event, where
    // it meets the exchange it was armed for or finds it over.
    watchdog = std::make_unique<CServerStoreWatchdog>([this](unsigned int which) {
        // Runs when the watchdog fires and reads `clientId` at that moment; the serial it carries
        // lets OnTimedOut tell a live exchange from one that has already ended.
        this->services->SendEvent(clientId, ServerStoreGuid, kTimeoutEvent,
                                  new Services::CEventArg_Data<unsigned int>(which), nullptr, false);
    });
    // Without services `clientId` stays 0, and PostWork and ReportResult then send nothing.
    if (services != nullptr)
        clientId = services->RegisterEventsClient(this, CYolString(u"ServerStore"));
}

CServerStore::~CServerStore() {
    // Unregistering comes first so that no OnEvent runs during teardown; the watchdog goes next so
    // that no further time-out is posted; the socket goes last.
    if (services != nullptr && clientId != 0)
        services->UnregisterEventsClient(clientId);
    watchdog.reset();
    DropSocket();
}

// Atomic, so a thread calling Accounts() sees either the old source or the new one.
void CServerStore::SetAccounts(MServerStoreAccounts* source) { accounts.store(source); }

void CServerStore::SetLists(MServerStoreLists* sink) { lists.store(sink); }

MServerStoreAccounts* CServerStore::Accounts() const {
    // Falls back to the service-backed source when none is set or after null was set to detach.
    MServerStoreAccounts* set = accounts.load();
    return set != nullptr ? set : serviceAccounts.get();
}

Database::CYolDatabase* CServerStore::DatabaseService() const {
    return services != nullptr ? static_cast<Database::CYolDatabase*>(services->GetService(DatabaseGuid)) : nullptr;
}

Sockets::CSocketsManager* CServerStore::SocketsService() const {
    return services != nullptr ? static_cast<Sockets::CSocketsManager*>(services->GetService(SocketsManagerGuid))
                               : nullptr;
}

void CServerStore::SetEnabled(bool on) {
    // The value changes in memory even when there is no database to keep it in.
    enabled = on;
    if (Database::CYolDatabase* db = DatabaseService())
        db->SetByte(ServerStoreGuid, kEnabledKey, on ? 1 : 0);
}

// --- queueing (any thread) -----------------------------------------------------------

void CServerStore::Enqueue(OpData op, bool atFront) {
    CYolCriticalSection::Guard hold(lock);
    // `atFront` puts an operation ahead of everything that is waiting.
    if (atFront)
        queue.push_front(std::move(op));
    else
        queue.push_back(std::move(op));
}

void CServerStore::PostWork() {
    // Without services no work event goes out, and the operation just waits in the queue.
    if (services != nullptr)
        services->SendEvent(clientId, ServerStoreGuid, kWorkEvent, nullptr, nullptr, false);
}

int CServerStore::QueueRead(unsigned int requester) {
    Enqueue(OpData{OpRead, requester, {}, 0, {}});
    PostWork();
    // Always 1: the outcome arrives later as a result event to the requester.
    return 1;
}

int CServerStore::QueueSave(unsigned int requester, void* data, unsigned int length) {
    std::vector<unsigned char> bytes;
    // With a null `data`, `length` is ignored and an empty save is queued; free(nullptr) does
    // nothing. With data of 5 bytes, the 5 bytes are copied first and then freed.
    if (data != nullptr)
        bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + length);
    std::free(data);
    return QueueSave(requester, std::move(bytes));
}

int CServerStore::QueueSave(unsigned int requester, std::vector<unsigned char> data) {
    Enqueue(OpData{OpSaveAccountList, requester, std::move(data), 0, {}});
    PostWork();
    return 1;
}

int CServerStore::Pending() {
    CYolCriticalSection::Guard hold(lock);
    // Counts only waiting operations; `current` is not in the deque.
    return static_cast<int>(queue.size());
}

std::string CServerStore::GetChangeKey() {
    CYolCriticalSection::Guard hold(lock);
    // `changeKey` belongs to the store's thread alone, so other threads read this mirror under the
    // lock.
    return changeKeyCopy;
}

// --- change documents ------------------------------------------------------------------

void CServerStore::BeginBatch() {
    CYolCriticalSection::Guard hold(lock);
    // Opening an already open batch changes nothing, and changes already batched stay.
    batchOpen = true;
}

int CServerStore::EndBatch(unsigned int requester) { return EndBatch(requester, ServerStoreChanges::Changes()); }

int CServerStore::EndBatch(unsigned int requester, ServerStoreChanges::Changes&& collected) {
    {
        CYolCriticalSection::Guard hold(lock);
        // Case: no batch is open. With nothing collected, nothing is queued, no work is posted,
        // and the call returns 0.
        if (!batchOpen) {
            if (collected.empty())
                return 0;
            queue.push_back(OpData{OpSaveChanges, requester, {}, 0, std::move(collected)});
        } else {
            batchOpen = false;
            // The caller's changes go after the ones the builders added: 2 from builders and 3
            // collected make one document of 5, in that order.
            batch.splice_back(std::move(collected));
            // An open batch that ends empty queues nothing, but work is still posted and 1 is
            // returned.
            if (!batch.empty())
                queue.push_back(OpData{OpSaveChanges, requester, {}, 0, std::move(batch)});
            // Leaves the moved-from container in a known empty state for the next batch.
            batch.clear();
        }
    }
    PostWork();
    return 1;
}

int CServerStore::QueueChange(Operation op, unsigned int requester, ServerStoreChanges::Change::Kind kind,
                              unsigned int metaId, unsigned int position, unsigned int newPosition,
                              const CYolString& first, const CYolString& second, const CYolString& third) {
    {
        CYolCriticalSection::Guard hold(lock);
        // Inside a batch, `op` is dropped and no work is posted, because the whole batch goes out
        // later as one OpSaveChanges.
        if (batchOpen) {
            batch.emplace_back(kind, metaId, position, newPosition, first, second, third);
            return 1;
        }
        // Outside a batch, the single change keeps its own operation code, such as OpGroupRenamed,
        // so the result event names it.
        OpData single{op, requester, {}, 0, {}};
        single.changes.emplace_back(kind, metaId, position, newPosition, first, second, third);
        queue.push_back(std::move(single));
    }
    PostWork();
    return 1;
}

// Each change with its fields in the order of ServerStoreChanges::Change's
// makers of the same name.
using Kind = ServerStoreChanges::Change::Kind;

namespace {
// Fills the text fields that a change kind does not use.
const CYolString kNone;
}  // namespace

int CServerStore::GroupAdded(unsigned int requester, const CYolString& groupName, const CYolString& afterGroup) {
    return QueueChange(OpGroupAdded, requester, Kind::GroupAdded, 0, 0, 0, groupName, afterGroup, kNone);
}

int CServerStore::GroupRenamed(unsigned int requester, const CYolString& oldName, const CYolString& newName) {
    return QueueChange(OpGroupRenamed, requester, Kind::GroupRenamed, 0, 0, 0, oldName, newName, kNone);
}

int CServerStore::GroupDeleted(unsigned int requester, const CYolString& groupName) {
    return QueueChange(OpGroupDeleted, requester, Kind::GroupDeleted, 0, 0, 0, groupName, kNone, kNone);
}

int CServerStore::MetaAdded(unsigned int requester, unsigned int metaId, const CYolString& metaGroup,
                            const CYolString& metaName) {
    return QueueChange(OpMetaAdded, requester, Kind::MetaAdded, metaId, 0, 0, metaGroup, metaName, kNone);
}

int CServerStore::MetaRenamed(unsigned int requester, unsigned int metaId, const CYolString& newName) {
    return QueueChange(OpMetaRenamed, requester, Kind::MetaRenamed, metaId, 0, 0, newName, kNone, kNone);
}

int CServerStore::MetaMoved(unsigned int requester, unsigned int metaId, const CYolString& newGroupName) {
    return QueueChange(OpMetaMoved, requester, Kind::MetaMoved, metaId, 0, 0, newGroupName, kNone, kNone);
}

int CServerStore::MetaDeleted(unsigned int requester, unsigned int metaId) {
    return QueueChange(OpMetaDeleted, requester, Kind::MetaDeleted, metaId, 0, 0, kNone, kNone, kNone);
}

int CServerStore::SubAdded(unsigned int requester, unsigned int metaId, const CYolString& metaGroup,
                           unsigned int subPosition, const CYolString& subName, const CYolString& protoName) {
    // SubAdded puts metaGroup first, whereas SubMoved and SubDeleted start with subName.
    return QueueChange(OpSubAdded, requester, Kind::SubAdded, metaId, subPosition, 0, metaGroup, subName, protoName);
}

int CServerStore::SubMoved(unsigned int requester, unsigned int metaId, unsigned int subPosition,
                           unsigned int newPosition, const CYolString& subName, const CYolString& protoName) {
    // The only kind that passes a nonzero third number (`newPosition`).
    return QueueChange(OpSubMoved, requester, Kind::SubMoved, metaId, subPosition, newPosition, subName, protoName,
                       kNone);
}

int CServerStore::SubDeleted(unsigned int requester, unsigned int metaId, unsigned int subPosition,
                             const CYolString& subName, const CYolString& protoName) {
    return QueueChange(OpSubDeleted, requester, Kind::SubDeleted, metaId, subPosition, 0, subName, protoName, kNone);
}

// --- events (the store's thread) ----------------------------------------------------------

void CServerStore::ReportResult(int result) {
    // Without services no result is reported at all.
    if (services == nullptr)
        return;
    // Goes to the current operation's requester; the extra argument carries the operation so the
    // requester can match the result to what it asked for.
    services->SendEvent(current.requester, ServerStoreGuid, kResultEvent, new Services::CEventArg_Data<int>(result),
                        new Services::CEventArg_Data<Operation>(current.op), false);
}

int CServerStore::OnEvent(const YOL_GUID& channel, int event, Services::CEventArg* arg, Services::CEventArg* extra) {
    if (channel == ServerStoreGuid) {
        if (event == kWorkEvent) {
            RunNextOperation();
        } else if (event == kTimeoutEvent) {
            // A time-out event without an unsigned-int argument is ignored.
            if (auto* which = dynamic_cast<Services::CEventArg_Data<unsigned int>*>(arg))
                OnTimedOut(which->Get());
        }
        // Every path of OnEvent returns 0.
        return 0;
    }
    if (channel != SocketsManagerGuid)
        return 0;
    // Only the running exchange's socket counts: events of a socket already
    // given up may still be on their way.
    auto* from = dynamic_cast<Services::CEventArg_Data<Sockets::CYolSocket*>*>(arg);
    // Ignored when no exchange is running (`socket` is null) or when the event comes from a
    // different socket.
    if (from == nullptr || socket == nullptr || from->Get() != socket)
        return 0;
    auto* code = dynamic_cast<Services::CEventArg_Data<int>*>(extra);
    switch (event) {
    case Sockets::SocketEvent::ConnectResult:
        // A connect result that arrives without an int code is treated as -1.
        OnConnected(code != nullptr ? code->Get() : -1);
        break;
    case Sockets::SocketEvent::DataAvailable:
        OnData();
        break;
    case Sockets::SocketEvent::Closed:
        OnClosed();
        break;
    default:
        break;
    }
    return 0;
}
