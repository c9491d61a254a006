// The main window's private messages: what the queue thread handed over,
// carried out on the UI thread.

#include "AccountTitle.h"
#include "AppServices.h"
#include "CHistoryKeeper.h"
#include "CUnreadMessages.h"
#include "CYolPath.h"
#include "CYolWMApp.h"
#include "CYol_CLRootItem.h"
#include "DrawnName.h"
#include "Shell/Power.h"
#include "WindowSystem/Messages.h"
#include "WindowSystem/WindowFocus.h"

#include <cerrno>
#include <cstring>

namespace UI {

namespace {

using Services::CEventArg;

constexpr unsigned int kAcknowledgedIcon = 29;
constexpr unsigned int kNotSentIcon = 68;
constexpr int kNotSentText = 318;
constexpr int kAccountOfflineText = 328;
constexpr int kAccountConnectingText = 329;
constexpr int kContactGoneText = 331;
constexpr int kAccountFailedText = 332;
constexpr unsigned int kAuthRequestIcon = 30;
constexpr unsigned int kIncomingIcon = 27;
constexpr int kFileLoadedText = 270;
constexpr int kFileCancelledText = 271;
constexpr int kFileFailedText = 272;
constexpr int kDamagedHistoryText = 317;
constexpr int kDiskFullText = 335;
constexpr int kHistoryNotKeptText = 336;
constexpr int kMayNotHaveArrivedText = 337;
constexpr int kLostBeforeConfirmedText = 338;


CEventArg* ArgOf(LPARAM lParam) { return reinterpret_cast<CEventArg*>(lParam); }


// The text with its first "%s" replaced by `value`, taken as it is: a file
// name from a peer is never a format.
CYolString Substitute(const CYolString& text, const CYolString& value) {
    int at = text.Find(0, CYolString(u"%s"));
    if (at < 0)
        return text;
    return text.Substring(0, at) + value + text.Substring(at + 2, text.Length() - at - 2);
}

}  // namespace

const std::vector<CYolWMApp::MessageRow>& CYolWMApp::Messages() {
    static const std::vector<MessageRow> rows = {
        {AppMsg::RelabelSoftKeys, &CYolWMApp::MsgRelabel},
        {AppMsg::MessageSent, &CYolWMApp::MsgMessageSent},
        {AppMsg::MessageReceived, &CYolWMApp::MsgMessageReceived},
        {AppMsg::SearchResult, &CYolWMApp::MsgSearchResult},
        {AppMsg::OwnDetailsReady, &CYolWMApp::MsgOwnDetails},
        {AppMsg::ContactDetailsReady, &CYolWMApp::MsgContactDetails},
        {AppMsg::ShowText, &CYolWMApp::MsgShowText},
        {AppMsg::TabIcons, &CYolWMApp::MsgTabIcons},
        {AppMsg::TabTitle, &CYolWMApp::MsgTabTitle},
        {AppMsg::MessageAcknowledged, &CYolWMApp::MsgAcknowledged},
        {AppMsg::MessageNotSent, &CYolWMApp::MsgMessageNotSent},
        {AppMsg::CloseTab, &CYolWMApp::MsgCloseTab},
        {AppMsg::OpenAccountsPage, &CYolWMApp::MsgAccountsPage},
        {AppMsg::Notification, &CYolWMApp::MsgNotification},
        {AppMsg::SetTimer, &CYolWMApp::MsgSetTimer},
        {AppMsg::KillTimer, &CYolWMApp::MsgKillTimer},
        {AppMsg::StartVersionCheck, &CYolWMApp::MsgVersionCheck},
        {AppMsg::NewVersion, &CYolWMApp::MsgNewVersion},
        {AppMsg::UpdateReady, &CYolWMApp::MsgUpdateReady},
        {AppMsg::VersionCheckDone, &CYolWMApp::MsgVersionCheckDone},
        {AppMsg::ProgramUpdateDone, &CYolWMApp::MsgUpdateDone},
        {AppMsg::FileTransfer, &CYolWMApp::MsgFileTransfer},
        {AppMsg::TrayIcon, &CYolWMApp::MsgTray},
        {WM_TIMER, &CYolWMApp::MsgTimer},
        {AppMsg::RunOnUi, &CYolWMApp::MsgRunOnUi},
    };
    return rows;
}

int CYolWMApp::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    for (const MessageRow& row : Messages())
        if (row.message == msg) {
            (this->*row.handler)(wParam, lParam);
            break;
        }
    return 1;
}

