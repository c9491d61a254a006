// The "GUI" events client: what the application does with each event of
// the core, on the queue thread. Only the core is read here; windows,
// dialogs, history and timers are handed to the UI thread.

#include "AccountTitle.h"
#include "AppServices.h"
#include "CYolBrowserLauncher.h"
#include "CYolDatabaseImpl.h"
#include "CYolPair.h"
#include "CYolWMApp.h"
#include "CYolWMUI_Tools.h"
#include "CYol_CLModelFollower.h"
#include "ContactListEvents.h"
#include "DrawnName.h"
#include "ProtocolsManagerEvents.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/WindowFocus.h"

#include <utility>

namespace UI {

namespace {

using Services::CEventArg;
namespace PM = Protocols::ProtocolsManagerEvent;
namespace CLE = CL::ContactListEvent;

// The global status list: status, then its skin images.
struct GlobalStatusRow {
    Protocols::Status status;
    std::initializer_list<unsigned int> icons;
};
const GlobalStatusRow kGlobalStatuses[] = {
    {Protocols::Status(5), {13, 6}},  {Protocols::Status(6), {13, 5}},  {Protocols::Status(7), {13, 3}},
    {Protocols::Status(8), {13, 0}},  {Protocols::Status(9), {13, 1}},  {Protocols::Status(10), {13, 8}},
    {Protocols::Status(11), {13, 2}}, {Protocols::Status(12), {13, 9}}, {Protocols::Status(13), {13, 10}},
    {Protocols::Status(14), {13, 4}}, {Protocols::Status(2), {13}},     {Protocols::Status(3), {13, 7}},
    {Protocols::Status(4), {15, 7}},  {Protocols::Status(1), {11}},     {Protocols::Status(0), {12}},
};
// The contact list's status list, index = status.
const std::initializer_list<unsigned int> kContactStatusIcons[] = {
    {12}, {14}, {13}, {13, 7}, {13, 7}, {13, 6}, {13, 5}, {13, 3}, {13, 0}, {13, 1}, {13, 8}, {13, 2}, {13, 9},
    {13, 10}, {13, 4},
};
// The application's own jobs for its queue thread.
constexpr YOL_GUID kViewJobsGuid{0x3C2B6E1D, 0x8A41, 0x4F0E, 0x9B, 0x27, 0x51, 0xD4, 0x0C, 0x6E, 0x93, 0xA8};
constexpr int kViewJob = 1;

constexpr int kGlobalStatusCaption = 15;
constexpr unsigned int kTypingImage = 53;
constexpr int kAccountsLoadingText = 274;
constexpr int kMetacontactsLoadingText = 275;
constexpr int kProxyUnreachableText = 333;
constexpr int kSettingsNotSavedText = 334;

unsigned int Id(CEventArg* arg) {
    if (const unsigned int* id = ArgValue<unsigned int>(arg))
        return *id;
    if (const int* id = ArgValue<int>(arg))
        return static_cast<unsigned int>(*id);
    return 0;
}

// An account's text as the bubble says it: with several accounts, maybe on
// one server, "Can't connect to 127.0.0.1" alone does not tell which of them
// stays offline, so the account's network and login come first, unless the
// text already names the login.
CYolString NamedForAccount(Protocols::CProtocolsManager* manager, unsigned int account, const CYolString& text) {
    if (manager == nullptr || account == 0)
        return text;
    CYolString login;
    manager->GetAccountLogin(login, account, false);
    if (login.IsEmpty() || text.Find(0, login) >= 0)
        return text;
    CYolString named = Protocols::AccountTitle(*manager, account);
    named += u":\r\n";
    named += text;
    return named;
}

// A version number, or the address of the check or download that ended.
WPARAM WordOf(CEventArg* arg) {
    if (void** address = ArgValue<void*>(arg))
        return reinterpret_cast<WPARAM>(*address);
    return Id(arg);
}

// The first icon list of a status record; empty when it has none.
CYolArray<unsigned int> FirstIcons(const Protocols::ContactStatusInfo& status) {
    return status.icons.Count() > 0 ? status.icons[0] : CYolArray<unsigned int>();
}

}  // namespace

bool CYolWMApp::OnViews(std::function<void()> job) {
    if (clientId == 0)
        return false;
    services.SendEvent(clientId, kViewJobsGuid, kViewJob, new Services::CEventArg_Data<std::function<void()>>(std::move(job)),
                       nullptr, false);
    return true;
}

const std::vector<CYolWMApp::EventRow>& CYolWMApp::ManagerEvents() {
    static const std::vector<EventRow> rows = {
        {PM::StatusList, &CYolWMApp::EvStatusList},
        {PM::AccountAdded, &CYolWMApp::EvAccount},
        {PM::AccountRemoved, &CYolWMApp::EvAccount},
        {PM::AccountChanged, &CYolWMApp::EvAccount},
        {PM::StatusChanged, &CYolWMApp::EvStatusChanged},
        {PM::MessageSent, &CYolWMApp::EvSendOn},
        {PM::OwnDetailsReady, &CYolWMApp::EvSendOn},
        {PM::ContactDetailsReady, &CYolWMApp::EvSendOn},
        {PM::SearchResult, &CYolWMApp::EvSendOn},
        {PM::AddStatusIcon, &CYolWMApp::EvStatusIcon},
        {PM::SetStatusIcon, &CYolWMApp::EvStatusIcon},
        {PM::RemoveStatusIcon, &CYolWMApp::EvStatusIcon},
        {PM::ShowText, &CYolWMApp::EvShowText},
        {PM::Notification, &CYolWMApp::EvNotification},
        {PM::SetTimer, &CYolWMApp::EvSendOn},
        {PM::KillTimer, &CYolWMApp::EvSendOn},
        {PM::OpenUrl, &CYolWMApp::EvOpenUrl},
        {PM::BaseAccountPrompt, &CYolWMApp::EvBaseAccountPrompt},
        {PM::AccountsLoading, &CYolWMApp::EvLoading},
        {PM::MetacontactsLoading, &CYolWMApp::EvLoading},
        {PM::FileTransferProgress, &CYolWMApp::EvSendOn},
        {PM::AuthorizationAnswered, &CYolWMApp::EvAuthorizationAnswered},
    };
    return rows;
}

const std::vector<CYolWMApp::EventRow>& CYolWMApp::ModelEvents() {
    static const std::vector<EventRow> rows = {
        {CLE::ContactListReady, &CYolWMApp::EvContactListReady},
        {CLE::FillStatusList, &CYolWMApp::EvFillStatusList},
        {CLE::ContactRemoved, &CYolWMApp::EvItemRemoved},
        {CLE::MetaContactRemoved, &CYolWMApp::EvItemRemoved},
        {CLE::ContactStatusChanged, &CYolWMApp::EvTabIcons},
        {CLE::MetaContactStatusChanged, &CYolWMApp::EvTabIcons},
        {CLE::ContactChanged, &CYolWMApp::EvTabTitle},
        {CLE::MetaContactChanged, &CYolWMApp::EvTabTitle},
        {CLE::MessageReceived, &CYolWMApp::EvSendOn},
        {CLE::MessageAcknowledged, &CYolWMApp::EvSendOn},
        {CLE::MessageNotSent, &CYolWMApp::EvSendOn},
        {CLE::ContactTyping, &CYolWMApp::EvTyping},
    };
    return rows;
}

int CYolWMApp::OnEvent(const YOL_GUID& channel, int event, CEventArg* arg, CEventArg* extra) {
    const std::vector<EventRow>* rows = nullptr;
    if (channel == ProtocolsManagerGuid) {
        rows = &ManagerEvents();
    } else if (channel == ContactListGuid) {
        rows = &ModelEvents();
    } else if (channel == kViewJobsGuid) {
        if (auto* job = ArgValue<std::function<void()>>(arg); job != nullptr && *job)
            (*job)();
        return 0;
    } else if (channel == SocketsManagerGuid) {
        if (event == Sockets::ProxyUnreachable)
            EvProxyUnreachable(arg);
        return 0;
    } else if (channel == DatabaseGuid) {
        const CYolString* file = ArgValue<CYolString>(arg);
        const CYolString* why = ArgValue<CYolString>(extra);
        if (event == Database::DatabaseEvent::SaveFailed && file != nullptr && why != nullptr)
            TellNotWritten(*file, *why);
        return 0;
    } else if (channel == PreferencesGuid) {
        // The update's reports: new version, update ready, check done,
        // download done.
        if (event >= 2 && event <= 5)
            Post(AppMsg::NewVersion + static_cast<UINT>(event - 2), WordOf(arg), 0);
        return 0;
    }
    if (rows == nullptr)
        return 0;
    for (const EventRow& row : *rows)
        if (row.event == event) {
            (this->*row.handler)(event, arg, extra);
            break;
        }
    return 0;
}

void CYolWMApp::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (HWND window = uiWindow.load())
        SendMessage(window, msg, wParam, lParam);
}

