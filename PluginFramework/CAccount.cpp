/*
 * Receives the program's events for one account and turns them into calls on the account's
 * operations, most of which answer 0 here. OnEvent tracks the handling thread and how many
 * handlers are in progress, then Handle picks a thunk by channel: account commands through an
 * array indexed by event number, socket and timer events by searching small tables, send-fence
 * events by releasing the fence, and anything else through OnOtherEvent. Outgoing events carry
 * arguments made by the program's factory and leave through SendAccountEvent, to the manager's
 * client, or PostToSelf, to the account's own client. Deletion waits until no handler is running
 * and no pane holds the account. Timers are kept in a list, and a fire counts only when it matches
 * a request still in that list.
 */
#include "CAccount.h"

#include "CContactList.h"
#include "CTransferSlots.h"
#include "CYolClock.h"
#include "YolGuids.h"

#include <array>
#include <cerrno>
#include <atomic>

namespace Protocols {

namespace {

// Counts accounts constructed and not yet destroyed; LiveCount reads it.
std::atomic<int> liveAccounts{0};

// The value a delivered argument holds. Senders use exactly the types that
// AccountEvents.h names for each event, so the cast is to the real type.
template <typename T>
T& Held(Services::CEventArg* arg) {
    return static_cast<Services::CEventArg_Data<T>*>(arg)->data;
}

using Thunk = int (*)(CAccount& account, Services::CEventArg* a, Services::CEventArg* b);

// One entry of a dispatch table: an event number and the thunk that unpacks that event's two
// arguments.
struct Row {
    int event;
    Thunk call;
};

}  // namespace

// The tables live in a friend so that their thunks reach the protected
// operations. Strings "copied, by reference" are copied here and the copy
// dies after the call; by-value parameters get their copy from the call.
struct CAccount::Dispatch {
    using A = Services::CEventArg*;

