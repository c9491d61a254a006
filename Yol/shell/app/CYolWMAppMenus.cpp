// The soft keys, the main menu behind the left one, and the status menus of
// the status bar. UI thread.

#include "AppServices.h"
#include "CYolDatabaseImpl.h"
#include "CYolWMApp.h"
#include "CYolWMAppHistoryContext.h"
#include "CYolWMCL_Ctrl.h"
#include "CYolWMUI_Menu.h"
#include "CYolWMUI_Tools.h"
#include "CYol_CLRootItem.h"
#include "CoreServices.h"
#include "MYolWMUI_Skin.h"
#include "MainMenuCommands.h"
#include "Shell/ShellMenuBar.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Messages.h"
#include "WindowSystem/WindowGeometry.h"

namespace UI {

namespace {

namespace Cmd = MainMenuCmd;

// caption and image are ids passed to UiString and Entry. kPages is indexed by page number, and
// that number is also the command id that OnMainMenuChoice maps back to OpenPreferences for 0 to
// 9.
struct PageRow {
    int caption;
    int image;
};
// The preferences pages, index = page (= command id).
const PageRow kPages[] = {{60, 74}, {61, 54}, {62, 55}, {65, 57}, {66, 58},
                          {63, 39}, {64, 56}, {67, 59}, {69, 61}, {68, 60}};
// The order the "Preferences" sub-menu lists them in.
const int kPageOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// A two-way item: caption and image while the setting is on, then off.
struct ToggleRow {
    int command;
    int captionOn, imageOn, captionOff, imageOff;
};
// The rows must stay in the same order as the on[] array in BuildMainMenu (offline only, mode 1,
// sound), or the menu shows each toggle with another toggle's state.
const ToggleRow kToggles[] = {
    {Cmd::ToggleOffline, 19, 79, 20, 80},
    {Cmd::ToggleMode, 21, 77, 22, 78},
    {Cmd::ToggleSound, 24, 82, 23, 81},
};

constexpr int kMenuText = 16;
// Extended status ids run from 0 to 35. Id 0 clears the status, and id n draws image
// kExtendedStatusImageBase + n, so ids 1 to 35 use images 87 to 121.
constexpr int kExtendedStatusCount = 36;
constexpr unsigned int kNoExtendedStatusImage = 85;
constexpr unsigned int kExtendedStatusImageBase = 86;
constexpr int kNoGroupsText = 55;
constexpr int kOfflineText = 56;
constexpr int kAlreadyListedText = 330;

// A plain selectable entry: never checked, and with no callback or context, so choosing it reaches
// OnMainMenuChoice through its command id.
CYolMenuItemInfo Entry(int image, const CYolString& caption, int command) {
    return CYolMenuItemInfo(CYolMenuItemInfo::Item, image, CYolFormatString(caption), command, nullptr, nullptr,
                            false);
}

}  // namespace

// When leftKey is false, only the right key is refreshed. The right key shows the selected row's
// caption, and it is enabled only when that caption is non-empty; otherwise it is blank and
// disabled.
void CYolWMApp::RelabelSoftKeys(bool leftKey) {
    HWND bar = GetMenuBar();
    if (bar == nullptr)
        return;
    if (leftKey) {
        SHEnableSoftkey(bar, 0, true, true);
        Platform::SetMenuBarButtonText(bar, kLeftSoftKey, UiString(kMenuText).c_str());
    }
    // A choice from a row's menu keeps the rows while its dialog runs,
    // which may relabel the keys: the control reads its row as it can.
    const CYolString text = clCtrl ? clCtrl->SelectedCaption() : CYolString();
    SHEnableSoftkey(bar, 1, true, !text.IsEmpty());
    Platform::SetMenuBarButtonText(bar, kRightSoftKey, text.IsEmpty() ? u"" : text.c_str());
}

// Sub-menus of the accounts that have a login; none at all without one.
void CYolWMApp::AddAccountSubMenus(CYolMenuInfo& menu) {
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (manager == nullptr)
        return;
    int count = manager->GetAccountCount();
    CYolMenuInfo find, details, add;
    // Each manager index i reserves three ids: AddContact + i to find, AddContact + count + i for
    // details, and AddContact + 1 + 2*count + i to add. With count 3, the offsets are 0-2, 3-5 and
    // 7-9. Offset 6 stays unused, which matches the strict > test in OnMainMenuChoice.
    for (int i = 0; i < count; ++i) {
        unsigned int account = manager->GetAccountId(static_cast<unsigned int>(i));
        CYolString login;
        manager->GetAccountLogin(login, account, false);
        // A skipped account still uses up its index, so the ids of the accounts that are listed
        // can have gaps.
        if (login.IsEmpty())
            continue;
        Protocols::ProtocolRecord protocol;
        manager->GetAccountProtocolInfo(protocol, account);
        find.Add(Entry(protocol.imageId, login, Cmd::AddContact + i));
        details.Add(Entry(protocol.imageId, login, Cmd::AddContact + count + i));
        add.Add(Entry(protocol.imageId, login, Cmd::AddContact + 1 + 2 * count + i));
    }
    // find gains one entry per account that has a login, so an empty find means no account has
    // one.
    if (find.Count() == 0)
        return;
    menu.Add(CYolMenuItemInfo(84, CYolFormatString(UiString(17)), Cmd::FindUsers, find));
    menu.Add(CYolMenuItemInfo(83, CYolFormatString(UiString(18)), Cmd::MyDetails, details));
    menu.Add(CYolMenuItemInfo(18, CYolFormatString(UiString(47)), Cmd::AddContact, add));
}

void CYolWMApp::BuildMainMenu(CYolMenuInfo& menu) {
    AddAccountSubMenus(menu);
    menu.Add(Entry(76, UiString(26), Cmd::FileTransfers));
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
    // A mode other than 1 shows as off, and any nonzero sound value shows as on.
    const bool on[] = {prefs.CLOnlyOnline, prefs.CLMode == 1, prefs.AlertSoundOn != 0};
    for (size_t i = 0; i < std::size(kToggles); ++i) {
        const ToggleRow& row = kToggles[i];
        menu.Add(on[i] ? Entry(row.imageOn, UiString(row.captionOn), row.command)
                       : Entry(row.imageOff, UiString(row.captionOff), row.command));
    }
    CYolMenuInfo pages;
    // Each page's command id is its page number, so it lands in the 0-9 branch of
    // OnMainMenuChoice.
    for (int page : kPageOrder)
        pages.Add(Entry(kPages[page].image, UiString(kPages[page].caption), page));
    menu.Add(CYolMenuItemInfo(75, CYolFormatString(UiString(25)), Cmd::Preferences, pages));
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
    menu.Add(Entry(73, UiString(27), Cmd::Quit));
}

void CYolWMApp::ShowMainMenu() {
    CYolMenuInfo menu;
    BuildMainMenu(menu);
    CYolWMUI_Menu::TResult result;
    CYolWMUI_Menu::PopupAtLeftBottom(result, menu, GetWindow(), prefs.GlobFullScreen);
    if (result.IsChoice())
        OnMainMenuChoice(result.commandId);
}

void CYolWMApp::ShowSelectedItemMenu() {
    if (!clCtrl)
        return;
    RECT window{};
    GetWindowRect(GetWindow(), &window);
    clCtrl->ShowItemMenu(window, POINT{window.right, window.bottom}, CYolWMUI_Menu::EBottomRight);
}

void CYolWMApp::OnMainMenuChoice(int command) {
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    // With no manager, count is 0: every account range is empty, and only the pages and the fixed
    // commands act. accountAt returns 0 for an index outside 0..count-1, and each branch treats 0
    // as no account.
    const int count = manager != nullptr ? manager->GetAccountCount() : 0;
    auto accountAt = [&](int index) {
        return index >= 0 && index < count ? manager->GetAccountId(static_cast<unsigned int>(index)) : 0u;
    };
    // The pages are tested first, so any Cmd id from 0 to 9 would open a page instead of reaching
    // its own branch.
    if (command >= 0 && command <= 9) {
        OpenPreferences(command);
    } else if (command == Cmd::ToggleOffline) {
        prefs.CLOnlyOnline = !prefs.CLOnlyOnline;
        OnPrefsChanged(6);
        SavePreferences();
    } else if (command == Cmd::ToggleMode) {
        prefs.CLMode = prefs.CLMode == 1 ? 0 : 1;
        OnPrefsChanged(5);
        SavePreferences();
    } else if (command == Cmd::ToggleSound) {
        // Unlike the two list toggles, sound calls no OnPrefsChanged before saving.
        prefs.AlertSoundOn = prefs.AlertSoundOn != 0 ? 0 : 1;
        SavePreferences();
    } else if (command == Cmd::FileTransfers) {
        if (ports.fileTransfers != nullptr)
            ports.fileTransfers->Show(true);
    } else if (command == Cmd::Quit) {
        SendMessage(GetWindow(), WM_CLOSE, 0, 0);
    } else if (command >= Cmd::AddContact && command < Cmd::AddContact + count) {
        if (unsigned int account = accountAt(command - Cmd::AddContact); account != 0 && ports.dialogs != nullptr)
            ports.dialogs->RunFindUser(GetWindow(), account);
    } else if (command >= Cmd::AddContact + count && command < Cmd::AddContact + 2 * count) {
        if (unsigned int account = accountAt(command - Cmd::AddContact - count); account != 0 && ports.dialogs)
            ports.dialogs->RunUserDetails(GetWindow(), account);
    } else if (command > Cmd::AddContact + 2 * count && command <= Cmd::AddContact + 3 * count) {
        if (unsigned int account = accountAt(command - Cmd::AddContact - 1 - 2 * count))
            AddContactTo(account, 0);
    }
}

void CYolWMApp::OpenPreferences(int page) {
    if (ports.dialogs == nullptr)
        return;
    // Order of the observers: the tools, then the message windows' observer when there is one,
    // then this window.
    CYolArray<MYolWMUI_PrefsChangeObserver*> observers;
    observers.Add(tools.get());
    if (ports.messageWindows != nullptr && ports.messageWindows->PrefsObserver() != nullptr)
        observers.Add(ports.messageWindows->PrefsObserver());
    observers.Add(this);
    // Its pages write what they hold as it closes, and the dialog's own
    // settings follow: one choice, said once when the file cannot take it.
    Database::CYolDatabaseImpl::OneChoice choice(Core::g_database);
    ports.dialogs->RunPreferences(prefs, observers, page);
    // Saved however the dialog closed: a colour scheme accepted inside it
    // is in force even when the dialog itself was cancelled.
    SavePreferences();
    // Refreshes the history context's atomic copies on the UI thread, after the dialog may have
    // changed prefs.
    if (historyContext)
        historyContext->FollowPreferences();
}

// The account must be online and have a group to put the contact in.
void CYolWMApp::AddContactTo(unsigned int account, unsigned int preselected, CYolString login, CYolString name) {
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    CL::CContactList* model = ModelOf(services);
    if (manager == nullptr || model == nullptr)
        return;
    // status stays Offline when GetStatus fails. Any nonzero result or a status that is not
    // connected stops here with the offline message.
    Protocols::Status status = Protocols::Offline;
    CYolArray<unsigned int> groups;
    if (manager->GetStatus(account, status) != 0 || !Protocols::IsConnectedStatus(status)) {
        if (ports.notifications != nullptr)
            ports.notifications->ShowMessage(UiString(kOfflineText), false);
        return;
    }
    if (!model->GetGroupIds(account, groups) || groups.Count() == 0) {
        if (ports.notifications != nullptr)
            ports.notifications->ShowMessage(UiString(kNoGroupsText), false);
        return;
    }
    if (ports.dialogs == nullptr)
        return;
    // group goes into the dialog as the preselected group and comes back as the one the user
    // picked.
    unsigned int group = preselected;
    // A cancelled dialog or an empty login adds nothing.
    if (!ports.dialogs->RunAddContact(GetWindow(), groups, group, login, name) || login.IsEmpty())
        return;
    // Only the AlreadyListed answer is reported; every other answer is silent.
    if (manager->AddContact(account, group, login, name) == Protocols::AddContactAnswer::AlreadyListed &&
        ports.notifications != nullptr)
        ports.notifications->ShowMessage(UiString(kAlreadyListedText), false);
}

void CYolWMApp::BuildStatusMenu(unsigned int account, int kind, CYolMenuInfo& menu) {
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (manager == nullptr)
        return;
    // A real account, or kind 0, takes its menu from the manager. Only account 0 with a nonzero
    // kind builds the extended status list here: entries with empty captions, the current
    // GetXStatusId entry checked.
    if (account != 0 || kind == 0) {
        manager->GetAccountMenu(account, static_cast<unsigned int>(kind), &menu);
        return;
    }
    unsigned int current = manager->GetXStatusId();
    for (int id = 0; id < kExtendedStatusCount; ++id)
        menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, static_cast<int>(kExtendedStatusImageBase) + id,
                                  CYolFormatString(CYolString()), id, nullptr, nullptr,
                                  static_cast<unsigned int>(id) == current));
}

