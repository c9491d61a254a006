// The application's observer slots: the contact-list window, the message
// windows, the preferences and the shell notifications' answers; and
// opening a chat with the messages that waited for it. UI thread.

#include "AppServices.h"
#include "CHistoryKeeper.h"
#include "CUnreadMessages.h"
#include "CYolWMApp.h"
#include "CYolWMAppHistoryContext.h"
#include "CYolWMCL_Ctrl.h"
#include "CYolWMUI_Tools.h"
#include "DrawnName.h"
#include "CYol_CLModelFollower.h"
#include "CYol_CLRootItem.h"
#include "CYolWMCL_StatusBar.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Messages.h"
#include "WindowSystem/WindowPaint.h"

#include <algorithm>

namespace UI {

namespace {

constexpr int kOutgoingIcon = 28;
constexpr unsigned int kNotSentIcon = 68;
// The own service's domain, appended to the base account's login.
constexpr char16_t kBaseAccountSuffix[] = u"@yol.im";

CYolArray<unsigned int> FirstIconsOf(const Protocols::ContactStatusInfo& status) {
    return status.icons.Count() > 0 ? status.icons[0] : CYolArray<unsigned int>();
}

// The chat's lines as it opens with `waiting` (oldest first) and the
// history's newest records: up to `count` records before the first that a
// waiting line stands for (the newest record not taken yet of its direction
// and text), then the new-messages line, then from that record on the
// history in its order, each waiting line in its record's place: a message
// the history holds but that does not wait (one kept just before a kill,
// whose unread mark never reached the disk) shows among them, not above the
// line. The `earlier` records before that one are unread too (the file of
// unread messages kept their count, not their texts): the new-messages line
// goes above them. Last the waiting lines the history does not hold (a
// notice, one not kept, one on its way).
std::vector<MW::TYolWMMWMsg> OpeningLines(const CYolArray<CHistoryController::CHistoryMessageRecord>& records,
                                          const std::vector<MW::TYolWMMWMsg>& waiting, size_t earlier,
                                          unsigned int count) {
    const size_t total = static_cast<size_t>(records.Count());
    // The waiting line each record stands for, if any.
    std::vector<const MW::TYolWMMWMsg*> standsFor(total, nullptr);
    std::vector<const MW::TYolWMMWMsg*> unheld;
    size_t first = total;
    for (auto line = waiting.rbegin(); line != waiting.rend(); ++line) {
        size_t i = total;
        while (i-- > 0)
            if (standsFor[i] == nullptr && records[int(i)].direction == line->direction &&
                records[int(i)].text == line->text)
                break;
        if (i < total) {
            standsFor[i] = &*line;
            first = std::min(first, i);
        } else {
            unheld.insert(unheld.begin(), &*line);
        }
    }
    first -= std::min(first, earlier);
    std::vector<MW::TYolWMMWMsg> lines;
    for (size_t i = first > count ? first - count : 0; i < first; ++i)
        lines.push_back(MW::LineOfHistory(records[int(i)]));
    if (!lines.empty() && (!waiting.empty() || earlier > 0)) {
        MW::TYolWMMWMsg separator;
        separator.direction = MW::TYolWMMWMsg::ESeparator;
        lines.push_back(separator);
    }
    for (size_t i = first; i < total; ++i)
        lines.push_back(standsFor[i] != nullptr ? *standsFor[i] : MW::LineOfHistory(records[int(i)]));
    for (const MW::TYolWMMWMsg* line : unheld)
        lines.push_back(*line);
    return lines;
}

}  // namespace

void CYolWMApp::OnItemActivated(unsigned int id, const Protocols::ContactStatusInfo&) { OpenChat(id); }

void CYolWMApp::OpenContactChat(unsigned int contact) { OpenChat(TabOf(contact)); }

void CYolWMApp::OnStatusBarTap(int digit) {
    if (statusBar)
        statusBar->OnStatusBarTap(digit);
}

void CYolWMApp::OnSelectionChanged(CL::CYol_CLItem*) { Post(AppMsg::RelabelSoftKeys, 0, 0); }

void CYolWMApp::OnShowChats(int, int) {
    if (ports.messageWindows != nullptr)
        ports.messageWindows->Show(true);
}

// The lines waiting for the chat are handed over in the history's order,
// below the history the chat shows before them (OpeningLines). A message
// kept on the delivering path but not arrived here yet is passed over: it
// comes into the open chat when it arrives.
// History is shown only by the opening that makes the tab: the tab already
// shows it then, and loading it again (as a status text arriving for an
// open chat asks for) would show every line twice.
void CYolWMApp::OpenChat(unsigned int id) {
    MYolWMApp_MessageWindows* windows = ports.messageWindows;
    CL::CContactList* model = ModelOf(services);
    if (windows == nullptr || model == nullptr)
        return;
    const bool fresh = !windows->IsTabOpen(id);
    if (fresh) {
        Protocols::ContactStatusInfo status;
        windows->AddTab(id, CL::DrawnName(*model, id), FirstIconsOf(model->GetItemStatus(status, id)));
    }
    // A meta contact's chat also takes what waited for its contacts in
    // another tab: it came before the contact joined it.
    const std::vector<unsigned int> contacts = ContactsOfTab(*model, id);
    const auto forThisChat = [&](const PendingMessage& line) {
        return line.tab == id ||
               (line.contact != 0 && std::find(contacts.begin(), contacts.end(), line.contact) != contacts.end());
    };
    std::vector<MW::TYolWMMWMsg> waiting;
    for (size_t i = pending.size(); i-- > 0;)
        if (forThisChat(pending[i])) {
            waiting.insert(waiting.begin(), pending[i].line);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        }
    // Unread older than those waiting, whose texts only the history holds
    // (the file of unread messages kept their count).
    CL::CUnreadMessages* unread = Unread();
    const size_t earlier = unread != nullptr ? unread->Earlier(contacts) : 0;
    const size_t n = waiting.size();
    CYolArray<CHistoryController::CHistoryMessageRecord> records;
    if (fresh && prefs.HistSaveHist && prefs.HistShowInMW && history) {
        unsigned int count = static_cast<unsigned int>(n + earlier) + prefs.HistMsgCountForShow;
        CHistoryKeeper* keeper = HistoryKeeper();
        const CHistoryController::PassOver onItsWay =
            keeper != nullptr ? keeper->PassOver() : CHistoryController::PassOver();
        int loaded = prefs.CLMeta != 0 && model->IsMetaContact(id)
                         ? history->LoadMetaContactHistory(id, count, records, onItsWay)
                         : history->LoadContactHistory(id, count, records, onItsWay);
        if (loaded != 0)
            records.Clear();
    }
    for (const MW::TYolWMMWMsg& line : OpeningLines(records, waiting, earlier, prefs.HistMsgCountForShow))
        windows->AddMessage(id, line);
    if (auto unsent = unsentForClosedTabs.find(id); unsent != unsentForClosedTabs.end()) {
        windows->OfferAgain(id, unsent->second.first, kNotSentIcon, unsent->second.second);
        unsentForClosedTabs.erase(unsent);
    }
    windows->SelectTab(id);
    windows->Show(true);
}

void CYolWMApp::OnPrefsChanged(int group) {
    // The accounts' threads keep messages by these copies: a history switch
    // turned in the open dialog holds for the next message, as it did when
    // the window wrote the history.
    if (historyContext)
        historyContext->FollowPreferences();
    switch (group) {
        case 0:
            if (ports.splashTray != nullptr)
                ports.splashTray->ShowTray(prefs.GlobTrayIcon);
            break;
        case 4:
        case 5:
            ApplyView();
            break;
        case 6:
            if (follower)
                follower->SetShowOffline(!prefs.CLOnlyOnline);
            OnViews([this, show = !prefs.CLOnlyOnline] {
                if (views)
                    views->SetShowOffline(show);
            });
            break;
        case 7:
            if (clCtrl)
                clCtrl->SetItemsPerRow(static_cast<int>(prefs.CLColumns));
            break;
        case 9:
            if (clCtrl)
                clCtrl->SetFont(prefs.CLFont);
            break;
        case 21:
            if (languageChangedKey != 0)
                services.BroadcastEvent(languageChangedKey,
                                        new Services::CEventArg_Data<CYolString>(prefs.Lang), nullptr, false);
            RelabelSoftKeys(true);
            if (ports.notifications != nullptr)
                ports.notifications->Relabel();
            // The list's headers and the status bar draw their captions.
            if (clCtrl && clCtrl->GetWindow() != nullptr)
                InvalidateRect(clCtrl->GetWindow(), nullptr, true);
            if (statusBar && statusBar->Handle() != nullptr)
                InvalidateRect(statusBar->Handle(), nullptr, true);
            break;
        default:
            break;
    }
}

void CYolWMApp::ApplyView() {
    if (!clCtrl || !views)
        return;
    CL::CYol_CLItem* const chosen[2][2] = {{views->flat, views->flatMeta}, {views->grouped, views->groupedMeta}};
    clCtrl->ShowView(chosen[prefs.CLMode == 1 ? 1 : 0][prefs.CLMeta != 0 ? 1 : 0]);
}

// --- message windows ---------------------------------------------------------------------

// The text stays in the editor unless the model sent it: it knows which
// account carries the tab's message and whether that one is connected. A
// message it kept back is told in the chat.
bool CYolWMApp::OnSendMessage(unsigned int tab, const CYolString& text) {
    CL::CContactList* model = ModelOf(services);
    if (model == nullptr)
        return false;
    Protocols::MessageInfo message;
    message.messageId = messageCounter++;
    message.kind = Protocols::MessageKind::Text;
    message.flags = kOutgoingIcon;
    message.time = CYolTime();
    message.text = text;
    if (!model->SendMessage(tab, &message, false)) {
        TellKeptBack(tab, message);
        return false;
    }
    RaiseAlert(1);
    return true;
}

void CYolWMApp::OnSendFile(unsigned int tab, const CYolString& path) {
    if (CL::CContactList* model = ModelOf(services))
        model->SendFile(tab, path);
}

void CYolWMApp::OnFillMenu(unsigned int contact, CYolMenuInfo& menu) {
    CL::CContactList* model = ModelOf(services);
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (model != nullptr && manager != nullptr)
        manager->GetContactQuickMenu(model->GetItemAccount(contact), contact, &menu);
}

// A meta-contact's chat offers the entries of the contact it sends
// through, and they act on that contact; with none to send through it
// offers none.
unsigned int CYolWMApp::ActingContact(unsigned int tab) {
    CL::CContactList* model = ModelOf(services);
    if (model == nullptr || !model->IsMetaContact(tab))
        return tab;
    return model->GetActingContact(tab);
}

void CYolWMApp::GetSubContacts(unsigned int tab, CYolArray<unsigned int>& ids, CYolArray<CYolString>& logins,
                               CYolArray<CYolArray<unsigned int>>& icons) {
    CL::CContactList* model = ModelOf(services);
    if (model == nullptr || !model->IsMetaContact(tab))
        return;
    CYolArray<unsigned int> subs;
    model->GetMetaSubContacts(tab, subs);
    for (int i = 0; i < subs.Count(); ++i) {
        CYolString login;
        model->GetItemString(subs[i], CYolString(u"SrvLogName"), login);
        Protocols::ContactStatusInfo status;
        ids.Add(subs[i]);
        logins.Add(login);
        icons.Add(FirstIconsOf(model->GetItemStatus(status, subs[i])));
    }
}

// Marks every unread message of the tab read (messageId -1) or one. An
// unread message marks both the contact's row and its meta contact's, so
// reading it clears both, whichever of the two the tab is; it leaves the
// file of unread messages too.
void CYolWMApp::MarkRead(unsigned int tab, unsigned int messageId) {
    CL::CContactList* model = ModelOf(services);
    if (model == nullptr || !views)
        return;
    struct Row {
        unsigned int account, group, contact;
    };
    std::vector<Row> contacts;
    const unsigned int meta = model->IsMetaContact(tab) ? tab : model->GetMetaContactOf(tab);
    const std::vector<unsigned int> read = ContactsOfTab(*model, tab);
    for (unsigned int contact : read)
        contacts.push_back({model->GetItemAccount(contact), model->GetParentId(contact), contact});
    const unsigned int metaGroup = meta != 0 ? model->GetParentId(meta) : 0;
    if (CL::CUnreadMessages* unread = Unread())
        unread->Read(read, messageId);
    OnViews([this, contacts = std::move(contacts), tab, meta, metaGroup, messageId] {
        if (meta == tab)
            views->MessagesRead(0, 0, 0, metaGroup, meta, messageId);
        for (const Row& row : contacts)
            views->MessagesRead(row.account, row.group, row.contact, meta == tab ? 0 : metaGroup,
                                meta == tab ? 0 : meta, messageId);
    });
}

// The notifications of what the chat shows go with it: a meta-contact's
// chat shows what came from each of its contacts, and each of them was
// notified as that contact's.
void CYolWMApp::OnTabActivated(unsigned int tab) {
    if (statusChangedTabs.count(tab) != 0)
        OnTabSelected(tab);
    std::erase_if(notifiedInOpenTabs, [tab](const auto& shown) { return shown.second == tab; });
    MarkRead(tab, static_cast<unsigned int>(-1));
    CL::CContactList* model = ModelOf(services);
    if (ports.notifications == nullptr || model == nullptr)
        return;
    for (unsigned int contact : ContactsOfTab(*model, tab))
        ports.notifications->RemoveContact(contact);
}

std::vector<unsigned int> CYolWMApp::ContactsOfTab(CL::CContactList& model, unsigned int tab) {
    if (!model.IsMetaContact(tab))
        return {tab};
    CYolArray<unsigned int> subs;
    model.GetMetaSubContacts(tab, subs);
    std::vector<unsigned int> contacts;
    for (int i = 0; i < subs.Count(); ++i)
        contacts.push_back(subs[i]);
    return contacts;
}

void CYolWMApp::OnShowContactDetails(unsigned int contact) {
    if (ports.dialogs != nullptr)
        ports.dialogs->RunContactDetails(GetWindow(), contact);
}

// Through the model, which takes a meta-contact's chosen sub-contact.
void CYolWMApp::OnTypingNotify(unsigned int tab, bool typing) {
    if (CL::CContactList* model = ModelOf(services))
        model->SendTypingNotification(tab, typing);
}

void CYolWMApp::KeepUnread(unsigned int tab, const CYolArray<MW::TYolWMMWMsg>& lines) {
    for (int i = 0; i < lines.Count(); ++i)
        pending.push_back({tab, lines[i]});
}

// What the chat shows of the contact's status and its text is what its
// account last told when asked, as the tab was chosen: a change while the
// chat shows is asked for at once, so the chat says what the list shows; one
// while the chat is open out of sight, as the user sees the tab again.
void CYolWMApp::FollowStatus(unsigned int tab) {
    MYolWMApp_MessageWindows* windows = ports.messageWindows;
    if (windows == nullptr || !windows->IsTabOpen(tab))
        return;
    if (!windows->IsTabShown(tab)) {
        statusChangedTabs.insert(tab);
        return;
    }
    OnTabSelected(tab);
}

void CYolWMApp::OnTabSelected(unsigned int tab) {
    statusChangedTabs.erase(tab);
    if (CL::CContactList* model = ModelOf(services))
        model->RequestContactDetails(tab);
}

// --- shell notifications' answers ----------------------------------------------------------

void CYolWMApp::OnNotificationAnswer(unsigned int messageId, int answer) {
    auto it = std::find_if(pending.begin(), pending.end(),
                           [&](const PendingMessage& p) { return p.line.messageId == messageId; });
    if (it == pending.end()) {
        // The message went into its chat, open behind the list: "Open"
        // brings that chat forward, where it is read.
        const auto shown = notifiedInOpenTabs.find(messageId);
        if (shown == notifiedInOpenTabs.end())
            return;
        const unsigned int tab = shown->second;
        notifiedInOpenTabs.erase(shown);
        if (answer != 0)
            OpenChat(tab);
        return;
    }
    // Its contact's chat now: the contact may have joined a meta contact
    // since, and the tab it waited for be gone.
    const unsigned int tab = it->contact != 0 ? TabOf(it->contact) : it->tab;
    MarkRead(tab, messageId);
    if (answer != 0)
        OpenChat(tab);
}

// The package is kept where the download put it and the user is told so;
// nothing is installed or run.
void CYolWMApp::OnUpdateAnswer(unsigned int version, bool install) {
    if (ports.updates == nullptr)
        return;
    if (!install) {
        ports.updates->StartDownload(clientId, version);
        return;
    }
    if (ports.notifications != nullptr)
        ports.notifications->ShowMessage(ports.updates->GetCabPath(), true);
}

void CYolWMApp::OnFileAnswer(unsigned int contact, const CYolString& fileName, bool accept) {
    CL::CContactList* model = ModelOf(services);
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (model == nullptr || manager == nullptr)
        return;
    unsigned int account = model->GetItemAccount(contact);
    CYolString path;
    if (accept && ports.dialogs != nullptr && ports.dialogs->RunFileSave(GetWindow(), fileName, path))
        manager->AcceptFile(account, contact, fileName, path);
    else
        manager->RefuseFile(account, contact, fileName);
}

void CYolWMApp::OnAuthAnswer(unsigned int contact, bool grant) {
    CL::CContactList* model = ModelOf(services);
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (model != nullptr && manager != nullptr)
        manager->SetAuthorization(model->GetItemAccount(contact), contact, grant);
}

// Without the dialog the prompt is answered as a cancelled one: the
// accounts then start without the server store.
void CYolWMApp::PromptBaseAccount(CYolString login, CYolString password) {
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (manager == nullptr)
        return;
    CYolString suffix(kBaseAccountSuffix);
    int at = login.Find(0, suffix);
    if (at >= 0)
        login = login.Substring(0, at);
    HWND owner = ports.splashTray != nullptr && ports.splashTray->SplashWindow() != nullptr
                     ? ports.splashTray->SplashWindow()
                     : GetWindow();
    if (ports.dialogs != nullptr && ports.dialogs->RunBaseAccount(owner, login, password)) {
        login = login + suffix;
    } else {
        login = CYolString();
        password = CYolString();
    }
    manager->SetBaseAccountLogin(login, password);
}

}  // namespace UI
