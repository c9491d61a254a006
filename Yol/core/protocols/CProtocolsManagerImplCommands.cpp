// The command family: interface calls that become one AccountCommand event
// to one account (or to each), and the status reads and changes built on it.

#include "CProtocolsManagerImpl.h"

#include "CProtocolsManagerImplShared.h"
#include "CYolMenuInfo.h"
#include "CYolPair.h"

namespace Protocols {

using Services::CEventArg;

namespace {

using StringPair = CYolPair<CYolString, CYolString>;

// Builds nothing: commands without arguments.
void NoArgs(CEventArg*&, CEventArg*&) {}

}  // namespace

// The lock is left before the arguments are built and the event sent, so
// the account's handler may call back into the manager.
template <typename Make>
int CProtocolsManagerImpl::Command(unsigned int account, int command, bool wait, Make&& make) {
    // Command's results: -2 when there are no services or no account with this id, -1 when
    // building the arguments throws, otherwise whatever SendEvent returns for a waited command.
    // For a command that is not waited, a -2 from SendEvent is passed through, 1 (queued) becomes
    // 0, and any other value becomes -3.
    AccountRef ref;
    if (services == nullptr || !FindRef(account, ref))
        return -2;
    // Both slots start null so that ReleaseUnsent frees only what the builder managed to create
    // before it threw. A builder that fills one slot sends the other as nullptr.
    CEventArg* arg = nullptr;
    CEventArg* extra = nullptr;
    try {
        make(arg, extra);
    } catch (...) {
        ReleaseUnsent(arg, extra);
        return -1;
    }
    int result = services->SendEvent(ref.clientId, ProtocolsManagerGuid, command, arg, extra, wait);
    // Example: SendEvent answers 1 for a command that is not waited, so the caller gets 0. If it
    // answers 0, the caller gets -3. A waited command's answer of 1 reaches the caller unchanged.
    if (wait || result == -2)
        return result;
    return result == 1 ? 0 : -3;
}

// True only when Command gives 0. For a command that is not waited, that means it was queued. For
// a waited one, it means SendEvent itself returned 0.
template <typename Make>
bool CProtocolsManagerImpl::R1(unsigned int account, int command, bool wait, Make&& make) {
    return Command(account, command, wait, std::forward<Make>(make)) == 0;
}

// Account 0 is answered with 0 and nothing is sent. Any other id gets Command's code unchanged.
template <typename Make>
int CProtocolsManagerImpl::R2(unsigned int account, int command, bool wait, Make&& make) {
    if (account == 0)
        return 0;
    return Command(account, command, wait, std::forward<Make>(make));
}

// Copies id, client and protocol while holding accountLock and returns once the guard is gone.
// Callers can then send events to each account without holding the lock while the handlers run.
std::vector<CProtocolsManagerImpl::AccountRef> CProtocolsManagerImpl::SnapshotAccounts() {
    std::vector<AccountRef> refs;
    CYolCriticalSection::Guard guard(accountLock);
    for (const AccountInfo& info : accounts)
        refs.push_back({info.id, info.clientId, info.protocol});
    return refs;
}

// Waits for the account's answer. A missing services object or any negative answer (for example -2
// for a client that cannot be reached) is reported as Offline, so callers can compare the value
// with statuses directly.
int CProtocolsManagerImpl::QueryStatus(const AccountRef& ref) {
    if (services == nullptr)
        return Offline;
    int status = services->SendEvent(ref.clientId, ProtocolsManagerGuid, AccountCommand::GetStatus, nullptr, nullptr,
                                     true);
    return status < 0 ? Offline : status;
}

// --- R2 commands ----------------------------------------------------------------

int CProtocolsManagerImpl::ReloadAccountSettings(unsigned int account) {
    // Not waited: 0 means the reload was queued, not that it finished.
    return R2(account, AccountCommand::ReloadSettings, false, NoArgs);
}

int CProtocolsManagerImpl::SendNotify84(unsigned int account, unsigned int value) {
    return R2(account, AccountCommand::Notify84, true, [&](CEventArg*& a, CEventArg*&) { a = NewArg(value); });
}

int CProtocolsManagerImpl::SendStringList(unsigned int account, CYolArray<CYolString> list) {
    return R2(account, AccountCommand::StringList, true, [&](CEventArg*& a, CEventArg*&) { a = NewArg(list); });
}

int CProtocolsManagerImpl::CreateOwnDetailsPanes(unsigned int account, YolTabDlg::CDlgInfo* panes) {
    return R2(account, AccountCommand::CreateOwnDetailsPanes, true,
              [&](CEventArg*& a, CEventArg*&) { a = NewArg(panes); });
}

int CProtocolsManagerImpl::CreateContactDetailsPanes(unsigned int account, unsigned int contact,
                                                     YolTabDlg::CDlgInfo* panes) {
    return R2(account, AccountCommand::CreateContactDetailsPanes, true, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(panes);
    });
}