    // Row order does not matter here, because CommandIndex places each thunk by its event number.
    static constexpr Row commands[] = {
        {AccountCommand::Init, [](CAccount& c, A, A) { return c.OnInit(); }},
        {AccountCommand::Ready, [](CAccount& c, A, A) { return c.OnReady(); }},
        {AccountCommand::Shutdown, [](CAccount& c, A, A) { return c.OnShutdown(); }},
        {AccountCommand::GetLogin, [](CAccount& c, A a, A) { return c.GetLogin(Held<CYolString*>(a)); }},
        // The account's own reconnection marks its request with a true
        // second argument: only a status the user asked for clears a told
        // connect failure.
        {AccountCommand::SetStatus,
         [](CAccount& c, A a, A b) {
             // The user's own request (no second argument, or false) clears the flag. The status
             // object's reconnection posts true, so during its retries ShowConnectFailure still
             // shows a failure only once.
             if (b == nullptr || !Held<bool>(b))
                 c.connectFailureTold = false;
             return c.SetStatus(Held<Status>(a));
         }},
        {AccountCommand::GetStatus, [](CAccount& c, A, A) { return c.GetStatus(); }},
        {AccountCommand::GetIntendedStatus, [](CAccount& c, A, A) { return c.GetIntendedStatus(); }},
        {AccountCommand::GetStatusInfo,
         [](CAccount& c, A a, A b) { return c.GetStatusInfo(Held<Status>(a), Held<StatusInfo*>(b)); }},
        // The menu comes first on the wire and second in the call.
        {AccountCommand::GetAccountMenu,
         [](CAccount& c, A a, A b) { return c.GetAccountMenu(Held<unsigned int>(b), Held<CYolMenuInfo*>(a)); }},
        {AccountCommand::GetContactStatus,
         [](CAccount& c, A a, A b) {
             return c.GetContactStatus(Held<unsigned int>(a), Held<ContactStatusInfo*>(b));
         }},
        {AccountCommand::GetContactStatuses,
         [](CAccount& c, A a, A b) {
             // The output array must already hold at least as many entries as there are contacts,
             // because each answer is written in place at the same index. The command answers 1
             // whatever the single calls return.
             const CYolArray<unsigned int>& contacts = *Held<const CYolArray<unsigned int>*>(a);
             CYolArray<ContactStatusInfo>& out = *Held<CYolArray<ContactStatusInfo>*>(b);
             for (int i = 0; i < contacts.Count(); ++i)
                 c.GetContactStatus(contacts[i], &out[i]);
             return 1;
         }},
        {AccountCommand::CreateSettingsPanes,
         [](CAccount& c, A a, A) { return c.CreateSettingsPanes(Held<YolTabDlg::CDlgInfo*>(a)); }},
        {AccountCommand::Menu60, [](CAccount& c, A, A b) { return c.OnMenu60(Held<CYolMenuInfo*>(b)); }},
        {AccountCommand::Menu61,
         [](CAccount& c, A a, A b) { return c.OnMenu61(Held<unsigned int>(a), Held<CYolMenuInfo*>(b)); }},
        {AccountCommand::GetContactMenu,
         [](CAccount& c, A a, A b) { return c.GetContactMenu(Held<unsigned int>(a), Held<CYolMenuInfo*>(b)); }},
        {AccountCommand::GetContactQuickMenu,
         [](CAccount& c, A a, A b) {
             return c.GetContactQuickMenu(Held<unsigned int>(a), Held<CYolMenuInfo*>(b));
         }},
        {AccountCommand::AddGroup,
         [](CAccount& c, A a, A) {
             CYolString name(Held<CYolString>(a));
             return c.AddGroup(name);
         }},
        {AccountCommand::RenameGroup,
         [](CAccount& c, A a, A b) {
             CYolString name(Held<CYolString>(b));
             return c.RenameGroup(Held<unsigned int>(a), name);
         }},
        {AccountCommand::DeleteGroup, [](CAccount& c, A a, A) { return c.DeleteGroup(Held<unsigned int>(a)); }},
        {AccountCommand::AddContact,
         [](CAccount& c, A a, A b) {
             StringPair loginAndName(Held<StringPair>(a));
             return c.AddContact(loginAndName.first, loginAndName.second, Held<unsigned int>(b));
         }},
        {AccountCommand::RenameContact,
         [](CAccount& c, A a, A b) {
             CYolString name(Held<CYolString>(b));
             return c.RenameContact(Held<unsigned int>(a), name);
         }},
        {AccountCommand::MoveContact,
         [](CAccount& c, A a, A b) { return c.MoveContact(Held<unsigned int>(a), Held<unsigned int>(b)); }},
        {AccountCommand::DeleteContact,
         [](CAccount& c, A a, A) {
             // The program is told the authorization was answered whatever DeleteContact returned.
             const unsigned int contact = Held<unsigned int>(a);
             const int result = c.DeleteContact(contact);
             c.ReportAuthorizationAnswered(contact);
             return result;
         }},
        {AccountCommand::RequestContactInfo,
         [](CAccount& c, A a, A) { return c.RequestContactInfo(Held<unsigned int>(a)); }},
        {AccountCommand::SendMessage, [](CAccount& c, A a, A) { return c.SendMessage(Held<MessageInfo>(a)); }},
        {AccountCommand::CreateOwnDetailsPanes,
         [](CAccount& c, A a, A) { return c.CreateOwnDetailsPanes(Held<YolTabDlg::CDlgInfo*>(a)); }},
        {AccountCommand::CreateContactDetailsPanes,
         [](CAccount& c, A a, A b) {
             return c.CreateContactDetailsPanes(Held<unsigned int>(a), Held<YolTabDlg::CDlgInfo*>(b));
         }},
        {AccountCommand::SetLanguage,
         [](CAccount& c, A a, A) {
             CYolString language(Held<CYolString>(a));
             return c.SetLanguage(language);
         }},
        {AccountCommand::StartSearch,
         [](CAccount& c, A a, A) { return c.StartSearch(static_cast<int>(Held<unsigned int>(a))); }},
        {AccountCommand::CreateSearchPanes,
         [](CAccount& c, A, A b) { return c.CreateSearchPanes(Held<YolTabDlg::CDlgInfo*>(b)); }},
        {AccountCommand::Contact80, [](CAccount& c, A a, A) { return c.OnContact80(Held<unsigned int>(a)); }},
        {AccountCommand::SendTyping,
         [](CAccount& c, A a, A b) { return c.SendTyping(Held<unsigned int>(a), Held<bool>(b)); }},
        {AccountCommand::Contact82,
         [](CAccount& c, A a, A b) { return c.OnContact82(Held<unsigned int>(a), Held<bool>(b)); }},
        {AccountCommand::GetAccountObject,
         [](CAccount& c, A a, A) {
             *Held<void**>(a) = static_cast<void*>(&c);
             return 0;
         }},
        {AccountCommand::Notify84, [](CAccount& c, A a, A) { return c.OnNotify84(Held<unsigned int>(a)); }},
        {AccountCommand::StringList,
         [](CAccount& c, A a, A) { return c.SetStringList(Held<CYolArray<CYolString>>(a)); }},
        {AccountCommand::ReloadSettings,
         [](CAccount& c, A, A) {
             // New settings may fail in a new way, so the next connect failure is shown again.
             c.connectFailureTold = false;
             return c.ReloadSettings();
         }},
        {AccountCommand::SetAuthorization,
         [](CAccount& c, A a, A b) {
             // As with DeleteContact, the answer is reported whatever SetAuthorization returned.
             const unsigned int contact = Held<unsigned int>(a);
             const int result = c.SetAuthorization(contact, Held<bool>(b));
             c.ReportAuthorizationAnswered(contact);
             return result;
         }},
        {AccountCommand::SetXStatus,
         [](CAccount& c, A a, A b) {
             StringPair texts(Held<StringPair>(b));
             return c.SetXStatus(Held<unsigned int>(a), texts.first, texts.second);
         }},
        {AccountCommand::SendFile,
         [](CAccount& c, A a, A b) { return c.SendFile(Held<unsigned int>(a), Held<CYolString>(b)); }},
        {AccountCommand::AcceptFile,
         [](CAccount& c, A a, A b) {
             StringPair nameAndTarget(Held<StringPair>(b));
             return c.AcceptFile(Held<unsigned int>(a), nameAndTarget.first, nameAndTarget.second);
         }},
        {AccountCommand::RefuseFile,
         [](CAccount& c, A a, A b) { return c.RefuseFile(Held<unsigned int>(a), Held<CYolString>(b)); }},
    };

