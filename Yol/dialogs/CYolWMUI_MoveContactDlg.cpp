/*
 * Runs the metacontact picker. Run builds the dialog and DoModal shows it; OnInitDialog fills the
 * tree before laying it out, and on OK DoDataExchange turns the selected item's value into Chosen.
 * Each tree item's lParam is a metacontact id, kNewMetaValue or kMetaGroupValue, and only a
 * metacontact id or kNewMetaValue is accepted. Layout divides the client area between the tree and
 * a hint line, which it counts only while the hint is visible.
 */
#include "CYolWMUI_MoveContactDlg.h"

#include "CContactList.h"
#include "CProtocolsManager.h"
#include "Controls/ControlTreeView.h"
#include "DrawnName.h"
#include "WindowSystem/Messages.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"
#include "YolWMUI_ListDialogTemplates.h"

#include <algorithm>

namespace UI {

namespace {

constexpr int kNewMetaContactString = 263;
constexpr int kChooseMetaContactString = 327;

// Appends a labelled item under `parent` with `value` stored in its lParam, and returns the new
// item's handle, or null if the insert fails.
HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const CYolString& text, LPARAM value)
{
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char16_t*>(text.c_str());
    insert.item.lParam = value;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

} // namespace

std::intptr_t CYolWMUI_MoveContactDlg::DoModal(HWND parent)
{
    // The list templates are ensured before the dialog is created from kMoveContactDlgTemplate.
    EnsureYolListDialogTemplates();
    return CYolWMUI_Dlg::DoModal(kMoveContactDlgTemplate, GetYolDialogsInstance(), parent);
}

bool CYolWMUI_MoveContactDlg::Run(HWND parent, CL::CContactList* list, unsigned int current, unsigned int& chosen,
                                  Protocols::CProtocolsManager* manager)
{
    if (list == nullptr)
        return false;
    CYolWMUI_MoveContactDlg dialog(list, current, manager);
    // Any result other than 1 answers false and leaves `chosen` untouched.
    if (dialog.DoModal(parent) != 1)
        return false;
    chosen = dialog.Chosen();
    return true;
}

void CYolWMUI_MoveContactDlg::OnInitDialog()
{
    CYolWMUI_OkCancelDlg::OnInitDialog();
    Fill();
    OnScreenSizeChanged();
    SetFocus(GetDlgItem(kMetaTreeId));
}

CYolString CYolWMUI_MoveContactDlg::Name(unsigned int id) const
{
    return CL::DrawnName(*m_list, id);
}

CYolString CYolWMUI_MoveContactDlg::MetaContactLabel(unsigned int id) const
{
    const CYolString name = Name(id);
    if (m_manager == nullptr)
        return name;
    CYolArray<unsigned int> subs;
    m_list->GetMetaSubContacts(id, subs);
    CYolArray<unsigned int> accounts;
    CYolString logins;
    // Each account is named once, however many sub-contacts sit on it, and account 0 or an empty
    // login is skipped. Subs on accounts 3, 3 and 5 with logins "a" and "b" give "Name (a, b)".
    for (unsigned int sub : subs) {
        const unsigned int account = m_list->GetItemAccount(sub);
        if (account == 0 || std::find(accounts.begin(), accounts.end(), account) != accounts.end())
            continue;
        accounts.Add(account);
        CYolString login;
        m_manager->GetAccountLogin(login, account, false);
        if (login.IsEmpty())
            continue;
        if (!logins.IsEmpty())
            logins += u", ";
        logins += login;
    }
    return logins.IsEmpty() ? name : name + u" (" + logins + u")";
}

void CYolWMUI_MoveContactDlg::Fill()
{
    HWND tree = GetDlgItem(kMetaTreeId);
    if (tree == nullptr || m_list == nullptr)
        return;
    CYolArray<unsigned int> companions;
    m_list->GetMetaSubContacts(m_current, companions);
    // "New metacontact" is offered only when the current metacontact holds two or more contacts.
    if (companions.Count() >= 2)
        InsertItem(tree, TVI_ROOT, DialogString(kNewMetaContactString), kNewMetaValue);
    CYolArray<CL::CLItemInfo> items;
    m_list->GetMetaItems(items);
    HTREEITEM lastTop = nullptr;
    for (int i = 0; i < items.Count(); ++i) {
        const CL::CLItemInfo& entry = items[i];
        // Entries with parent 0 are skipped, and so is the current metacontact. An entry with item
        // 0 is a group named by its parent id, and any other entry is a metacontact placed under
        // the most recent group, so each metacontact must follow its group in the list.
        if (entry.parentId == 0 || (entry.itemId != 0 && entry.itemId == m_current))
            continue;
        if (entry.itemId == 0) {
            lastTop = InsertItem(tree, TVI_ROOT, Name(entry.parentId), kMetaGroupValue);
            continue;
        }
        // A metacontact before any group has no branch to go under.
        if (lastTop != nullptr)
            InsertItem(tree, lastTop, MetaContactLabel(entry.itemId), static_cast<LPARAM>(entry.itemId));
    }
}

int CYolWMUI_MoveContactDlg::DoDataExchange(int save)
{
    // A load does nothing, because the tree is filled only once, in OnInitDialog.
    if (save == 0)
        return 1;
    HWND tree = GetDlgItem(kMetaTreeId);
    TVITEM item;
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    // TVGN_CARET gives the selected item, and the handle must be filled in before TVM_GETITEM can
    // read that item's lParam.
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    // Nothing chosen yet: there is nothing to refuse or explain.
    if (item.hItem == nullptr || SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)) == 0) {
        SetFocus(tree);
        // Returning 0 keeps the dialog open.
        return 0;
    }
    if (item.lParam == kMetaGroupValue) {
        // A group cannot take the contact by itself: the user is told so,
        // rather than finding that OK does nothing.
        if (HWND hint = GetDlgItem(kMetaHintId)) {
            SetWindowString(hint, kChooseMetaContactString);
            ShowWindow(hint, SW_SHOW);
            // The hint is now visible, so Layout shrinks the tree to make room for it.
            Layout();
        }
        SetFocus(tree);
        return 0;
    }
    // kNewMetaValue maps to 0, the value the header gives for a new metacontact.
    m_chosen = item.lParam == kNewMetaValue ? 0 : static_cast<unsigned int>(item.lParam);
    return 1;
}

