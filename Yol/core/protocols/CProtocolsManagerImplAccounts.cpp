// The account table: creating, starting, moving and deleting accounts, the
// stored account list "Accounts data", and the account settings slots.

#include "CProtocolsManagerImpl.h"

#include "PluginExportTypes.h"

#include "CProtocolsManagerImplShared.h"
#include "CRecord.h"
#include "CSkinManager.h"
#include "CYolDatabaseImpl.h"
#include "CYolPair.h"

namespace Protocols {

using Services::CEventArg;
using Services::CEventArg_Data;

namespace {

// Database key, under ProtocolsManagerGuid, of the packed list that LoadStoredAccounts reads and
// SaveStoredAccounts writes.
const char16_t* const kAccountsDataKey = u"Accounts data";
// Settings key of the per-account file name that AssignFileName picks and GetAccountFileName reads
// back.
const char16_t* const kFileNameKey = u"SrvFileName";
// Settings record whose first byte marks an account as the base account when it is nonzero;
// GetBaseAccount scans for it.
const char16_t* const kBaseAccountKey = u"BaseAcc";

}  // namespace

// --- lookups (account lock held) ---------------------------------------------

int CProtocolsManagerImpl::IndexOf(unsigned int account) const {
    // Id 0 is never handed out by CreateAccount, so it is rejected at once. Every other caller
    // also uses 0 to mean "no account".
    if (account == 0)
        return -1;
    // Linear scan by id; the caller must hold accountLock, since positions change under
    // MoveAccount and OnDeleteAccount.
    for (int i = 0; i < accounts.Count(); ++i) {
        if (accounts[i].id == account)
            return i;
    }
    return -1;
}

CProtocolsManagerImpl::AccountInfo* CProtocolsManagerImpl::Lookup(unsigned int account) {
    // The pointer stays valid only while accountLock is held and the table is not changed.
    int index = IndexOf(account);
    return index < 0 ? nullptr : &accounts[index];
}

// Copies id, client id and protocol under the lock, so callers can send events with them after the
// lock is released.
bool CProtocolsManagerImpl::FindRef(unsigned int account, AccountRef& ref) {
    CYolCriticalSection::Guard guard(accountLock);
    const AccountInfo* info = Lookup(account);
    if (info == nullptr)
        return false;
    ref = {info->id, info->clientId, info->protocol};
    return true;
}

unsigned int CProtocolsManagerImpl::GetAccountClientId(unsigned int account) {
    AccountRef ref;
    // Returns 0 when the account is unknown.
    return FindRef(account, ref) ? ref.clientId : 0;
}

// --- creation and start --------------------------------------------------------

unsigned int CProtocolsManagerImpl::CreateAccount(const YOL_GUID& protocol,
                                                  std::shared_ptr<CAccountSettingsStore> settings, bool start) {
    // An unknown protocol yields 0 before any lock is taken or any id is used.
    std::shared_ptr<ProtocolEntry> entry = FindEntry(protocol);
    if (entry == nullptr)
        return 0;
    // A fresh account starts with an empty store; LoadStoredAccounts passes in one unpacked from
    // disk instead.
    if (settings == nullptr)
        settings = std::make_shared<CAccountSettingsStore>();

    unsigned int id = 0;
    {
        // creationLock serialises plug-in construction with OnDeleteAccount's destroy call, and
        // accountLock is held across the plug-in call as well.
        std::lock_guard<std::mutex> creation(creationLock);
        CYolCriticalSection::Guard guard(accountLock);
        // After teardown no account can be created, and the returned 0 reads as failure.
        if (tornDown)
            return 0;
        // The entry carries its id already, so that an account may read its
        // settings while the plug-in constructs it.
        unsigned int candidate = nextAccountId;
        AccountInfo fresh;
        fresh.id = candidate;
        fresh.protocol = protocol;
        fresh.settings = settings;
        // The row goes into the table before the plug-in runs. This lets the settings slots find
        // the candidate id during construction, while clientId is still unset.
        accounts.Add(std::move(fresh));

        CYolDll dll;
        unsigned int client = 0;
        // A missing export, a failed load or a zero client from the plug-in all end as client 0.
        // On a zero client the library is unloaded again.
        if (LoadPlugin(dll, entry->dllFile, entry->folder)) {
            auto create = FindExport<CreateAccountFuncPtr>(dll, CreateAccountFuncName);
            if (create != nullptr)
                client = create(protocol, services, candidate, clientId);
            if (client == 0)
                UnloadPlugin(dll);
        }
        // The row is found again by id rather than assumed to be at the end of the table.
        int index = IndexOf(candidate);
        // On failure the reserved row is removed, and nextAccountId is not advanced. The same id
        // is offered to the next creation.
        if (client == 0) {
            accounts.RemoveAt(index);
            return 0;
        }
        accounts[index].clientId = client;
        accounts[index].dll = dll;
        id = candidate;
        // The counter only moves on success. For example, with nextAccountId 5, a success returns
        // 5 and leaves 6.
        ++nextAccountId;
    }
    // Starting and naming happen outside both locks, because StartAccount sends events to the
    // plug-in.
    if (start) {
        StartAccount(id);
        AssignFileName(id);
    }
    return id;
}

void CProtocolsManagerImpl::StartAccount(unsigned int account) {
    AccountRef ref;
    {
        CYolCriticalSection::Guard guard(accountLock);
        AccountInfo* info = Lookup(account);
        // The started flag is set under the lock, so a second call for the same account returns
        // here and the start sequence runs once.
        if (info == nullptr || info->started)
            return;
        info->started = true;
        ref = {info->id, info->clientId, info->protocol};
    }
    // Without the services object the account stays marked started, but it gets no events.
    if (services == nullptr)
        return;
    // Order of events: Init, then language, then extended status, then the AccountAdded broadcast,
    // and Ready last.
    services->SendEvent(ref.clientId, ProtocolsManagerGuid, AccountCommand::Init, nullptr, nullptr, true);

    CYolString language;
    // With no skin manager the language is sent as an empty string.
    if (auto* skins = static_cast<Skins::CSkinManager*>(services->GetService(SkinManagerGuid)))
        skins->GetLanguage(language);
    services->SendEvent(ref.clientId, ProtocolsManagerGuid, AccountCommand::SetLanguage, NewArg(language), nullptr,
                        false);

    unsigned int xStatus = GetXStatusId();
    CYolPair<CYolString, CYolString> texts;
    GetXStatusText(xStatus, texts.first, texts.second);
    services->SendEvent(ref.clientId, ProtocolsManagerGuid, AccountCommand::SetXStatus, NewArg(xStatus),
                        NewArg(texts), false);

    // Other clients learn of the account only after it has been given its language and status.
    Broadcast(ProtocolsManagerEvent::AccountAdded, AccountIdArg(ref.id), nullptr, false);
    services->SendEvent(ref.clientId, ProtocolsManagerGuid, AccountCommand::Ready, nullptr, nullptr, true);
}

void CProtocolsManagerImpl::AssignFileName(unsigned int account) {
    YOL_GUID protocol;
    {
        CYolCriticalSection::Guard guard(accountLock);
        const AccountInfo* info = Lookup(account);
        if (info == nullptr)
            return;
        protocol = info->protocol;
    }
    std::shared_ptr<ProtocolEntry> entry = FindEntry(protocol);
    // With no entry the stem is empty; see the empty-name case below.
    CYolString stem = entry != nullptr ? entry->pluginName : CYolString();

    // The lock is taken a second time because FindEntry ran without it. The account may have been
    // deleted in between, so it is looked up again.
    CYolCriticalSection::Guard guard(accountLock);
    AccountInfo* info = Lookup(account);
    if (info == nullptr)
        return;
    // Names held by all accounts, this one included, count as taken.
    std::vector<CYolString> taken;
    for (const AccountInfo& other : accounts) {
        CYolString name;
        if (other.settings->GetString(kFileNameKey, name, false))
            taken.push_back(name);
    }
    // Tries the plain stem, then the stem followed by 1, 2 and so on. If "stem" and "stem1" are
    // taken, "stem2" is stored; when every suffix up to the limit is used, no name is set.
    for (int n = 0; n <= kMaxFileNameSuffix; ++n) {
        CYolString candidate = n == 0 ? stem : stem + CYolString(static_cast<unsigned int>(n), false);
        bool used = false;
        for (const CYolString& name : taken)
            used = used || name == candidate;
        if (used)
            continue;
        // An empty candidate ends the search without storing anything, so the account keeps no
        // file name.
        if (!candidate.IsEmpty())
            info->settings->SetString(kFileNameKey, candidate, false);
        return;
    }
}

void CProtocolsManagerImpl::StartLoadedAccounts() {
    // The server list loads its meta contacts before any account starts.
    if (MServerAccountList* list = serverList.load(std::memory_order_acquire))
        list->LoadMetaContactList();
    // Ids are copied under the lock and started without it. An account deleted in between is
    // skipped by StartAccount's lookup.
    std::vector<unsigned int> ids;
    {
        CYolCriticalSection::Guard guard(accountLock);
        for (const AccountInfo& info : accounts)
            ids.push_back(info.id);
    }
    for (unsigned int id : ids)
        StartAccount(id);
    // AccountsLoaded follows the start sequence of every account that was still present.
    Broadcast(ProtocolsManagerEvent::AccountsLoaded, nullptr, nullptr, false);
}

void CProtocolsManagerImpl::StartAllAccounts() {
    MServerAccountList* list = serverList.load(std::memory_order_acquire);
    // When the server list takes over the start, no loaded account is started here.
    if (list != nullptr && list->TakeOverStart())
        return;
    StartLoadedAccounts();
}

// --- the stored list ------------------------------------------------------------

// Once, into an empty table: the stored list already holds every account
// made before (each change of the list is saved at once).
void CProtocolsManagerImpl::LoadStoredAccounts() {
    // The exchange makes this run once per object, even if it then returns early. A table that
    // already holds accounts is never merged with the stored list.
    if (storedLoaded.exchange(true, std::memory_order_acq_rel) || GetAccountCount() != 0)
        return;
    EnsureScanned();
    Database::CYolDatabase* db = DatabaseService(services);
    if (db == nullptr)
        return;
    unsigned long size = 0;
    // A missing key or an empty stored list leaves the table empty.
    if (!db->GetSize(ProtocolsManagerGuid, kAccountsDataKey, size) || size == 0)
        return;
    std::vector<unsigned char> bytes(size);
    // The read must fill exactly the size reported before; any other size drops the whole list.
    if (!db->GetData(ProtocolsManagerGuid, kAccountsDataKey, bytes.data(), size) || size != bytes.size())
        return;
    CYolArray<Database::CRecord> stored;
    // The unpack must consume every byte, or nothing is loaded.
    if (Database::UnpackRecords(stored, bytes.data(), size) != size)
        return;
    // Each record's name is the protocol GUID as a string, and its data is the packed settings, as
    // SaveStoredAccounts writes them.
    for (const Database::CRecord& record : stored) {
        YOL_GUID protocol;
        // Accounts of a protocol that is no longer installed are left behind.
        if (!protocol.SetString(record.GetName()) || FindEntry(protocol) == nullptr)
            continue;
        auto settings = std::make_shared<CAccountSettingsStore>();
        if (!settings->Unpack(record.GetData(), record.GetSize()))
            continue;
        // Accounts are created without starting, naming or saving. StartLoadedAccounts starts them
        // later in stored order.
        CreateAccount(protocol, std::move(settings), false);
    }
}

bool CProtocolsManagerImpl::SaveStoredAccounts(Database::SaveFor whom) {
    Database::CYolDatabase* db = DatabaseService(services);
    if (db == nullptr)
        return false;
    // saveLock keeps two saves from interleaving their packing and writing.
    std::lock_guard<std::mutex> save(saveLock);
    // The pending flag is cleared before the table is read. A change scheduled during this save
    // therefore raises it again rather than being lost.
    savePending.store(false, std::memory_order_release);
    CYolArray<Database::CRecord> list;
    {
        CYolCriticalSection::Guard guard(accountLock);
        std::vector<unsigned char> packed;
        for (const AccountInfo& info : accounts) {
            // An account whose settings fail to pack is left out of the written list, and so is
            // absent after the next load.
            if (!info.settings->Pack(packed))
                continue;
            list.Add(Database::CRecord(info.protocol.GetString(), packed.data(), packed.size()));
        }
    }
    // With no accounts the total is 0. An empty value is written and replaces the stored list.
    unsigned long total = Database::GetRecordsSize(list);
    std::vector<unsigned char> bytes(total);
    // A pack that writes fewer bytes than measured aborts the save before the database is touched.
    if (total > 0 && Database::PackRecords(list, bytes.data(), total) != total)
        return false;
    if (!db->SetData(ProtocolsManagerGuid, kAccountsDataKey, bytes.data(), total))
        return false;
    // The only database the core registers is the settings file's.
    return static_cast<Database::CYolDatabaseImpl*>(db)->Save(whom);
}

// --- moving and deleting ----------------------------------------------------------

int CProtocolsManagerImpl::MoveAccount(unsigned int account, unsigned int index, bool broadcast) {
    {
        CYolCriticalSection::Guard guard(accountLock);
        int from = IndexOf(account);
        // The target index must name an existing slot. With three accounts, index 2 moves the
        // account to the end, because the insert happens after the removal.
        if (from < 0 || index >= static_cast<unsigned int>(accounts.Count()))
            return -1;
        // The row is copied out before RemoveAt, since removal invalidates the reference.
        AccountInfo moving = accounts[from];
        accounts.RemoveAt(from);
        accounts.InsertAt(static_cast<int>(index), moving);
        // The broadcast is sent while accountLock is still held.
        if (broadcast)
            Broadcast(ProtocolsManagerEvent::AccountChanged, AccountIdArg(account), NewArg(index), false);
    }
    // The user moves an account on the Accounts page, which tells the
    // others; the server store's order comes unannounced.
    SaveStoredAccounts(broadcast ? Database::SaveFor::User : Database::SaveFor::Program);
    // The result is 0 once the move is done, whatever the save returned.
    return 0;
}

int CProtocolsManagerImpl::NotifyAccountChanged(unsigned int account, unsigned int index) {
    return MoveAccount(account, index, true);
}

void CProtocolsManagerImpl::OnDeleteAccount(unsigned int account, unsigned int flags) {
    // AccountRemoved is broadcast before the lookup, so it goes out even for an id that is not in
    // the table.
    if (flags & DeleteFlags::BroadcastRemoved)
        Broadcast(ProtocolsManagerEvent::AccountRemoved, AccountIdArg(account), nullptr, true);
    AccountRef ref;
    if (!FindRef(account, ref))
        return;
    // Timers are killed and the account shut down while it is still in the table and registered.
    Broadcast(ProtocolsManagerEvent::KillTimer, AccountIdArg(account), nullptr, true);
    services->SendEvent(ref.clientId, ProtocolsManagerGuid, AccountCommand::Shutdown, nullptr, nullptr, true);
    // Whatever is still queued for the account is dropped, and a handler
    // still running finishes, before the object goes.
    services->UnregisterEventsClient(ref.clientId);

    // The row is removed only after the client is unregistered. If a parallel delete removed it
    // first, this call stops here.
    AccountInfo gone;
    {
        CYolCriticalSection::Guard guard(accountLock);
        int index = IndexOf(account);
        if (index < 0)
            return;
        gone = accounts[index];
        accounts.RemoveAt(index);
    }
    {
        // Destruction holds creationLock, so it never overlaps a plug-in creating an account.
        std::lock_guard<std::mutex> creation(creationLock);
        if (auto destroy = FindExport<DestroyAccountFuncPtr>(gone.dll, DestroyAccountFuncName))
            destroy(ref.clientId);
    }
    // Unloaded by a request of its own, queued behind every event the account
    // managed to post before it went.
    PostRequest(ProtocolsManagerRequest::UnloadPluginDll, NewArg(gone.dll), nullptr);

    // Deleting an account of the Jabber protocol sets "AcUpd" to 0.
    if (ref.protocol == JabberYolProtocolGuid) {
        if (Database::CYolDatabase* db = DatabaseService(services))
            db->SetDword(ProtocolsManagerGuid, u"AcUpd", 0);
    }
    // The user's own deletion is the one that goes to the server's list too.
    SaveStoredAccounts(flags & DeleteFlags::WriteServerList ? Database::SaveFor::User : Database::SaveFor::Program);
    // Only deletions flagged WriteServerList notify the server list. ResetAccounts' deletions are
    // not flagged, so they do not.
    if (flags & DeleteFlags::WriteServerList) {
        if (MServerAccountList* list = serverList.load(std::memory_order_acquire))
            list->OnAccountListChanged();
    }
}

// --- account table slots ------------------------------------------------------------

unsigned int CProtocolsManagerImpl::AddAccount(const YOL_GUID& protocol) {
    // Creates, starts and names the account, then saves only if creation succeeded.
    unsigned int id = CreateAccount(protocol, nullptr, true);
    if (id != 0)
        SaveStoredAccounts(Database::SaveFor::User);
    return id;
}

void CProtocolsManagerImpl::BuildServerAccountList() {
    PostRequest(ProtocolsManagerRequest::BuildServerAccountList, nullptr, nullptr);
}

int CProtocolsManagerImpl::DeleteAccount(unsigned int account) {
    // Deletion runs later through the request queue, so the 0 returned says nothing about its
    // outcome.
    PostRequest(ProtocolsManagerRequest::DeleteAccount, NewArg(account),
                NewArg(static_cast<unsigned int>(DeleteFlags::BroadcastRemoved | DeleteFlags::WriteServerList)));
    return 0;
}

int CProtocolsManagerImpl::GetAccountCount() {
    CYolCriticalSection::Guard guard(accountLock);
    return accounts.Count();
}

unsigned int CProtocolsManagerImpl::GetAccountId(unsigned int index) {
    CYolCriticalSection::Guard guard(accountLock);
    if (index >= static_cast<unsigned int>(accounts.Count()))
        return 0;
    return accounts[static_cast<int>(index)].id;
}

unsigned int CProtocolsManagerImpl::GetBaseAccount() {
    CYolCriticalSection::Guard guard(accountLock);
    for (const AccountInfo& info : accounts) {
        // The first account in table order whose BaseAcc record starts with a nonzero byte wins.
        // If there is none, the result is 0.
        const Database::CRecord* base = Database::FindRecord(info.settings->Records(), kBaseAccountKey);
        if (base != nullptr && base->GetSize() > 0 && base->GetData()[0] != 0)
            return info.id;
    }
    return 0;
}

void CProtocolsManagerImpl::SetBaseAccountLogin(const CYolString& login, const CYolString& password) {
    PostRequest(ProtocolsManagerRequest::SetBaseAccountLogin, NewArg(login), NewArg(password));
}

void CProtocolsManagerImpl::ResetAccounts() {
    // The base-account question is posted ahead of the deletions, with again set to true.
    PostRequest(ProtocolsManagerRequest::AskBaseAccount, NewArg(true), nullptr);
    std::vector<unsigned int> ids;
    {
        CYolCriticalSection::Guard guard(accountLock);
        for (const AccountInfo& info : accounts)
            ids.push_back(info.id);
    }
    // Deletions are posted from the last account to the first.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        PostRequest(ProtocolsManagerRequest::DeleteAccount, NewArg(*it),
                    NewArg(static_cast<unsigned int>(DeleteFlags::BroadcastRemoved)));
    // Meta contacts are cleared now, before the posted deletions run.
    if (MServerAccountList* list = serverList.load(std::memory_order_acquire))
        list->ClearMetaContacts();
}