CYolString CYolWMApp::TimeText(const CYolTime& time) {
    return CYolString(u"(") + time.ToString(CYolString(u"%c")) + CYolString(u")");
}

unsigned int CYolWMApp::TabOf(unsigned int contact) {
    if (prefs.CLMeta == 0)
        return contact;
    CL::CContactList* model = ModelOf(services);
    unsigned int meta = model != nullptr ? model->GetMetaContactOf(contact) : 0;
    return meta != 0 ? meta : contact;
}

void CYolWMApp::TellDamagedHistory(const CYolString& keptIn) {
    OnUi([this, keptIn] {
        if (ports.notifications != nullptr)
            ports.notifications->ShowMessage(Substitute(UiString(kDamagedHistoryText), keptIn), false);
    });
}

void CYolWMApp::TellHistoryNotKept(const CYolString& folder, int error) {
    OnUi([this, folder, error] {
        CYolFormatString warning(UiString(kHistoryNotKeptText));
        warning.AddParam(CYolString(u"folder"), folder);
        warning.AddParam(CYolString(u"reason"), error == ENOSPC || error == EDQUOT
                                                    ? UiString(kDiskFullText)
                                                    : CYolString::FromUtf8(std::strerror(error)));
        ShowWarning(warning.GetLocalized());
    });
}

void CYolWMApp::AddLineOrKeep(unsigned int tab, const MW::TYolWMMWMsg& line, unsigned int contact) {
    if (ports.messageWindows != nullptr && ports.messageWindows->IsTabOpen(tab))
        ports.messageWindows->AddMessage(tab, line);
    else
        pending.push_back({tab, line, contact});
    NotifyCommandWaiters();
}

void CYolWMApp::RaiseAlert(int event) {
    if (ports.alerts != nullptr)
        ports.alerts->RaiseAlert(event);
}

void CYolWMApp::MsgRelabel(WPARAM, LPARAM) { RelabelSoftKeys(false); }

void CYolWMApp::MsgMessageSent(WPARAM, LPARAM lParam) {
    const Protocols::MessageInfo* message = ArgValue<Protocols::MessageInfo>(ArgOf(lParam));
    if (message == nullptr)
        return;
    // Its history was written as it was handed to its account; a chat that
    // opens from now on shows it from there.
    if (CHistoryKeeper* keeper = HistoryKeeper())
        keeper->Arrived(message->contactId, message->messageId, true);
    unsigned int tab = message->metaContactId != 0 && prefs.CLMeta != 0 ? message->metaContactId
                                                                        : TabOf(message->contactId);
    if (ports.messageWindows == nullptr || !ports.messageWindows->IsTabOpen(tab))
        return;
    MW::TYolWMMWMsg line{MW::TYolWMMWMsg::EOutgoing, message->messageId, static_cast<unsigned int>(message->flags),
                         ports.messageWindows->GetOwnName(tab), TimeText(message->time), message->text};
    ports.messageWindows->AddMessage(tab, line);
    NotifyCommandWaiters();
}