void CYolWMUI_MoveContactDlg::OnScreenSizeChanged()
{
    CYolWMUI_OkCancelDlg::OnScreenSizeChanged();
    // The base class adjusts the dialog first, then the tree and hint are fitted to the new client
    // area.
    Layout();
}

// The tree fills the client area, less the lines the hint needs once it
// shows.
void CYolWMUI_MoveContactDlg::Layout()
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int width = client.right - client.left;
    int below = 0;
    HWND hint = GetDlgItem(kMetaHintId);
    if (hint != nullptr && IsWindowVisible(hint)) {
        const int margin = ScaleY(4);
        // The text width is clamped to at least 1. The hint's text height for that width is then
        // used in pixels: in a 240x300 client with a margin of 4 and a height of 30, the hint sits
        // at y 266 and the tree gets 262.
        const WPARAM textWidth = static_cast<WPARAM>(std::max(width - 2 * margin, 1));
        const int lines = static_cast<int>(SendMessage(hint, WM_GETTEXTHEIGHT, textWidth, 0));
        below = lines + 2 * margin;
        MoveWindow(hint, margin, client.bottom - lines - margin, width - 2 * margin, lines, true);
    }
    if (HWND tree = GetDlgItem(kMetaTreeId))
        MoveWindow(tree, 0, 0, width, client.bottom - client.top - below, true);
}

} // namespace UI
