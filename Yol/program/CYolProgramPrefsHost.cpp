/*
 * Answers the preferences dialog's requests by passing them to the core's global managers, the
 * application's tool set, the alerts port and the message windows. A getter with no global behind
 * it gives a fixed answer, and a setter with none does nothing, so the dialog can run before the
 * core exists or after it is gone. The alerts and message-windows pointers are set from outside
 * and may be null.
 */
#include "CYolProgramPrefsHost.h"

#include "CYolProgramMessageWindows.h"

#include "CContactListImpl.h"
#include "CProtocolsManagerImpl.h"
#include "CServerStore.h"
#include "CSocketsManagerImpl.h"
#include "CYolProgramPorts.h"
#include "CYolWMAlert_Dispatcher.h"
#include "CYolWMApp.h"
#include "CYolWMUI_FileDlg.h"
#include "CYolWMUI_Tools.h"
#include "CoreServices.h"

namespace UI {

Protocols::CProtocolsManager* CYolProgramPrefsHost::ProtocolsManager() { return Core::g_protocolsManager; }

Sockets::CSocketsManager* CYolProgramPrefsHost::SocketsManager() { return Core::g_socketsManager; }

// Without a server store, syncing reads as off.
bool CYolProgramPrefsHost::GetSyncAccounts() { return Core::g_serverStore != nullptr && Core::g_serverStore->IsEnabled(); }

void CYolProgramPrefsHost::SetSyncAccounts(bool on) {
    if (Core::g_serverStore != nullptr)
        Core::g_serverStore->SetEnabled(on);
}

bool CYolProgramPrefsHost::GetMsgsFromNotInList() {
    // Without a contact list, messages from contacts not in the list read as accepted.
    return Core::g_contactList == nullptr || Core::g_contactList->GetAntispamMsgsFromNIL();
}

void CYolProgramPrefsHost::SetMsgsFromNotInList(bool accept) {
    if (Core::g_contactList != nullptr)
        Core::g_contactList->SetAntispamMsgsFromNIL(accept);
}

void CYolProgramPrefsHost::SetAntispamEnable(bool on) {
    if (Core::g_contactList != nullptr)
        Core::g_contactList->SetAntispamEnable(on);
}

void CYolProgramPrefsHost::SetAntispamQuestion(const CYolString& text) {
    if (Core::g_contactList != nullptr)
        Core::g_contactList->SetAntispamQuestion(text);
}

void CYolProgramPrefsHost::SetAntispamAnswer(const CYolString& text) {
    if (Core::g_contactList != nullptr)
        Core::g_contactList->SetAntispamAnswer(text);
}

void CYolProgramPrefsHost::SetAntispamConfirm(const CYolString& text) {
    if (Core::g_contactList != nullptr)
        Core::g_contactList->SetAntispamConfirm(text);
}

void CYolProgramPrefsHost::DrawImage(int imageId, HDC dc, const RECT& box) {
    CYolWMApp* app = CYolWMApp::Instance();
    // Draws only once the application and its tool set exist; the box's four edges are passed as
    // they are.
    if (app != nullptr && app->Tools() != nullptr)
        app->Tools()->Images().DrawRect(imageId, dc, box.left, box.top, box.right, box.bottom, true, 255);
}

void CYolProgramPrefsHost::PreviewAlert(const Alert::TYolWMAlertSettings& settings) {
    // Both the alerts port and its dispatcher must exist; before the main window there is no
    // dispatcher, so nothing is previewed.
    if (alerts != nullptr)
        if (Alert::CYolWMAlert_Dispatcher* dispatcher = alerts->Dispatcher())
            dispatcher->Preview(settings);
}

unsigned int CYolProgramPrefsHost::LedCount() { return Alert::CYolWMAlert_Dispatcher::GetLedCount(); }

bool CYolProgramPrefsHost::ChooseFile(HWND owner, const CYolString& mask, CYolString& path) {
    CYolWMUI_FileDlg dialog(mask.c_str(), true, CYolString());
    // Only a result of 1 counts as chosen; on any other result `path` is left as it was.
    if (dialog.DoModal(owner) != 1)
        return false;
    // The chosen path is read from the file dialog's shared program state, not from this instance.
    path = CYolWMUI_FileDlg::ProgramState().path;
    return true;
}

// The program has no message windows yet, so no settings of theirs.
bool CYolProgramPrefsHost::RunMessageWindowSettings(HWND owner) {
    return messageWindows != nullptr && messageWindows->RunSettings(owner);
}

void CYolProgramPrefsHost::AccountSettingsAccepted(unsigned int account) {
    if (Core::g_protocolsManager == nullptr)
        return;
    // Written now, and said now when it cannot be.
    Core::g_protocolsManager->SaveStoredAccounts(Database::SaveFor::User);
    // The account is reloaded from what was just saved, and then the server account list is
    // rebuilt.
    Core::g_protocolsManager->ReloadAccountSettings(account);
    Core::g_protocolsManager->BuildServerAccountList();
}

void CYolProgramPrefsHost::ConnectNewAccount(unsigned int account) {
    Protocols::CProtocolsManagerImpl* manager = Core::g_protocolsManager;
    if (manager == nullptr)
        return;
    const Protocols::Status global = manager->GetGlobalStatus();
    // A new account joins the global status when that is a connected one, and otherwise goes
    // Online, so it connects even while the global status is offline.
    manager->SetStatus(account, Protocols::IsConnectedStatus(global) ? global : Protocols::Online);
}

}  // namespace UI