    // Operation order differs from the event numbers: connected, data, send
    // error, closed.
    static constexpr Row sockets[] = {
        {SocketEvent::ConnectResult,
         [](CAccount& c, A a, A b) { return c.OnSocketConnected(Held<Sockets::CYolSocket*>(a), Held<int>(b)); }},
        {SocketEvent::Closed,
         [](CAccount& c, A a, A b) { return c.OnSocketClosed(Held<Sockets::CYolSocket*>(a), Held<int>(b)); }},
        {SocketEvent::DataAvailable,
         [](CAccount& c, A a, A b) { return c.OnSocketData(Held<Sockets::CYolSocket*>(a), Held<int>(b)); }},
        {SocketEvent::SendError,
         [](CAccount& c, A a, A b) { return c.OnSocketSendError(Held<Sockets::CYolSocket*>(a), Held<int>(b)); }},
        {SocketEvent::Progress,
         [](CAccount& c, A a, A b) {
             return c.OnSocketProgress(Held<Sockets::CYolSocket*>(a), Held<CYolString>(b));
         }},
        // A transfer connection's failure is kept for the transfer's
        // report; only the account's own connections reach the account.
        {SocketEvent::Error,
         [](CAccount& c, A a, A b) {
             // Transfer slots see the failure first. When ConnectFailure returns true, the socket
             // belonged to a transfer and the account never hears of it.
             Sockets::CYolSocket* socket = Held<Sockets::CYolSocket*>(a);
             if (c.transferSlots != nullptr && c.transferSlots->ConnectFailure(socket, Held<CYolString>(b)))
                 return 0;
             return c.OnSocketError(socket, Held<CYolString>(b));
         }},
    };

    // Only the fire event is handled; other timer-service events answer 0.
    static constexpr Row timers[] = {
        {TimerEvent::Fire, [](CAccount& c, A a, A) { return c.OnTimerFire(Held<TimerRequest>(a)); }},
    };

