/*
 * Implements the ports the application calls for its splash and tray, alerts, notification
 * bubbles, dialogs, updates and file transfers. Most of them are thin layers that make their
 * widget the first time it is needed, once RunningProgramApp reports a running application, and
 * then forward each call to it. The objects made this way are held in unique_ptrs and let go in
 * Release or Destroy, each in an order that keeps users ahead of what they point to.
 * CYolProgramPorts owns one of each port and hands out their addresses in Ports, wiring the
 * dialogs to the notifications and the message windows along the way.
 */
#include "CYolProgramPorts.h"
#include "CYolProgramNotificationsHost.h"

#include "CServicesManagerImpl.h"
#include "CYolBrowserLauncher.h"
#include "CYolDataDir.h"
#include "CYolPath.h"
#include "CYolWMAlert_Dispatcher.h"
#include "CYolWMAlert_Notifications.h"
#include "AppServices.h"
#include "MYolWMAlert_NotificationsHost.h"
#include "MYolWMAlert_NotificationsObserver.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "CYolWMApp.h"
#include "CYolWMUI_Splash.h"
#include "CYolWMUI_Tools.h"
#include "CYolWMUI_TrayIcon.h"
#include "CYolProgramUpdate.h"
#include "CYolVersionCheck.h"
#include "CYolWMCL_AddContactDlg.h"
#include "CYolWMCL_NewGroupDlg.h"
#include "CYolWMUI_FileDlg.h"
#include "CYolWMUI_FileLoadDlg.h"
#include "CYolWMUI_FileLoadServices.h"
#include "CYolWMUI_AccountSettingsDlg.h"
#include "CYolWMUI_InputBaseAccountDlg.h"
#include "CYolWMUI_PrefsDlg.h"
#include "CYolWMUI_SelectLangDlg.h"
#include "CYolWMUI_XStatusDlg.h"
#include "CContactList.h"
#include "CYolWMUI_DetailsDlg.h"
#include "CYolWMUI_FindUserDlg.h"
#include "CYolWMUI_MoveContactDlg.h"
#include "YolGuids.h"
#include "DialogResources.h"

#include <sys/stat.h>

#include <sstream>
#include <string>