int CProtocolsManagerImpl::StartSearch(unsigned int account, int page) {
    // The page travels as an unsigned int. A negative page arrives as its unsigned bit pattern.
    return R2(account, AccountCommand::StartSearch, true,
              [&](CEventArg*& a, CEventArg*&) { a = NewArg(static_cast<unsigned int>(page)); });
}

int CProtocolsManagerImpl::CreateSearchPanes(unsigned int account, YolTabDlg::CDlgInfo* panes) {
    // Unlike the other pane builders, this one leaves the first slot empty and puts the panes in
    // the second.
    return R2(account, AccountCommand::CreateSearchPanes, true,
              [&](CEventArg*&, CEventArg*& b) { b = NewArg(panes); });
}

int CProtocolsManagerImpl::CreateSettingsPanes(unsigned int account, YolTabDlg::CDlgInfo* panes) {
    return R2(account, AccountCommand::CreateSettingsPanes, true,
              [&](CEventArg*& a, CEventArg*&) { a = NewArg(panes); });
}

int CProtocolsManagerImpl::GetAccountObject(unsigned int account, void** out) {
    // The command is waited, so the account's handler can write through out before this returns.
    return R2(account, AccountCommand::GetAccountObject, true, [&](CEventArg*& a, CEventArg*&) { a = NewArg(out); });
}

int CProtocolsManagerImpl::AcceptFile(unsigned int account, unsigned int contact, const CYolString& fileName,
                                      const CYolString& targetPath) {
    // Name and target path travel together as one pair in the second slot, and the contact goes in
    // the first.
    return R2(account, AccountCommand::AcceptFile, false, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(StringPair(fileName, targetPath));
    });
}

int CProtocolsManagerImpl::SendFile(unsigned int account, unsigned int contact, const CYolString& path) {
    return R2(account, AccountCommand::SendFile, false, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(path);
    });
}

int CProtocolsManagerImpl::RefuseFile(unsigned int account, unsigned int contact, const CYolString& fileName) {
    return R2(account, AccountCommand::RefuseFile, false, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(fileName);
    });
}

// Waited for: the user is told when the account's list has the contact.
int CProtocolsManagerImpl::AddContact(unsigned int account, unsigned int group, const CYolString& login,
                                      const CYolString& name) {
    return R2(account, AccountCommand::AddContact, true, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(StringPair(login, name));
        b = NewArg(group);
    });
}

// --- R1 and R3 commands --------------------------------------------------------------

bool CProtocolsManagerImpl::SendContactIdList(unsigned int account, CYolArray<unsigned int>* ids) {
    return R1(account, AccountCommand::ContactIdList, true, [&](CEventArg*& a, CEventArg*&) { a = NewArg(ids); });
}

bool CProtocolsManagerImpl::GetContactStatus(unsigned int account, unsigned int contact, ContactStatusInfo* out) {
    return R1(account, AccountCommand::GetContactStatus, true, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(out);
    });
}