    // Index = event number - AccountCommand::First; numbers without a row
    // stay null and answer 0.
    static const std::array<Thunk, AccountCommand::Last - AccountCommand::First + 1>& CommandIndex() {
        // Built once, on the first command, as a function-local static. Every slot without a row
        // stays null.
        static const auto index = [] {
            std::array<Thunk, AccountCommand::Last - AccountCommand::First + 1> built{};
            for (const Row& row : commands)
                built[row.event - AccountCommand::First] = row.call;
            return built;
        }();
        return index;
    }

    template <size_t N>
    static Thunk Find(const Row (&rows)[N], int event) {
        // Linear search; the first row with the event wins, and null means the event is answered
        // 0.
        for (const Row& row : rows)
            if (row.event == event)
                return row.call;
        return nullptr;
    }
};

// The status object gets a callback that posts SetStatus to this account with a true second
// argument, marking the request as the account's own. The send fence gets a callback that posts a
// fence event to self and one that treats a socket as closed with EIO. Without a manager the
// account gets no factory and no client id, so every argument comes out null and every send fails.
CAccount::CAccount(Services::CServicesManager* manager, unsigned int account, unsigned int managerClient)
    : servicesManager(manager),
      accountId(account),
      managerClientId(managerClient),
      status([this](Status target) {
          PostToSelf(ProtocolsManagerGuid, AccountCommand::SetStatus, NewStatusEventArg(target),
                     NewBoolEventArg(true));
      }),
      sendFence([this] { PostToSelf(PluginSendFenceGuid, 0); },
                [this](Sockets::CYolSocket* socket) { OnSocketClosed(socket, EIO); }) {
    // Counted before the early return, so every constructed account is counted and the destructor
    // balances it.
    ++liveAccounts;
    if (servicesManager == nullptr)
        return;
    argFactory = static_cast<CEventArgFactory*>(servicesManager->GetService(EventArgFactoryGuid));
    clientId = servicesManager->RegisterEventsClient(this, CAccount::GetProtocolName());
    // A client id of 0 means registration failed; PostToSelf then refuses to send.
    registered = clientId != 0;
}

CAccount::~CAccount() {
    StopEvents();
    --liveAccounts;
}

int CAccount::LiveCount() { return liveAccounts.load(); }

void CAccount::StopEvents() {
    // The exchange makes unregistering happen at most once, though both Destroy and the destructor
    // call this.
    if (registered.exchange(false))
        servicesManager->UnregisterEventsClient(clientId);
}

void CAccount::Destroy() {
    StopEvents();
    // Deleting inside a handler would pull the object out from under the running call. OnEvent
    // deletes instead, once the outermost handler returns.
    if (IsOnAccountThread()) {
        destroyWhenIdle = true;
        return;
    }
    DeleteUnlessHeld();
}

void CAccount::DeleteUnlessHeld() {
    {
        std::lock_guard<std::mutex> hold(paneLock);
        // While panes hold the account, the last ReleasePane deletes it instead.
        if (paneHolds > 0) {
            destroyWhenReleased = true;
            return;
        }
    }
    delete this;
}

void CAccount::HoldForPane() {
    std::lock_guard<std::mutex> hold(paneLock);
    ++paneHolds;
}

void CAccount::ReleasePane() {
    {
        std::lock_guard<std::mutex> hold(paneLock);
        // A release with no holds does nothing. With 2 holds, one release leaves 1 and returns;
        // the next reaches 0 and deletes only if a deletion was asked for meanwhile. The scope
        // closes before `delete this`, so the guard never unlocks a mutex of a freed object.
        if (paneHolds == 0 || --paneHolds > 0 || !destroyWhenReleased)
            return;
    }
    delete this;
}

int CAccount::PaneHolds() const {
    std::lock_guard<std::mutex> hold(paneLock);
    return paneHolds;
}

int CAccount::OnEvent(const YOL_GUID& channel, int event, Services::CEventArg* first, Services::CEventArg* second) {
    // handlerDepth counts OnEvent calls still in progress on this account; a deferred deletion
    // runs only when it drops back to 0.
    handlerThread = std::this_thread::get_id();
    ++handlerDepth;
    int result = 0;
    try {
        result = Handle(channel, event, first, second);
    } catch (...) {
        --handlerDepth;
        if (handlerDepth == 0 && destroyWhenIdle)
            DeleteUnlessHeld();
        throw;
    }
    if (--handlerDepth == 0 && destroyWhenIdle)
        DeleteUnlessHeld();
    return result;
}

int CAccount::Handle(const YOL_GUID& channel, int event, Services::CEventArg* first, Services::CEventArg* second) {
    Thunk call = nullptr;
    if (channel == ProtocolsManagerGuid) {
        // Event numbers outside the command range get no lookup and are answered 0.
        if (event >= AccountCommand::First && event <= AccountCommand::Last)
            call = Dispatch::CommandIndex()[event - AccountCommand::First];
    } else if (channel == SocketsManagerGuid) {
        call = Dispatch::Find(Dispatch::sockets, event);
    } else if (channel == TimerServiceGuid) {
        call = Dispatch::Find(Dispatch::timers, event);
    } else if (channel == PluginSendFenceGuid) {
        // A fence event carries no operation. It releases the fence and answers 0 without reaching
        // any table.
        sendFence.Release();
        return 0;
    } else {
        return OnOtherEvent(channel, event, first, second);
    }
    // An event with no row in its table is answered 0.
    return call != nullptr ? call(*this, first, second) : 0;
}

CYolString CAccount::GetProtocolName() { return CYolString(); }

int CAccount::OnInit() { return 0; }
int CAccount::OnReady() { return 0; }
int CAccount::OnShutdown() { return 0; }
int CAccount::GetLogin(CYolString*) { return 0; }
int CAccount::SetStatus(Status) { return 0; }
int CAccount::GetStatus() { return 0; }
// Unless replaced, the status asked for is taken to be the current one.
int CAccount::GetIntendedStatus() { return GetStatus(); }

int CAccount::GetStatusInfo(Status, StatusInfo*) { return 0; }
int CAccount::GetAccountMenu(unsigned int, CYolMenuInfo*) { return 0; }
int CAccount::GetContactStatus(unsigned int, ContactStatusInfo*) { return 0; }
int CAccount::CreateSettingsPanes(YolTabDlg::CDlgInfo*) { return 0; }
int CAccount::OnMenu60(CYolMenuInfo*) { return 0; }
int CAccount::OnMenu61(unsigned int, CYolMenuInfo*) { return 0; }
int CAccount::GetContactMenu(unsigned int, CYolMenuInfo*) { return 0; }
int CAccount::GetContactQuickMenu(unsigned int, CYolMenuInfo*) { return 0; }
int CAccount::AddGroup(const CYolString&) { return 0; }
int CAccount::RenameGroup(unsigned int, const CYolString&) { return 0; }
int CAccount::DeleteGroup(unsigned int) { return 0; }
int CAccount::AddContact(const CYolString&, const CYolString&, unsigned int) { return 0; }
int CAccount::RenameContact(unsigned int, const CYolString&) { return 0; }
int CAccount::MoveContact(unsigned int, unsigned int) { return 0; }
int CAccount::DeleteContact(unsigned int) { return 0; }
int CAccount::RequestContactInfo(unsigned int) { return 0; }
int CAccount::SendMessage(MessageInfo) { return 0; }
int CAccount::CreateOwnDetailsPanes(YolTabDlg::CDlgInfo*) { return 0; }
int CAccount::CreateContactDetailsPanes(unsigned int, YolTabDlg::CDlgInfo*) { return 0; }
int CAccount::SetLanguage(const CYolString&) { return 0; }
int CAccount::CreateSearchPanes(YolTabDlg::CDlgInfo*) { return 0; }
int CAccount::StartSearch(int) { return 0; }
int CAccount::OnContact80(unsigned int) { return 0; }
int CAccount::SendTyping(unsigned int, bool) { return 0; }
int CAccount::SetAuthorization(unsigned int, bool) { return 0; }
int CAccount::SetXStatus(unsigned int, const CYolString&, const CYolString&) { return 0; }
int CAccount::OnContact82(unsigned int, bool) { return 0; }
int CAccount::OnNotify84(unsigned int) { return 0; }
int CAccount::SetStringList(CYolArray<CYolString>) { return 0; }
int CAccount::ReloadSettings() { return 0; }
int CAccount::AcceptFile(unsigned int contact, CYolString fileName, CYolString targetPath) {
    // File transfers go to the transfer slots when the account has them, and answer 0 otherwise.
    return transferSlots ? transferSlots->AcceptFile(contact, fileName, targetPath) : 0;
}
int CAccount::SendFile(unsigned int contact, CYolString path) {
    return transferSlots ? transferSlots->SendFile(contact, path) : 0;
}
int CAccount::RefuseFile(unsigned int contact, CYolString fileName) {
    return transferSlots ? transferSlots->RefuseFile(contact, fileName) : 0;
}
int CAccount::OnSocketConnected(Sockets::CYolSocket*, int) { return 0; }
int CAccount::OnSocketData(Sockets::CYolSocket*, int) { return 0; }
int CAccount::OnSocketSendError(Sockets::CYolSocket* socket, int code) {
    // Send errors are passed to the transfer slots, which report transfers; the account itself
    // answers 0.
    if (transferSlots != nullptr)
        transferSlots->SendResult(socket, code);
    return 0;
}
int CAccount::OnSocketClosed(Sockets::CYolSocket*, int) { return 0; }
int CAccount::OnSocketProgress(Sockets::CYolSocket*, const CYolString&) { return 0; }
int CAccount::OnSocketError(Sockets::CYolSocket*, const CYolString&) { return 0; }
int CAccount::OnOtherEvent(const YOL_GUID&, int, Services::CEventArg*, Services::CEventArg*) { return 0; }

// Arguments leave the plug-in only when the program's factory made them; a
// plug-in without one sends nothing rather than arguments that would pin the
// library.
namespace {

template <typename Method, typename T>
Services::CEventArg* MakeArg(CEventArgFactory* factory, Method method, const T& value) {
    // With no factory every New...EventArg returns null. SendAccountEvent then fails with -1
    // rather than sending an argument made elsewhere.
    return factory != nullptr ? (factory->*method)(value) : nullptr;
}

}  // namespace

Services::CEventArg* CAccount::NewUIntEventArg(unsigned int value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewUInt, value);
}
Services::CEventArg* CAccount::NewIntEventArg(int value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewInt, value);
}
Services::CEventArg* CAccount::NewBoolEventArg(bool value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewBool, value);
}
Services::CEventArg* CAccount::NewStatusEventArg(Status value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewStatus, value);
}
Services::CEventArg* CAccount::NewStringEventArg(const CYolString& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewString, value);
}
Services::CEventArg* CAccount::NewUIntArrayEventArg(const CYolArray<unsigned int>& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewUIntArray, value);
}
Services::CEventArg* CAccount::NewStatusInfoEventArg(const StatusInfo& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewStatusInfo, value);
}
Services::CEventArg* CAccount::NewStatusIconEventArg(const StatusIconInfo& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewStatusIconInfo, value);
}
Services::CEventArg* CAccount::NewUserInfoEventArg(const UserInfo& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewUserInfo, value);
}
Services::CEventArg* CAccount::NewNotificationInfoEventArg(const NotificationInfo& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewNotificationInfo, value);
}
Services::CEventArg* CAccount::NewFTProgressEventArg(const FTProgress& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewFTProgress, value);
}
Services::CEventArg* CAccount::NewTimerInfoEventArg(const TimerInfo& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewTimerInfo, value);
}
Services::CEventArg* CAccount::NewTimerRequestEventArg(const TimerRequest& value) const {
    return MakeArg(argFactory, &CEventArgFactory::NewTimerRequest, value);
}