void CProtocolsManagerImpl::OnAskBaseAccount(bool again) {
    if (MServerAccountList* list = serverList.load(std::memory_order_acquire))
        list->OnAskBaseAccount(again);
    else
        StartAllAccounts();
}

void CProtocolsManagerImpl::OnSetBaseAccountLogin(const CYolString& login, const CYolString& password) {
    if (MServerAccountList* list = serverList.load(std::memory_order_acquire))
        list->OnSetBaseAccountLogin(login, password);
}

// --- account settings -------------------------------------------------------------------

template <typename Fn>
bool CProtocolsManagerImpl::WithSettings(unsigned int account, Fn&& fn) {
    // The callback runs under accountLock. It must not call back into methods that send events or
    // wait on other threads.
    CYolCriticalSection::Guard guard(accountLock);
    AccountInfo* info = Lookup(account);
    // The result is false when the account is missing or the callback fails.
    return info != nullptr && fn(*info->settings);
}

template <typename Fn>
bool CProtocolsManagerImpl::ChangeSettings(unsigned int account, Fn&& fn) {
    // A save is scheduled only when the change succeeded, and the write happens later.
    if (!WithSettings(account, fn))
        return false;
    ScheduleSave();
    return true;
}

bool CProtocolsManagerImpl::GetAccountValueSize(unsigned int account, const CYolString& key, unsigned int& size) {
    return WithSettings(account, [&](CAccountSettingsStore& s) { return s.GetValueSize(key, size); });
}

