#pragma once
// UI::CYolWMApp: the application object. It starts the core, builds the
// user interface (tool set, contact-list window, status bar, soft keys),
// is the user interface's one events client ("GUI"), answers the user's
// commands and the windows' call-backs, keeps the power side (unattended
// mode, the scheduled wake-up) in step with the plug-ins' timers, and tears
// everything down in order when the program ends.
//
// Threads: OnEvent runs on the "GUI" queue thread, which only reads the
// core and hands everything that touches a window, a dialog, the history
// or the timers to the UI thread as a window message (sent: the queue
// thread waits). Everything else runs on the UI thread. The contact-list
// view set follows the model on a queue thread of its own (CLViews).

#include "AppPorts.h"
#include "CEventsClient.h"
#include "CProxyWarnings.h"
#include "CServicesManagerImpl.h"
#include "CYolWMAppBase.h"
#include "CYolWMCL_StatusBar.h"
#include "MYolWMCL_CLCtrlObserver.h"
#include "TYolWMPrefs.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <mutex>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Services {
class CServicesManagerImpl;
}
namespace CL {
class CContactList;
class CYol_CLRootItem;
class CYol_CLModelFollower;
class CUnreadMessages;
}
namespace UI_CL {
class CYolWMCL_Ctrl;
}
class CHistoryController;
class CHistoryKeeper;

