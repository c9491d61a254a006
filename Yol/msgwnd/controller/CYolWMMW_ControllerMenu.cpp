// The message window's soft keys and chat menu.

#include "CYolWMMW_Controller.h"

#include "CYolWMMW_Host.h"
#include "CYolWMUI_FileDlg.h"
#include "SkinImages.h"

namespace MW {

namespace {

using Item = CYolMenuItemInfo;

// Message-window texts are looked up by id; the ids in the tables below are passed through as they
// stand.
CYolFormatString Text(int id) { return CYolFormatString(MessageWindowText(id)); }

// A plain, enabled menu entry; `context` comes back in the menu result and is how the contact
// entries carry the contact they act on.
Item Entry(int image, int text, int command, void* context = nullptr) {
    return Item(Item::Item, image, Text(text), command, nullptr, context, false);
}

struct ActionRow {
    int caption;
};
// Captions of the soft-key actions, by action.
const ActionRow kActions[] = {{139}, {140}, {279}, {284}, {149}, {281}};

struct EditRow {
    int text;
    int image;
};
// Row i becomes chat-menu command CmdFirstEdit + i, and OnMenuChoice turns it back into the pane's
// edit command i, so order here is the pane's edit-command order.
const EditRow kEdits[] = {
    {142, Skins::SKIN_IMG_MW_CUT},   {143, Skins::SKIN_IMG_CL_COPY}, {144, Skins::SKIN_IMG_MW_PASTE},
    {145, Skins::SKIN_IMG_MW_QUOTE}, {146, Skins::SKIN_IMG_MW_QUOTE}, {148, Skins::SKIN_IMG_MW_CLEAR},
};

// The settings panes, by pane id.
const int kSettingsPanes[] = {63, 152, 140, 153, 154};
constexpr int kSendFileText = 43;

} // namespace

int CYolWMMW_Controller::GetSoftKeyCap(TSoftKey key, CYolString& caption) {
    // An action outside the table leaves `caption` as the caller passed it, and 1 is returned
    // either way.
    const int action = key == ELeft ? settings.leftSK : settings.rightSK;
    if (action >= 0 && action < static_cast<int>(std::size(kActions)))
        caption = MessageWindowText(kActions[action].caption);
    return 1;
}

void CYolWMMW_Controller::OnSoftKey(TSoftKey key) {
    RunSoftKeyAction(key == ELeft ? settings.leftSK : settings.rightSK, key == ELeft);
}

// Unknown actions do nothing; ECloseTab does nothing when no tab is current.
void CYolWMMW_Controller::RunSoftKeyAction(int action, bool fromLeft) {
    switch (action) {
        case ESend:
            Send();
            break;
        case ESmilies:
            SelectSmile();
            break;
        case EMenu:
            ShowMenu(fromLeft);
            break;
        case EMinimize:
            Show(false);
            break;
        case ECloseTab:
            if (HasTab(GetCurTabId()))
                CloseTab(CurrentTab());
            break;
        case EClose:
            CloseAllTabs();
            break;
        default:
            break;
    }
}

// Each edit entry shows only if the current pane allows it now; with no pane or nothing allowed
// the submenu is left out, but the separator is still added.
void CYolWMMW_Controller::AddEditEntries(CYolMenuInfo& menu) {
    CYolWMMW_DlgCtrl* pane = CurrentPane();
    CYolMenuInfo edits;
    for (int command = 0; command < static_cast<int>(std::size(kEdits)); ++command)
        if (pane != nullptr && pane->CanEdit(command))
            edits.Add(Entry(kEdits[command].image, kEdits[command].text, CmdFirstEdit + command));
    if (edits.Count() > 0)
        menu.Add(Item(Skins::SKIN_IMG_CL_COPY, Text(147), edits));
    menu.Add(Item(Item::Separator));
}

// The owner's sub-contact list decides the shape: none gives one entry acting on the tab itself,
// one gives an entry acting on that contact, and two or more give a submenu with a row per
// sub-contact, each carrying its id. Names and icons missing for an index show empty.
void CYolWMMW_Controller::AddContactEntries(CYolMenuInfo& menu, unsigned int tab) {
    CYolArray<unsigned int> ids;
    CYolArray<CYolString> names;
    CYolArray<CYolArray<unsigned int>> icons;
    if (owner != nullptr)
        owner->GetSubContacts(this, tab, ids, names, icons);
    struct Row {
        int text;
        int image;
        int command;
    };
    const Row rows[] = {{44, Skins::SKIN_IMG_CL_USER_DETS, CmdDetails}, {45, Skins::SKIN_IMG_CL_HISTORY, CmdHistory}};
    for (const Row& row : rows) {
        if (ids.Count() <= 1) {
            const unsigned int context = ids.Count() == 1 ? ids[0] : tab;
            menu.Add(Entry(row.image, row.text, row.command, YolMenuContext(context)));
            continue;
        }
        CYolMenuInfo sub;
        for (int i = 0; i < ids.Count(); ++i)
            sub.Add(Item(Item::Item, i < icons.Count() ? icons[i] : CYolArray<unsigned int>(),
                         CYolFormatString(i < names.Count() ? names[i] : CYolString()), row.command, nullptr,
                         YolMenuContext(ids[i]), false));
        menu.Add(Item(row.image, Text(row.text), sub));
    }
    menu.Add(Item(Item::Separator));
}

// The tab and its acting contact are recorded here so that OnMenuChoice can send the owner's
// callbacks to the contact they were built for; a separator follows the owner's entries only when
// it added any.
void CYolWMMW_Controller::BuildMenu(CYolMenuInfo& menu) {
    const unsigned int tab = CurrentTab();
    ownEntriesFor = {tab, tab};
    if (owner != nullptr) {
        ownEntriesFor.second = owner->ActingContact(this, tab);
        const int before = menu.Count();
        owner->OnFillMenu(this, ownEntriesFor.second, &menu);
        if (menu.Count() > before)
            menu.Add(Item(Item::Separator));
    }
    menu.Add(Entry(Skins::SKIN_IMG_CL_MSG_SEND, 139, CmdSend));
    menu.Add(Entry(Skins::SKIN_IMG_MW_SMILES, 140, CmdSmilies));
    // Sending a file needs a way in from the chat.
    menu.Add(Entry(Skins::SKIN_IMG_MMENU_FILES, kSendFileText, CmdSendFile));
    // Reply i gets command CmdFirstReply + i, so with three replies the commands are 20, 21 and
    // 22.
    if (settings.replies.Count() > 0) {
        CYolMenuInfo replies;
        for (int i = 0; i < settings.replies.Count(); ++i)
            replies.Add(Item(Item::Item, -1, CYolFormatString(settings.replies[i]), CmdFirstReply + i, nullptr,
                             nullptr, false));
        menu.Add(Item(Skins::SKIN_IMG_MW_REPLY, Text(141), replies));
    }
    AddEditEntries(menu);
    AddContactEntries(menu, tab);
    CYolMenuInfo panes;
    for (int pane = 0; pane < static_cast<int>(std::size(kSettingsPanes)); ++pane)
        panes.Add(Entry(-1, kSettingsPanes[pane], pane));
    menu.Add(Item(Skins::SKIN_IMG_MMENU_PREFS, Text(150), panes));
    menu.Add(Item(Item::Separator));
    menu.Add(Entry(Skins::SKIN_IMG_MW_CLOSE_TAB, 149, CmdCloseTab));
    menu.Add(Entry(Skins::SKIN_IMG_MW_CLOSE_MSGWND, 281, CmdClose));
}

// With no current tab there is no menu; the menu is built fresh each time, so it always reflects
// the current pane's edit state and the current settings.
void CYolWMMW_Controller::ShowMenu(bool fromLeft) {
    if (!HasTab(GetCurTabId()))
        return;
    CYolMenuInfo menu;
    BuildMenu(menu);
    UI::CYolWMUI_Menu::TResult result;
    if (fromLeft)
        UI::CYolWMUI_Menu::PopupAtLeftBottom(result, menu, m_hWnd, false);
    else
        UI::CYolWMUI_Menu::PopupAtRightBottom(result, menu, m_hWnd, MessageWindowFullScreen());
    OnMenuChoice(result);
}

void CYolWMMW_Controller::InsertReply(int index) {
    CYolWMMW_DlgCtrl* pane = CurrentPane();
    // Also guards against a reply list that changed between building the menu and choosing from
    // it.
    if (pane == nullptr || index < 0 || index >= settings.replies.Count())
        return;
    pane->InsertText(settings.replies[index]);
    if (settings.sendRepliesImmediately)
        Send();
}

void CYolWMMW_Controller::SendFile() {
    // The tab is taken before the modal dialog and checked again after it, since it may have
    // closed while the dialog ran; the chosen path is read from the dialog's program-wide state.
    const unsigned int tab = CurrentTab();
    UI::CYolWMUI_FileDlg dialog(u"*.*;", true, CYolString());
    if (dialog.DoModal(m_hWnd) == 1 && owner != nullptr && HasTab(static_cast<int>(tab)))
        owner->OnSendFile(this, tab, UI::CYolWMUI_FileDlg::ProgramState().path);
}

void CYolWMMW_Controller::OnMenuChoice(const UI::CYolWMUI_Menu::TResult& choice) {
    if (!HasTab(GetCurTabId()))
        return;
    const unsigned int tab = CurrentTab();
    if (choice.callback != nullptr) {
        // The owner's entries act on the contact they were made for.
        choice.callback(ownEntriesFor.first == tab ? ownEntriesFor.second : tab, choice.context);
        return;
    }
    const int command = choice.commandId;
    const unsigned int context = YolMenuContextValue(choice.context);
    // Ranges are tested in this order: panes 0 to 4, edits 8 to 13, replies 20 and up, then the
    // single commands.
    if (command >= 0 && command < static_cast<int>(std::size(kSettingsPanes))) {
        CYolWMMW_SettingsDlg::Run(m_hWnd, &settings, this, command);
        // Whatever the dialog changed is on disk before anything can end the program.
        settings.Save();
    } else if (command >= CmdFirstEdit && command < CmdFirstEdit + static_cast<int>(std::size(kEdits))) {
        if (CYolWMMW_DlgCtrl* pane = CurrentPane())
            pane->EditCommand(command - CmdFirstEdit);
    } else if (command >= CmdFirstReply) {
        InsertReply(command - CmdFirstReply);
    } else {
        switch (command) {
            case CmdSend: Send(); break;
            case CmdSendFile: SendFile(); break;
            case CmdSmilies: SelectSmile(); break;
            case CmdDetails:
                if (owner != nullptr)
                    owner->OnShowContactDetails(this, context);
                break;
            case CmdHistory: ShowHistory(this, m_hWnd, context); break;
            case CmdCloseTab: CloseTab(tab); break;
            case CmdHide: Show(false); break;
            case CmdClose: CloseAllTabs(); break;
            default: break;
        }
    }
}

} // namespace MW