void CYolWMApp::OnAccountIconTap(unsigned int accountId, int index) {
    CYolMenuInfo menu;
    BuildStatusMenu(accountId, index, menu);
    // An empty menu, or no status bar to place it at, shows nothing.
    if (menu.Count() == 0 || !statusBar)
        return;
    POINT at{};
    statusBar->GetIconPosition(accountId, index, at);
    RECT bounds{};
    GetWindowRect(GetWindow(), &bounds);
    CYolWMUI_Menu::TResult result;
    CYolWMUI_Menu::Popup(result, menu, bounds, at, CYolWMUI_Menu::EBottomLeft, GetWindow(), prefs.GlobFullScreen,
                         false);
    if (!result.IsChoice())
        return;
    // Entries that carry a callback come from the manager's menus. The rest go to
    // OnStatusMenuChoice, which acts only for account 0 and kind 1.
    if (result.callback != nullptr) {
        ChooseStatusEntry(accountId, result.callback, result.context);
        return;
    }
    OnStatusMenuChoice(accountId, index, nullptr, result.commandId);
}

// The entry posts the status to the account (to every account from the
// global menu); asked after it, each account answers with the choice in
// force. A choice the account only shows once its server has it is kept
// again when the account reports it (EvStatusChanged).
void CYolWMApp::ChooseStatusEntry(unsigned int account, YolMenuCallback callback, void* context) {
    // The global choice is kept too: one choice, said once when the file
    // cannot take it.
    Database::CYolDatabaseImpl::OneChoice choice(Core::g_database);
    // The callback runs first, so that KeepAccountStatuses reads the status each account has in
    // force after the choice.
    callback(account, context);
    KeepAccountStatuses(account);
    // Only the global choice (account 0) also saves the user file here.
    if (account == 0)
        Database::CYolDatabaseImpl::SaveFileOf(Core::g_database, Database::SaveFor::User);
}

void CYolWMApp::OnStatusMenuChoice(unsigned int account, int kind, const CYolMenuItemInfo*, int command) {
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (manager == nullptr || account != 0 || kind != 1 || command < 0 || command >= kExtendedStatusCount)
        return;
    auto id = static_cast<unsigned int>(command);
    // Id 0 clears the extended status at once, with no dialog, and shows image 85 at global icon
    // slot 1.
    if (id == 0) {
        manager->SetXStatus(0, CYolString(), CYolString());
        if (statusBar)
            statusBar->SetGlobalIcon(1, ImageList({kNoExtendedStatusImage}));
        return;
    }
    CYolString title, text;
    manager->GetXStatusText(id, title, text);
    // A missing dialogs port or a cancelled text dialog leaves the status and the icon unchanged.
    if (ports.dialogs == nullptr || !ports.dialogs->RunXStatus(GetWindow(), title, text))
        return;
    // The title and text come back from the dialog as the user edited them, and that is what is
    // set.
    manager->SetXStatus(id, title, text);
    if (statusBar)
        statusBar->SetGlobalIcon(1, ImageList({kExtendedStatusImageBase + id}));
}

}  // namespace UI