void CYolWMApp::Post(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (HWND window = uiWindow.load())
        PostMessage(window, msg, wParam, lParam);
}

// Posted: the queue thread does not wait for the window, so a window busy
// with the core (start-up, a modal dialog) never holds the queue up. The
// job owns copies of what it needs; jobs still queued when the application
// goes are dropped with it.
bool CYolWMApp::OnUi(std::function<void()> job) {
    HWND window = uiWindow.load();
    if (window == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> hold(commandLock);
        if (commandsReleased)
            return false;
        uiJobs.push_back(std::move(job));
    }
    PostMessage(window, AppMsg::RunOnUi, 0, 0);
    return true;
}

// Sent on as the window message of the same meaning: the arguments stay
// valid while the UI thread handles it.
void CYolWMApp::EvSendOn(int event, CEventArg* arg, CEventArg* extra) {
    struct Row {
        bool model;
        int event;
        UINT message;
    };
    static const Row rows[] = {
        {false, PM::MessageSent, AppMsg::MessageSent},
        {false, PM::OwnDetailsReady, AppMsg::OwnDetailsReady},
        {false, PM::ContactDetailsReady, AppMsg::ContactDetailsReady},
        {false, PM::SearchResult, AppMsg::SearchResult},
        {false, PM::SetTimer, AppMsg::SetTimer},
        {false, PM::KillTimer, AppMsg::KillTimer},
        {false, PM::FileTransferProgress, AppMsg::FileTransfer},
        {true, CLE::MessageReceived, AppMsg::MessageReceived},
        {true, CLE::MessageAcknowledged, AppMsg::MessageAcknowledged},
        {true, CLE::MessageNotSent, AppMsg::MessageNotSent},
    };
    bool model = event == CLE::MessageReceived || event == CLE::MessageAcknowledged || event == CLE::MessageNotSent;
    for (const Row& row : rows)
        if (row.model == model && row.event == event) {
            Send(row.message, reinterpret_cast<WPARAM>(arg), reinterpret_cast<LPARAM>(extra));
            return;
        }
}