bool CProtocolsManagerImpl::GetContactStatuses(unsigned int account, const CYolArray<unsigned int>& contacts,
                                               CYolArray<ContactStatusInfo>& out) {
    // out is cleared and given one default entry per contact before anything is sent, so the
    // account's answer and the one-by-one path below both write into a list that already has the
    // right size.
    out = CYolArray<ContactStatusInfo>();
    out.Reserve(contacts.Count());
    for (int i = 0; i < contacts.Count(); ++i)
        out.Add(ContactStatusInfo());
    // One round trip to the account's thread for all of them: a saved list
    // of thousands asked one by one waited on the two threads' wake-ups for
    // each contact.
    const int answered = Command(account, AccountCommand::GetContactStatuses, true,
                                 [&](CEventArg*& a, CEventArg*& b) {
                                     // Only the addresses of contacts and out are sent. That holds
                                     // only because the command is waited, so both outlive the
                                     // handler.
                                     a = NewArg(&contacts);
                                     b = NewArg(&out);
                                 });
    // 1 means the account filled every entry in one round trip. -2 means there were no services or
    // no such account.
    if (answered == 1)
        return true;
    // Every other answer falls through to the one-by-one path, including -1 from a failed argument
    // build.
    if (answered == -2)
        return false;
    // A plug-in that does not know the command answers 0: one by one.
    return CProtocolsManager::GetContactStatuses(account, contacts, out);
}

bool CProtocolsManagerImpl::SendMenu60(unsigned int account, CYolMenuInfo* menu) {
    return R1(account, AccountCommand::Menu60, true, [&](CEventArg*&, CEventArg*& b) { b = NewArg(menu); });
}

bool CProtocolsManagerImpl::SendMenu61(unsigned int account, unsigned int value, CYolMenuInfo* menu) {
    return R1(account, AccountCommand::Menu61, true, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(value);
        b = NewArg(menu);
    });
}

bool CProtocolsManagerImpl::GetContactMenu(unsigned int account, unsigned int contact, CYolMenuInfo* menu) {
    return R1(account, AccountCommand::GetContactMenu, true, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(menu);
    });
}

bool CProtocolsManagerImpl::GetContactQuickMenu(unsigned int account, unsigned int contact, CYolMenuInfo* menu) {
    return R1(account, AccountCommand::GetContactQuickMenu, true, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(menu);
    });
}

bool CProtocolsManagerImpl::BroadcastMenu64(CYolMenuInfo* menu) {
    bool any = false;
    // The snapshot is taken under the lock, and the lock is released before any account is asked.
    for (const AccountRef& ref : SnapshotAccounts()) {
        // The call is written before "|| any", so every account gets the menu even after one has
        // answered. Written the other way round, short-circuiting would stop the sends once any
        // became true.
        any = R1(ref.id, AccountCommand::Menu64, true, [&](CEventArg*& a, CEventArg*& b) {
            a = NewArg(ref.id);
            b = NewArg(menu);
        }) || any;
    }
    return any;
}

bool CProtocolsManagerImpl::AddGroup(unsigned int account, const CYolString& name) {
    return R1(account, AccountCommand::AddGroup, false, [&](CEventArg*& a, CEventArg*&) { a = NewArg(name); });
}

bool CProtocolsManagerImpl::RenameGroup(unsigned int account, unsigned int group, const CYolString& name) {
    return R1(account, AccountCommand::RenameGroup, true, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(group);
        b = NewArg(name);
    });
}

bool CProtocolsManagerImpl::DeleteGroup(unsigned int account, unsigned int group) {
    return R1(account, AccountCommand::DeleteGroup, false, [&](CEventArg*& a, CEventArg*&) { a = NewArg(group); });
}

bool CProtocolsManagerImpl::RenameContact(unsigned int account, unsigned int contact, const CYolString& name) {
    return R1(account, AccountCommand::RenameContact, false, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(name);
    });
}

bool CProtocolsManagerImpl::MoveContact(unsigned int account, unsigned int contact, unsigned int group) {
    return R1(account, AccountCommand::MoveContact, false, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(group);
    });
}

bool CProtocolsManagerImpl::DeleteContact(unsigned int account, unsigned int contact) {
    return R1(account, AccountCommand::DeleteContact, false, [&](CEventArg*& a, CEventArg*&) { a = NewArg(contact); });
}