void CYolWMApp::MsgMessageReceived(WPARAM wParam, LPARAM lParam) {
    const Protocols::MessageInfo* message = ArgValue<Protocols::MessageInfo>(ArgOf(lParam));
    if (message == nullptr)
        return;
    unsigned int contact = ArgIdOf(wParam);
    if (contact == 0)
        contact = message->contactId;
    // Its history was written on the delivering path; a chat that opens
    // from now on shows it from there.
    if (CHistoryKeeper* keeper = HistoryKeeper())
        keeper->Arrived(contact, message->messageId);
    if (CL::CUnreadMessages* unread = Unread())
        unread->Shown(contact, message->messageId);
    unsigned int tab = message->metaContactId != 0 && prefs.CLMeta != 0 ? message->metaContactId : TabOf(contact);
    if (message->kind == Protocols::MessageKind::Notice) {
        ReceiveNotice(contact, tab, *message);
        return;
    }
    if (message->kind == Protocols::MessageKind::Authorization) {
        RaiseAlert(0);
        if (ports.notifications != nullptr)
            ports.notifications->ShowAuthRequest(contact, message->text);
        return;
    }
    ReceiveChatMessage(contact, tab, *message);
}

void CYolWMApp::ReceiveChatMessage(unsigned int contact, unsigned int tab, const Protocols::MessageInfo& message) {
    char16_t power[32] = {};
    if (prefs.WakeUp && GetSystemPowerState(power, 32, nullptr) && CYolString::Comparei(power, u"on", -1) != 0)
        SetSystemPowerState(u"on", 0, POWER_FORCE);
    const unsigned int icon = ShowUnread(contact, tab, message);
    RaiseAlert(0);
    if (ports.messageWindows == nullptr || !ports.messageWindows->IsTabInFront(tab))
        NotifyArrival(tab, contact, message.messageId, icon, message.text);
}

unsigned int CYolWMApp::ShowUnread(unsigned int contact, unsigned int tab, const Protocols::MessageInfo& message) {
    const unsigned int icon = message.flags != -1 ? static_cast<unsigned int>(message.flags)
                              : message.kind == Protocols::MessageKind::Offline ? kAuthRequestIcon
                                                                                : kIncomingIcon;
    CL::CContactList* model = ModelOf(services);
    CYolString name;
    if (model != nullptr) {
        name = CL::DrawnName(*model, contact);
        unsigned int meta = model->GetMetaContactOf(contact);
        // The row blinks the message's icon: the one the tab shows, not a
        // flags value of -1, which draws nothing.
        Protocols::MessageInfo marked = message;
        marked.flags = static_cast<int>(icon);
        OnViews([this, account = model->GetItemAccount(contact), group = model->GetParentId(contact), contact,
                 metaGroup = meta != 0 ? model->GetParentId(meta) : 0, meta, marked = std::move(marked)] {
            views->MessageUnread(account, group, contact, metaGroup, meta, marked);
        });
    }
    AddLineOrKeep(tab, {MW::TYolWMMWMsg::EIncoming, message.messageId, icon, name, TimeText(message.time),
                        message.text},
                  contact);
    return icon;
}

// No alert and no bubble: nothing new came. Each waits in the notification
// area as one put aside does, to be opened from there.
void CYolWMApp::RestoreUnread() {
    CL::CUnreadMessages* unread = Unread();
    CL::CContactList* model = ModelOf(services);
    if (unread == nullptr || model == nullptr)
        return;
    // Older ones whose texts the file did not keep wait for the chat, which
    // shows them from the history (CUnreadMessages::Earlier).
    for (const Protocols::MessageInfo& message :
         unread->Restore([model](const CYolString& key) { return model->FindItemByKey(key); }).messages) {
        const unsigned int icon = ShowUnread(message.contactId, TabOf(message.contactId), message);
        if (ports.notifications != nullptr)
            ports.notifications->KeepIncomingMessage(message.messageId, icon, message.contactId, message.text);
    }
}