namespace {

// An argument nobody took yet has count 0: AddRef(0) frees it.
void Discard(Services::CEventArg* arg) {
    if (arg != nullptr)
        arg->AddRef(0);
}

}  // namespace

// The first argument is always the account's id. If it cannot be made, the second argument is
// freed here so it does not leak, and the call fails with -1.
int CAccount::SendAccountEvent(int event, Services::CEventArg* second) {
    Services::CEventArg* id = servicesManager != nullptr ? NewUIntEventArg(accountId) : nullptr;
    if (id == nullptr) {
        Discard(second);
        return -1;
    }
    return servicesManager->SendEvent(managerClientId, protocolId, event, id, second, false);
}

// The command may come from the protocol class itself (a contact menu's
// item posts it to the account) and not through the program's manager:
// told here, whoever sent it, the program puts the contact's request away.
void CAccount::ReportAuthorizationAnswered(unsigned int contact) {
    SendAccountEvent(AccountEvent::AuthorizationAnswered, NewUIntEventArg(contact));
}

void CAccount::ShowText(const CYolString& text) {
    SendAccountEvent(AccountEvent::ShowText, NewStringEventArg(text));
}

void CAccount::ShowConnectFailure(const CYolString& text) {
    // Shown once, until SetStatus from the user, ReloadSettings or ReportStatus with a status
    // after Connecting clears the flag.
    if (connectFailureTold)
        return;
    connectFailureTold = true;
    ShowText(text);
}

