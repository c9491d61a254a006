#include "CYolProgramMessageWindows.h"

#include "CYolWMMW_SettingsDlg.h"

#include "CContactList.h"
#include "CYolWMApp.h"
#include "CYolWMCL_Ctrl.h"
#include "CYolWMMW_Controller.h"
#include "CYolWMMW_Host.h"
#include "CYol_CLEnvironment.h"
#include "CYol_CLItemKinds.h"
#include "CYol_CLRootItem.h"
#include "DialogStrings.h"
#include "ValueNames.h"

#include "Backends/Backend.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowPaint.h"

#include <sstream>

namespace UI {

namespace {

std::string OneLine(const CYolString& text) {
    std::string out;
    for (char c : text.ToUtf8()) {
        if (c == '\r')
            continue;
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

// Whatever waits to be painted is painted first, children too, so the
// picture shows what the user would see.
void PaintPending(HWND window) {
    UpdateWindow(window);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        PaintPending(child);
}

std::string Icons(const CYolArray<unsigned int>& icons) {
    std::string out;
    for (int i = 0; i < icons.Count(); ++i)
        out += (i > 0 ? "," : "") + std::to_string(icons[i]);
    return out;
}

// The first contact row below `item` of that login, online or not.
const CL::CYol_CLContactItem* FindRowOf(const CL::CYol_CLItem* item, const CYolString& login) {
    for (const CL::CYol_CLItem* child = item->FirstChild(); child != nullptr; child = child->next) {
        const auto* contact = dynamic_cast<const CL::CYol_CLContactItem*>(child);
        if (contact != nullptr && CL::CYol_CLEnvironment::ItemString(contact->modelId, ValueName::SrvLogName) == login)
            return contact;
        if (const CL::CYol_CLContactItem* below = FindRowOf(child, login))
            return below;
    }
    return nullptr;
}

// Chooses the contact's row in the list as the user does, which opens its
// chat; false when the list holds no contact of that login. With
// meta-contacts shown the row the user sees is its meta-contact's.
bool ChooseContact(CYolWMApp& app, const CYolString& login) {
    CL::CYol_CLRootItem* views = app.Views();
    CL::CContactList* model = CL::CYol_CLEnvironment::Model();
    if (views == nullptr || model == nullptr || app.ContactList() == nullptr)
        return false;
    unsigned int id = 0;
    {
        auto held = views->Lock();
        const CL::CYol_CLContactItem* row = FindRowOf(views->grouped, login);
        if (row == nullptr)
            return false;
        id = row->modelId;
    }
    if (const unsigned int meta = model->GetMetaContactOf(id); meta != 0 && app.Prefs().CLMeta != 0)
        id = meta;
    // Not under the views' lock: opening the chat reads the list again.
    app.ContactList()->ActivateItem2(id);
    return true;
}

} // namespace

CYolProgramMessageWindows::CYolProgramMessageWindows(MYolWMApp_Notifications& bubbles) : notifications(bubbles) {}

CYolProgramMessageWindows::~CYolProgramMessageWindows() { Release(); }

void CYolProgramMessageWindows::ShowWarning(const CYolString& text) { notifications.ShowMessage(text, false); }

bool CYolProgramMessageWindows::UiString(int id, CYolString& text) {
    text = DialogString(id);
    return !text.IsEmpty();
}

void CYolProgramMessageWindows::ShowHistory(unsigned int contact) {
    CYolWMApp* app = CYolWMApp::Instance();
    if (MW::CYolWMMW_Controller* c = Controller(); c != nullptr && app != nullptr)
        MW::CYolWMMW_Controller::ShowHistory(c, app->GetWindow(), contact);
}

bool CYolProgramMessageWindows::RunSettings(HWND owner) {
    MW::CYolWMMW_Controller* c = Controller();
    if (c == nullptr)
        return false;
    MW::CYolWMMW_SettingsDlg::Run(owner, &c->Settings(), c, 0);
    return true;
}

MW::CYolWMMW_Controller* CYolProgramMessageWindows::Controller() {
    if (controller)
        return controller.get();
    CYolWMApp* app = CYolWMApp::Instance();
    if (app == nullptr || app->GetWindow() == nullptr)
        return nullptr;
    MW::SetMessageWindowFullScreen(app->Prefs().GlobFullScreen);
    MW::CYolWMMW_HistoryDlg::SetHistory(app->History());
    MW::CYolWMMW_HistoryDlg::SetHost(this);
    MW::CYolWMMW_SelectSmileDlg::SetHost(this);
    controller.reset(MW::CYolWMMW_Controller::Create(this, app->GetWindow()));
    window.store(controller ? static_cast<HWND>(*controller) : nullptr);
    return controller.get();
}

void CYolProgramMessageWindows::Release() {
    window.store(nullptr);
    controller.reset();
    MW::CYolWMMW_HistoryDlg::SetHistory(nullptr);
    MW::CYolWMMW_HistoryDlg::SetHost(nullptr);
    MW::CYolWMMW_SelectSmileDlg::SetHost(nullptr);
}

MW::CYolWMMW_Controller* CYolProgramMessageWindows::Holding(unsigned int tab) {
    return controller && controller->IsTabOpen(tab) ? controller.get() : nullptr;
}

bool CYolProgramMessageWindows::IsTabOpen(unsigned int tab) { return Holding(tab) != nullptr; }

void CYolProgramMessageWindows::AddTab(unsigned int tab, const CYolString& name, const CYolArray<unsigned int>& icons) {
    if (MW::CYolWMMW_Controller* c = Controller())
        c->OpenTab(tab, name, icons);
}

void CYolProgramMessageWindows::AddMessage(unsigned int tab, const MW::TYolWMMWMsg& line) {
    if (MW::CYolWMMW_Controller* c = Holding(tab))
        c->AddMessage(tab, line);
}

void CYolProgramMessageWindows::SelectTab(unsigned int tab) {
    if (MW::CYolWMMW_Controller* c = Holding(tab))
        c->SelectTab(tab);
}

void CYolProgramMessageWindows::Show(bool show) {
    if (MW::CYolWMMW_Controller* c = Controller())
        c->Show(show);
}

bool CYolProgramMessageWindows::IsTabInFront(unsigned int tab) {
    MW::CYolWMMW_Controller* c = Holding(tab);
    return IsTabShown(tab) && GetForegroundWindow() == static_cast<HWND>(*c);
}

bool CYolProgramMessageWindows::IsTabShown(unsigned int tab) {
    MW::CYolWMMW_Controller* c = Holding(tab);
    return c != nullptr && c->IsVisible() && c->CurrentTab() == tab;
}

void CYolProgramMessageWindows::SetTabIcons(unsigned int tab, const CYolArray<unsigned int>& icons) {
    if (MW::CYolWMMW_Controller* c = Holding(tab))
        c->SetTabIcons(tab, icons);
}

void CYolProgramMessageWindows::SetTabTitle(unsigned int tab, const CYolString& title) {
    if (MW::CYolWMMW_Controller* c = Holding(tab))
        c->SetTabTitle(tab, title);
}

void CYolProgramMessageWindows::CloseTab(unsigned int tab) {
    if (MW::CYolWMMW_Controller* c = Holding(tab))
        c->CloseTab(tab);
}

void CYolProgramMessageWindows::UpdateMsgIcon(unsigned int tab, unsigned int messageId, unsigned int icon) {
    if (MW::CYolWMMW_Controller* c = Holding(tab))
        c->UpdateMsgIcon(tab, messageId, icon);
}

void CYolProgramMessageWindows::OfferAgain(unsigned int tab, unsigned int messageId, unsigned int icon,
                                           const CYolString& text) {
    if (MW::CYolWMMW_Controller* c = Holding(tab))
        c->OfferAgain(tab, messageId, icon, text);
}

CYolString CYolProgramMessageWindows::GetOwnName(unsigned int) {
    MW::CYolWMMW_Controller* c = Controller();
    return c != nullptr ? c->Settings().yourName : CYolString();
}

void CYolProgramMessageWindows::ReloadSmiles() {
    if (MW::CYolWMMW_Controller* c = Controller())
        c->ReloadSmiles();
}

HWND CYolProgramMessageWindows::Window() { return window.load(); }

MYolWMUI_PrefsChangeObserver* CYolProgramMessageWindows::PrefsObserver() { return Controller(); }

// --- the window's calls ----------------------------------------------------------------------

int CYolProgramMessageWindows::OnSendMessage(MW::CYolWMMW_Controller*, unsigned int tab, const CYolString& text) {
    CYolWMApp* app = CYolWMApp::Instance();
    return app != nullptr && app->OnSendMessage(tab, text) ? 1 : 0;
}

int CYolProgramMessageWindows::OnSendFile(MW::CYolWMMW_Controller*, unsigned int tab, const CYolString& path) {
    if (CYolWMApp* app = CYolWMApp::Instance())
        app->OnSendFile(tab, path);
    return 1;
}

int CYolProgramMessageWindows::OnFillMenu(MW::CYolWMMW_Controller*, unsigned int contact, CYolMenuInfo* menu) {
    if (CYolWMApp* app = CYolWMApp::Instance(); app != nullptr && menu != nullptr)
        app->OnFillMenu(contact, *menu);
    return 1;
}

unsigned int CYolProgramMessageWindows::ActingContact(MW::CYolWMMW_Controller*, unsigned int tab) {
    CYolWMApp* app = CYolWMApp::Instance();
    return app != nullptr ? app->ActingContact(tab) : tab;
}

void CYolProgramMessageWindows::GetSubContacts(MW::CYolWMMW_Controller*, unsigned int tab,
                                               CYolArray<unsigned int>& ids, CYolArray<CYolString>& names,
                                               CYolArray<CYolArray<unsigned int>>& icons) {
    if (CYolWMApp* app = CYolWMApp::Instance())
        app->GetSubContacts(tab, ids, names, icons);
}

void CYolProgramMessageWindows::OnTabActivated(MW::CYolWMMW_Controller*, unsigned int tab) {
    if (CYolWMApp* app = CYolWMApp::Instance())
        app->OnTabActivated(tab);
}

void CYolProgramMessageWindows::OnShowContactDetails(MW::CYolWMMW_Controller*, unsigned int contact) {
    if (CYolWMApp* app = CYolWMApp::Instance())
        app->OnShowContactDetails(contact);
}

int CYolProgramMessageWindows::OnTypingNotify(MW::CYolWMMW_Controller*, unsigned int tab, int state) {
    if (CYolWMApp* app = CYolWMApp::Instance())
        app->OnTypingNotify(tab, state == 0);
    return 1;
}

int CYolProgramMessageWindows::OnTabSelected(MW::CYolWMMW_Controller*, unsigned int tab) {
    if (CYolWMApp* app = CYolWMApp::Instance())
        app->OnTabSelected(tab);
    return 1;
}

void CYolProgramMessageWindows::OnTabClosedUnread(MW::CYolWMMW_Controller*, unsigned int tab,
                                                  const CYolArray<MW::TYolWMMWMsg>& lines) {
    if (CYolWMApp* app = CYolWMApp::Instance())
        app->KeepUnread(tab, lines);
}

// --- the socket's commands -------------------------------------------------------------------

std::string CYolProgramMessageWindows::DescribeTabs() {
    MW::CYolWMMW_Controller* c = Controller();
    if (c == nullptr)
        return "OK";
    std::string out = "OK";
    for (int i = 0; i < c->TabCount(); ++i) {
        const unsigned int id = static_cast<unsigned int>(c->TabIdAt(i));
        const auto* tab = c->GetTab(static_cast<int>(id));
        const auto* unread = c->UnreadLines(id);
        MW::CYolWMMW_DlgCtrl* pane = c->Pane(id);
        out += std::string(i == 0 ? " " : " | ") + (c->CurrentTab() == id ? "*" : "") + std::to_string(id) + ":" +
               OneLine(tab->caption) + ":icons=" + Icons(tab->images) +
               ":unread=" + std::to_string(unread != nullptr ? unread->Count() : 0) +
               ":smileys=" + std::to_string(pane != nullptr ? pane->History()->Smileys().Count() : 0);
    }
    return out + (c->IsVisible() ? " shown" : " hidden");
}

// tabs [ID:TITLE]      -> OK [*]id:title:icons=..:unread=n:smileys=n | ... shown|hidden
//                      (with ID:TITLE, ERR and the tabs unless a tab is that)
// open-unread          the chat of the first message not yet shown opens,
//                      as when its notification is answered  -> OK id | ERR none
// open-chat LOGIN      the chat with the list's contact of that login (as
//                      "wait-online" names it) opens, as when the user
//                      chooses its row, whether or not anything came from
//                      it                                    -> OK id | ERR no contact
// tab-text ID          -> OK the history's text, line breaks as "\n"
// editor-text ID       -> OK the text in the tab's editor, line breaks as "\n"
// wait-tab-text ID TEXT -> OK when the history holds TEXT (with "wait": the
//                      history is written when the model's event arrives, which
//                      may be after the peer already has the message)
// type ID TEXT         the text typed into the tab's editor   -> OK
// send ID TEXT         typed and sent                         -> OK | ERR not sent
// close-tab ID         -> OK
// wait-tab-icons ID N  -> OK when the tab shows image N alone ("!N": not N)
// chat-screenshot PATH the message window as a PNG file       -> OK | ERR ...
// chat-paints ID       -> OK how many times the tab's history was painted whole
std::string CYolProgramMessageWindows::Command(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    MW::CYolWMMW_Controller* c = Controller();
    if (command == "tabs") {
        std::string wanted;
        std::getline(words >> std::ws, wanted);
        const std::string tabs = DescribeTabs();
        // A tab's entry comes after a blank, or after the current one's "*".
        if (wanted.empty() || tabs.find(" " + wanted + ":") != std::string::npos ||
            tabs.find("*" + wanted + ":") != std::string::npos)
            return tabs;
        return "ERR" + tabs.substr(2);
    }
    if (command == "open-unread") {
        CYolWMApp* app = CYolWMApp::Instance();
        if (app == nullptr || app->PendingMessages().empty())
            return "ERR none";
        const unsigned int tab = app->PendingMessages().front().tab;
        app->OnNotificationAnswer(app->PendingMessages().front().line.messageId, 1);
        return "OK " + std::to_string(tab);
    }
    if (command == "open-chat") {
        std::string login;
        words >> login;
        CYolWMApp* app = CYolWMApp::Instance();
        if (app == nullptr || login.empty() || !ChooseContact(*app, CYolString::FromUtf8(login)))
            return "ERR no contact";
        return c != nullptr && c->IsVisible() ? "OK " + std::to_string(c->CurrentTab()) : "ERR not opened";
    }
    if (c == nullptr)
        return {};
    if (command == "chat-screenshot") {
        std::string path;
        std::getline(words >> std::ws, path);
        PaintPending(*c);
        return !path.empty() && Platform::SaveWindowPng(*c, path.c_str()) ? "OK" : "ERR not saved";
    }
    const bool known = command == "tab-text" || command == "wait-tab-text" || command == "editor-text" ||
                       command == "type" || command == "send" || command == "close-tab" || command == "wait-tab-icons" ||
                       command == "chat-paints";
    if (!known)
        return {};
    unsigned int id = 0;
    words >> id;
    std::string text;
    std::getline(words >> std::ws, text);
    MW::CYolWMMW_DlgCtrl* pane = c->Pane(id);
    if (pane == nullptr)
        return "ERR no tab";
    if (command == "tab-text" || command == "wait-tab-text") {
        std::unique_ptr<char16_t[]> all(pane->History()->GetAllText(false));
        const std::string history = all ? OneLine(CYolString(all.get())) : std::string();
        if (command == "tab-text")
            return "OK " + history;
        return history.find(text) != std::string::npos ? "OK" : "ERR text not shown";
    }
    if (command == "chat-paints")
        return "OK " + std::to_string(pane->History()->Paints());
    if (command == "editor-text") {
        CYolString typed;
        pane->GetText(typed);
        return "OK " + OneLine(typed);
    }
    if (command == "wait-tab-icons") {
        // "N": the icons are N alone; "!N": N is not among them.
        const bool without = !text.empty() && text[0] == '!';
        const std::string wanted = without ? text.substr(1) : text;
        const std::string icons = Icons(c->GetTab(static_cast<int>(id))->images);
        const bool among = ("," + icons + ",").find("," + wanted + ",") != std::string::npos;
        return (without ? !among : icons == wanted) ? "OK" : "ERR icons " + icons;
    }
    if (command == "close-tab") {
        c->CloseTab(id);
        return "OK";
    }
    c->SelectTab(id);
    pane->InsertText(CYolString::FromUtf8(text));
    if (command == "type")
        return "OK";
    c->Send();
    CYolString left;
    return pane->GetText(left) ? "ERR not sent" : "OK";
}

}  // namespace UI