// A notice opens its chat, unless the user is in a menu, dialog or picker:
// then it waits in its tab, and a notification tells of it when the tab
// does not show.
void CYolWMApp::ReceiveNotice(unsigned int contact, unsigned int tab, const Protocols::MessageInfo& message) {
    const bool comesForward = ArrivalMayComeForward();
    if (comesForward)
        OpenChat(tab);
    const auto icon = static_cast<unsigned int>(message.flags);
    AddLineOrKeep(tab, {MW::TYolWMMWMsg::EOther, message.messageId, icon, message.text, message.extra, CYolString()},
                  contact);
    if (!comesForward && (ports.messageWindows == nullptr || !ports.messageWindows->IsTabShown(tab)))
        NotifyArrival(tab, contact, message.messageId, icon, message.text);
}

void CYolWMApp::NotifyArrival(unsigned int tab, unsigned int contact, unsigned int messageId, unsigned int icon,
                              const CYolString& text) {
    if (ports.notifications == nullptr)
        return;
    if (ports.messageWindows != nullptr && ports.messageWindows->IsTabOpen(tab))
        notifiedInOpenTabs[messageId] = tab;
    ports.notifications->ShowIncomingMessage(messageId, icon, contact, text);
}

bool CYolWMApp::ArrivalMayComeForward() const {
    const HWND front = GetActiveWindow();
    return front == nullptr || front == GetWindow() ||
           (ports.messageWindows != nullptr && front == ports.messageWindows->Window());
}

void CYolWMApp::MsgSearchResult(WPARAM, LPARAM lParam) {
    if (ports.dialogs != nullptr)
        ports.dialogs->OnSearchResult(ArgValue<Protocols::UserInfo>(ArgOf(lParam)));
}

void CYolWMApp::MsgOwnDetails(WPARAM wParam, LPARAM) {
    if (ports.dialogs != nullptr)
        ports.dialogs->RefreshUserDetails(ArgIdOf(wParam));
}

void CYolWMApp::MsgContactDetails(WPARAM, LPARAM lParam) {
    CEventArg* extra = ArgOf(lParam);
    unsigned int contact = ArgIdOf(extra);
    if (const Protocols::UserInfo* info = ArgValue<Protocols::UserInfo>(extra))
        contact = info->contactId;
    if (ports.dialogs != nullptr && contact != 0)
        ports.dialogs->RefreshContactDetails(contact);
}

void CYolWMApp::MsgShowText(WPARAM wParam, LPARAM lParam) {
    const auto* text = reinterpret_cast<const CYolString*>(wParam);
    if (ports.notifications != nullptr && text != nullptr)
        ports.notifications->ShowMessage(*text, false);
    RaiseAlert(static_cast<int>(lParam));
}

void CYolWMApp::MsgTabIcons(WPARAM wParam, LPARAM lParam) {
    const auto* icons = reinterpret_cast<const CYolArray<unsigned int>*>(lParam);
    if (ports.messageWindows != nullptr && icons != nullptr && ports.messageWindows->IsTabOpen(wParam))
        ports.messageWindows->SetTabIcons(static_cast<unsigned int>(wParam), *icons);
}

void CYolWMApp::MsgTabTitle(WPARAM wParam, LPARAM lParam) {
    const auto* title = reinterpret_cast<const CYolString*>(lParam);
    if (ports.messageWindows != nullptr && title != nullptr && ports.messageWindows->IsTabOpen(wParam))
        ports.messageWindows->SetTabTitle(static_cast<unsigned int>(wParam), *title);
}

void CYolWMApp::MsgAcknowledged(WPARAM wParam, LPARAM lParam) {
    unsigned int tab = TabOf(ArgIdOf(wParam));
    unsigned int messageId = ArgIdOf(lParam);
    if (ports.messageWindows != nullptr && ports.messageWindows->IsTabOpen(tab))
        ports.messageWindows->UpdateMsgIcon(tab, messageId, kAcknowledgedIcon);
}

