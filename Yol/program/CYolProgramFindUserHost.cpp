/*
 * Carries out the find-user feature's requests through the running program. Messages go to a
 * notifications object that may be null. Chats and image drawing reach the application only once
 * its window and tools exist, and are skipped quietly otherwise. Contact details, the add-contact
 * dialog and the popup menu run on the given owner window.
 */
#include "CYolProgramFindUserHost.h"

#include "CContactList.h"
#include "CServicesManagerImpl.h"
#include "CYolWMApp.h"
#include "CYolWMCL_AddContactDlg.h"
#include "CYolWMUI_DetailsDlg.h"
#include "CYolWMUI_Menu.h"
#include "CYolWMUI_Tools.h"
#include "YolGuids.h"

namespace UI {

namespace {

// Returns the application only when it has both a window and its tools; otherwise returns null, so
// callers do nothing.
CYolWMApp* RunningApplication() {
    CYolWMApp* app = CYolWMApp::Instance();
    return app != nullptr && app->GetWindow() != nullptr && app->Tools() != nullptr ? app : nullptr;
}

}  // namespace

// False marks the message as a warning and true as information; with no notifications object
// nothing is shown.
void CYolProgramFindUserHost::ShowWarning(const CYolString& text) {
    if (notifications != nullptr)
        notifications->ShowMessage(text, false);
}

void CYolProgramFindUserHost::ShowInformation(const CYolString& text) {
    if (notifications != nullptr)
        notifications->ShowMessage(text, true);
}

// The chat the list would open: where the contact's messages are shown
// both ways.
void CYolProgramFindUserHost::OpenChat(unsigned int contact) {
    if (CYolWMApp* app = RunningApplication())
        app->OpenContactChat(contact);
}

void CYolProgramFindUserHost::ShowContactDetails(HWND owner, unsigned int contact) {
    CYolWMUI_ContactDetailsDlg::Run(owner, &Services::CServicesManagerImpl::Instance(), contact);
}

// Returns false without showing anything when there is no contact-list service or no group. The
// out-parameters change only when the dialog returns 1.
bool CYolProgramFindUserHost::AskAddContact(HWND owner, unsigned int account, const CYolArray<unsigned int>& groups,
                                            unsigned int& group, CYolString& login, CYolString& name) {
    auto* model = static_cast<CL::CContactList*>(Services::CServicesManagerImpl::Instance().GetService(ContactListGuid));
    if (model == nullptr || groups.Count() == 0)
        return false;
    // The dialog opens with the first group in `groups` preselected.
    CL_UI::CYolWMCL_AddContactDlg dialog(*model, account, groups[0], groups, login, name);
    if (dialog.Run(owner) != 1)
        return false;
    group = dialog.SelectedGroup();
    login = dialog.Login();
    name = dialog.DisplayName();
    return true;
}

// The chosen command's id comes back from the menu's result record.
int CYolProgramFindUserHost::PopupMenu(HWND owner, const CYolMenuInfo& menu, const RECT& bounds, POINT anchor) {
    CYolWMUI_Menu::TResult result;
    CYolWMUI_Menu::Popup(result, menu, bounds, anchor, CYolWMUI_Menu::ETopLeft, owner, true, false);
    return result.commandId;
}

void CYolProgramFindUserHost::DrawImage(HDC dc, unsigned int imageId, POINT at) {
    if (CYolWMApp* app = RunningApplication())
        app->Tools()->Images().Draw(static_cast<int>(imageId), dc, at, 255);
}

}  // namespace UI