void CYolWMApp::EvStatusList(int, CEventArg* arg, CEventArg* extra) {
    CYolString** caption = ArgValue<CYolString*>(arg);
    CYolArray<Protocols::StatusInfo>** list = ArgValue<CYolArray<Protocols::StatusInfo>*>(extra);
    if (caption != nullptr && *caption != nullptr)
        **caption = UiString(kGlobalStatusCaption);
    if (list == nullptr || *list == nullptr)
        return;
    for (const GlobalStatusRow& row : kGlobalStatuses) {
        Protocols::StatusInfo info(row.status, UiString(static_cast<int>(row.status)));
        info.icon = ImageList(row.icons);
        (*list)->Add(info);
    }
}

void CYolWMApp::EvFillStatusList(int, CEventArg* arg, CEventArg*) {
    CYolArray<Protocols::StatusInfo>** list = ArgValue<CYolArray<Protocols::StatusInfo>*>(arg);
    if (list == nullptr || *list == nullptr)
        return;
    int status = 0;
    for (const auto& icons : kContactStatusIcons) {
        Protocols::StatusInfo info(Protocols::Status(status++), CYolString());
        info.icon = ImageList(icons);
        (*list)->Add(info);
    }
}

// An account's group on the status bar starts empty: the account adds its
// own cells as it gets ready (its status first, at index 0, which the status
// changes then replace), and numbers the cells it changes or removes by
// that order.
void CYolWMApp::EvAccount(int event, CEventArg* arg, CEventArg* extra) {
    unsigned int account = Id(arg);
    unsigned int index = Id(extra);
    OnUi([this, event, account, index] {
        if (!statusBar)
            return;
        if (event == PM::AccountAdded)
            statusBar->AddAccount(account);
        else if (event == PM::AccountRemoved)
            statusBar->RemoveAccount(account);
        else
            statusBar->MoveAccount(account, index);
    });
}

void CYolWMApp::EvStatusChanged(int, CEventArg* arg, CEventArg* extra) {
    const Protocols::StatusInfo* info = ArgValue<Protocols::StatusInfo>(extra);
    if (info == nullptr)
        return;
    unsigned int account = Id(arg);
    CYolArray<unsigned int> icons = info->icon;
    if (account != 0 && Protocols::IsConnectedStatus(info->status)) {
        proxyWarnings.Connected();
        // One check a session, at its first sign-on: each further sign-on,
        // and each reconnection, would only ask the same again.
        if (!std::exchange(versionCheckAsked, true))
            Post(AppMsg::StartVersionCheck, 0, 0);
    }
    OnUi([this, account, icons] {
        if (statusBar && account != 0)
            statusBar->SetAccountIcon(account, 0, icons);
        if (account != 0) {
            // The account's own turns (signed in, imposed by its server,
            // refused) change what it stands for too.
            KeepAccountStatuses(account);
            return;
        }
        if (statusBar)
            statusBar->SetGlobalIcon(0, icons);
        if (ports.splashTray != nullptr)
            ports.splashTray->UpdateTray();
    });
    NotifyCommandWaiters();
}