// The history already holds the message as the user wrote it (it was
// written there when the message was handed over), and keeps it so: what
// did not go is shown in the chat, whose line says why and whose text is
// offered again, or, with the chat closed, in a warning that says why and
// carries the text, which the chat offers once it opens again.
void CYolWMApp::MsgMessageNotSent(WPARAM wParam, LPARAM lParam) {
    const Protocols::MessageInfo* message = ArgValue<Protocols::MessageInfo>(ArgOf(lParam));
    if (message == nullptr || message->text.IsEmpty())
        return;
    unsigned int contact = ArgIdOf(wParam);
    if (contact == 0)
        contact = message->contactId;
    const unsigned int tab = message->metaContactId != 0 && prefs.CLMeta != 0 ? message->metaContactId : TabOf(contact);
    const CYolString why = NotSentReason(contact, message->written);
    if (ports.messageWindows != nullptr && ports.messageWindows->IsTabOpen(tab)) {
        TellNotSentInChat(tab, *message, why);
        return;
    }
    auto [kept, fresh] = unsentForClosedTabs.try_emplace(tab, message->messageId, message->text);
    if (!fresh) {
        kept->second.first = message->messageId;
        kept->second.second += CYolString(u"\r\n") + message->text;
    }
    CYolString name;
    if (CL::CContactList* model = ModelOf(services))
        name = CL::DrawnName(*model, contact);
    if (ports.notifications != nullptr)
        ports.notifications->ShowWarning(UiString(message->written ? kMayNotHaveArrivedText : kNotSentText) +
                                         CYolString(u": ") + name + CYolString(u"\r\n") +
                                         why + CYolString(u"\r\n") + message->text);
    RaiseAlert(3);
    NotifyCommandWaiters();
}

// The notice is a line of the message: it carries the text even when the
// chat no longer shows the line that was written, and offers it again.
void CYolWMApp::TellNotSentInChat(unsigned int tab, const Protocols::MessageInfo& message, const CYolString& why) {
    ports.messageWindows->AddMessage(
        tab, {MW::TYolWMMWMsg::EOther, message.messageId, kNotSentIcon, why, TimeText(message.time), CYolString()});
    ports.messageWindows->OfferAgain(tab, message.messageId, kNotSentIcon, message.text);
    NotifyCommandWaiters();
}

// The list keeps a message back while the account that would carry it is
// not connected, or when the chat's contact has left the list: the chat
// tells so at once, as of any message that did not go.
void CYolWMApp::TellKeptBack(unsigned int tab, const Protocols::MessageInfo& message) {
    if (ports.messageWindows == nullptr || !ports.messageWindows->IsTabOpen(tab))
        return;
    TellNotSentInChat(tab, message, NotSentReason(ActingContact(tab)));
}

// A contact gone from the list (or whose account went) has no account to go
// through; an account that is not connected is named with whether it is
// offline or still connecting; a connected account that could not send the
// message (its connection failed as it wrote) is named too. A message the
// account had written before its connection ended may have reached the
// server: whatever the account's status now, it is not called unsent.
CYolString CYolWMApp::NotSentReason(unsigned int contact, bool written) {
    CL::CContactList* model = ModelOf(services);
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    const unsigned int account = model != nullptr && contact != 0 ? model->GetItemAccount(contact) : 0;
    const CYolString named =
        manager != nullptr && account != 0 ? Protocols::AccountTitle(*manager, account) : CYolString();
    if (named.IsEmpty())
        return UiString(kContactGoneText);
    Protocols::Status status = Protocols::Offline;
    manager->GetStatus(account, status);
    int text = kAccountFailedText;
    if (written)
        text = kLostBeforeConfirmedText;
    else if (!Protocols::IsConnectedStatus(status))
        text = status == Protocols::Connecting ? kAccountConnectingText : kAccountOfflineText;
    return Substitute(UiString(text), named);
}

void CYolWMApp::MsgCloseTab(WPARAM wParam, LPARAM) {
    if (ports.messageWindows != nullptr && ports.messageWindows->IsTabOpen(wParam))
        ports.messageWindows->CloseTab(static_cast<unsigned int>(wParam));
}

void CYolWMApp::MsgAccountsPage(WPARAM, LPARAM) { OpenPreferences(9); }