bool CProtocolsManagerImpl::SendContact80(unsigned int account, unsigned int contact) {
    return R1(account, AccountCommand::Contact80, false, [&](CEventArg*& a, CEventArg*&) { a = NewArg(contact); });
}

bool CProtocolsManagerImpl::RequestContactInfo(unsigned int account, unsigned int contact) {
    return R1(account, AccountCommand::RequestContactInfo, false,
              [&](CEventArg*& a, CEventArg*&) { a = NewArg(contact); });
}

bool CProtocolsManagerImpl::SendTyping(unsigned int account, unsigned int contact, bool typing) {
    return R1(account, AccountCommand::SendTyping, false, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(typing);
    });
}

bool CProtocolsManagerImpl::SetAuthorization(unsigned int account, unsigned int contact, bool grant) {
    return R1(account, AccountCommand::SetAuthorization, false, [&](CEventArg*& a, CEventArg*& b) {
        a = NewArg(contact);
        b = NewArg(grant);
    });
}

// The command is queued and the application told in one step under the lock,
// so MessageSent never reports a message for an account already gone.
bool CProtocolsManagerImpl::SendMessage(unsigned int account, const MessageInfo& message, bool silent) {
    CYolCriticalSection::Guard guard(accountLock);
    // info points into the account list and is valid only while the guard is held. That is why the
    // send and the broadcast below stay inside it.
    const AccountInfo* info = Lookup(account);
    if (info == nullptr || services == nullptr)
        return false;
    // Separate NewArg copies of the message go to the account and to the broadcast, so neither
    // argument is shared between the two events.
    int queued = services->SendEvent(info->clientId, ProtocolsManagerGuid, AccountCommand::SendMessage,
                                     NewArg(message), nullptr, false);
    if (queued != 1)
        return false;
    if (!silent)
        Broadcast(ProtocolsManagerEvent::MessageSent, AccountIdArg(account), NewArg(message), false);
    return true;
}

// --- login, status and menus ------------------------------------------------------------

void CProtocolsManagerImpl::GetAccountLogin(CYolString& out, unsigned int account, bool withProtocol) {
    // out is emptied first, so an unknown account or a missing services object yields an empty
    // string.
    out = CYolString();
    AccountRef ref;
    if (services == nullptr || !FindRef(account, ref))
        return;
    if (withProtocol)
        out = ref.protocol.GetString();
    CYolString login;
    // The handler fills login through the pointer during the waited send. If the send fails, login
    // stays empty, and out holds only the protocol part or nothing.
    services->SendEvent(ref.clientId, ProtocolsManagerGuid, AccountCommand::GetLogin, NewArg(&login), nullptr, true);
    out += login;
}

int CProtocolsManagerImpl::SetStatus(unsigned int account, Status status) {
    // A single account is sent the status without waiting and without R2's account-0 shortcut, so
    // the caller gets 0 (queued), -2 or -3.
    if (account != 0)
        return Command(account, AccountCommand::SetStatus, false, [&](CEventArg*& a, CEventArg*&) { a = NewArg(status); });

    // Kept, and written with the accounts' own choices (the caller saves
    // them), so that the status cell shows it after a start however the
    // program ended.
    if (Database::CYolDatabase* db = DatabaseService(services))
        db->SetDword(ProtocolsManagerGuid, CYolString(kChosenGlobalStatusKey), static_cast<unsigned long>(status));
    // Every account's status is read first, so the skip rule below depends on the whole set rather
    // than on the order of the accounts.
    std::vector<AccountRef> refs = SnapshotAccounts();
    std::vector<int> statuses;
    bool online = false;
    for (const AccountRef& ref : refs) {
        statuses.push_back(QueryStatus(ref));
        online = online || IsConnectedStatus(statuses.back());
    }
    // Only the last send's code is returned. With no accounts, or with every account skipped, the
    // result is 0.
    int result = 0;
    for (size_t i = 0; i < refs.size(); ++i) {
        // A new online status goes to the accounts that are connected or
        // connecting (to all when none is connected): a login under way
        // signs in with it, so it comes up in step with the rest. Going
        // offline stops every account.
        if (status != Offline && online && statuses[i] == Offline)
            continue;
        // Example: A reports a status that IsConnectedStatus accepts and B reports Offline.
        // Setting Away skips B and sends only to A. If both were Offline, both would get Away.
        // Setting Offline sends to both.
        result = Command(refs[i].id, AccountCommand::SetStatus, false,
                         [&](CEventArg*& a, CEventArg*&) { a = NewArg(status); });
    }
    return result;
}