bool CProtocolsManagerImpl::GetAccountBlob(unsigned int account, const CYolString& key, void* buffer,
                                           unsigned int& size) {
    return WithSettings(account, [&](CAccountSettingsStore& s) { return s.GetBlob(key, buffer, size); });
}

bool CProtocolsManagerImpl::GetAccountString(unsigned int account, const CYolString& key, CYolString& value,
                                             bool isProtected) {
    return WithSettings(account, [&](CAccountSettingsStore& s) { return s.GetString(key, value, isProtected); });
}

bool CProtocolsManagerImpl::GetAccountDword(unsigned int account, const CYolString& key, unsigned int& value) {
    return WithSettings(account, [&](CAccountSettingsStore& s) { return s.GetDword(key, value); });
}

bool CProtocolsManagerImpl::GetAccountWord(unsigned int account, const CYolString& key, unsigned short& value) {
    return WithSettings(account, [&](CAccountSettingsStore& s) { return s.GetWord(key, value); });
}

bool CProtocolsManagerImpl::GetAccountByte(unsigned int account, const CYolString& key, unsigned char& value) {
    return WithSettings(account, [&](CAccountSettingsStore& s) { return s.GetByte(key, value); });
}

bool CProtocolsManagerImpl::GetAccountBool(unsigned int account, const CYolString& key, bool& value) {
    return WithSettings(account, [&](CAccountSettingsStore& s) { return s.GetBool(key, value); });
}