void CAccount::ReportStatus(Status value) {
    // Any status ordered after Connecting clears the flag, so a later connect failure is shown
    // again.
    if (value > Connecting)
        connectFailureTold = false;
    // The status is filled in first, so the event carries it even when GetStatusInfo, as here,
    // fills nothing. StatusReported then gets the same value.
    StatusInfo info;
    info.status = value;
    GetStatusInfo(value, &info);
    SendAccountEvent(AccountEvent::StatusChanged, NewStatusInfoEventArg(info));
    StatusReported(value);
}

int CAccount::RaiseClearContacts() {
    unsigned int generation = 0;
    // With no manager or no contact list, the generation stays 0 and the event goes without a
    // second argument.
    if (servicesManager != nullptr)
        if (auto* list = static_cast<CL::CContactList*>(servicesManager->GetService(ContactListGuid)))
            generation = list->RetireAccountItems(accountId);
    return SendAccountEvent(AccountEvent::ClearContacts, generation != 0 ? NewUIntEventArg(generation) : nullptr);
}

void CAccount::TakeSettings(SettingsChange change, const std::function<void()>& take) {
    // Example: an Online account whose login changed is live, so it goes Offline, takes the
    // settings, clears its contacts and asks for the marked status again. An Offline account
    // waiting to reconnect is not live but waiting, so it asks for its intended status right away.
    // With SettingsChange::None only take() runs.
    const bool live = change != SettingsChange::None && status.Shown() != Offline;
    // A reconnection waiting out its delay would only have tried the old way
    // again (a proxy that refused the login): with new settings it tries at
    // once, as a live session signs on again.
    const bool waiting = change != SettingsChange::None && !live && status.IsWaiting();
    const Status had = waiting ? static_cast<Status>(status.Intended()) : status.Marked();
    // These are direct calls, not the SetStatus command, so connectFailureTold is left as it is.
    if (live)
        SetStatus(Offline);
    take();
    if (change == SettingsChange::Login)
        RaiseClearContacts();
    if (live || waiting)
        SetStatus(had);
}