namespace UI {

class CYolWMUI_Tools;
class CYolWMAppCtrlHost;
class CYolWMAppHistoryContext;

// Private messages of the main window (WM_USER + n).
namespace AppMsg {
enum : UINT {
    RelabelSoftKeys = 1025,
    MessageSent = 1026,
    MessageReceived = 1027,
    SearchResult = 1028,
    OwnDetailsReady = 1029,
    ContactDetailsReady = 1030,
    ShowText = 1031,
    TabIcons = 1032,
    TabTitle = 1033,
    MessageAcknowledged = 1034,
    CloseTab = 1035,
    OpenAccountsPage = 1036,
    Notification = 1037,
    SetTimer = 1038,
    KillTimer = 1039,
    StartVersionCheck = 1040,
    NewVersion = 1041,
    UpdateReady = 1042,
    VersionCheckDone = 1043,
    ProgramUpdateDone = 1044,
    FileTransfer = 1045,
    MessageNotSent = 1046,
    TrayIcon = 1124,
    SmilesLoaded = 1128,
    // Jobs other threads queued for the UI thread are waiting.
    RunOnUi = 0x0400 + 80,
};
}

class CYolWMApp : public CYolWMAppBase,
                  public UI_CL::MYolWMCL_CLCtrlObserver,
                  public UI_CL::MYolWMCL_StatusBarObserver,
                  public Services::CEventsClient,
                  public MYolWMUI_PrefsChangeObserver {
public:
    // One plug-in timer as the power side keeps it.
    struct TimerData {
        unsigned int timerId = 0;
        std::uintptr_t platformTimer = 0;
        std::int64_t fireTime = 0;  // Unix seconds
        unsigned int account = 0;
        Protocols::TimerInfo info;
    };
    struct PendingMessage {
        unsigned int tab = 0;
        MW::TYolWMMWMsg line;
        // Who sent it, when known: the chat of the meta contact it joins
        // later takes it.
        unsigned int contact = 0;
    };

    // The core is made on `services` (the process's manager in the program).
    CYolWMApp(TYolWMStartRecord* start, const TYolWMAppPorts& ports, Services::CServicesManagerImpl& services);
    ~CYolWMApp() override;

    // The application of the process, from construction to deletion.
    static CYolWMApp* Instance();

    TYolWMPrefs& Prefs() { return prefs; }
    CYolWMUI_Tools* Tools() { return tools.get(); }
    CL::CYol_CLRootItem* Views() { return views.get(); }
    UI_CL::CYolWMCL_Ctrl* ContactList() { return clCtrl.get(); }
    UI_CL::CYolWMCL_StatusBar* StatusBar() { return statusBar.get(); }
    // The history files; null before the core is made and after it went.
    CHistoryController* History() { return history.get(); }
    unsigned int EventsClientId() const { return clientId; }
    const std::vector<PendingMessage>& PendingMessages() const { return pending; }
    const std::vector<TimerData>& Timers() const { return timers; }
    const CYolString& LastPowerState() const { return lastPowerState; }
    bool IsUnattended() const { return unattended; }
    // The contact list has reported itself ready (the splash is gone).
    bool IsRunning() const { return running.load(); }
    CYolString UiString(int id) const;
    // Writes the preferences record to the settings file now; after every
    // dialog and menu choice that may have changed it.
    void SavePreferences();

    // --- the soft keys and the main menu (UI thread) ---
    void RelabelSoftKeys(bool leftKey);
    void BuildMainMenu(CYolMenuInfo& menu);
    void OnMainMenuChoice(int command);
    void BuildStatusMenu(unsigned int account, int kind, CYolMenuInfo& menu);
    void OnStatusMenuChoice(unsigned int account, int kind, const CYolMenuItemInfo* chosen, int command);
    // A status menu's entry that carries a call-back, chosen as a tap
    // chooses it: the call-back, then the statuses it changed are kept.
    void ChooseStatusEntry(unsigned int account, YolMenuCallback callback, void* context);
    void OpenPreferences(int page);

    // --- what the message windows call ---
    bool OnSendMessage(unsigned int tab, const CYolString& text);
    void OnSendFile(unsigned int tab, const CYolString& path);
    void OnFillMenu(unsigned int contact, CYolMenuInfo& menu);
    unsigned int ActingContact(unsigned int tab);
    void GetSubContacts(unsigned int tab, CYolArray<unsigned int>& ids, CYolArray<CYolString>& logins,
                        CYolArray<CYolArray<unsigned int>>& icons);
    void OnTabActivated(unsigned int tab);
    void OnShowContactDetails(unsigned int contact);
    void OnTypingNotify(unsigned int tab, bool typing);
    void OnTabSelected(unsigned int tab);
    // The contact of an open tab changed its status (UI thread).
    void FollowStatus(unsigned int tab);
    // Lines of a chat that closed before they were seen wait again, in
    // order, for the chat's next opening.
    void KeepUnread(unsigned int tab, const CYolArray<MW::TYolWMMWMsg>& lines);

    // The chat the list opens for the contact: its meta contact's while
    // meta contacts are shown.
    void OpenContactChat(unsigned int contact);

    // --- the answers of the shell notifications ---
    void OnNotificationAnswer(unsigned int messageId, int answer);
    void OnUpdateAnswer(unsigned int version, bool install);
    void OnFileAnswer(unsigned int contact, const CYolString& fileName, bool accept);
    void OnAuthAnswer(unsigned int contact, bool grant);

    // --- observer slots ---
    void OnItemActivated(unsigned int id, const Protocols::ContactStatusInfo& status) override;
    void OnStatusBarTap(int digit) override;
    void OnSelectionChanged(CL::CYol_CLItem* selected) override;
    void OnShowChats(int clientLeft, int distance) override;
    void OnAccountIconTap(unsigned int accountId, int index) override;
    void OnPrefsChanged(int group) override;
    int OnEvent(const YOL_GUID& channel, int event, Services::CEventArg* arg, Services::CEventArg* extra) override;

    // The power states the device reports (UI thread).
    void OnPowerState(const CYolString& name) override;

    static constexpr int kStatusBarHeight = 28;  // logical pixels
    static constexpr std::int64_t kWakeUpMinimumSeconds = 5;

protected:
    void OnCreated() override;
    void OnCreate() override;
    void OnSetFocus() override;
    void OnSize(int width, int height) override;
    void OnCommand(int id, int code, HWND control) override;
    void OnActivate(WPARAM wParam, LPARAM lParam) override;
    void OnSettingChange(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void OnDestroyed() override;
    int OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::string OnInstanceCommand(const std::string& line) override;

private:
    friend class CYolWMAppCtrlHost;
    using EventHandler = void (CYolWMApp::*)(int event, Services::CEventArg* arg, Services::CEventArg* extra);
    using MessageHandler = void (CYolWMApp::*)(WPARAM wParam, LPARAM lParam);
    struct EventRow {
        int event;
        EventHandler handler;
    };
    struct MessageRow {
        UINT message;
        MessageHandler handler;
    };

    // lifecycle (CYolWMApp.cpp)
    void SubscribeEvents();
    void CreateWindows(const RECT& client);
    // Writes the status each account stands for (only `account`'s, unless
    // 0) to its "Status" setting and the settings file when it changed; UI
    // thread.
    void KeepAccountStatuses(unsigned int account);
    int StatusBarHeight() const;
    bool HasAccounts();
    void ApplyView();

    // events on the queue thread (CYolWMAppEvents.cpp)
    static const std::vector<EventRow>& ManagerEvents();
    static const std::vector<EventRow>& ModelEvents();
    void Send(UINT msg, WPARAM wParam, LPARAM lParam);
    void Post(UINT msg, WPARAM wParam, LPARAM lParam);
    // False when the job was dropped: no window yet, or it is going.
    bool OnUi(std::function<void()> job);
    // The view set is changed on the queue thread, never on the UI thread,
    // whose windows take the view set's lock to draw. False when the job
    // was dropped: the queue is not there yet.
    bool OnViews(std::function<void()> job);
    void EvStatusList(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvAccount(int event, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvStatusChanged(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvStatusIcon(int event, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvSendOn(int event, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvShowText(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvProxyUnreachable(Services::CEventArg* arg);
    // A file that keeps what the user changed or has not read yet (the
    // settings, the unread messages) could not be written; from any thread.
    void TellNotWritten(const CYolString& file, const CYolString& reason);
    // The warning bubble, kept for the "warnings" command; on the UI thread.
    void ShowWarning(const CYolString& text);
    void EvNotification(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvOpenUrl(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvAuthorizationAnswered(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvBaseAccountPrompt(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvLoading(int event, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvContactListReady(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvFillStatusList(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvTabIcons(int event, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvTabTitle(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvItemRemoved(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void EvTyping(int, Services::CEventArg* arg, Services::CEventArg* extra);
    void ContactListReady();
    void PromptBaseAccount(CYolString login, CYolString password);

    // window messages on the UI thread (CYolWMAppMessages.cpp)
    static const std::vector<MessageRow>& Messages();
    void MsgRelabel(WPARAM, LPARAM);
    void MsgMessageSent(WPARAM wParam, LPARAM lParam);
    void MsgMessageReceived(WPARAM wParam, LPARAM lParam);
    void MsgSearchResult(WPARAM, LPARAM lParam);
    void MsgOwnDetails(WPARAM wParam, LPARAM);
    void MsgContactDetails(WPARAM wParam, LPARAM);
    void MsgShowText(WPARAM wParam, LPARAM lParam);
    void MsgTabIcons(WPARAM wParam, LPARAM lParam);
    void MsgTabTitle(WPARAM wParam, LPARAM lParam);
    void MsgAcknowledged(WPARAM wParam, LPARAM lParam);
    void MsgMessageNotSent(WPARAM wParam, LPARAM lParam);
    // A line in the open chat that says `why` the message did not go, and
    // its text offered again.
    void TellNotSentInChat(unsigned int tab, const Protocols::MessageInfo& message, const CYolString& why);
    // The list refused to send the chat's message.
    void TellKeptBack(unsigned int tab, const Protocols::MessageInfo& message);
    // Why a message to `contact` (the contact that carries it) did not go,
    // as the chat says it.
    CYolString NotSentReason(unsigned int contact, bool written = false);
    void MsgCloseTab(WPARAM wParam, LPARAM);
    void MsgAccountsPage(WPARAM, LPARAM);
    void MsgNotification(WPARAM wParam, LPARAM);
    void MsgSetTimer(WPARAM wParam, LPARAM lParam);
    void MsgKillTimer(WPARAM wParam, LPARAM lParam);
    void MsgVersionCheck(WPARAM, LPARAM);
    void MsgNewVersion(WPARAM wParam, LPARAM);
    void MsgUpdateReady(WPARAM wParam, LPARAM);
    void MsgVersionCheckDone(WPARAM wParam, LPARAM);
    void MsgUpdateDone(WPARAM, LPARAM);
    void MsgFileTransfer(WPARAM, LPARAM lParam);
    void MsgTray(WPARAM wParam, LPARAM lParam);
    void MsgTimer(WPARAM wParam, LPARAM);
    void MsgRunOnUi(WPARAM, LPARAM lParam);
    // The contact list's, which writes `history` on the delivering path;
    // null without a contact list.
    static CHistoryKeeper* HistoryKeeper();
    // The contact list's unread messages; null without a contact list.
    static CL::CUnreadMessages* Unread();
    // A warning naming the file a damaged history was kept in; from any
    // thread that appends history.
    void TellDamagedHistory(const CYolString& keptIn);
    // Messages are not being kept in the history folder: a warning, as an
    // account's, that says why and what becomes of them.
    void TellHistoryNotKept(const CYolString& folder, int error);
    unsigned int TabOf(unsigned int contact);
    void AddLineOrKeep(unsigned int tab, const MW::TYolWMMWMsg& line, unsigned int contact);
    void ReceiveChatMessage(unsigned int contact, unsigned int tab, const Protocols::MessageInfo& message);
    // The row's mark and the chat's line of a message the user has not read;
    // the icon it shows with.
    unsigned int ShowUnread(unsigned int contact, unsigned int tab, const Protocols::MessageInfo& message);
    // What was not read when the program last ended shows as unread again:
    // marked rows, the lines waiting for their chats, the notifications put
    // aside; at start, once the saved lists show.
    void RestoreUnread();
    void ReceiveNotice(unsigned int contact, unsigned int tab, const Protocols::MessageInfo& message);
    // The incoming-message notification of a line that went into `tab`,
    // or waits for it.
    void NotifyArrival(unsigned int tab, unsigned int contact, unsigned int messageId, unsigned int icon,
                       const CYolString& text);
    // Whether something that arrived may bring its window forward: only
    // over the contact list or a chat, never over a menu, dialog or picker
    // the user is in.
    bool ArrivalMayComeForward() const;
    void RaiseAlert(int event);
    static CYolString TimeText(const CYolTime& time);

    // power and timers (CYolWMAppPower.cpp)
    void SetUnattended(bool on);
    void SetTimerEntry(unsigned int account, const Protocols::TimerRequest& request);
    void KillTimerEntry(unsigned int account, const Protocols::TimerInfo* info);
    void OnTimerEntryFired(std::uintptr_t timerId);
    void OnResuming();
    void OnUnattended();
    std::int64_t Now() const;

    // the commands of later starts (CYolWMAppCommands.cpp)
    void NotifyCommandWaiters();
    void ReleaseCommandWaiters();
    bool ContactShownOnline(const CYolString& login);
    bool RunOnUiAndWait(std::function<void()> job);
    // Runs `job` after every change already handed to the view set.
    bool RunOnViewsAndWait(std::function<void()> job);
    bool RunAndWait(bool (CYolWMApp::*queue)(std::function<void()>), std::function<void()> job);
    // The window in front when it is neither the main window nor the splash.
    HWND FrontDialog() const;
    std::string WaitForAnswer(const std::string& asked, int ms);
    // The status commands (CYolWMAppStatusCommands.cpp); none for any other.
    std::optional<std::string> OnStatusCommand(const std::string& command, std::istream& words);
    // The commands of the list under the pen and the wheel, and of the
    // pop-up menu (CYolWMAppListCommands.cpp); none for any other.
    std::optional<std::string> OnListCommand(const std::string& command, std::istream& words);
    // The account of that login, or 0 for "global".
    std::optional<unsigned int> AccountNamed(const std::string& name);

    // chats (CYolWMAppChats.cpp)
    void OpenChat(unsigned int id);
    // The add-contact dialog for the account, a login given (a contact the
    // list shows outside the account's groups) shown read-only.
    void AddContactTo(unsigned int account, unsigned int preselected, CYolString login = CYolString(),
                      CYolString name = CYolString());
    void MarkRead(unsigned int tab, unsigned int messageId);
    // The contacts whose messages the tab shows: a meta-contact's, or the
    // tab's own.
    static std::vector<unsigned int> ContactsOfTab(CL::CContactList& model, unsigned int tab);

    // menus (CYolWMAppMenus.cpp)
    void ShowMainMenu();
    void ShowSelectedItemMenu();
    void AddAccountSubMenus(CYolMenuInfo& menu);

    TYolWMAppPorts ports;
    Services::CServicesManagerImpl& services;
    TYolWMPrefs prefs;
    std::unique_ptr<CYolWMUI_Tools> tools;
    unsigned int clientId = 0;
    unsigned int languageChangedKey = 0;
    std::unique_ptr<CL::CYol_CLRootItem> views;
    std::unique_ptr<CL::CYol_CLModelFollower> follower;
    std::unique_ptr<CYolWMAppCtrlHost> ctrlHost;
    std::unique_ptr<UI_CL::CYolWMCL_Ctrl> clCtrl;
    std::unique_ptr<UI_CL::CYolWMCL_StatusBar> statusBar;
    std::unique_ptr<CYolWMAppHistoryContext> historyContext;
    std::unique_ptr<CHistoryController> history;
    std::vector<PendingMessage> pending;
    // Messages notified while their chat was open behind, by message id,
    // with their tab: the notification's "Open" shows that chat.
    std::map<unsigned int, unsigned int> notifiedInOpenTabs;
    // Open tabs whose contact's status changed while they did not show (UI
    // thread).
    std::set<unsigned int> statusChangedTabs;
    // Texts that did not go while their chat was closed, by tab, offered
    // when the chat opens again; with the newest message's id.
    std::map<unsigned int, std::pair<unsigned int, CYolString>> unsentForClosedTabs;
    std::vector<TimerData> timers;
    unsigned int nextTimerId = 1;
    CYolString lastPowerState;
    bool unattended = false;
    unsigned int messageCounter = 1;
    // The session's version check was asked for (by the first account to
    // come online); on the queue thread only.
    bool versionCheckAsked = false;
    // On the queue thread only.
    CProxyWarnings proxyWarnings;
    // The main window as the queue thread may use it; null once destroyed.
    std::atomic<HWND> uiWindow{nullptr};
    std::atomic<bool> running{false};
    // Later starts waiting for a state (CYolWMAppCommands.cpp).
    std::mutex commandLock;
    std::condition_variable commandWake;
    unsigned long long changes = 0;
    // Every text an account had shown, as shown, a proxy's warning for them
    // all among them, for the "warnings" command (under commandLock).
    std::vector<std::string> accountWarnings;
    bool commandsReleased = false;
    // Jobs of other threads for the UI thread, run at AppMsg::RunOnUi.
    std::deque<std::function<void()>> uiJobs;
};

}  // namespace UI
