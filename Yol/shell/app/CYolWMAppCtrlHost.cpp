/*
 * Adapts the application object to the calls the contact-list control makes on its host.
 * Preferences come from app.Prefs(), and the window and brush come from the app and its tools.
 * Dialogs, alerts and notifications go through the ports in app.ports, any of which may be null.
 * With no port, the dialog methods return false and the others do nothing. Popup menus are run by
 * CYolWMUI_Menu, and its result is repacked into the control's menu-choice type.
 */
#include "CYolWMAppCtrlHost.h"

#include "AppServices.h"
#include "CContactList.h"
#include "CYolWMApp.h"
#include "CYolWMUI_Menu.h"
#include "CYolWMUI_Tools.h"
#include "Shell/Power.h"
#include "ValueNames.h"

namespace UI {

LOGFONTW CYolWMAppCtrlHost::ListFont() { return app.Prefs().CLFont; }
bool CYolWMAppCtrlHost::DontShowIcons() { return app.Prefs().CLDontShowIcon; }
bool CYolWMAppCtrlHost::DontSleep() { return app.Prefs().GlobDontSleep; }
bool CYolWMAppCtrlHost::FullScreen() { return app.Prefs().GlobFullScreen; }
HWND CYolWMAppCtrlHost::AppWindow() { return app.GetWindow(); }

HBRUSH CYolWMAppCtrlHost::BackgroundBrush() {
    // Tools may not exist yet, so callers must cope with getting no brush.
    return app.Tools() != nullptr ? app.Tools()->Background().GetBrush() : nullptr;
}

// Resetting the system idle timer holds off sleep for one more idle period, so the caller must
// repeat it to stay awake.
void CYolWMAppCtrlHost::ResetIdleTimer() { SystemIdleTimerReset(); }

UI_CL::TYolWMCL_MenuChoice CYolWMAppCtrlHost::PopupMenu(const CYolMenuInfo& menu, const RECT& bounds, POINT anchor,
                                                        int align, HWND owner, bool fullScreen) {
    CYolWMUI_Menu::TResult result;
    // The control's int align is cast straight to the menu's enum, so their values must match one
    // for one.
    CYolWMUI_Menu::Popup(result, menu, bounds, anchor, static_cast<CYolWMUI_Menu::TAlign>(align), owner, fullScreen,
                         false);
    // Aggregate initialization: the choice type must declare these four fields in this order.
    return {result.callback, result.commandId, result.context, result.menuContext};
}

bool CYolWMAppCtrlHost::AskName(HWND owner, bool groupMode, CYolString& name) {
    MYolWMApp_Dialogs* dialogs = app.ports.dialogs;
    // False covers both a missing port and the dialog returning false; callers cannot tell which.
    return dialogs != nullptr && dialogs->RunName(owner, groupMode, name);
}

void CYolWMAppCtrlHost::EditAccount(unsigned int account) {
    if (MYolWMApp_Dialogs* dialogs = app.ports.dialogs)
        dialogs->RunAccountSettings(account, app.GetWindow());
}

void CYolWMAppCtrlHost::AddContact(unsigned int account, unsigned int group) { app.AddContactTo(account, group); }

// The contact's own login and name fill the dialog: it is this contact the
// user adds to the account's list.
void CYolWMAppCtrlHost::AddContactFrom(unsigned int account, unsigned int contact) {
    CYolString login, name;
    // Without the model, login and name stay empty and the add dialog opens blank.
    if (CL::CContactList* model = ModelOf(app.services)) {
        model->GetItemString(contact, CYolString(ValueName::SrvLogName), login);
        model->GetItemString(contact, CYolString(ValueName::Alias), name);
    }
    app.AddContactTo(account, 0, login, name);
}

bool CYolWMAppCtrlHost::ChooseMetaContact(unsigned int current, unsigned int& chosen) {
    MYolWMApp_Dialogs* dialogs = app.ports.dialogs;
    // With no port, chosen is left untouched, so callers should only read it after a true result.
    return dialogs != nullptr && dialogs->RunMoveContact(current, chosen);
}

void CYolWMAppCtrlHost::ShowContactDetails(unsigned int contact) { app.OnShowContactDetails(contact); }

bool CYolWMAppCtrlHost::ChooseFile(HWND owner, const CYolString& mask, CYolString& path) {
    MYolWMApp_Dialogs* dialogs = app.ports.dialogs;
    return dialogs != nullptr && dialogs->RunFileOpen(owner, mask, path);
}

void CYolWMAppCtrlHost::ShowHistory(unsigned int contact) {
    if (MYolWMApp_Dialogs* dialogs = app.ports.dialogs)
        dialogs->RunHistory(contact);
}

void CYolWMAppCtrlHost::RaiseAlert(int event) {
    if (MYolWMApp_Alerts* alerts = app.ports.alerts)
        alerts->RaiseAlert(event);
}

void CYolWMAppCtrlHost::ShowStatusNotification(unsigned int contact) {
    if (MYolWMApp_Notifications* notifications = app.ports.notifications)
        notifications->ShowContactStatus(contact);
}

}  // namespace UI