void CYolWMApp::MsgNotification(WPARAM wParam, LPARAM) {
    const auto* info = reinterpret_cast<const Protocols::NotificationInfo*>(wParam);
    if (ports.notifications != nullptr && info != nullptr)
        ports.notifications->ShowEmail(info->text.GetLocalized(), info->title);
    RaiseAlert(4);
}

void CYolWMApp::MsgVersionCheck(WPARAM, LPARAM) {
    if (ports.updates != nullptr)
        ports.updates->StartVersionCheck(clientId);
}

void CYolWMApp::MsgNewVersion(WPARAM wParam, LPARAM) {
    if (ports.notifications != nullptr)
        ports.notifications->ShowNewVersion(static_cast<unsigned int>(wParam), false);
    RaiseAlert(3);
}

void CYolWMApp::MsgUpdateReady(WPARAM wParam, LPARAM) {
    if (ports.notifications != nullptr)
        ports.notifications->ShowNewVersion(static_cast<unsigned int>(wParam), true);
    RaiseAlert(3);
}

void CYolWMApp::MsgVersionCheckDone(WPARAM wParam, LPARAM) {
    if (ports.updates != nullptr)
        ports.updates->StopVersionCheck(reinterpret_cast<void*>(wParam));
}

void CYolWMApp::MsgUpdateDone(WPARAM, LPARAM) {
    if (ports.updates != nullptr)
        ports.updates->StopDownload();
}

void CYolWMApp::MsgFileTransfer(WPARAM, LPARAM lParam) {
    const Protocols::FTProgress* progress = ArgValue<Protocols::FTProgress>(ArgOf(lParam));
    if (progress == nullptr)
        return;
    if (progress->state == 0) {
        if (ports.notifications != nullptr)
            ports.notifications->ShowFileRequest(progress->contactId, progress->fileName, progress->totalSize);
        RaiseAlert(5);
        return;
    }
    const bool ended =
        ports.fileTransfers == nullptr || ports.fileTransfers->HandleTransferEvent(*progress, ArrivalMayComeForward());
    struct Ending {
        unsigned int state;
        int text;
        bool information;
        int alert;
    };
    static const Ending endings[] = {
        {2, kFileLoadedText, true, 6},
        {3, kFileCancelledText, false, 3},
        {4, kFileFailedText, false, 3},
    };
    for (const Ending& ending : endings) {
        if (ending.state != progress->state)
            continue;
        CYolString name = CYolPath::ExtractFileNameFromPath(progress->fileName);
        CYolString said = Substitute(UiString(ending.text), name);
        if (progress->state != 4) {
            if (ports.notifications != nullptr)
                ports.notifications->ShowMessage(said, ending.information);
            RaiseAlert(ending.alert);
            continue;
        }
        // A failure is told once, with why when the plug-in knew it (a proxy
        // refused the connection, a host did not answer), and as an
        // account's warning: it happened on its own, so it must neither
        // pop up over a dialog nor go unseen.
        if (!ended)
            continue;
        if (!progress->text.IsEmpty())
            said += u"\r\n" + progress->text;
        ShowWarning(said);
    }
}

void CYolWMApp::MsgTray(WPARAM wParam, LPARAM lParam) {
    if (ports.splashTray != nullptr)
        ports.splashTray->OnTrayMessage(static_cast<unsigned int>(wParam), static_cast<unsigned int>(lParam));
}

void CYolWMApp::MsgTimer(WPARAM wParam, LPARAM) { OnTimerEntryFired(wParam); }

// One job at a time from the shared queue: a job that runs a modal dialog
// leaves the rest queued, where the dialog's own loop finds them (every job
// posted its own message), so nothing waits for the user to close it.
void CYolWMApp::MsgRunOnUi(WPARAM, LPARAM) {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> hold(commandLock);
            if (uiJobs.empty())
                return;
            job = std::move(uiJobs.front());
            uiJobs.pop_front();
        }
        job();
    }
}

}  // namespace UI