void CYolWMApp::EvStatusIcon(int event, CEventArg* arg, CEventArg* extra) {
    unsigned int account = Id(arg);
    if (event == PM::AddStatusIcon) {
        if (const CYolArray<unsigned int>* icons = ArgValue<CYolArray<unsigned int>>(extra))
            OnUi([this, account, list = *icons] {
                if (statusBar)
                    statusBar->AddAccountIcon(account, list);
            });
    } else if (event == PM::SetStatusIcon) {
        if (const Protocols::StatusIconInfo* icon = ArgValue<Protocols::StatusIconInfo>(extra))
            OnUi([this, account, icon = *icon] {
                if (statusBar)
                    statusBar->SetAccountIcon(account, icon.index, icon.icon);
            });
    } else if (const int* index = ArgValue<int>(extra)) {
        OnUi([this, account, at = *index] {
            if (statusBar)
                statusBar->RemoveAccountIcon(account, at);
        });
    }
}

// The account is asked for its login on the UI thread, as the menus ask it:
// this queue thread may be what the account itself waits for.
void CYolWMApp::EvShowText(int, CEventArg* arg, CEventArg* extra) {
    const CYolString* text = ArgValue<CYolString>(extra);
    if (text == nullptr)
        return;
    const unsigned int account = Id(arg);
    Sockets::ProxyFailure failure;
    switch (proxyWarnings.Told(account, *text, failure)) {
    case CProxyWarnings::Verdict::Covered:
        return;
    case CProxyWarnings::Verdict::Show:
        // The proxy's warning is every account's: it names none.
        OnUi([this, failure] {
            CYolFormatString warning(UiString(kProxyUnreachableText));
            warning.AddParam(CYolString(u"proxy"), failure.proxy);
            warning.AddParam(CYolString(u"reason"), failure.reason);
            ShowWarning(warning.GetLocalized());
        });
        return;
    case CProxyWarnings::Verdict::Account:
        OnUi([this, account, text = *text] { ShowWarning(NamedForAccount(ManagerOf(services), account, text)); });
        return;
    }
}

// Said at once, as a warning: what the file was to keep holds until the
// program ends, and is lost then unless a later write gets through.
void CYolWMApp::TellNotWritten(const CYolString& file, const CYolString& reason) {
    OnUi([this, file, reason] {
        CYolFormatString warning(UiString(kSettingsNotSavedText));
        warning.AddParam(CYolString(u"file"), file);
        warning.AddParam(CYolString(u"reason"), reason);
        ShowWarning(warning.GetLocalized());
    });
}

void CYolWMApp::EvProxyUnreachable(CEventArg* arg) {
    if (const Sockets::ProxyFailure* failure = ArgValue<Sockets::ProxyFailure>(arg))
        proxyWarnings.Unreachable(*failure);
}

void CYolWMApp::ShowWarning(const CYolString& text) {
    if (ports.notifications != nullptr)
        ports.notifications->ShowWarning(text);
    RaiseAlert(3);
    {
        std::lock_guard<std::mutex> hold(commandLock);
        accountWarnings.push_back(text.ToUtf8());
    }
    NotifyCommandWaiters();
}

void CYolWMApp::EvNotification(int, CEventArg*, CEventArg* extra) {
    if (const Protocols::NotificationInfo* info = ArgValue<Protocols::NotificationInfo>(extra)) {
        Protocols::NotificationInfo copy = *info;
        Send(AppMsg::Notification, reinterpret_cast<WPARAM>(&copy), 0);
    }
}

// The contact's request may have been answered where the application does
// not see it (the contact's own menu in the list, its deletion): its bubble
// and mark go, as they do when the user answers from the bubble.
void CYolWMApp::EvAuthorizationAnswered(int, CEventArg*, CEventArg* extra) {
    if (const unsigned int* contact = ArgValue<unsigned int>(extra))
        OnUi([this, contact = *contact] {
            if (ports.notifications != nullptr)
                ports.notifications->RemoveAuthRequest(contact);
        });
}

void CYolWMApp::EvOpenUrl(int, CEventArg*, CEventArg* extra) {
    if (const CYolString* address = ArgValue<CYolString>(extra))
        CYolBrowserLauncher::Launch(*address);
}