void CAccount::ReportMessageNotSent(const MessageInfo& message) const {
    // A message with contact id 0 is not reported.
    if (servicesManager == nullptr || message.contactId == 0)
        return;
    if (auto* list = static_cast<CL::CContactList*>(servicesManager->GetService(ContactListGuid)))
        list->NotifyMessageNotSent(message.contactId, message);
}

int CAccount::PostToSelf(const YOL_GUID& channel, int event, Services::CEventArg* first,
                         Services::CEventArg* second) {
    // Events go to the account's own client, so they need it registered. Otherwise both arguments
    // are freed and -2 is returned, distinct from SendAccountEvent's -1.
    if (servicesManager == nullptr || !registered) {
        Discard(first);
        Discard(second);
        return -2;
    }
    return servicesManager->SendEvent(clientId, channel, event, first, second, false);
}

namespace {

// Fire times are local calendar times in whole seconds; a delay never fires
// early, so part of a second counts as a whole one.
CYolTime FireTimeAfter(unsigned int delayMs) {
    CYolTime now;
    // Rounds up to whole seconds: 0 ms gives now, 1 and 1000 ms give one second, 1001 ms gives
    // two.
    unsigned long long at = now.GetUnixTime() + (static_cast<unsigned long long>(delayMs) + 999) / 1000;
    CYolTime fire(static_cast<unsigned int>(at));
    fire.ToLocal();
    return fire;
}

}  // namespace