namespace UI {

CYolProgramSplashTray::CYolProgramSplashTray() = default;
CYolProgramSplashTray::~CYolProgramSplashTray() = default;

void CYolProgramSplashTray::CreateSplash(const CYolString& text) {
    CYolWMApp* app = RunningProgramApp();
    // An existing splash is kept, so a second call neither replaces it nor changes its text.
    if (app == nullptr || splash != nullptr)
        return;
    auto made = std::make_unique<CYolWMUI_Splash>(app->Tools()->Images());
    // When Create fails, the new splash is dropped and `splash` stays null, so a later call may
    // try again.
    if (!made->Create(GetProgramInstance()))
        return;
    made->SetText(text);
    splash = std::move(made);
}

void CYolProgramSplashTray::SetSplashText(const CYolString& text) {
    if (splash != nullptr)
        splash->SetText(text);
}

void CYolProgramSplashTray::CloseSplash() { splash.reset(); }

HWND CYolProgramSplashTray::SplashWindow() { return splash != nullptr ? splash->GetWindow() : nullptr; }

CYolWMUI_TrayIcon* CYolProgramSplashTray::Tray() {
    // The tray is made on first use over the main window. The lambda reads GlobTrayIcon on each
    // call, so a preference change takes effect without the tray being made again.
    if (tray == nullptr) {
        CYolWMApp* app = RunningProgramApp();
        if (app == nullptr)
            return nullptr;
        tray = std::make_unique<CYolWMUI_TrayIcon>(app->GetWindow(), app->Tools()->Images(),
                                                   &Services::CServicesManagerImpl::Instance(),
                                                   [app] { return app->Prefs().GlobTrayIcon; });
    }
    return tray.get();
}

void CYolProgramSplashTray::UpdateTray() {
    if (CYolWMUI_TrayIcon* icon = Tray())
        icon->Update();
}

// Only the icon is removed, and the object is kept. Release both removes it and frees it.
void CYolProgramSplashTray::RemoveTray() {
    if (tray != nullptr)
        tray->Remove();
}

void CYolProgramSplashTray::ShowTray(bool show) {
    if (CYolWMUI_TrayIcon* icon = Tray())
        icon->Show(show);
}

void CYolProgramSplashTray::OnTrayMessage(unsigned int iconId, unsigned int mouseMessage) {
    // Tray messages that arrive before the tray exists are ignored rather than causing one to be
    // made.
    if (tray != nullptr)
        tray->OnTrayMessage(iconId, mouseMessage);
}

void CYolProgramSplashTray::Release() {
    splash.reset();
    // The icon is removed before the object goes.
    if (tray != nullptr)
        tray->Remove();
    tray.reset();
}

CYolProgramAlerts::CYolProgramAlerts() = default;
CYolProgramAlerts::~CYolProgramAlerts() = default;

Alert::CYolWMAlert_Dispatcher* CYolProgramAlerts::Dispatcher() {
    if (dispatcher == nullptr) {
        CYolWMApp* app = RunningProgramApp();
        if (app == nullptr)
            return nullptr;
        // The dispatcher is made once, over the application's preferences and main window, and
        // kept until Release.
        dispatcher = std::make_unique<Alert::CYolWMAlert_Dispatcher>(
            &Services::CServicesManagerImpl::Instance(), app->Prefs(), GetProgramInstance(), app->GetWindow());
    }
    return dispatcher.get();
}

void CYolProgramAlerts::RaiseAlert(int event) {
    // The event arrives as a plain int, so values outside the enum's range are dropped before the
    // cast. For example, EAlertEventCount itself is dropped.
    if (event < 0 || event >= Alert::EAlertEventCount)
        return;
    if (Alert::CYolWMAlert_Dispatcher* alerts = Dispatcher())
        alerts->RaiseAlert(static_cast<Alert::TYolWMAlertEvent>(event));
}

void CYolProgramAlerts::OnPrefsChanged(int group) {
    if (Alert::CYolWMAlert_Dispatcher* alerts = Dispatcher())
        alerts->OnPrefsChanged(group);
}


// The user's answers, handed to the application.
class CYolProgramNotifications::Answers final : public MYolWMAlert_NotificationsObserver {
public:
    void OnNotificationAnswer(int key, bool accepted) override {
        // The key comes back as the message id the bubble was shown with, and the answer is passed
        // on as 1 or 0.
        if (CYolWMApp* app = RunningProgramApp())
            app->OnNotificationAnswer(static_cast<unsigned int>(key), accepted ? 1 : 0);
    }
    void OnUpdateAnswer(int version, bool download) override {
        // The answer to "download?" is the opposite of "install?".
        if (CYolWMApp* app = RunningProgramApp())
            app->OnUpdateAnswer(static_cast<unsigned int>(version), !download);
    }
    void OnFileAnswer(unsigned int contactId, const CYolString& fileName, bool accepted) override {
        if (CYolWMApp* app = RunningProgramApp())
            app->OnFileAnswer(contactId, fileName, accepted);
    }
    void OnAuthAnswer(unsigned int contactId, bool accepted) override {
        if (CYolWMApp* app = RunningProgramApp())
            app->OnAuthAnswer(contactId, accepted);
    }
};

CYolProgramNotifications::CYolProgramNotifications(CYolProgramAlerts& alerts) : alerts(alerts) {}


// Frees the bubbles, their host and the answers, in Release's order.
CYolProgramNotifications::~CYolProgramNotifications() { Release(); }

Alert::CYolWMAlert_Notifications* CYolProgramNotifications::Bubbles() {
    if (bubbles == nullptr) {
        CYolWMApp* app = RunningProgramApp();
        if (app == nullptr)
            return nullptr;
        // The host and the answers are made before the bubbles, because the bubbles are built over
        // a reference to the host and a pointer to the answers. Making the host also installs the
        // smiley drawer.
        host = std::make_unique<CYolProgramNotificationsHost>(alerts);
        answers = std::make_unique<Answers>();
        bubbles = std::make_unique<Alert::CYolWMAlert_Notifications>(app->Prefs(), *host, answers.get());
    }
    return bubbles.get();
}

void CYolProgramNotifications::Release() {
    // The bubbles go first, so they never outlive the host and answers they use. Freeing the host
    // then clears the picture drawer.
    bubbles.reset();
    answers.reset();
    host.reset();
}

void CYolProgramNotifications::ShowIncomingMessage(unsigned int messageId, unsigned int icon, unsigned int contact,
                                                   const CYolString& text) {
    if (auto* b = Bubbles())
        b->ShowIncomingMessage(static_cast<int>(messageId), static_cast<int>(icon), contact, text);
}

void CYolProgramNotifications::KeepIncomingMessage(unsigned int messageId, unsigned int icon, unsigned int contact,
                                                   const CYolString& text) {
    if (auto* b = Bubbles())
        b->KeepIncomingMessage(static_cast<int>(messageId), static_cast<int>(icon), contact, text);
}

void CYolProgramNotifications::ShowEmail(const CYolString& text, const CYolString& title) {
    if (auto* b = Bubbles())
        b->ShowEmail(text, title);
}

void CYolProgramNotifications::ShowNewVersion(unsigned int version, bool loaded) {
    if (auto* b = Bubbles())
        b->ShowNewVersion(version, !loaded);
}

void CYolProgramNotifications::ShowFileRequest(unsigned int contact, const CYolString& fileName, unsigned int size) {
    if (auto* b = Bubbles())
        b->ShowFileRequest(contact, fileName, size);
}

void CYolProgramNotifications::ShowAuthRequest(unsigned int contact, const CYolString& text) {
    if (auto* b = Bubbles())
        b->ShowAuthRequest(contact, text);
}

void CYolProgramNotifications::ShowContactStatus(unsigned int contact) {
    if (auto* b = Bubbles())
        b->ShowContactStatus(contact);
}

void CYolProgramNotifications::ShowMessage(const CYolString& text, bool information) {
    if (auto* b = Bubbles())
        b->ShowMessage(text, information);
}

void CYolProgramNotifications::ShowWarning(const CYolString& text) {
    if (auto* b = Bubbles())
        b->ShowWarning(text);
}

void CYolProgramNotifications::RemoveContact(unsigned int contact) {
    // Removal never makes the bubbles: when none were made, there is nothing to remove.
    if (bubbles != nullptr)
        bubbles->RemoveContact(contact);
}

void CYolProgramNotifications::RemoveAuthRequest(unsigned int contact) {
    if (bubbles != nullptr)
        bubbles->RemoveAuthRequest(contact);
}

void CYolProgramNotifications::Relabel() {
    // Also does nothing when no bubbles were made.
    if (bubbles != nullptr)
        bubbles->Relabel();
}

void CYolProgramDialogs::RunPreferences(TYolWMPrefs& prefs, const CYolArray<MYolWMUI_PrefsChangeObserver*>& observers,
                                        int page) {
    CYolWMApp* app = RunningProgramApp();
    // Shown only while the application runs, over its main window. Otherwise the call does
    // nothing.
    if (app != nullptr)
        CYolWMUI_PrefsDlg::Run(prefs, observers, page, prefsHost, app->GetWindow());
}

void CYolProgramDialogs::RunAccountSettings(unsigned int account, HWND owner) {
    CYolWMUI_AccountSettingsDlg::Run(account, owner, prefsHost);
}

bool CYolProgramDialogs::RunXStatus(HWND owner, CYolString& title, CYolString& text) {
    CYolWMUI_XStatusDlg dialog;
    dialog.title = title;
    dialog.description = text;
    // The strings are in/out. They are written back only when the dialog returns 1, so on any
    // other result the caller's values are left as they were.
    if (dialog.DoModal(owner) != 1)
        return false;
    title = dialog.title;
    text = dialog.description;
    return true;
}

bool CYolProgramDialogs::RunBaseAccount(HWND owner, CYolString& login, CYolString& password) {
    CYolWMUI_InputBaseAccountDlg dialog;
    dialog.login = login;
    dialog.password = password;
    // The same in/out rule as RunXStatus: login and password change only when the dialog returns
    // 1.
    if (dialog.DoModal(owner) != 1)
        return false;
    login = dialog.login;
    password = dialog.password;
    return true;
}

namespace {

// The file browser over the main window; the chosen path, or false.
bool RunFileDialog(HWND owner, const char16_t* mask, bool openMode, const CYolString& initial, CYolString& path,
                   const CYolString& startFolder = CYolString()) {
    CYolWMUI_FileDlg dialog(mask, openMode, initial, startFolder);
    if (dialog.DoModal(owner) != 1)
        return false;
    // The path is read from the dialog class's shared ProgramState, not from the dialog object.
    path = CYolWMUI_FileDlg::ProgramState().path;
    return true;
}

}  // namespace

// A received file is offered a place in the user's download folder, made
// when missing, never the program's.
bool CYolProgramDialogs::RunFileSave(HWND owner, const CYolString& offered, CYolString& path) {
    const std::string downloads = CYolDataDir::UserDownloadDir();
    // The result of mkdir is not checked. When the folder already exists, the call has no effect.
    mkdir(downloads.c_str(), 0755);
    return RunFileDialog(owner, u"*.*;", false, offered, path, CYolPath::FromNative(downloads));
}

void CYolProgramDialogs::RunHistory(unsigned int contact) {
    if (messageWindows != nullptr)
        messageWindows->ShowHistory(contact);
}

bool CYolProgramDialogs::RunFileOpen(HWND owner, const CYolString& mask, CYolString& path) {
    // An empty mask offers every file ("*.*;").
    return RunFileDialog(owner, mask.IsEmpty() ? u"*.*;" : mask.c_str(), true, CYolString(), path);
}

// The dialog offers the groups the application found for the account; the
// application adds the contact with what the user typed.
bool CYolProgramDialogs::RunAddContact(HWND owner, const CYolArray<unsigned int>& groups, unsigned int& group,
                                       CYolString& login, CYolString& name) {
    CL::CContactList* model = ModelOf(Services::CServicesManagerImpl::Instance());
    // Without groups there is no account to add to, so the dialog is not shown.
    if (model == nullptr || groups.Count() == 0)
        return false;
    CYolArray<unsigned int> offered;
    for (int i = 0; i < groups.Count(); ++i)
        offered.Add(groups[i]);
    // The account is that of the first group. The given group, login and name seed the dialog and
    // are overwritten only when it returns 1.
    CL_UI::CYolWMCL_AddContactDlg dialog(*model, model->GetItemAccount(groups[0]), group, std::move(offered), login,
                                         name);
    if (dialog.Run(owner) != 1)
        return false;
    group = dialog.SelectedGroup();
    login = dialog.Login();
    name = dialog.DisplayName();
    return true;
}

bool CYolProgramDialogs::RunName(HWND owner, bool groupMode, CYolString& name) {
    // With groupMode the dialog runs in mode 0. Otherwise it runs in kContactNameMode.
    return UI_CL::CYolWMCL_NewGroupDlg::Ask(owner, groupMode ? 0 : UI_CL::CYolWMCL_NewGroupDlg::kContactNameMode,
                                            name);
}

void CYolProgramDialogs::RunFindUser(HWND owner, unsigned int account) {
    // The host is made on the first search and kept afterwards. Its notifications are null, so the
    // find-user dialog's warnings and information are not shown.
    if (!findUserHost)
        findUserHost.emplace(nullptr);
    CYolWMUI_FindUserDlg::Run(owner, &Services::CServicesManagerImpl::Instance(), *findUserHost, account);
}

void CYolProgramDialogs::OnSearchResult(const Protocols::UserInfo* result) {
    // Results are handed to the dialog class, whether or not a search window is open.
    CYolWMUI_FindUserDlg::OnSearchResult(result);
}

void CYolProgramDialogs::RunUserDetails(HWND owner, unsigned int account) {
    CYolWMUI_UserDetailsDlg::Run(owner, &Services::CServicesManagerImpl::Instance(), account);
}

void CYolProgramDialogs::RefreshUserDetails(unsigned int account) { CYolWMUI_UserDetailsDlg::Refresh(account); }

void CYolProgramDialogs::RunContactDetails(HWND owner, unsigned int contact) {
    CYolWMUI_ContactDetailsDlg::Run(owner, &Services::CServicesManagerImpl::Instance(), contact);
}

void CYolProgramDialogs::RefreshContactDetails(unsigned int contact) { CYolWMUI_ContactDetailsDlg::Refresh(contact); }

bool CYolProgramDialogs::RunMoveContact(unsigned int current, unsigned int& chosen) {
    CYolWMApp* app = RunningProgramApp();
    auto* list = static_cast<CL::CContactList*>(Services::CServicesManagerImpl::Instance().GetService(ContactListGuid));
    // Without a running application the dialog gets a null owner. The list is fetched from the
    // services manager by its GUID.
    return CYolWMUI_MoveContactDlg::Run(app != nullptr ? app->GetWindow() : nullptr, list, current, chosen,
                                        ManagerOf(Services::CServicesManagerImpl::Instance()));
}

void CYolProgramUpdates::StartVersionCheck(unsigned int clientId) {
    CYolVersionCheck::Start(&Services::CServicesManagerImpl::Instance(), clientId);
}

// `check` is the opaque pointer handed out for a running check, cast back to its type.
void CYolProgramUpdates::StopVersionCheck(void* check) { CYolVersionCheck::Stop(static_cast<CYolVersionCheck*>(check)); }

void CYolProgramUpdates::StartDownload(unsigned int clientId, unsigned int version) {
    CYolProgramUpdate::Start(&Services::CServicesManagerImpl::Instance(), clientId, version);
}

void CYolProgramUpdates::StopDownload() { CYolProgramUpdate::Stop(); }

CYolString CYolProgramUpdates::GetCabPath() { return CYolProgramUpdate::GetCabPath(); }

CYolProgramFileTransfers::CYolProgramFileTransfers(MYolWMApp_Notifications& notifications)
    : notifications(notifications) {}
CYolProgramFileTransfers::~CYolProgramFileTransfers() { Destroy(); }

void CYolProgramFileTransfers::EnsureHost() {
    CYolWMApp* app = RunningProgramApp();
    if (host != nullptr || app == nullptr)
        return;
    // The host is made once the application runs, over its main window. Its messages go out
    // through ShowMessage with information set to false, which is how warnings are shown.
    host = std::make_unique<CYolWMUI_FileLoadServices>(
        Services::CServicesManagerImpl::Instance(), app->GetWindow(),
        [this](const CYolString& text) { notifications.ShowMessage(text, false); });
    // The dialog class reaches its host statically, so Destroy has to unset it before the host is
    // freed.
    CYolWMUI_FileLoadDlg::SetHost(host.get());
}

std::string CYolProgramFileTransfers::Command(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    // Any other command gets an empty answer, as in the message windows' Command.
    if (command != "transfers")
        return {};
    std::string wanted;
    std::getline(words >> std::ws, wanted);
    const CYolWMUI_FileLoadDlg* window = CYolWMUI_FileLoadDlg::Instance();
    // With no dialog the status is empty. "transfers" then answers "OK hidden | status: ", and any
    // wanted status fails.
    const std::string status = window != nullptr ? window->StatusText().ToUtf8() : std::string();
    // With a wanted status, the whole status text has to match. For example, "transfers Done"
    // while the status is "Sending" answers "ERR none".
    if (!wanted.empty() && wanted != status)
        return "ERR none";
    std::string answer = window != nullptr && IsWindowVisible(*window) ? "OK shown" : "OK hidden";
    for (int i = 0; window != nullptr && i < window->Rows().Count(); ++i)
        answer += " | " + std::string(i == window->Selected() ? "*" : "") + window->Line(i).ToUtf8();
    answer += " | status: " + status;
    const std::string why = window != nullptr ? window->ReasonText().ToUtf8() : std::string();
    // The reason part is added only when the dialog gives one.
    return why.empty() ? answer : answer + " | why: " + why;
}

void CYolProgramFileTransfers::Show(bool show) {
    // The host is ensured before each show or event, so the dialog has its host once the
    // application runs.
    EnsureHost();
    CYolWMUI_FileLoadDlg::Show(show);
}

bool CYolProgramFileTransfers::HandleTransferEvent(const Protocols::FTProgress& progress, bool comeForward) {
    EnsureHost();
    return CYolWMUI_FileLoadDlg::HandleTransferEvent(progress, comeForward);
}

void CYolProgramFileTransfers::Destroy() {
    // The dialog goes first, then its static host pointer is cleared, and only then is the host
    // freed, so the dialog never holds a freed host.
    CYolWMUI_FileLoadDlg::Destroy();
    CYolWMUI_FileLoadDlg::SetHost(nullptr);
    host.reset();
}

CYolProgramPorts::CYolProgramPorts() {
    // The dialogs show their messages through this object's notifications port.
    dialogs.SetNotifications(&notifications);
    // A first start without a language asks for one over the main window,
    // which is being made when the preferences are read.
    CYolWMUI_SelectLangDlg::ServePreferences([] {
        // Only the instance is checked here, not RunningProgramApp's window and tools. With no
        // instance the owner is null.
        CYolWMApp* app = CYolWMApp::Instance();
        return app != nullptr ? app->GetWindow() : nullptr;
    });
}

// Clears the preferences' language asker, so none is left pointing into these ports.
CYolProgramPorts::~CYolProgramPorts() { TYolWMPrefs::SetLanguageAsker(nullptr); }

// Only the dispatcher is dropped. A later Dispatcher call makes a new one if the application still
// runs.
void CYolProgramAlerts::Release() { dispatcher.reset(); }

// The returned pointers are into this object, so they hold only while it lives.
TYolWMAppPorts CYolProgramPorts::Ports() {
    TYolWMAppPorts ports;
    ports.splashTray = &splashTray;
    ports.alerts = &alerts;
    ports.notifications = &notifications;
    ports.dialogs = &dialogs;
    ports.updates = &updates;
    ports.fileTransfers = &fileTransfers;
    ports.smiles = &smiles;
    // The dialogs need the message windows for RunHistory. Until Ports is called, RunHistory does
    // nothing.
    dialogs.SetMessageWindows(&messageWindows);
    ports.messageWindows = &messageWindows;
    return ports;
}

}  // namespace UI