void CYolWMApp::EvBaseAccountPrompt(int, CEventArg* arg, CEventArg* extra) {
    CYolString login = ArgOr<CYolString>(arg, CYolString());
    CYolString password = ArgOr<CYolString>(extra, CYolString());
    OnUi([this, login, password] { PromptBaseAccount(login, password); });
}

void CYolWMApp::EvLoading(int event, CEventArg*, CEventArg*) {
    int text = event == PM::AccountsLoading ? kAccountsLoadingText : kMetacontactsLoadingText;
    OnUi([this, text] {
        if (ports.splashTray != nullptr && ports.splashTray->SplashWindow() != nullptr)
            ports.splashTray->SetSplashText(UiString(text));
    });
}

void CYolWMApp::EvContactListReady(int, CEventArg*, CEventArg*) {
    // The views follow the model on a queue of their own: start-up is done
    // once they hold every item the model had announced by now (the saved
    // lists among them), so the list is shown before the accounts go online.
    auto ready = [this] { OnUi([this] { ContactListReady(); }); };
    if (!follower || !follower->AfterQueued(ready))
        ready();
}

void CYolWMApp::ContactListReady() {
    // Destroyed here, on the thread that made it.
    if (ports.splashTray != nullptr)
        ports.splashTray->CloseSplash();
    BringForward();
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (manager == nullptr)
        return;
    int count = manager->GetAccountCount();
    if (count == 0)
        Post(AppMsg::OpenAccountsPage, 0, 0);
    for (int i = 0; prefs.GlobAutoConnect && i < count; ++i) {
        unsigned int account = manager->GetAccountId(static_cast<unsigned int>(i));
        unsigned char saved = 0;
        if (manager->GetAccountByte(account, CYolString(u"Status"), saved) && saved > Protocols::Connecting)
            manager->SetStatus(account, Protocols::Status(saved));
    }
    RestoreUnread();
    running.store(true);
    NotifyCommandWaiters();
}

void CYolWMApp::EvTabIcons(int event, CEventArg* arg, CEventArg* extra) {
    if (const Protocols::ContactStatusInfo* status = ArgValue<Protocols::ContactStatusInfo>(extra)) {
        CYolArray<unsigned int> icons = FirstIcons(*status);
        Send(AppMsg::TabIcons, Id(arg), reinterpret_cast<LPARAM>(&icons));
    }
    // The contact's own change, not its meta-contact's that follows from it:
    // the chat asks once.
    if (event == CLE::ContactStatusChanged)
        OnUi([this, tab = TabOf(Id(arg))] { FollowStatus(tab); });
    NotifyCommandWaiters();
}

// With meta-contacts shown a contact is chatted with on its meta-contact's
// tab, which is drawn by the contact's name unless it has one of its own:
// a contact renamed names that tab anew too.
void CYolWMApp::EvTabTitle(int, CEventArg* arg, CEventArg*) {
    const unsigned int id = Id(arg);
    CL::CContactList* model = ModelOf(services);
    if (model == nullptr)
        return;
    auto title = [&](unsigned int named) {
        CYolString name = CL::DrawnName(*model, named);
        Send(AppMsg::TabTitle, named, reinterpret_cast<LPARAM>(&name));
    };
    title(id);
    if (const unsigned int tab = TabOf(id); tab != id)
        title(tab);
}

// A contact moved to another group (one the user chatted with and then
// added, say) keeps its chat: only a contact that leaves the list takes it.
void CYolWMApp::EvItemRemoved(int, CEventArg* arg, CEventArg*) {
    CL::CContactList* model = ModelOf(services);
    if (model != nullptr && model->IsMoving(Id(arg)))
        return;
    Send(AppMsg::CloseTab, Id(arg), 0);
}

// The flag is nonzero once the contact stopped typing.
// A contact's typing shows on the tab it is chatted in, its meta-contact's
// when the list shows meta-contacts.
void CYolWMApp::EvTyping(int, CEventArg* arg, CEventArg* extra) {
    const unsigned int tab = TabOf(Id(arg));
    bool stopped = ArgOr<bool>(extra, true);
    CYolArray<unsigned int> icons = ImageList({kTypingImage});
    if (stopped) {
        CL::CContactList* model = ModelOf(services);
        if (model == nullptr)
            return;
        Protocols::ContactStatusInfo status;
        icons = FirstIcons(model->GetItemStatus(status, tab));
    }
    Send(AppMsg::TabIcons, tab, reinterpret_cast<LPARAM>(&icons));
    NotifyCommandWaiters();
}

}  // namespace UI