bool CAccount::StartTimer(unsigned int delayMs, TimerCallback callback, void* context) {
    // Only the account thread touches the timer list. Starting a timer replaces any timer with the
    // same callback and context.
    if (callback == nullptr || !IsOnAccountThread())
        return false;
    StopTimer(callback, context);

    TimerRequest request;
    request.fireTime = FireTimeAfter(delayMs);
    request.info = TimerInfo{callback, context};
    request.clientId = clientId;
    // Request ids wrap past 0, so 0 is never used after the first wrap.
    request.requestId = nextTimerRequest++;
    if (nextTimerRequest == 0)
        nextTimerRequest = 1;

    // The request counts as started only when the send returns 1; otherwise it is taken back off
    // the list.
    timers.push_back(request);
    if (SendAccountEvent(AccountEvent::SetTimer, NewTimerRequestEventArg(request)) == 1)
        return true;
    timers.pop_back();
    return false;
}

unsigned int CAccount::SignOnTimedOut(void* context) {
    auto* account = static_cast<CAccount*>(context);
    // Used as a timer callback; its answer is the delay before the next fire, and 0 ends the
    // timer. Once the account is no longer Connecting, it stops.
    if (account == nullptr || account->GetStatus() != Connecting)
        return 0;
    const uint64_t silent = account->SilentForMs();
    // Example: silent for 3000 ms against the limit, it checks again the limit minus 3000 ms
    // later. Only a silence reaching the limit gives up.
    if (silent < kSignOnTimeoutMs)
        return static_cast<unsigned int>(kSignOnTimeoutMs - silent);
    account->GiveUpSignOn();
    return 0;
}

void CAccount::HeardFromServer() { heardTick = CYolClock::Current().TickCount64(); }

uint64_t CAccount::SilentForMs() const {
    // Bytes waiting from the server count as hearing from it now.
    if (ServerBytesWaiting())
        return 0;
    const uint64_t now = CYolClock::Current().TickCount64();
    // Clamped, so a tick not after heardTick gives 0 rather than wrapping.
    return now > heardTick ? now - heardTick : 0;
}

bool CAccount::StopTimer(TimerCallback callback, void* context) {
    if (!IsOnAccountThread())
        return false;
    const TimerInfo info{callback, context};
    // Only the first match is removed; StartTimer keeps at most one per callback and context. The
    // timer service is told to drop it, and false means no such timer or not the account thread.
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->info == info) {
            timers.erase(it);
            SendAccountEvent(AccountEvent::KillTimer, NewTimerInfoEventArg(info));
            return true;
        }
    }
    return false;
}

bool CAccount::IsTimerRunning(TimerCallback callback, void* context) const {
    const TimerInfo info{callback, context};
    for (const TimerRequest& request : timers)
        if (request.info == info)
            return true;
    return false;
}

// The timer service forgets a request once it has posted its fire, so the
// timer runs again only when the call-back asks for it. A fire that is not
// one of ours any more (stopped, or replaced, while it was on its way) is
// dropped.
int CAccount::OnTimerFire(const TimerRequest& fired) {
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        // Both the request id and the callback must match, so a fire for a request replaced by a
        // newer one with the same callback is dropped.
        if (it->requestId == fired.requestId && it->info == fired.info) {
            const TimerInfo info = it->info;
            // Erased before the callback runs, so a callback that starts its own timer is not
            // overridden. Example: the callback returns 2000 and started nothing, so the timer
            // restarts for 2000 ms.
            timers.erase(it);
            unsigned int next = info.callback(info.context);
            if (next != 0 && !IsTimerRunning(info.callback, info.context))
                StartTimer(next, info.callback, info.context);
            return 0;
        }
    }
    return 0;
}

}  // namespace Protocols