int CProtocolsManagerImpl::GetStatus(unsigned int account, Status& out) {
    if (account == 0) {
        out = GetGlobalStatus();
        return 0;
    }
    return AskStatus(account, AccountCommand::GetStatus, out);
}

int CProtocolsManagerImpl::GetIntendedStatus(unsigned int account, Status& out) {
    return AskStatus(account, AccountCommand::GetIntendedStatus, out);
}

// Always returns 0. out is written only when the account exists and answers with a non-negative
// value, so callers must set it beforehand to get a defined result.
int CProtocolsManagerImpl::AskStatus(unsigned int account, int command, Status& out) {
    AccountRef ref;
    if (services == nullptr || !FindRef(account, ref))
        return 0;
    int status = services->SendEvent(ref.clientId, ProtocolsManagerGuid, command, nullptr, nullptr, true);
    if (status >= 0)
        out = static_cast<Status>(status);
    return 0;
}

int CProtocolsManagerImpl::GetStatusInfo(unsigned int account, Status status, StatusInfo& out) {
    if (account != 0) {
        // The address of out is sent so that the waited handler writes straight into the caller's
        // StatusInfo.
        StatusInfo* target = &out;
        return R2(account, AccountCommand::GetStatusInfo, true, [&](CEventArg*& a, CEventArg*& b) {
            a = NewArg(status);
            b = NewArg(target);
        });
    }
    // For account 0, the first entry in the global list with this status is copied into out. If no
    // entry matches, out is left as it was and 0 is still returned.
    std::lock_guard<std::mutex> guard(globalLock);
    for (const StatusInfo& entry : globalStatusList) {
        if (entry.status == status) {
            out = entry;
            break;
        }
    }
    return 0;
}

int CProtocolsManagerImpl::GetAccountMenu(unsigned int account, unsigned int kind, CYolMenuInfo* menu) {
    if (account != 0) {
        // Here the menu goes in the first slot and the kind in the second, the reverse of the
        // other menu commands.
        return R2(account, AccountCommand::GetAccountMenu, true, [&](CEventArg*& a, CEventArg*& b) {
            a = NewArg(menu);
            b = NewArg(kind);
        });
    }
    // The global menu is built only for kind 0 with a menu to fill. Any other request returns 0
    // and leaves the menu untouched.
    if (kind != 0 || menu == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(globalLock);
    menu->title = CYolFormatString(globalStatusTitle);
    for (const StatusInfo& entry : globalStatusList) {
        // Connecting is a state the user cannot ask for.
        if (entry.status == Connecting)
            continue;
        // Each item carries its status as the callback's context. Its last flag is set only for
        // the entry equal to the current globalStatus.
        menu->Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, entry.icon, CYolFormatString(entry.name), 0,
                                   &GlobalStatusMenuCallback, YolMenuContext(static_cast<unsigned int>(entry.status)),
                                   entry.status == globalStatus));
    }
    return 0;
}

int CProtocolsManagerImpl::GlobalStatusMenuCallback(unsigned int /*account*/, void* status) {
    // With no manager published, the choice is dropped. Otherwise the status goes through
    // SetStatus(0, …), which saves it and spreads it to the accounts.
    if (CProtocolsManagerImpl* manager = g_protocolsManager.load(std::memory_order_acquire))
        manager->SetStatus(0, static_cast<Status>(YolMenuContextValue(status)));
    return 0;
}

}  // namespace Protocols