bool CProtocolsManagerImpl::SetAccountBlob(unsigned int account, const CYolString& key, const void* data,
                                           const unsigned int& size) {
    return ChangeSettings(account, [&](CAccountSettingsStore& s) { return s.SetBlob(key, data, size); });
}

bool CProtocolsManagerImpl::SetAccountString(unsigned int account, const CYolString& key, const CYolString& value,
                                             bool isProtected) {
    return ChangeSettings(account, [&](CAccountSettingsStore& s) { return s.SetString(key, value, isProtected); });
}

bool CProtocolsManagerImpl::SetAccountDword(unsigned int account, const CYolString& key, const unsigned int& value) {
    return ChangeSettings(account, [&](CAccountSettingsStore& s) { return s.SetDword(key, value); });
}

bool CProtocolsManagerImpl::SetAccountWord(unsigned int account, const CYolString& key,
                                           const unsigned short& value) {
    return ChangeSettings(account, [&](CAccountSettingsStore& s) { return s.SetWord(key, value); });
}

bool CProtocolsManagerImpl::SetAccountByte(unsigned int account, const CYolString& key,
                                           const unsigned char& value) {
    return ChangeSettings(account, [&](CAccountSettingsStore& s) { return s.SetByte(key, value); });
}

bool CProtocolsManagerImpl::SetAccountBool(unsigned int account, const CYolString& key, const bool& value) {
    return ChangeSettings(account, [&](CAccountSettingsStore& s) { return s.SetBool(key, value); });
}

bool CProtocolsManagerImpl::ExportAccountSettings(unsigned int account, CBigTLVCol& block) {
    // The block is cleared first, so a missing account leaves the caller an empty block and false.
    block.Clear();
    return WithSettings(account, [&](CAccountSettingsStore& s) {
        s.Export(block);
        return true;
    });
}

bool CProtocolsManagerImpl::ImportAccountSettings(unsigned int account, const CBigTLVCol& block) {
    // The import always reports success for a known account, so a save is scheduled.
    return ChangeSettings(account, [&](CAccountSettingsStore& s) {
        s.Import(block);
        return true;
    });
}

CYolString CProtocolsManagerImpl::GetAccountFileName(unsigned int account) {
    CYolString name;
    // The result is an empty string when the account is unknown or has no file name.
    GetAccountString(account, kFileNameKey, name, false);
    return name;
}

}  // namespace Protocols
